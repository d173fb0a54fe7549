#pragma once
#include <stdexcept>
#include <string>

namespace tw {

// A reference field that is unassigned, or whose object is gone, was used.
class MissingReference : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Bad data: a scene, settings or script file. The message names the file, the location and the problem.
class DataError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace tw
