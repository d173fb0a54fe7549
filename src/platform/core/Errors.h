#pragma once
#include <stdexcept>
#include <string>

namespace tw {

// A reference field that is unassigned, or whose object is gone, was used.
class MissingReference : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Bad input from outside the program: a scene, settings, script or replay file, a value a script sets.
// The message names the file, the place and the problem; the program prints it and exits with code 2.
class InputError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Bad data: a scene, settings or script file. The message names the file, the location and the problem.
class DataError : public InputError {
public:
    using InputError::InputError;
};

} // namespace tw
