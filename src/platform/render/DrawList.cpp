/*
 * Stores drawing calls as commands in call order, with their rectangles, corners and vertices in
 * shared arrays that a command refers to by first index and count. Adding a command also notes the
 * heights it may touch, so that a band can skip it, and sets a flag when only SDL can draw it.
 * reset() comes before a picture's calls, because row ranges are cut to the height it sets. play()
 * walks the commands and repeats them on an SDL renderer.
 */
#include "platform/render/DrawList.h"

namespace tw {

namespace {

bool same(SDL_Color x, SDL_Color y) { return x.r == y.r && x.g == y.g && x.b == y.b && x.a == y.a; }

// A float position in whole pixels as SDL's software renderer takes it: cut towards zero. Kept inside the
// range of int, where SDL's own conversion is undefined.
int whole(float v) { return static_cast<int>(within(v, -2147483520.0f, 2147483520.0f)); }

SDL_BlendMode blendFor(SDL_Color c) { return c.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND; }

// The rows [top, bottom) of the picture that `height` rows from `y` cover.
void rowsOf(int y, int height, int pictureHeight, int& top, int& bottom) {
    // Summed as long long because y and height may both be near the limit of int. In a picture 100
    // rows high, y = -10 with height 30 gives [0, 20), and y = 120 gives the empty range [100,
    // 100).
    const long long end = static_cast<long long>(y) + height;
    top = std::clamp(y, 0, pictureHeight);
    bottom = static_cast<int>(std::clamp(end, static_cast<long long>(top), static_cast<long long>(pictureHeight)));
}

} // namespace

void DrawList::reset(int width, int height) {
    width_ = width;
    height_ = height;
    commands_.clear();
    rects_.clear();
    corners_.clear();
    vertices_.clear();
    needsSdl_ = false;
    hasGeometry_ = false;
}

// The row range starts as the whole picture, which Clear and Clip keep. The reference is good only
// until the next add(), which may move the commands.
DrawList::Command& DrawList::add(Kind kind) {
    Command& c = commands_.emplace_back();
    c.kind = kind;
    c.bottom = height_;
    return c;
}

void DrawList::clear(SDL_Color color) { add(Kind::Clear).color = color; }

// A height of 0.4 at y = 10.7 is cut to 0 and raised to 1, so the rectangle fills row 10.
void DrawList::rect(const SDL_FRect& r, SDL_Color color, SDL_BlendMode blend) {
    // SDL keeps at least one pixel of width and height.
    const SDL_Rect stored{whole(r.x), whole(r.y), std::max(whole(r.w), 1), std::max(whole(r.h), 1)};
    Command& c = add(Kind::Rects);
    c.color = color;
    c.blend = blend;
    c.first = static_cast<std::uint32_t>(rects_.size());
    c.count = 1;
    rowsOf(stored.y, stored.h, height_, c.top, c.bottom);
    rects_.push_back(stored);
    if (blend != SDL_BLENDMODE_NONE && blend != SDL_BLENDMODE_BLEND) needsSdl_ = true;
}

void DrawList::triangle(Vec2 a, Vec2 b, Vec2 c, SDL_Color color) {
    sortByY(a, b, c);
    // Only the last command can be extended: joining an earlier one would move the triangle
    // beneath whatever was drawn in between. The blend mode follows from the colour, so comparing
    // colours is enough.
    if (commands_.empty() || commands_.back().kind != Kind::Triangles || !same(commands_.back().color, color)) {
        Command& t = add(Kind::Triangles);
        t.color = color;
        t.blend = blendFor(color);
        // Counted in triangles, not corners: with 6 corners stored, first is 2 and its corners
        // start at 3 × 2 = 6.
        t.first = static_cast<std::uint32_t>(corners_.size() / 3);
        // Both bounds start from this triangle, since the default 0 would otherwise stay in the
        // minimum or maximum.
        t.lo = a.y;
        t.hi = c.y;
    }
    Command& t = commands_.back();
    ++t.count;
    t.lo = std::min(t.lo, a.y);
    t.hi = std::max(t.hi, c.y);
    corners_.insert(corners_.end(), {a, b, c});
}

void DrawList::geometry(const std::vector<SDL_Vertex>& vertices, SDL_BlendMode blend) {
    Command& c = add(Kind::Geometry);
    c.blend = blend;
    c.first = static_cast<std::uint32_t>(vertices_.size());
    c.count = static_cast<std::uint32_t>(vertices.size());
    // SDL takes the corners in whole pixels: a row either side is enough.
    float lo = 1e30f, hi = -1e30f;
    for (const SDL_Vertex& v : vertices) {
        lo = std::min(lo, v.position.y);
        hi = std::max(hi, v.position.y);
    }
    const float h = static_cast<float>(height_);
    // Corners from y = 10.4 to 20.2 give the rows [9, 23). Without vertices, top becomes the
    // height and bottom 0, so the range is empty.
    c.top = static_cast<int>(within(std::floor(lo) - 1, 0.0f, h));
    c.bottom = static_cast<int>(within(std::ceil(hi) + 2, 0.0f, h));
    vertices_.insert(vertices_.end(), vertices.begin(), vertices.end());
    hasGeometry_ = true;
}

// Only the pointers are kept, so the texture and its pixels must live until the list has been
// drawn.
void DrawList::texture(SDL_Texture* texture, const SDL_Surface* pixels, const SDL_FRect& dst, SDL_Color modulation) {
    Command& c = add(Kind::Texture);
    c.texture = texture;
    c.pixels = pixels;
    c.color = modulation;
    c.area = dst;
    c.rect = {whole(dst.x), whole(dst.y), whole(dst.w), whole(dst.h)};
    rowsOf(c.rect.y, c.rect.h, height_, c.top, c.bottom);
    // SDL leaves out a texture whose target lies wholly outside the picture.
    const SDL_FRect picture{0, 0, static_cast<float>(width_), static_cast<float>(height_)};
    c.on = SDL_HasIntersectionF(&dst, &picture) == SDL_TRUE;
    SDL_GetTextureBlendMode(texture, &c.blend);
    // SDL stretches a texture whose size differs from the target's, in steps that depend on where the
    // picture is cut: only SDL draws those.
    if (!pixels || pixels->format->format != SDL_PIXELFORMAT_ARGB8888 || pixels->w != c.rect.w ||
        pixels->h != c.rect.h || (c.blend != SDL_BLENDMODE_NONE && c.blend != SDL_BLENDMODE_BLEND))
        needsSdl_ = true;
}

void DrawList::clip(const SDL_Rect* r) {
    Command& c = add(Kind::Clip);
    c.on = r != nullptr;
    // The rectangle is copied, so the caller's may go away after the call.
    if (r) c.rect = *r;
}

void DrawList::play(SDL_Renderer* renderer) const {
    std::vector<SDL_Rect> rows;
    for (const Command& c : commands_) {
        switch (c.kind) {
        case Kind::Clear:
            SDL_SetRenderDrawColor(renderer, c.color.r, c.color.g, c.color.b, c.color.a);
            SDL_RenderClear(renderer);
            break;
        case Kind::Rects:
        case Kind::Triangles: {
            const SDL_Rect* first = rects_.data() + c.first;
            int count = static_cast<int>(c.count);
            if (c.kind == Kind::Triangles) {
                rows.clear();
                // Each triangle is turned into rectangles one pixel high, which are then filled in
                // a single call.
                for (std::uint32_t t = c.first; t < c.first + c.count; ++t)
                    triangleRows(corners_[3 * t], corners_[3 * t + 1], corners_[3 * t + 2], 0, height_ - 1,
                                 [&](int row, int from, int to) {
                                     rows.push_back({from, row, to - from, 1});
                                 });
                // Taken after the loop, because rows may move its storage while it grows.
                first = rows.data();
                count = static_cast<int>(rows.size());
            }
            if (count == 0) break;
            SDL_SetRenderDrawBlendMode(renderer, c.blend);
            SDL_SetRenderDrawColor(renderer, c.color.r, c.color.g, c.color.b, c.color.a);
            SDL_RenderFillRects(renderer, first, count);
            break;
        }
        case Kind::Geometry:
            SDL_SetRenderDrawBlendMode(renderer, c.blend);
            SDL_RenderGeometry(renderer, nullptr, vertices_.data() + c.first, static_cast<int>(c.count), nullptr, 0);
            break;
        case Kind::Texture:
            // Modulation stays on the texture after a copy, so it is set for each command, even
            // when it is plain white.
            SDL_SetTextureColorMod(c.texture, c.color.r, c.color.g, c.color.b);
            SDL_SetTextureAlphaMod(c.texture, c.color.a);
            SDL_RenderCopyF(renderer, c.texture, nullptr, &c.area);
            break;
        case Kind::Clip: SDL_RenderSetClipRect(renderer, c.on ? &c.rect : nullptr); break;
        }
    }
}

} // namespace tw
