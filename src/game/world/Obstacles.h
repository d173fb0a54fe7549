#pragma once
#include "game/world/WrapAround.h"

namespace tw {

// Obstacles that cycle for ever, each a WrapAround over its row; each copy is turned by the row's angles.
// clang-format off
inline constexpr WrapRow kWrapObstacleRows[] = {
    // type         template  speed  threshold  restart                  turn
    {"MoveMace",    "Mace",   4,     -30,       {13, -2.5f, -2},         {0, 0, 0}},
    {"MoveSpike",   "Spike",  5,     -40,       {30, -2.5f, -7},         {0, 0, 0}},
    {"moveCactus",  "Cactus", 5,     -70,       {13, -3.06f, -2},        {0, 0, 0}},
    {"moveEagle",   "Eagle",  3,     -80,       {13.16f, -1.55f, -10},   {0, -160, 0}},
    {"moveRock",    "Rock",   3,     -82,       {20, -3.2f, -3},         {0, 0, 0}},
};
// clang-format on

// A one-way mover slides toward its own −x and destroys itself once its world x is strictly left of
// `limit`; nothing follows it. Its reference field is the scene's, never read here.
struct OneWayRow {
    std::string_view type;
    const char* referenceField;
    float speed;
    float limit;
};

// clang-format off
inline constexpr OneWayRow kOneWayRows[] = {
    // type          reference  speed  limit
    {"MoveBoxi",     "Boxi",    3,     -12},
    {"MoveCycl",     "Cycl",    3.5f,  -12},
    {"moveCowboy",   "Cowboy",  -7,    -12},
    {"moveDummy",    "Dummy",   -15,   -12},
    {"moveIsland",   "Island",  2,     -15},
};
// clang-format on

// One C++ class, registered once per row under the row's type name.
class OneWayMover : public Behaviour {
public:
    float speed;
    ObjectRef reference; // described under the row's field name

    explicit OneWayMover(const OneWayRow& row) : speed(row.speed), row_(row) {}
    static void describe(Describe<OneWayMover>& d, const OneWayRow& row) {
        d.field("speed", &OneWayMover::speed).field(row.referenceField, &OneWayMover::reference);
    }
    void update() override;
    const OneWayRow& row() const { return row_; }

private:
    const OneWayRow& row_;
};

// Drifts toward −x for ever, at twice its speed inside the band −20 ≤ x < 20.
class moveSea final : public Behaviour {
public:
    float speed = 2;
    ObjectRef Title; // the scene's, never read here

    static void describe(Describe<moveSea>& d) { d.field("speed", &moveSea::speed).field("Title", &moveSea::Title); }
    void update() override;
};

void registerObstacleTypes(Registry& registry);

} // namespace tw
