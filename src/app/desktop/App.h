#pragma once

namespace tw {

// The whole program: command line, engine, modules, scene, then the script, a number of frames, or a
// paced run until interrupted. Returns the exit code: 0 done, 2 bad input (command line, scene, settings,
// script), 1 an unexpected failure.
int runApplication(int argc, const char* const* argv);

} // namespace tw
