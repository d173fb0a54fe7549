#include "player/Autopilot.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "game/GameCentr.h"
#include "platform/core/Engine.h"
#include "platform/ui/PointerRouter.h"
#include "player/persJump.h"

namespace tw {

Autopilot::Autopilot(Engine& engine, AutopilotOptions options) : engine_(engine), options_(options) {}

// The engine's modules die together, the input among them: nothing to unhook.
Autopilot::~Autopilot() = default;

Autopilot& Autopilot::install(Engine& engine, AutopilotOptions options) {
    auto& pilot = engine.addModule(std::make_unique<Autopilot>(engine, options));
    engine.module<Input>().addSource(&pilot);
    return pilot;
}

float Autopilot::axis(std::string_view name) const { return name == "Horizontal" ? horizontal_ : 0; }

bool Autopilot::button(std::string_view name) const { return name == "Jump" && jump_; }

void Autopilot::onSceneCleared() {
    jump_ = false;
    horizontal_ = 0;
}

void Autopilot::onSceneLoaded() {
    lastX_.clear();
    player_.reset();
    hopStart_ = -1;
    phase_ = Phase::Menu;
    framesSinceLoad_ = 0;
    homeKnown_ = false;
}

GameCentr* Autopilot::controller() {
    SceneObject* o = engine_.scene().findByPath("/GameCentr");
    return o ? o->getComponent<GameCentr>() : nullptr;
}

SceneObject* Autopilot::livePlayer() {
    // The player found last stays the one until it is gone or lost.
    if (SceneObject* o = player_.get(); o && o->activeInHierarchy())
        if (auto* p = o->getComponent<persJump>(); p && !p->lose()) return o;
    SceneObject* found = nullptr;
    engine_.scene().forEachActive([&](SceneObject& o) {
        if (!found)
            if (auto* p = o.getComponent<persJump>(); p && !p->lose()) found = &o;
    });
    player_ = found ? found->ref() : ObjectRef();
    return found;
}

// Clicks the one live object whose path ends with `suffix` when a press there would reach it.
bool Autopilot::click(std::string_view suffix) {
    auto* router = engine_.findModule<PointerRouter>();
    if (!router) return false;
    const auto found = engine_.scene().findBySuffix(suffix);
    if (found.size() != 1 || !router->whyUnreachable(*found[0]).empty()) return false;
    return router->click(*found[0]).empty();
}

// From the menu: the level button when its panel is open, else the play button that opens it. A locked
// landscape opens the shop, so after a few tries the pilot takes the first one.
void Autopilot::startRun(GameCentr& controller) {
    if (controller.Starts) {
        ++runsStarted_;
        phase_ = Phase::Running;
        return;
    }
    if (framesSinceLoad_ % 10 != 0) return; // give each click a few frames to show its panel
    int choice = options_.landscape > 0 ? options_.landscape : static_cast<int>(runsStarted_ % 4) + 1;
    if (framesSinceLoad_ > 120) choice = 1;
    const std::string level = "Level" + std::to_string(choice);
    if (!click(level)) click("Buttons/Play");
}

void Autopilot::restart() {
    if (click("Lose_Buttons/Restart")) return;
    // No reachable restart button in this scene: do what it does.
    engine_.time().setTimeScale(1);
    engine_.requestReload();
}

// True when a deadly object will touch the player within the lead time if the player runs at it.
bool Autopilot::threatAhead(Vec3 at, float runSpeed) {
    bool threat = false;
    const float dt = engine_.time().deltaTime();
    engine_.scene().forEachActive([&](SceneObject& o) {
        if (o.tag() != "monster") return;
        const Vec3 m = o.position();
        auto [it, fresh] = lastX_.try_emplace(o.id().index, Seen{o.id(), m.x});
        const bool known = !fresh && it->second.id == o.id();
        const float closing = known && dt > 0 ? (it->second.x - m.x) / dt : 0;
        it->second = {o.id(), m.x};
        if (threat || std::fabs(m.y - at.y) >= options_.heightBand) return;
        const float ahead = m.x - at.x;
        if (ahead < -options_.reach) return;
        threat = known && closing > 0.1f ? (ahead - options_.reach) / (closing + runSpeed) < options_.leadSeconds
                                         : ahead < options_.lookAhead;
    });
    return threat;
}

void Autopilot::steer(const SceneObject& player) {
    const Vec3 at = player.position();
    if (!homeKnown_) {
        homeX_ = at.x;
        homeKnown_ = true;
    }
    const auto* controller = player.getComponent<persJump>();
    const float runSpeed = controller ? std::fabs(controller->speed) : 0;
    const double now = engine_.time().time();
    const bool threat = threatAhead(at, runSpeed);
    // A hop clears an obstacle that is too long to jump over standing: jump and run over it, then walk back.
    if (hopStart_ < 0 || now - hopStart_ > options_.hopSeconds) {
        hopStart_ = -1;
        if (threat) {
            hopStart_ = now;
            ++jumpsAsked_;
        }
    }
    const bool hopping = hopStart_ >= 0;
    jump_ = hopping && now - hopStart_ < 0.1;
    horizontal_ = hopping ? 1.0f : std::clamp((homeX_ - at.x) * 0.5f, -1.0f, 1.0f);
}

void Autopilot::beginFrame() {
    ++framesSinceLoad_;
    GameCentr* gc = controller();
    if (!gc) return;
    switch (phase_) {
    case Phase::Menu:
        // The controller's start() ran in the first frame; the run starts in the next one.
        if (framesSinceLoad_ >= 2 && gc->started()) startRun(*gc);
        break;
    case Phase::Running:
        if (SceneObject* player = livePlayer(); player && !gc->onDeath) {
            steer(*player);
        } else {
            ++losses_;
            jump_ = false;
            horizontal_ = 0;
            lostAt_ = engine_.time().unscaledTime();
            phase_ = Phase::Lost;
        }
        break;
    case Phase::Lost:
        if (engine_.time().unscaledTime() - lostAt_ >= options_.restartAfter && !engine_.reloadPending()) {
            restart();
            lostAt_ = engine_.time().unscaledTime(); // a click that did not restart is tried again later
        }
        break;
    }
}

} // namespace tw
