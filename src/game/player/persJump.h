#pragma once
#include <cstdint>
#include <string>

#include "platform/audio/Audio.h"
#include "platform/core/Component.h"
#include "platform/core/Describe.h"
#include "platform/physics/LayerMask.h"

namespace tw {

class Rigidbody;

// The player's controller: sideways speed from the "Horizontal" axis and the ground test each physics
// step; in each contact step the jump and, on touching a "monster", the death. Two forgiving rules sit
// beside the held-button jump: a press made in the air shortly before landing is kept until the landing
// (the buffer), and a press shortly after the last contact still jumps while falling (the grace).
class persJump : public Behaviour {
public:
    ObjectRef pers;
    ObjectRef Lose_Buttons;
    ObjectRef PauseMenu;
    ObjectRef fon_lose;
    bool isGrounded = true;
    ObjectRef groundCheck;
    float speed = 0;
    float checkRadius = 0;
    LayerMask whatisGround;
    std::int32_t jumpForce = 0;
    ClipRef jump;
    std::string JumpAxis = "Jump";

    static void describe(Describe<persJump>& d) {
        d.field("pers", &persJump::pers)
            .field("Lose_Buttons", &persJump::Lose_Buttons)
            .field("PauseMenu", &persJump::PauseMenu)
            .field("fon_lose", &persJump::fon_lose)
            .field("isGrounded", &persJump::isGrounded)
            .field("groundCheck", &persJump::groundCheck)
            .field("speed", &persJump::speed)
            .field("checkRadius", &persJump::checkRadius)
            .field("whatisGround", &persJump::whatisGround)
            .field("jumpForce", &persJump::jumpForce)
            .field("jump", &persJump::jump)
            .field("JumpAxis", &persJump::JumpAxis);
    }

    void start() override;
    void fixedUpdate() override;
    void onCollisionStay(const Contact& contact) override;

    // How long a press in the air is kept for the next contact, and how long after the last contact a
    // press still jumps, in seconds of game time.
    static constexpr double kJumpBufferSeconds = 0.1;
    static constexpr double kJumpGraceSeconds = 0.08;

    // For tests and the script: the private state.
    bool lose() const { return lose_; }
    float moveInput() const { return moveInput_; }
    std::int32_t extraJumps() const { return extraJumps_; }

private:
    void die();
    void jumpNow();
    // Physics steps that a span of game time covers, at least one.
    int stepsOf(double seconds) const;

    bool lose_ = false;
    float moveInput_ = 0;
    std::int32_t extraJumps_ = 0;
    Rigidbody* rb_ = nullptr;    // on the own object, so it lives as long as this
    bool heldBefore_ = false;    // the jump button in the previous physics step
    int bufferSteps_ = 0;        // physics steps a press made in the air is still kept
    int stepsSinceContact_ = -1; // -1 before the first contact
    bool jumpedSinceContact_ = false;
    bool pressCarried_ = false; // a press made while touching, for the grace should no contact follow
};

} // namespace tw
