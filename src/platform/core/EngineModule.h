#pragma once

namespace tw {

class Component;
class SceneObject;

// A platform subsystem plugged into the frame loop (physics, input, audio, UI, store, services ...).
// Each hook says where in the frame the engine calls it.
class EngineModule {
public:
    virtual ~EngineModule() = default;
    // A component was attached to a live object or a copy (its fields are set).
    virtual void onComponentAdded(Component&) {}
    // A component's object is being removed for good (end of frame, or scene reload).
    virtual void onComponentRemoved(Component&) {}
    // Step 1, after the clocks advanced: read the input devices.
    virtual void beginFrame() {}
    // Step 3, inside each fixed step after every fixedUpdate(): step the world and deliver contacts.
    virtual void fixedStep(float) {}
    // Step 4: route queued pointer events.
    virtual void pointerPhase() {}
    // Step 6, after scheduled calls and routines: deliver queued service callbacks.
    virtual void timersPhase() {}
    // Step 7: draw.
    virtual void renderPhase() {}
    // Step 7, after drawing: persist.
    virtual void commitPhase() {}
    // Before the scene's objects are discarded for a reload.
    virtual void onSceneCleared() {}
    // After a scene was loaded (before its first frame).
    virtual void onSceneLoaded() {}
    // The engine is about to go, every module still there (the last chance to send or save).
    virtual void onShutdown() {}
};

} // namespace tw
