#pragma once
#include "game/controller/GameCentr.h"
#include "platform/audio/Audio.h"
#include "platform/core/Component.h"
#include "platform/core/Describe.h"

namespace tw {

// On the player: spawns a batch of three ring groups every ten seconds and collects the rings it touches.
class collectRing : public Behaviour {
public:
    ObjectRef rings;
    ClipRef ring;
    Ref<GameCentr> sc;

    static void describe(Describe<collectRing>& d) {
        d.field("rings", &collectRing::rings).field("ring", &collectRing::ring).field("sc", &collectRing::sc);
        d.op("Sec", &collectRing::Sec);
    }

    void update() override;
    void onTriggerEnter(SceneObject& other) override;
    // Spawns one batch.
    void Sec();
};

// On the ring group: drifts it to the left. A group that has passed the left edge of the world removes
// itself, so a long run does not pile up groups nobody will see again.
class spawnRing : public Behaviour {
public:
    static constexpr float kLeftEdge = -30;

    float speed = 3;
    ObjectRef ring;

    static void describe(Describe<spawnRing>& d) {
        d.field("speed", &spawnRing::speed).field("ring", &spawnRing::ring);
    }

    void update() override;
};

// Vanishes on its first 2D collision.
class Projectile : public Behaviour {
public:
    void onCollisionEnter2D(const Contact2D&) override;
};

} // namespace tw
