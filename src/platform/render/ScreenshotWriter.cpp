#include "platform/render/ScreenshotWriter.h"

#include "platform/core/Engine.h"
#include "platform/render/SoftwareFrame.h"

namespace tw {

ScreenshotWriter::ScreenshotWriter(Engine& engine, RenderOptions options, int width, int height)
    : engine_(engine), options_(std::move(options)), width_(width), height_(height) {}

ScreenshotWriter::~ScreenshotWriter() = default;

void ScreenshotWriter::write(const std::string& path) {
    if (!frame_) frame_ = std::make_unique<SoftwareFrame>(width_, height_, options_, engine_.log());
    frame_->draw(engine_);
    frame_->savePng(path);
}

} // namespace tw
