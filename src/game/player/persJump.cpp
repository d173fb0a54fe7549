#include "game/player/persJump.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Engine.h"
#include "platform/input/Input.h"
#include "platform/physics/Colliders.h"
#include "platform/physics/Physics2D.h"

namespace tw {

namespace {
constexpr std::int32_t kJumps = 3;

// The player object must carry these; a scene without them gets a clear error line, not a crash.
template <class T>
T& own(const Component& c, T* found, const char* what) {
    if (!found) throw MissingReference(std::string("no ") + what + " on " + c.object().path());
    return *found;
}
} // namespace

void persJump::start() {
    extraJumps_ = kJumps;
    rb_ = object().getComponent<Rigidbody>();
}

int persJump::stepsOf(double seconds) const {
    const double step = engine().time().fixedDeltaTime();
    // Rounded: the step is a float near 0.02, so 0.1 s is 5.0000001 steps of it.
    return step > 0 ? std::max(1, static_cast<int>(std::lround(seconds / step))) : 1;
}

void persJump::fixedUpdate() {
    const Vec3 at = groundCheck->position();
    isGrounded = engine().module<Physics2D>().overlapCircle({at.x, at.y}, checkRadius, whatisGround) != nullptr;
    moveInput_ = engine().module<Input>().axis("Horizontal");
    Rigidbody& rb = own(*this, rb_, "Rigidbody");
    rb.setVelocity({moveInput_ * speed, rb.velocity().y, 0});

    // Steps since the last contact step: 1 while touching something (that step's contacts came after
    // the previous physics step), more once in the air.
    if (stepsSinceContact_ >= 0) ++stepsSinceContact_;
    if (bufferSteps_ > 0) --bufferSteps_;
    const bool held = engine().module<Input>().button(JumpAxis);
    const bool pressedNow = held && !heldBefore_;
    heldBefore_ = held;
    // A press made while touching whose step then brought no contact: the player had just left the edge.
    const bool pressed = pressedNow || (pressCarried_ && stepsSinceContact_ == 2);
    pressCarried_ = false;
    if (!pressed) return;
    if (stepsSinceContact_ == 1) { // touching: the contact step decides, as always
        pressCarried_ = true;
        return;
    }
    // Just off an edge, falling, with the jump the last contact allowed still unused: it jumps now.
    const int airSteps = stepsSinceContact_ - 1;
    const bool graced = stepsSinceContact_ > 1 && airSteps <= stepsOf(kJumpGraceSeconds) && !jumpedSinceContact_ &&
                        extraJumps_ >= 1 && rb.velocity().y <= 0;
    if (graced) jumpNow();
    else bufferSteps_ = stepsOf(kJumpBufferSeconds) + 1; // the contact steps of this step count too
}

void persJump::jumpNow() {
    AudioSource& source = own(*this, object().getComponent<AudioSource>(), "AudioSource");
    source.setClip(jump);
    source.play();
    own(*this, rb_, "Rigidbody").setVelocity({0, static_cast<float>(jumpForce), 0});
    jumpedSinceContact_ = true;
    bufferSteps_ = 0;
}

void persJump::onCollisionStay(const Contact& contact) {
    if (isGrounded) extraJumps_ = kJumps;
    stepsSinceContact_ = 0;
    jumpedSinceContact_ = false;
    pressCarried_ = false;
    const bool asked = engine().module<Input>().button(JumpAxis) || bufferSteps_ > 0;
    if (asked && extraJumps_ >= 1) jumpNow();
    const std::string& tag = contact.other->tag();
    if (tag == "monster") die();
    extraJumps_ = tag == "wall" ? 0 : kJumps;
}

void persJump::die() {
    fon_lose->setActive(true);
    Lose_Buttons->setActive(true);
    engine().time().setTimeScale(0.1f);
    engine().scene().destroy(object());
    engine().log().write("Player Lose");
    PauseMenu->setActive(false);
    lose_ = true;
}

} // namespace tw
