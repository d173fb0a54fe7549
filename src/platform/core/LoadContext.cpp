/*
 * Looks up a reference written as text in the engine's current scene, the first character choosing
 * between a template and an object path.
 */
#include "platform/core/LoadContext.h"

#include "platform/core/Engine.h"

namespace tw {

ObjectRef LoadContext::resolveObject(std::string_view text) {
    Scene& scene = engine_.scene();
    if (!text.empty() && text[0] == '#') {
        SceneObject* t = scene.findTemplate(text.substr(1));
        if (!t) throw FieldError("no template named '" + std::string(text.substr(1)) + "'");
        return t->ref();
    }
    // Empty text is refused here too, before its first character is read; "A/B" fails for lack of
    // the leading slash.
    if (text.empty() || text[0] != '/')
        throw FieldError("reference '" + std::string(text) +
                         "' must start with '/' (an object path) or '#' (a template)");
    SceneObject* o = scene.findByPath(text);
    if (!o) throw FieldError("no object at '" + std::string(text) + "'");
    return o->ref();
}

} // namespace tw
