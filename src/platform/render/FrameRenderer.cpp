/*
 * Draws one whole picture by running the passes in a fixed order on one shared painter:
 * background, world, canvases, notice, service screen, so that later ones lie over earlier ones.
 * The text and image caches live as long as the renderer object and serve frame after frame. The
 * constructors decide whether the painter draws at once or records into a DrawList; draw() is the
 * same for both.
 */
#include "platform/render/FrameRenderer.h"

#include "platform/core/Engine.h"
#include "platform/data/Settings.h"
#include "platform/render/Camera.h"
#include "platform/render/OverlayPainter.h"
#include "platform/render/Painter.h"
#include "platform/store/ProgressStore.h"
#include "platform/ui/ServiceOverlay.h"

namespace tw {

RenderOptions defaultRenderOptions(const Engine& engine, const std::string& sceneFolder) {
    RenderOptions o;
    const Settings* settings = engine.findModule<Settings>();
    // Only the pointer is captured and the lookup runs later, so the settings must still exist
    // when the font is asked for.
    o.findFont = [settings] { return locateFont(settings); };
    o.imageFolder = sceneFolder;
    return o;
}

FrameRenderer::FrameRenderer(SDL_Renderer* renderer, RenderOptions options, Log& log)
    : options_(std::move(options)),
      text_(
          renderer, options_.findFont ? options_.findFont : [path = options_.fontPath] { return path; }, log),
      images_(renderer, options_.imageFolder, log),
      painter_(renderer) {}

FrameRenderer::FrameRenderer(SDL_Renderer* renderer, RenderOptions options, Log& log, DrawList& list)
    : FrameRenderer(renderer, std::move(options), log) {
    // The delegated constructor made a painter that draws directly; it is swapped before the first
    // draw().
    painter_ = Painter(renderer, list);
}

void FrameRenderer::draw(const Engine& engine, int width, int height, bool hideOnScreenControls,
                         const SceneObject* hovered) {
    Painter& painter = painter_;
    painter.begin();
    painter.clear(options_.background);
    const Scene& scene = engine.scene();
    world_.draw(scene, findMainCamera(scene), painter, width, height);
    ui_.draw(scene, painter, text_, images_, width, height, hideOnScreenControls, &world_, hovered);
    // One notice at a time: the store's first, else the providers'.
    std::string notice;
    const auto* overlay = engine.findModule<ServiceOverlay>();
    if (const auto* store = engine.findModule<ProgressStore>()) notice = store->notice();
    if (overlay && notice.empty()) notice = overlay->notice();
    drawNotice(notice, painter, text_, width, height);
    // The providers' own screens (leaderboard, achievements, the video) lie over everything.
    if (overlay && overlay->open()) drawServiceOverlay(*overlay, painter, text_, width, height);
    text_.endFrame();
}

} // namespace tw
