/*
 * Carries UI values between scene files and components, and runs button clicks. The describe
 * methods register fields by name, while the codecs parse colours, sprite names and button
 * bindings, throwing FieldError on input they refuse. A binding is checked once at load and looked
 * up again at each click, both times through findBound, so a target that has gone by then is
 * reported instead of called.
 */
#include "platform/ui/Widgets.h"

#include <charconv>
#include <cstdio>
#include <cstring>

#include "platform/core/Engine.h"
#include "platform/ui/Sprites.h"

namespace tw {

namespace {

// Gives 0 to 15, or -1 for a character that is not a hex digit; the colour loader relies on the
// negative value to refuse bad input. 'b' gives 1 + 10 = 11.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The component of `object` a binding names: of type `type` when given, else the first with `operation`.
Component* findBound(SceneObject& object, const std::string& type, const std::string& operation) {
    for (const auto& c : object.components()) {
        // With a type given, only the type name decides; whether that component has the operation
        // is left for the caller to check.
        if (!type.empty() && c->typeName() != type) continue;
        if (type.empty() && !c->type().operation(operation)) continue;
        return c.get();
    }
    return nullptr;
}

} // namespace

const std::string& SpriteRef::name() const {
    // The result is a reference, so an unassigned sprite needs a string that outlives the call.
    static const std::string none;
    return sprite ? sprite->name : none;
}

void RectTransform::describe(Describe<RectTransform>& d) {
    d.field("anchorMin", &RectTransform::anchorMin)
        .field("anchorMax", &RectTransform::anchorMax)
        .field("offsetMin", &RectTransform::offsetMin)
        .field("offsetMax", &RectTransform::offsetMax)
        .field("pivot", &RectTransform::pivot);
}

void Label::setText(std::string_view prefix, std::int64_t number) {
    // The longest 64-bit value, "-9223372036854775808", takes 20 characters, so the conversion
    // always fits. to_chars writes no terminator, which is why the length n is carried along.
    char digits[24];
    const std::size_t n = static_cast<std::size_t>(std::to_chars(digits, digits + sizeof digits, number).ptr - digits);
    // The size is compared first, which keeps both content comparisons inside the text. For
    // "Score: " and 12, n is 2 and only a text of 7 + 2 = 9 characters is compared further.
    if (text.size() == prefix.size() + n && text.compare(0, prefix.size(), prefix) == 0 &&
        std::memcmp(text.data() + prefix.size(), digits, n) == 0)
        return;
    text.assign(prefix);
    text.append(digits, n);
}

void Label::describe(Describe<Label>& d) {
    d.field("text", &Label::text)
        .field("size", &Label::size)
        .field("color", &Label::color)
        .field("alignment", &Label::alignment)
        .field("outline", &Label::outline);
}

void Image::describe(Describe<Image>& d) {
    d.field("sprite", &Image::sprite).field("color", &Image::color).field("raycastTarget", &Image::raycastTarget);
}

void Canvas::describe(Describe<Canvas>& d) { d.field("sortOrder", &Canvas::sortOrder); }

void CanvasGroup::describe(Describe<CanvasGroup>& d) {
    d.field("alpha", &CanvasGroup::alpha).field("interactable", &CanvasGroup::interactable);
}

void Button::describe(Describe<Button>& d) {
    d.field("onClick", &Button::onClick).field("interactable", &Button::interactable);
}

Component* ButtonBinding::resolve() const {
    // Looked up afresh on each call, since the object or its components may have changed since the
    // binding was loaded.
    SceneObject* o = target.get();
    return o ? findBound(*o, type, operation) : nullptr;
}

void Button::click() {
    if (!interactable) return;
    for (const ButtonBinding& b : onClick) {
        Component* c = b.resolve();
        // A binding that resolves to nothing is reported under this button's path and skipped, so
        // the later ones still run.
        if (!c) {
            engine().reportError(object().path() + " Button.onClick",
                                 ("binding " + FieldCodec<ButtonBinding>::print(b) + " has no live component").c_str());
            continue;
        }
        const OperationInfo* op = c->type().operation(b.operation);
        // A binding with a type can resolve to a component that lacks the operation, so the lookup
        // may give null. Bindings read from a scene file were already checked for this in load.
        if (op) engine().guarded(*c, b.operation.c_str(), [&] { op->call(*c); });
    }
}

void FieldCodec<Color>::load(Color& v, const Json& j, LoadContext&) {
    const char* expected = "expected a colour \"#rrggbb\" or \"#rrggbbaa\"";
    if (!j.is_string()) throw FieldError(expected);
    const std::string s = j.get<std::string>();
    // Only these two lengths pass, so the digits after '#' come in whole pairs and s[i + 1] below
    // stays in range.
    if ((s.size() != 7 && s.size() != 9) || s[0] != '#') throw FieldError(expected);
    // Alpha keeps this 1 when only six digits are given.
    float ch[4] = {1, 1, 1, 1};
    // i steps over digit pairs and k over channels: in "#ff8000" the pair "80" is at i = 3, k = 1
    // and gives 8 * 16 + 0 = 128, or about 0.502.
    for (std::size_t i = 1, k = 0; i < s.size(); i += 2, ++k) {
        const int hi = hexDigit(s[i]), lo = hexDigit(s[i + 1]);
        if (hi < 0 || lo < 0) throw FieldError(expected);
        ch[k] = static_cast<float>(hi * 16 + lo) / 255.0f;
    }
    // Assigned only after every digit has passed, so a refused text leaves v as it was.
    v = {ch[0], ch[1], ch[2], ch[3]};
}

std::string FieldCodec<Color>::print(const Color& v) {
    // Clamps to 0..1 and rounds to the nearest step: 0.5 becomes 127.5 + 0.5 = 128, printed as
    // "80".
    auto byte = [](float f) { return static_cast<unsigned>(f <= 0 ? 0 : f >= 1 ? 255 : f * 255.0f + 0.5f); };
    char buf[16];
    // The test is on the rounded alpha, so 0.999 also counts as opaque and takes the short form.
    if (byte(v.a) == 255) std::snprintf(buf, sizeof buf, "#%02x%02x%02x", byte(v.r), byte(v.g), byte(v.b));
    else std::snprintf(buf, sizeof buf, "#%02x%02x%02x%02x", byte(v.r), byte(v.g), byte(v.b), byte(v.a));
    return buf;
}

void FieldCodec<SpriteRef>::load(SpriteRef& v, const Json& j, LoadContext& ctx) {
    if (j.is_null()) {
        v = {};
        return;
    }
    if (!j.is_string()) throw FieldError("expected a sprite name");
    const SpriteTable* table = ctx.engine().findModule<SpriteTable>();
    // Without a sprite table the name is reported as unknown, just as when the table lacks it.
    const Sprite* s = table ? table->find(j.get<std::string>()) : nullptr;
    if (!s) throw FieldError("no sprite named '" + j.get<std::string>() + "' in \"sprites\"");
    // A bare pointer: the ref does not own the sprite, which must outlive it.
    v.sprite = s;
}

void FieldCodec<ButtonBinding>::load(ButtonBinding& v, const Json& j, LoadContext& ctx) {
    if (!j.is_object()) throw FieldError("expected {\"target\": \"/Path:Type\", \"operation\": NAME}");
    // Unknown keys are refused, so a misspelt field is reported by its name.
    for (const auto& [key, value] : j.items()) {
        (void)value;
        if (key != "target" && key != "operation") throw FieldError("unknown field '" + key + "' of a binding");
    }
    auto t = j.find("target");
    auto o = j.find("operation");
    if (t == j.end() || !t->is_string()) throw FieldError("a binding needs a \"target\" \"/Path\" or \"/Path:Type\"");
    if (o == j.end() || !o->is_string() || o->get<std::string>().empty())
        throw FieldError("a binding needs an \"operation\" name");
    std::string path = t->get<std::string>();
    std::string type;
    // Splits at the last colon: "/Menu/Play:Button" gives the path "/Menu/Play" and the type
    // "Button". A colon at the very end leaves the type empty, which searches by operation as if
    // none were written.
    if (auto colon = path.rfind(':'); colon != std::string::npos) {
        type = path.substr(colon + 1);
        path.resize(colon);
    }
    const std::string operation = o->get<std::string>();
    ObjectRef target = ctx.resolveObject(path);
    Component* c = findBound(*target, type, operation);
    if (!c)
        throw FieldError(type.empty() ? "no component of '" + path + "' has an operation '" + operation + "'"
                                      : "object '" + path + "' has no component '" + type + "'");
    // Can fail only when a type was given, because the search without one already required the
    // operation.
    if (!c->type().operation(operation)) throw FieldError("'" + type + "' has no operation '" + operation + "'");
    v.target = target;
    v.type = type;
    v.operation = operation;
}

std::string FieldCodec<ButtonBinding>::print(const ButtonBinding& v) {
    // Tells a target that was not set from one that was set and is no longer alive. A live one
    // prints like "/Menu/Play:Button.press"; click puts this text into its error report.
    std::string out = v.target.empty() ? "<none>" : !v.target.alive() ? "<dead>" : v.target->path();
    if (!v.type.empty()) out += ":" + v.type;
    return out + "." + v.operation;
}

} // namespace tw
