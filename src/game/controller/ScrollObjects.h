#pragma once
#include "platform/core/Describe.h"
#include "platform/core/Ref.h"
#include "platform/ui/Widgets.h"

namespace tw {

// Slides its layout rectangle vertically by `speed` units per frame until the lower-left y equals `checkPos`
// exactly. Its sound plays while it rests and is stopped in every frame it moves.
class scrollobjects : public Behaviour {
public:
    float speed = 5;
    float checkPos = 0;

    static void describe(Describe<scrollobjects>& d);
    void start() override;
    void update() override;

private:
    Ref<RectTransform> rec;
};

} // namespace tw
