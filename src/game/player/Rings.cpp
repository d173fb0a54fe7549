/*
 * Spawns ring groups in timed batches, scrolls them left and handles their pickup. collectRing
 * creates the copies and, on touching a ring, adds to both scores, plays the sound and destroys
 * it. spawnRing moves its object each frame and removes it past the left edge.
 */
#include "game/player/Rings.h"

#include "platform/core/Engine.h"
#include "platform/core/Saturating.h"

namespace tw {

namespace {
constexpr int kGroupsPerBatch = 3;
constexpr double kBatchSeconds = 10;
constexpr std::int32_t kRingPoints = 10;
} // namespace

void collectRing::update() {
    // Schedules a batch only when none is pending, so the first comes ten seconds after the first
    // update and calls never pile up.
    if (!isInvoking("Sec")) invoke("Sec", kBatchSeconds);
}

void collectRing::Sec() {
    for (int i = 0; i < kGroupsPerBatch; ++i) {
        const float x = engine().random().range(16.0f, 20.0f);
        const float y = engine().random().range(-1.0f, 2.0f);
        engine().scene().instantiate(*rings, {x, y, -5}, identityRotation());
    }
}

void collectRing::onTriggerEnter(SceneObject& other) {
    if (other.tag() != "ring") return;
    addSaturated(sc->Score_Player, kRingPoints);
    addSaturated(sc->Score_ring, kRingPoints);
    AudioSource* source = object().getComponent<AudioSource>();
    if (!source) throw MissingReference("no AudioSource on " + object().path());
    source->setClip(ring);
    source->play();
    engine().scene().destroy(other);
}

void spawnRing::update() {
    object().translate({-speed * engine().time().deltaTime(), 0, 0});
    if (object().position().x < kLeftEdge) engine().scene().destroy(object());
}

void Projectile::onCollisionEnter2D(const Contact2D&) { engine().scene().destroy(object()); }

} // namespace tw
