/*
 * Decides whether a launch opens a window, runs the windowed game, and builds the function that
 * writes screenshots. The window and the screenshot writer both get the scene file's folder from
 * sceneFolder.
 */
#include "app/desktop/WindowApp.h"

#include <filesystem>
#include <iostream>
#include <memory>

#include "app/desktop/CommandLine.h"
#include "app/desktop/WindowLoop.h"
#include "platform/core/Engine.h"
#include "platform/render/ScreenshotWriter.h"

namespace tw {

namespace {
std::string sceneFolder(const LaunchOptions& o) {
    // content/scenes/main.json gives content/scenes; a bare file name gives an empty string.
    return std::filesystem::path(o.game.scenePath).parent_path().string();
}
} // namespace

bool wantsWindow(const LaunchOptions& o) {
    return !o.headlessAsked && o.scriptPath.empty() && !o.frames && o.screenshotPath.empty();
}

int runWindowed(Engine& engine, const LaunchOptions& o, const std::atomic<bool>& stop) {
    WindowOptions w;
    w.sceneFolder = sceneFolder(o);
    // The seed may come from the clock: this line (and a recording) lets the run be played again.
    const std::string seed = std::to_string(engine.seed());
    w.openedLine = "Seed: " + seed + " (--seed " + seed + " plays this run again)";
    return runWindowLoop(engine, w, stop, std::cerr);
}

std::function<void(const std::string&)> makeScreenshotter(Engine& engine, const LaunchOptions& o) {
    // std::function needs a copyable callable, so the writer is shared: copies of the returned
    // function use the same writer, which lives as long as the last of them.
    auto writer = std::make_shared<ScreenshotWriter>(engine, defaultRenderOptions(engine, sceneFolder(o)));
    if (!o.screenshotPath.empty()) writer->findFontAhead();
    return [writer](const std::string& path) { writer->write(path); };
}

} // namespace tw
