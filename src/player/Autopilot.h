#pragma once
#include <cstdint>
#include <string_view>
#include <unordered_map>

#include "platform/core/EngineModule.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"
#include "platform/input/Input.h"

namespace tw {

class Engine;
class GameCentr;
class SceneObject;

struct AutopilotOptions {
    int landscape = 0;            // 1..4 plays that one every run; 0 takes 1, 2, 3, 4 in turn
    float reach = 1.0f;           // centre distance at which a deadly object touches the player
    float leadSeconds = 0.3f;     // hop this long before it would touch (running at it)...
    float lookAhead = 2.5f;       // ...or, for one not yet seen moving, when it is this close ahead
    float heightBand = 2.5f;      // only objects no further above or below the player than this
    double hopSeconds = 0.65;     // a hop: jump, and run forward over the object for this long
    double restartAfter = 2.0;    // real seconds between a loss and the restart
};

// Plays the game by itself (--autopilot, the soak benchmark, the headless demo): starts a run from the
// menu, hops over objects tagged "monster" as they come, keeps the player near where it started, and
// restarts after each loss. It acts only as a player would, through the input and pointer clicks on the
// buttons, so a recording of its run replays without it.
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

private:
    enum class Phase { Menu, Running, Lost };
    GameCentr* controller();
    SceneObject* livePlayer();
    void startRun(GameCentr& controller);
    void restart();
    bool click(std::string_view suffix);
    void steer(const SceneObject& player);
    bool threatAhead(Vec3 at, float runSpeed);

    Engine& engine_;
    AutopilotOptions options_;
    Phase phase_ = Phase::Menu;
    std::int64_t framesSinceLoad_ = 0;
    std::int64_t runsStarted_ = 0;
    std::int64_t losses_ = 0;
    std::int64_t jumpsAsked_ = 0;
    double lostAt_ = 0;
    float homeX_ = 0;
    bool homeKnown_ = false;
    double hopStart_ = -1;
    bool jump_ = false;
    float horizontal_ = 0;
    // Where each deadly object was in the previous frame, to see how fast it comes.
    struct Seen {
        ObjectId id;
        float x;
    };
    std::unordered_map<std::uint32_t, Seen> lastX_;
    ObjectRef player_;
};

} // namespace tw
