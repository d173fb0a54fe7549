#pragma once
#include "platform/core/Component.h"
#include "platform/core/Describe.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"

namespace tw {

// A picture of part of the world on a UI object, drawn over its image: the shapes under `root` as a camera
// at `eye` looking along +z sees them, even while `root` or its parents are hidden (a landscape's preview in the
// menu). Purely visual.
class WorldView : public Component {
public:
    ObjectRef root;
    Vec3 eye{0, 0, -25};
    float fieldOfView = 40; // vertical, degrees

    static void describe(Describe<WorldView>& d) {
        d.field("root", &WorldView::root).field("eye", &WorldView::eye).field("fieldOfView", &WorldView::fieldOfView);
    }
};

} // namespace tw
