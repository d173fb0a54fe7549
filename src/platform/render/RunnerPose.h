#pragma once
#include "platform/core/Component.h"
#include "platform/core/Describe.h"
#include "platform/core/Ref.h"

namespace tw {

// A running figure's look: while its object rises or falls faster than `airborneSpeed` (units per second)
// only `jump` is shown, otherwise `runA` and `runB` take turns every `stride` seconds of game time.
// Purely visual: it only switches the three pose objects on and off.
class RunnerPose : public Behaviour {
public:
    ObjectRef runA;
    ObjectRef runB;
    ObjectRef jump;
    float stride = 0.12f;
    float airborneSpeed = 0.5f;

    static void describe(Describe<RunnerPose>& d);
    void start() override;
    void update() override;

private:
    static void show(const ObjectRef& pose, bool on);
    float lastY_ = 0;
    double phase_ = 0;
};

} // namespace tw
