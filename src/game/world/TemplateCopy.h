#pragma once
#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"

namespace tw {

class SceneObject;

// Copies `templ` at a world position, turned by three angles (degrees), at the top level of the scene.
// A template that is unassigned or gone creates nothing: the first such failure of `owner` is logged
// ("scene: /Path Type: template 'field' is not assigned, nothing created") and null is returned.
SceneObject* copyTemplate(Component& owner, const ObjectRef& templ, const char* field, Vec3 position, Vec3 angles,
                          bool& reported);

} // namespace tw
