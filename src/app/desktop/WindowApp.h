#pragma once
#include <atomic>
#include <functional>
#include <string>

namespace tw {

class Engine;
struct LaunchOptions;

// The launch opens the window unless it asks for --headless, a script, a number of frames or a screenshot.
bool wantsWindow(const LaunchOptions& options);

// Runs the game in its window until it is closed (WindowLoop.h); 1 with one line on stderr without a display.
int runWindowed(Engine& engine, const LaunchOptions& options, const std::atomic<bool>& stop);

// Draws the current scene into a PNG file with the software renderer (no display needed); throws
// std::runtime_error "screenshot: PATH: reason". Keeps its caches between pictures. With --screenshot, the
// font is looked for from now on, beside the rest of the run.
std::function<void(const std::string& path)> makeScreenshotter(Engine& engine, const LaunchOptions& options);

} // namespace tw
