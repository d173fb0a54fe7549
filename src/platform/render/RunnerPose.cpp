/*
 * Picks one of three poses per update from the object's measured vertical speed and a running
 * clock; start() seeds the height that the first update compares with.
 */
#include "platform/render/RunnerPose.h"

#include <cmath>

#include "platform/core/Engine.h"

namespace tw {

void RunnerPose::describe(Describe<RunnerPose>& d) {
    d.field("runA", &RunnerPose::runA)
        .field("runB", &RunnerPose::runB)
        .field("jump", &RunnerPose::jump)
        .field("stride", &RunnerPose::stride)
        .field("airborneSpeed", &RunnerPose::airborneSpeed);
}

void RunnerPose::show(const ObjectRef& pose, bool on) {
    if (pose.alive() && pose->activeSelf() != on) pose->setActive(on);
}

void RunnerPose::start() { lastY_ = object().position().y; }

void RunnerPose::update() {
    const float dt = engine().time().deltaTime();
    if (dt <= 0) return; // paused: keep the pose
    const float y = object().position().y;
    const bool airborne = std::abs(y - lastY_) / dt > airborneSpeed;
    lastY_ = y;
    phase_ += dt;
    // With stride 0.12 a cycle lasts 0.24: phase 0.30 wraps to 0.06, so runA shows. Zero or less
    // keeps runA and avoids dividing by zero.
    const bool first = stride <= 0 || std::fmod(phase_, 2.0 * stride) < stride;
    show(jump, airborne);
    show(runA, !airborne && first);
    show(runB, !airborne && !first);
}

} // namespace tw
