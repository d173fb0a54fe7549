/*
 * Creates template copies for the spawners, layers and obstacles; callers test the returned
 * pointer to learn whether a copy was made.
 */
#include "game/world/TemplateCopy.h"

#include "platform/core/Engine.h"

namespace tw {

SceneObject* copyTemplate(Component& owner, const ObjectRef& templ, const char* field, Vec3 position, Vec3 angles,
                          bool& reported) {
    if (SceneObject* original = templ.get())
        return &owner.engine().scene().instantiate(*original, position, eulerDegrees(angles));
    if (!reported) {
        reported = true;
        // An empty reference was not assigned; a non-empty one that yields null has lost its
        // object.
        owner.engine().log().warn("scene: " + owner.object().path() + " " + owner.typeName() + ": template '" + field +
                                  "' " + (templ.empty() ? "is not assigned" : "is gone") + ", nothing created");
    }
    return nullptr;
}

} // namespace tw
