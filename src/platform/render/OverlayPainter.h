#pragma once
#include <string>

namespace tw {

class Painter;
class ServiceOverlay;
class TextCache;

// Draws the providers' open screen over the finished frame: a dark backdrop, the title, the lines, and the
// close / skip button at ServiceOverlay::kButton. Nothing when no screen is open. The frame renderer calls it
// last, after the canvases.
// A one-line notice across the top of the frame (the store's, when another game has its file).
void drawNotice(const std::string& notice, Painter& painter, TextCache& text, int width, int height);

void drawServiceOverlay(const ServiceOverlay& overlay, Painter& painter, TextCache& text, int width, int height);

} // namespace tw
