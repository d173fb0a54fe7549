#include "game/player/persJump.h"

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

void persJump::fixedUpdate() {
    const Vec3 at = groundCheck->position();
    isGrounded = engine().module<Physics2D>().overlapCircle({at.x, at.y}, checkRadius, whatisGround) != nullptr;
    moveInput_ = engine().module<Input>().axis("Horizontal");
    Rigidbody& rb = own(*this, rb_, "Rigidbody");
    rb.setVelocity({moveInput_ * speed, rb.velocity().y, 0});
}

void persJump::onCollisionStay(const Contact& contact) {
    if (isGrounded) extraJumps_ = kJumps;
    if (engine().module<Input>().button(JumpAxis) && extraJumps_ >= 1) {
        AudioSource& source = own(*this, object().getComponent<AudioSource>(), "AudioSource");
        source.setClip(jump);
        source.play();
        own(*this, rb_, "Rigidbody").setVelocity({0, static_cast<float>(jumpForce), 0});
    }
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
