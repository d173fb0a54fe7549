#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Describe.h"
#include "platform/core/FieldCodecs.h"
#include "platform/core/Math.h"

namespace tw {

// RGBA colour, 0..1 per channel. Written in scene files as "#rrggbb" or "#rrggbbaa".
struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    bool operator==(const Color&) const = default;
};

// One shape of a sprite drawn over its first: in `box` (min x, min y, max x, max y in 0..1 of the picture,
// y up), with its own colour.
struct SpritePart {
    std::string shape = "rect";
    glm::vec4 box{0, 0, 1, 1};
    Color color;
    Color color2;
    std::vector<Vec2> points;
};

// A picture defined in the scene file's "sprites" section: a shape drawn with a colour (or "none"), then
// its parts in order; or a PNG file. An icon is a handful of parts.
struct Sprite {
    std::string name;
    std::string shape = "rect"; // rect, roundrect, circle, ellipse, polygon, gradient, none
    Vec2 size{1, 1};
    Color color;
    Color color2;             // second colour of a gradient
    std::vector<Vec2> points; // polygon
    std::string file;         // PNG, relative to the scene file
    std::vector<SpritePart> parts;
};

// A sprite named in the scene file; empty when unassigned.
struct SpriteRef {
    const Sprite* sprite = nullptr;
    explicit operator bool() const { return sprite != nullptr; }
    bool operator==(const SpriteRef& o) const { return sprite == o.sprite; }
    const std::string& name() const;
};

// Layout rectangle of a UI object, relative to its parent's rectangle (the canvas: 1920 x 1080 reference
// units). offsetMin is the lower-left corner's offset from the lower-left anchor, offsetMax the
// upper-right corner's offset from the upper-right anchor.
class RectTransform : public Component {
public:
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 offsetMin{-50, -50};
    Vec2 offsetMax{50, 50};
    Vec2 pivot{0.5f, 0.5f};
    static void describe(Describe<RectTransform>& d);
};

// Text on a UI object. The game only sets `text`.
class Label : public Component {
public:
    std::string text;
    float size = 36;
    Color color;
    std::string alignment = "center"; // left, center, right
    Color outline{0, 0, 0, 0};        // drawn round the letters when not fully transparent: readable over any backdrop
    void setText(std::string t) { text = std::move(t); }
    // `prefix` followed by `number` in decimal ("Score: 12"), built in place: an equal text is left as it is.
    void setText(std::string_view prefix, std::int64_t number);
    static void describe(Describe<Label>& d);
};

// A label's one writer of a prefix and a number ("Score: 12"): the label is written only when the number
// or the label changes, so a frame that shows the same number costs a comparison of two integers. Nothing
// else may write that label's text (a reload makes new writers). A dead label is written anyway, which
// throws as writing it would.
class NumberText {
public:
    void show(const Ref<Label>& label, std::string_view prefix, std::int64_t number) {
        if (shown_ && number == number_ && label.object() == on_ && label.alive()) return;
        label->setText(prefix, number);
        shown_ = true;
        number_ = number;
        on_ = label.object();
    }

private:
    bool shown_ = false;
    std::int64_t number_ = 0;
    ObjectRef on_;
};

// A picture on a UI object; a raycast target takes pointer presses.
class Image : public Component {
public:
    SpriteRef sprite;
    Color color;
    bool raycastTarget = true;
    void setSprite(SpriteRef s) { sprite = s; }
    static void describe(Describe<Image>& d);
};

// Root of a UI tree drawn in screen space over the world; switched on and off as a whole.
class Canvas : public Component {
public:
    int sortOrder = 0;
    static void describe(Describe<Canvas>& d);
};

// One opacity over everything under its object.
class CanvasGroup : public Component {
public:
    float alpha = 1;
    bool interactable = true;
    static void describe(Describe<CanvasGroup>& d);
};

// One call a Button makes on click: a described no-argument operation of a component. Written in scene
// files as { "target": "/Path:Type" or "/Path", "operation": "Scene1Bt" }; without a type the first
// component of the object that has the operation is called.
struct ButtonBinding {
    ObjectRef target;
    std::string type;
    std::string operation;
    // The component the binding calls now, or null (object gone, component missing).
    Component* resolve() const;
};

// Calls its bindings, in order, when the pointer clicks its object.
class Button : public Component {
public:
    std::vector<ButtonBinding> onClick;
    bool interactable = true;
    static void describe(Describe<Button>& d);
    // Runs every binding; an exception of one binding is logged and the others still run.
    void click();
};

template <>
struct FieldCodec<Color> {
    static constexpr const char* kind = "colour \"#rrggbb\"";
    static void load(Color& v, const Json& j, LoadContext& ctx);
    static std::string print(const Color& v);
    static void copy(Color& d, const Color& s, const RefRemap&) { d = s; }
};

template <>
struct FieldCodec<ButtonBinding> {
    static constexpr const char* kind = "binding {\"target\": \"/Path:Type\", \"operation\": NAME}";
    static void load(ButtonBinding& v, const Json& j, LoadContext& ctx);
    static std::string print(const ButtonBinding& v);
    static void copy(ButtonBinding& d, const ButtonBinding& s, const RefRemap& r) {
        d = s;
        d.target = r.map(s.target);
    }
};

template <>
struct FieldCodec<SpriteRef> {
    static constexpr const char* kind = "sprite name";
    static void load(SpriteRef& v, const Json& j, LoadContext& ctx);
    static std::string print(const SpriteRef& v) { return v ? v.name() : "<none>"; }
    static void copy(SpriteRef& d, const SpriteRef& s, const RefRemap&) { d = s; }
};

} // namespace tw
