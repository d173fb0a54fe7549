#pragma once
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "game/player/PlaneSection.h"
#include "platform/core/EngineModule.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"
#include "platform/input/Input.h"

namespace tw {

class Engine;
class GameCentr;
class SceneObject;
class Collider;
class Rigidbody;
class persJump;

struct AutopilotOptions {
    int landscape = 0;             // 1..4 plays that one every run; 0 takes 1, 2, 3, 4 in turn
    float leadSeconds = 0.3f;      // hop this long before it would touch (running at it)...
    float standLeadSeconds = 0.2f; // ...or this long before, for one a standing jump clears...
    float lookAhead = 2.5f;        // ...or, for one not yet seen moving, when it is this close ahead
    float jumpHeight = 2.5f;       // how far a jump lifts the player's feet; anything higher is ignored
    float airSeconds = 0.9f;       // how long a jump keeps the player off the ground
    float clearSeconds = 0.4f;     // how long a standing jump keeps the feet above a low obstacle
    double hopSeconds = 0.65;      // a hop: jump (running forward until over an object that passes too
                                   // slowly for a standing jump), and jump again no sooner than this
    double restartAfter = 2.0;     // real seconds between a loss and the restart
    bool standStill = false;       // start runs but never move nor jump (how long does an idle player last?)
};

// Plays the game by itself (--autopilot, the soak benchmark, the headless demo): starts a run from the
// menu, hops over objects tagged "monster" that would hit it on the ground, stays down while one passes
// overhead, keeps the player near where it started, and restarts after each loss. It acts only as a
// player would, through the input and pointer clicks on the buttons, so a recording of its run replays
// without it.
class Autopilot : public EngineModule, public InputSource {
public:
    Autopilot(Engine& engine, AutopilotOptions options = {});
    ~Autopilot() override;
    Autopilot(const Autopilot&) = delete;
    Autopilot& operator=(const Autopilot&) = delete;

    // Adds the pilot to the engine's modules and as a source of its input.
    static Autopilot& install(Engine& engine, AutopilotOptions options = {});

    float axis(std::string_view name) const override;
    bool button(std::string_view name) const override;

    void beginFrame() override;
    void onSceneLoaded() override;
    void onSceneCleared() override;

    std::int64_t runsStarted() const { return runsStarted_; }
    std::int64_t losses() const { return losses_; }
    std::int64_t jumpsAsked() const { return jumpsAsked_; }
    // Game seconds from the start of the last run that was lost to its loss; negative before any loss.
    double lastRunSeconds() const { return lastRunSeconds_; }

private:
    enum class Phase { Menu, Running, Lost };
    GameCentr* controller();
    SceneObject* livePlayer();
    void startRun(GameCentr& controller);
    void restart();
    bool click(std::string_view suffix);
    // The player as the pilot sees it this frame.
    struct Runner {
        PlaneRect body;  // where it is now
        float standY;    // its centre's height when last on the ground
        float runSpeed;  // how fast it runs
        float riseSpeed; // its vertical speed
        float fall;      // the pull of gravity, downwards, > 0
        // Seconds until its feet come down to `height` (0 when already lower).
        float secondsAbove(float height) const;
    };
    // What the deadly objects near the player ask of it this frame.
    struct Threats {
        bool groundSoon = false;   // one on the ground will touch the player within the lead time
        bool overheadSoon = false; // a jump now would meet one passing overhead
        bool groundBehind = false; // one on the ground has just gone by: walking back would meet it
        ObjectRef nearestGround;   // the ground one to hop over
        bool runOver = false;      // it passes under too slowly for a standing jump
        bool clearsInAir = false;  // in the air, running on clears it before the feet come down
    };
    void steer(const SceneObject& player);
    void rescan();
    // `cleared` is the object being hopped over, left out of the ground threats.
    Threats threatsAround(const Runner& me, const ObjectRef& cleared);
    bool passed(const ObjectRef& object, const PlaneRect& player);

    Engine& engine_;
    AutopilotOptions options_;
    Phase phase_ = Phase::Menu;
    std::int64_t framesSinceLoad_ = 0;
    std::int64_t runsStarted_ = 0;
    std::int64_t losses_ = 0;
    std::int64_t jumpsAsked_ = 0;
    double lostAt_ = 0;
    double runStartedAt_ = 0;
    double lastRunSeconds_ = -1;
    float homeX_ = 0;
    bool homeKnown_ = false;
    float standY_ = 0;
    double hopStart_ = -1;
    ObjectRef hopOver_;
    bool runOver_ = false;
    bool jump_ = false;
    float horizontal_ = 0;
    // The deadly objects shown this frame, and where each was in the previous frame, to see how fast it
    // comes.
    struct Watched {
        ObjectRef ref;
        std::optional<float> lastX;
        std::vector<const Collider*> colliders;
    };
    std::vector<Watched> watched_;
    std::vector<Watched> rescanned_;
    Ref<GameCentr> controller_;
    // The player being steered, with its parts, found once.
    ObjectRef player_;
    persJump* playerJump_ = nullptr;
    Rigidbody* playerBody_ = nullptr;
    std::vector<const Collider*> playerColliders_;
};

} // namespace tw
