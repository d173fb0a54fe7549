#pragma once
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Describe.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"

namespace tw {

class persJump;

// A burst of sparks: the object's children fly out from its centre, each along its own start offset,
// at `speed` units per second, shrinking to nothing over `seconds` of game time; then the object goes.
class SparkBurst : public Behaviour {
public:
    float speed = 4;
    float seconds = 0.45f;

    static void describe(Describe<SparkBurst>& d) {
        d.field("speed", &SparkBurst::speed).field("seconds", &SparkBurst::seconds);
    }
    void update() override;

private:
    double age_ = 0;
};

// On the player beside collectRing: a ring picked up leaves a copy of `burst` where it was.
class RingSparks : public Behaviour {
public:
    ObjectRef burst;

    static void describe(Describe<RingSparks>& d) { d.field("burst", &RingSparks::burst); }
    void onTriggerEnter(SceneObject& other) override;
};

// What a loss looks like: when one of `players` dies, a copy of its `Look` child pops up and tumbles
// down out of the picture, and `camera` shakes sideways by up to `shake` units for `shakeSeconds`. Both
// run on real time, since the loss slows the game to a tenth; neither draws on the random source.
class LossEffects : public Behaviour {
public:
    std::vector<ObjectRef> players;
    ObjectRef camera;
    float shake = 0.25f;
    float shakeSeconds = 0.35f;

    static void describe(Describe<LossEffects>& d);
    void update() override;

private:
    void startShake();
    std::vector<Ref<persJump>> controllers_; // of `players`, one each
    bool fired_ = false;
    double shakeLeft_ = 0;
    Vec3 cameraRest_{0};
};

// The falling figure of a loss: rises at `rise`, falls under `fall`, turns at `spin` degrees per second,
// all on real time, and is destroyed after `seconds`.
class Tumble : public Behaviour {
public:
    float rise = 7;
    float fall = 24;
    float spin = 420;
    float seconds = 1.4f;

    static void describe(Describe<Tumble>& d) {
        d.field("rise", &Tumble::rise)
            .field("fall", &Tumble::fall)
            .field("spin", &Tumble::spin)
            .field("seconds", &Tumble::seconds);
    }
    void update() override;

private:
    double age_ = 0;
    float vy_ = 0;
    bool started_ = false;
};

} // namespace tw
