#pragma once
#include "game/world/WrapAround.h"

namespace tw {

// A delayed repeater keeps one call of its operation "Sec" scheduled `period` seconds ahead; "Sec"
// plays the object's default animation and then its audio source.
struct RepeaterRow {
    std::string_view type;
    const char* referenceField; // the scene's, never read here
    double period;
};

inline constexpr RepeaterRow kRepeaterRows[] = {
    {"MovePlane", "Plane", 25},
    {"MovePlane1", "Plane", 42},
    {"moveAlien", "Alien", 30},
};

// One C++ class, registered once per row under the row's type name.
class DelayedRepeater : public Behaviour {
public:
    ObjectRef reference; // described under the row's field name

    explicit DelayedRepeater(const RepeaterRow& row) : row_(row) {}
    static void describe(Describe<DelayedRepeater>& d, const RepeaterRow& row) {
        d.field(row.referenceField, &DelayedRepeater::reference).op("Sec", &DelayedRepeater::Sec);
    }
    void update() override;
    void Sec();

private:
    void reportOnce(bool& flag, const char* missing);
    const RepeaterRow& row_;
    bool noAnimationReported_ = false;
    bool noSourceReported_ = false;
};

// Shows the spinning propeller, turning 1000° a second about its own x, while the motor runs; the
// still one otherwise.
class Plane final : public Behaviour {
public:
    ObjectRef prop;
    ObjectRef propBlured;
    bool engenOn = false;

    static void describe(Describe<Plane>& d) {
        d.field("prop", &Plane::prop).field("propBlured", &Plane::propBlured).field("engenOn", &Plane::engenOn);
    }
    void update() override;
};

void registerRepeaterTypes(Registry& registry);

} // namespace tw
