/*
 * Holds the motion of the scenery as data, which registerLayerTypes turns into one WrapAround type
 * per row. Components and registration callbacks keep references into the table, and its static
 * storage keeps those valid. A SpawnBg1 copy made at x 23 with no spread wraps below -23, so at
 * speed 1 it lasts about 46 seconds. SpawnRoad stands outside the table: it makes a single copy
 * and moves that copy, not its own object.
 */
#pragma once
#include "game/world/WrapAround.h"

namespace tw {

// The scrolling scenery layers, each a WrapAround over its row. Every copy is created unturned.
// clang-format off
inline constexpr WrapRow kLayerRows[] = {
    // type              template      speed  threshold  restart                turn
    {"SpawnBg1",         "bg1",        1,     -23,       {23, 0, 0},            {0, 0, 0}},
    {"SpawnBg2",         "bg2",        1,     -23,       {23, 0, -1},           {0, 0, 0}},
    {"SpawnBg3",         "bg3",        1,     -23,       {23, 0, -1.5f},        {0, 0, 0}},
    {"SpawnBg4",         "bg4",        1,     -22.5f,    {22.5f, 0, -1.8f},     {0, 0, 0}},
    {"SpawnCHtree",      "CHtree",     3,     -26,       {56, 1.33f, -0.1f},    {0, 0, 0}},
    {"SpawnClouds",      "Clouds",     3.5f,  -40,       {70, 3, 0},            {0, 0, 0}},
    {"SpawnClouds1",     "Clouds4",    4,     -30,       {60, 4, 0},            {0, 0, 0}},
    {"SpawnDclouds",     "Dclouds",    4,     -23,       {23, 0, 0},            {0, 0, 0}},
    {"SpawnDroad",       "Droad",      1,     -40,       {40, -2.8f, -3},       {0, 0, 0}},
    {"SpawnMountains",   "Mountains",  1.5f,  -26,       {49.4f, -1.1f, 10},    {0, 0, 0}},
    {"SpawnMountains1",  "Mountains1", 1,     -40,       {50, 1.5f, 19},        {0, 0, 0}},
    {"SpawnNclouds",     "Nclouds",    4,     -30,       {50, 3, 1},            {0, 0, 0}},
    {"SpawnNroad",       "Nroad",      5,     -40,       {48, -5.2f, 0},        {0, 0, 0}},
    {"SpawnNsky",        "Nsky",       1,     -23,       {23, 0.2f, 20},        {0, 0, 0}},
    {"SpawnRoad2",       "Road2",      5,     -40,       {59.5f, -4, -0.5f},    {0, 0, 0}},
    {"SpawnSea",         "Sea",        1.5f,  -20,       {26.5f, -1.5f, 0},     {0, 0, 0}},
    {"SpawnSea2",        "Sea2",       1,     -20,       {26, 1, 1},            {0, 0, 0}},
    {"SpawnSky",         "sky",        1,     -23,       {26.7f, -0.54f, 20},   {0, 0, 0}},
    {"SpawnTrees",       "Trees",      3,     -25,       {29.3f, 0, 5},         {0, 0, 0}},
    {"MoveAndSpawnRoad", "road",       5,     -40,       {65, -4, 0},           {0, 0, 0}},
};
// clang-format on

// Raises a road copy from below into its resting place when the run starts, and holds it there.
class SpawnRoad final : public Behaviour {
public:
    // Read only in start, so a later change does not affect the copy already made.
    ObjectRef road;

    static void describe(Describe<SpawnRoad>& d) { d.field("road", &SpawnRoad::road); }
    void start() override;
    void update() override;
    // Refers to nothing until start has made the copy, and stays so if that failed.
    const ObjectRef& roadInstance() const { return roadInst_; }

private:
    // Resolved anew in each update, which does nothing when it yields null.
    ObjectRef roadInst_;
    Vec3 roadPos_{0};
    // World units per second: the climb from y -12 to y -4 takes 8 / 13, about 0.62 seconds.
    float speed_ = 13;
    // Handed to copyTemplate by reference, which sets it at the first logged failure.
    bool reported_ = false;
};

void registerLayerTypes(Registry& registry);

} // namespace tw
