#pragma once
#include <cstdint>

#include "platform/core/Component.h"
#include "platform/core/Describe.h"

namespace tw {

class SceneObject;

// Keeps presses off the buttons below its object for `seconds` of real time after the object is shown,
// and off them for good for a press that began before: a jump pressed as a run is lost cannot click the
// loss screen it brings up. The pointer router asks it (keys click through the router too).
class PressGuard : public Behaviour {
public:
    float seconds = 0.4f;

    static void describe(Describe<PressGuard>& d) { d.field("seconds", &PressGuard::seconds); }
    void update() override;
    // Whether a press beginning now may reach the buttons below.
    bool open() const;

private:
    bool shown_ = false;
    double shownAt_ = 0;
    std::uint64_t lastFrame_ = 0;
};

// False when a PressGuard on the object or an ancestor keeps presses off it now.
bool pressAllowed(const SceneObject& handler);

} // namespace tw
