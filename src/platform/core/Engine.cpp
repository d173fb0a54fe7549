#include "platform/core/Engine.h"

#include <algorithm>

namespace tw {

Engine::Engine(EngineConfig config) {
    seed_ = config.seed;
    random_.seed(config.seed);
    time_.maxFrameSeconds_ = config.maxFrameSeconds;
    time_.fixedDeltaTime_ = config.fixedDeltaTime;
    log_.setEcho(config.echoLog);
    platform_ = config.platform;
    scene_ = std::make_unique<Scene>(*this);
}

Engine::~Engine() {
    for (auto& m : modules_) m->onShutdown();
    clearScene();
    modules_.clear();
    typed_.clear();
}

void Engine::frame(double realSeconds) {
    if (realSeconds < 0) realSeconds = 0;
    // 1. Time.
    ++time_.frame_;
    log_.setFrame(time_.frame_);
    const double capped = std::min(realSeconds, static_cast<double>(time_.maxFrameSeconds_));
    const double scaled = capped * time_.timeScale_;
    time_.deltaTime_ = static_cast<float>(scaled);
    time_.unscaledDeltaTime_ = static_cast<float>(realSeconds);
    time_.realDeltaTime_ = realSeconds;
    // Summed in double: float frame times (1/50 s is 0.0199999996) left long waits a frame late.
    time_.gameTime_ += scaled;
    time_.unscaledTime_ += realSeconds;
    for (auto& m : modules_) m->beginFrame();

    // 2. Start.
    startPhase();
    // 3. Fixed steps.
    fixedPhase();
    // 4. Pointer.
    for (auto& m : modules_) m->pointerPhase();
    // 5. Update.
    updatePhase();
    // 6. Timers.
    scheduler_.runDue();
    routines_.resumeDue();
    for (auto& m : modules_) m->timersPhase();
    // 7. Render, store commit.
    for (auto& m : modules_) m->renderPhase();
    for (auto& m : modules_) m->commitPhase();
    // 8. End of frame.
    endOfFramePhase();

    if (reloadRequested_) {
        reloadRequested_ = false;
        loadScene();
    }
}

void Engine::startPhase() {
    // Only behaviours that are active now start; an earlier start may hide a later one's object.
    std::vector<Behaviour*>& waiting = scene_->unstarted();
    // The waiting ones left over from the last scan stay waiting until something is added, shown or enabled.
    if (waiting.empty() || !scene_->takeStartable()) return;
    std::vector<Behaviour*> due;
    for (Behaviour* b : waiting)
        if (!b->started_ && b->enabled() && b->object().activeInHierarchy()) due.push_back(b);
    for (Behaviour* b : due) {
        if (b->started_ || !b->enabled() || !b->object().activeInHierarchy() || b->object().destroyPending()) continue;
        b->started_ = true;
        guarded(*b, "start", [b] { b->start(); });
    }
    // Starts may have created objects (appended) or reordered the scene (rebuilt without the started).
    std::vector<Behaviour*>& now = scene_->unstarted();
    std::erase_if(now, [](Behaviour* b) { return b->started_; });
}

void Engine::fixedPhase() {
    const float step = time_.fixedDeltaTime_;
    time_.accumulator_ += time_.deltaTime_;
    // A tiny slack so that 0.02 s frames give exactly one step each despite float rounding.
    while (time_.accumulator_ + 1e-7 >= step) {
        time_.inFixedStep_ = true;
        const auto& list = scene_->fixedUpdaters();
        for (std::size_t i = 0; i < list.size(); ++i) {
            Behaviour* b = list[i];
            if (b->runnable()) guarded(*b, "fixedUpdate", [b] { b->fixedUpdate(); });
        }
        for (auto& m : modules_) m->fixedStep(step);
        time_.inFixedStep_ = false;
        time_.accumulator_ -= step;
        ++time_.fixedSteps_;
    }
}

void Engine::updatePhase() {
    const auto& list = scene_->updaters();
    for (std::size_t i = 0; i < list.size(); ++i) {
        Behaviour* b = list[i];
        if (b->runnable()) guarded(*b, "update", [b] { b->update(); });
    }
}

void Engine::endOfFramePhase() {
    routines_.resumeEndOfFrame();
    scene_->removeDestroyed();
}

void Engine::clearScene() {
    for (auto& m : modules_) m->onSceneCleared();
    routines_.clear();
    scheduler_.clear();
    scene_->clear();
}

void Engine::loadScene() {
    clearScene();
    time_.accumulator_ = 0;
    if (builder_) builder_(*this);
    for (auto& m : modules_) m->onSceneLoaded();
}

void Engine::beginRun(std::uint32_t seed) {
    random_.seed(seed);
    Time fresh;
    fresh.fixedDeltaTime_ = time_.fixedDeltaTime_;
    fresh.maxFrameSeconds_ = time_.maxFrameSeconds_;
    time_ = fresh;
    log_.setFrame(0);
}

void Engine::reportError(Component& c, const char* callback, const char* message) {
    reportError(c.object().path() + " " + c.typeName() + "." + callback, message);
}

void Engine::reportError(const std::string& where, const char* message) {
    log_.warn("error: " + where + ": " + message);
}

void Engine::componentAdded(Component& c) {
    for (auto& m : modules_) m->onComponentAdded(c);
}

void Engine::componentRemoved(Component& c) {
    for (auto& m : modules_) m->onComponentRemoved(c);
}

void Engine::objectDeactivated(SceneObject& o) { routines_.cancelFor(o.id()); }

} // namespace tw
