/*
 * Runs the short visual effects around picking up rings and losing. RingSparks copies a burst
 * whose update moves, shrinks and finally destroys it. LossEffects polls the players until one has
 * lost, then copies its figure, attaches a Tumble to the copy and starts the camera shake, which
 * its own later updates play out.
 */
#include "game/player/Juice.h"

#include <cmath>
#include <numbers>

#include "game/player/persJump.h"
#include "platform/core/Engine.h"

namespace tw {

void SparkBurst::update() {
    const float dt = engine().time().deltaTime();
    age_ += dt;
    SceneObject& self = object();
    // Falls from 1 to 0 with age: at 0.09 s of 0.45 s it is 0.8. A zero duration gives 0 instead
    // of a division by zero.
    const float left = seconds > 0 ? std::max(0.0f, 1.0f - static_cast<float>(age_ / seconds)) : 0.0f;
    for (SceneObject* spark : self.children()) {
        const Vec3 at = spark->localPosition();
        const float len = std::sqrt(at.x * at.x + at.y * at.y);
        // A spark exactly at the centre has no direction, so it only shrinks.
        if (len > 0) spark->setLocalPosition(at + Vec3{at.x / len, at.y / len, 0} * (speed * dt));
        spark->setLocalScale(Vec3{left, left, 1});
    }
    if (age_ >= seconds) engine().scene().destroy(self);
}

void RingSparks::onTriggerEnter(SceneObject& other) {
    if (other.tag() != "ring" || !burst.alive()) return;
    engine().scene().instantiate(*burst, other.position(), identityRotation());
}

void LossEffects::describe(Describe<LossEffects>& d) {
    d.field("players", &LossEffects::players)
        .field("camera", &LossEffects::camera)
        .field("shake", &LossEffects::shake)
        .field("shakeSeconds", &LossEffects::shakeSeconds);
}

void LossEffects::update() {
    if (shakeLeft_ > 0) {
        shakeLeft_ -= engine().time().unscaledDeltaTime();
        SceneObject& cam = *camera;
        if (shakeLeft_ <= 0) {
            // Put back exactly, so no leftover offset stays on the camera.
            cam.setLocalPosition(cameraRest_);
        } else {
            // A few sideways swings that die away.
            const double t = shakeSeconds - shakeLeft_;
            const float fade = static_cast<float>(shakeLeft_ / shakeSeconds);
            // 18 swings a second, about six in 0.35 s, with the reach shrinking in step with the
            // time left.
            const float dx = shake * fade * static_cast<float>(std::sin(2 * std::numbers::pi * 18 * t));
            cam.setLocalPosition(cameraRest_ + Vec3{dx, 0, 0});
        }
    }
    // Comes after the shake code, so the shake still finishes once the loss has fired.
    if (fired_) return;
    if (controllers_.size() != players.size()) controllers_.assign(players.size(), {});
    for (std::size_t i = 0; i < players.size(); ++i) {
        SceneObject* player = players[i].get();
        if (!player || !player->activeInHierarchy()) continue;
        // Found once for the player (a component lives as long as its object).
        Ref<persJump>& found = controllers_[i];
        if (!(found.object() == players[i]) || !found.get())
            found = Ref<persJump>(players[i], player->getComponent<persJump>());
        const persJump* controller = found.get();
        if (!controller || !controller->lose()) continue;
        fired_ = true;
        for (SceneObject* child : player->children())
            if (child->name() == "Look") {
                SceneObject& figure = engine().scene().instantiate(*child, child->position(), identityRotation());
                engine().scene().addComponent<Tumble>(figure);
            }
        startShake();
        return;
    }
}

void LossEffects::startShake() {
    // Written as a negated test so that NaN is refused too; update divides by this value.
    if (!camera.alive() || !(shakeSeconds > 0)) return;
    cameraRest_ = camera->localPosition();
    shakeLeft_ = shakeSeconds;
}

void Tumble::update() {
    if (!started_) {
        started_ = true;
        vy_ = rise;
    }
    const float dt = engine().time().unscaledDeltaTime();
    age_ += dt;
    // Speed changes before position. With rise 7 and fall 24 the figure climbs for about 0.29 s,
    // roughly one unit, then drops.
    vy_ -= fall * dt;
    SceneObject& self = object();
    self.setPosition(self.position() + Vec3{0, vy_ * dt, 0});
    self.setLocalRotation(self.localRotation() * eulerDegrees({0, 0, spin * dt}));
    if (age_ >= seconds) engine().scene().destroy(self);
}

} // namespace tw
