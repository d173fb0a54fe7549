#pragma once
namespace tw {

struct LaunchOptions;

// Before anything is read: refuses (DataError, exit 2) an output of the launch (--record, --trace,
// --screenshot) that names one of its inputs (--scene, --settings, --script, --replay, --store) or another
// output, whatever name reaches the file, and one at which no file may be made (a folder, a device, a pipe, a
// symbolic link).
void checkLaunchPaths(const LaunchOptions& options);

} // namespace tw
