#include "platform/render/ScreenshotWriter.h"

#include <future>
#include <system_error>

#include "platform/core/Engine.h"
#include "platform/render/SoftwareFrame.h"
#include "platform/ui/OnScreenControls.h"

namespace tw {

ScreenshotWriter::ScreenshotWriter(Engine& engine, RenderOptions options, int width, int height)
    : engine_(engine), options_(std::move(options)), width_(width), height_(height) {}

ScreenshotWriter::~ScreenshotWriter() = default;

void ScreenshotWriter::findFontAhead() {
    if (!options_.findFont || frame_) return;
    try {
        std::shared_future<std::string> found = std::async(std::launch::async, options_.findFont).share();
        options_.findFont = [found] { return found.get(); };
    } catch (const std::system_error&) {
        // No thread to be had: the font is looked for when text is first drawn, as without this.
    }
}

void ScreenshotWriter::write(const std::string& path) {
    if (!frame_) frame_ = std::make_unique<SoftwareFrame>(width_, height_, options_, engine_.log());
    frame_->draw(engine_, onScreenControlsHidden(engine_));
    frame_->savePng(path);
}

} // namespace tw
