#include "game/player/Autopilot.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "game/controller/GameCentr.h"
#include "game/player/persJump.h"
#include "platform/core/Engine.h"
#include "platform/physics/Colliders.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/ui/PointerRouter.h"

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
    controller_ = Ref<GameCentr>();
    watched_.clear();
    player_.reset();
    playerJump_ = nullptr;
    playerBody_ = nullptr;
    playerColliders_.clear();
    hopStart_ = -1;
    phase_ = Phase::Menu;
    framesSinceLoad_ = 0;
    homeKnown_ = false;
}

GameCentr* Autopilot::controller() {
    // Found once per scene: the object keeps its components while it lives, and a later top-level object of
    // the same name comes after it.
    if (GameCentr* gc = controller_.get(); gc && !gc->object().destroyPending()) return gc;
    SceneObject* o = engine_.scene().findByPath("/GameCentr");
    GameCentr* gc = o ? o->getComponent<GameCentr>() : nullptr;
    controller_ = gc ? Ref<GameCentr>(o->ref(), gc) : Ref<GameCentr>();
    return gc;
}

SceneObject* Autopilot::livePlayer() {
    // The player found last stays the one until it is gone or lost.
    if (SceneObject* o = player_.get(); o && o->activeInHierarchy() && !playerJump_->lose()) return o;
    SceneObject* found = nullptr;
    engine_.scene().forEachActive([&](SceneObject& o) {
        if (!found)
            if (auto* p = o.getComponent<persJump>(); p && !p->lose()) found = &o;
    });
    player_ = found ? found->ref() : ObjectRef();
    playerJump_ = found ? found->getComponent<persJump>() : nullptr;
    playerBody_ = found ? found->getComponent<Rigidbody>() : nullptr;
    playerColliders_ = found ? collidersOf(*found) : std::vector<const Collider*>();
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
        runStartedAt_ = engine_.time().time();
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

// Takes the deadly objects now shown; the ones already watched keep their last place.
void Autopilot::rescan() {
    std::vector<Watched>& found = rescanned_;
    found.clear();
    for (SceneObject* o : engine_.scene().withTag("monster")) {
        if (!o->activeInHierarchy()) continue;
        Watched w{o->ref(), std::nullopt, {}};
        auto old = std::find_if(watched_.begin(), watched_.end(), [&](const Watched& v) { return v.ref == w.ref; });
        if (old != watched_.end()) {
            w.lastX = old->lastX;
            w.colliders = std::move(old->colliders);
        } else {
            w.colliders = collidersOf(*o);
        }
        found.push_back(std::move(w));
    }
    watched_.swap(found); // the old list's room is kept for the next scan
}

float Autopilot::Runner::secondsAbove(float height) const {
    const float feet = body.minY;
    if (feet <= height || fall <= 0) return 0;
    // feet + riseSpeed t - fall t^2 / 2 = height
    return (riseSpeed + std::sqrt(riseSpeed * riseSpeed + 2 * fall * (feet - height))) / fall;
}

Autopilot::Threats Autopilot::threatsAround(const Runner& me, const ObjectRef& cleared) {
    constexpr float kMargin = 0.05f;
    constexpr float kBehindDistance = 1.5f;
    const float dt = engine_.time().deltaTime();
    const PlaneRect& player = me.body;
    const float halfHeight = (player.maxY - player.minY) * 0.5f;
    const float feet = me.standY - halfHeight;
    const float head = me.standY + halfHeight;
    Threats t;
    float nearestGap = 0;
    for (Watched& w : watched_) {
        SceneObject* o = w.ref.get();
        const float x = o->position().x;
        const float closing = w.lastX && dt > 0 ? (*w.lastX - x) / dt : 0;
        const bool moving = w.lastX && closing > 0.1f;
        w.lastX = x;
        const auto cut = sectionInPlayerPlane(*o, w.colliders);
        if (!cut) continue; // never in the player's plane
        const bool ground = cut->minY < head + kMargin && cut->maxY > feet - kMargin;
        if (cut->maxX < player.minX - kMargin) {
            t.groundBehind = t.groundBehind || (ground && cut->maxX > player.minX - kBehindDistance);
            continue;
        }
        const float gap = cut->minX - player.maxX;
        const bool overhead = !ground && cut->minY >= head && cut->minY < head + options_.jumpHeight;
        if (ground && !(w.ref == cleared)) {
            const float under = (cut->maxX - cut->minX) + (player.maxX - player.minX);
            const bool runOver = !moving || under / closing > options_.clearSeconds;
            const bool soon = !moving   ? gap < options_.lookAhead
                              : runOver ? gap / (closing + me.runSpeed) < options_.leadSeconds
                                        : gap / closing < options_.standLeadSeconds;
            if (soon && (!t.groundSoon || gap < nearestGap)) {
                t.groundSoon = true;
                t.nearestGround = w.ref;
                t.runOver = runOver;
                t.clearsInAir = moving && (std::max(gap, 0.0f) + under) / (closing + me.runSpeed) <
                                              me.secondsAbove(cut->maxY + kMargin);
                nearestGap = gap;
            }
        } else if (overhead) {
            // A jump now, running at it, would still be in the air when it arrives.
            const bool soon =
                gap <= 0 || (moving ? gap / (closing + me.runSpeed) < options_.airSeconds : gap < options_.lookAhead);
            t.overheadSoon = t.overheadSoon || soon;
        }
    }
    return t;
}

// True once the object has gone by behind the player (or is gone).
bool Autopilot::passed(const ObjectRef& object, const PlaneRect& player) {
    SceneObject* o = object.get();
    if (!o || !o->activeInHierarchy()) return true;
    auto w = std::find_if(watched_.begin(), watched_.end(), [&](const Watched& v) { return v.ref == object; });
    const auto cut = w != watched_.end() ? sectionInPlayerPlane(*o, w->colliders) : sectionInPlayerPlane(*o);
    return !cut || cut->maxX < player.minX;
}

void Autopilot::steer(const SceneObject& player) {
    const Vec3 at = player.position();
    const persJump* controller = playerJump_;
    if (!homeKnown_) {
        homeX_ = at.x;
        standY_ = at.y;
        homeKnown_ = true;
    }
    if (controller && controller->isGrounded) standY_ = at.y;
    const Rigidbody* body = playerBody_;
    const Runner me{sectionInPlayerPlane(player, playerColliders_).value_or(PlaneRect{at.x, at.x, at.y, at.y}), standY_,
                    controller ? std::fabs(controller->speed) : 0, body ? body->velocity().y : 0,
                    -engine_.module<PhysicsWorld>().gravity().y};
    const double now = engine_.time().time();
    rescan();
    const Threats threats = threatsAround(me, hopStart_ >= 0 ? hopOver_ : ObjectRef());
    // A hop clears an obstacle that is too long to jump over standing: jump and run until over it, then
    // walk back. Nothing is jumped into a deadly object passing overhead.
    const bool grounded = !controller || controller->isGrounded;
    if (hopStart_ < 0 || now - hopStart_ > options_.hopSeconds) {
        hopStart_ = -1;
        if (grounded && threats.groundSoon && !threats.overheadSoon) {
            hopStart_ = now;
            hopOver_ = threats.nearestGround;
            runOver_ = threats.runOver;
            ++jumpsAsked_;
        }
    }
    const bool hopping = hopStart_ >= 0;
    jump_ = hopping && now - hopStart_ < 0.1;
    // In the air, one more obstacle coming close is cleared by running on over it before coming down.
    const bool forward = (hopping && runOver_ && !passed(hopOver_, me.body)) ||
                         (hopping && !grounded && threats.groundSoon && threats.clearsInAir);
    if (forward) horizontal_ = 1;
    else if (!grounded || threats.groundBehind)
        horizontal_ = 0; // do not come down on, or walk back into, what was just cleared
    else horizontal_ = std::clamp((homeX_ - at.x) * 0.5f, -1.0f, 1.0f);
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
            if (!options_.standStill) steer(*player);
        } else {
            ++losses_;
            lastRunSeconds_ = engine_.time().time() - runStartedAt_;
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
