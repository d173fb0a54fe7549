/*
 * Passes the command line to runApplication, whose result becomes the exit code.
 */
#include "app/desktop/App.h"

int main(int argc, char** argv) { return tw::runApplication(argc, argv); }
