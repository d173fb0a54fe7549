/*
 * Reads the scene file's sprite section into a table of sprites by name. SpriteTable::load hands
 * each entry to readSprite, which goes through its fields and passes list items to readPart and
 * readPoints. Unknown fields and bad values throw FieldError, and each level on the way out puts
 * its own key or index in front, so the final message holds the full path. Checks that involve two
 * fields wait until all fields are read.
 */
#include "platform/ui/Sprites.h"

#include <array>
#include <string_view>

namespace tw {

namespace {

constexpr std::array<std::string_view, 7> kShapes = {"rect",    "roundrect", "circle", "ellipse",
                                                     "polygon", "gradient",  "none"};

bool knownShape(const std::string& s) {
    for (std::string_view k : kShapes)
        if (k == s) return true;
    return false;
}

Vec2 readVec2(const Json& j) {
    if (!j.is_array() || j.size() != 2) throw FieldError("expected [x, y]");
    return {readFloat(j[0]), readFloat(j[1])};
}

std::vector<Vec2> readPoints(const Json& value) {
    if (!value.is_array()) throw FieldError("expected a list of [x, y] points");
    std::vector<Vec2> out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        try {
            out.push_back(readVec2(value[i]));
        } catch (const FieldError& e) {
            // Points are named by item, not by a path step: a bad third point reads "/points: item
            // 2: expected [x, y]".
            throw FieldError("item " + std::to_string(i) + ": " + e.what());
        }
    }
    return out;
}

SpritePart readPart(const Json& j, LoadContext& ctx) {
    if (!j.is_object()) throw FieldError("expected a part {shape, box, color ...}");
    SpritePart p;
    for (const auto& [key, value] : j.items()) {
        try {
            if (key == "shape") {
                // The type test must come first, since get<std::string>() on a non-string throws
                // the JSON library's own error, which the FieldError handlers do not catch. "none"
                // is valid for a whole sprite but not for a part.
                if (!value.is_string() || !knownShape(value.get<std::string>()) || value.get<std::string>() == "none")
                    throw FieldError("expected one of rect, roundrect, circle, ellipse, polygon, gradient");
                p.shape = value.get<std::string>();
            } else if (key == "box") {
                if (!value.is_array() || value.size() != 4) throw FieldError("expected [min x, min y, max x, max y]");
                p.box = {readFloat(value[0]), readFloat(value[1]), readFloat(value[2]), readFloat(value[3])};
                // The box holds min x, min y, max x, max y in x, y, z, w. Equal edges pass, so a
                // part may have zero width or height.
                if (p.box.z < p.box.x || p.box.w < p.box.y) throw FieldError("the box's max lies below its min");
            } else if (key == "color") {
                FieldCodec<Color>::load(p.color, value, ctx);
            } else if (key == "color2") {
                FieldCodec<Color>::load(p.color2, value, ctx);
            } else if (key == "points") {
                p.points = readPoints(value);
            } else {
                throw FieldError("unknown field '" + key + "' of a sprite part");
            }
        } catch (const FieldError& e) {
            throw FieldError("/" + key + ": " + e.what());
        }
    }
    // Checked after the loop because "points" may be read after "shape", or be absent.
    if (p.shape == "polygon" && p.points.size() < 3) throw FieldError("/points: a polygon needs at least three points");
    return p;
}

void readSprite(Sprite& s, const Json& j, LoadContext& ctx) {
    if (!j.is_object()) throw FieldError("expected a sprite object {shape, size, color ...}");
    for (const auto& [key, value] : j.items()) {
        try {
            if (key == "shape") {
                if (!value.is_string() || !knownShape(value.get<std::string>()))
                    throw FieldError("expected one of rect, roundrect, circle, ellipse, polygon, gradient, none");
                s.shape = value.get<std::string>();
            } else if (key == "size") {
                s.size = readVec2(value);
                if (s.size.x < 0 || s.size.y < 0) throw FieldError("a size may not be negative");
            } else if (key == "color") {
                FieldCodec<Color>::load(s.color, value, ctx);
            } else if (key == "color2") {
                FieldCodec<Color>::load(s.color2, value, ctx);
            } else if (key == "points") {
                s.points = readPoints(value);
            } else if (key == "parts") {
                if (!value.is_array()) throw FieldError("expected a list of parts {shape, box, color ...}");
                // The list in the file replaces the parts the sprite had instead of adding to
                // them.
                s.parts.clear();
                for (std::size_t i = 0; i < value.size(); ++i) {
                    try {
                        s.parts.push_back(readPart(value[i], ctx));
                    } catch (const FieldError& e) {
                        const std::string msg = e.what();
                        // A message that already starts with a path is joined directly, any other
                        // after a colon. A bad box in the third part of "coin" grows from "/box:
                        // ..." to "/2/box: ...", then "/parts/2/box: ...", and ends in load as
                        // "/coin/parts/2/box: ...".
                        throw FieldError("/" + std::to_string(i) + (msg.starts_with("/") ? "" : ": ") + msg);
                    }
                }
            } else if (key == "file") {
                if (!value.is_string() || value.get<std::string>().empty()) throw FieldError("expected a file name");
                s.file = value.get<std::string>();
            } else {
                throw FieldError("unknown field '" + key + "' of a sprite");
            }
        } catch (const FieldError& e) {
            const std::string msg = e.what();
            throw FieldError("/" + key + (msg.starts_with("/") ? "" : ": ") + msg);
        }
    }
    // A sprite that names a file may be a polygon without points; a part has no such exception.
    if (s.shape == "polygon" && s.points.size() < 3 && s.file.empty())
        throw FieldError("/points: a polygon needs at least three points");
}

} // namespace

// Returns null for an unknown name. The table keeps ownership: the pointer holds while other
// sprites are added, since each sprite has its own allocation, but ends when load reads the same
// name again or the scene is cleared.
const Sprite* SpriteTable::find(const std::string& name) const {
    auto it = sprites_.find(name);
    return it == sprites_.end() ? nullptr : it->second.get();
}

void SpriteTable::load(const Json& section, LoadContext& ctx) {
    if (!section.is_object()) throw FieldError("expected an object of sprites by name");
    for (const auto& [name, value] : section.items()) {
        auto sprite = std::make_unique<Sprite>();
        sprite->name = name;
        try {
            readSprite(*sprite, value, ctx);
        } catch (const FieldError& e) {
            const std::string msg = e.what();
            throw FieldError("/" + name + (msg.starts_with("/") ? "" : ": ") + msg);
        }
        // Stored only after the whole sprite was read, so a failing entry never enters the table,
        // nor replaces one of the same name. Entries read before it stay.
        sprites_[name] = std::move(sprite);
    }
}

} // namespace tw
