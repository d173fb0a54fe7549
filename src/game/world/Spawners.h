#pragma once
#include <vector>

#include "game/world/WrapAround.h"
#include "platform/audio/Audio.h"
#include "platform/core/Describe.h"
#include "platform/core/Routine.h"

namespace tw {

// The numbers of one timed spawner: its routine `spawn` waits `firstWait`, copies its template at
// `position` turned by `turn` (world, top level), plays its sound, and waits `repeat` before the next
// copy (`repeat` 0: one copy, then the routine ends). Shaking spawners turn the camera while their
// sound plays, by up to `offsetY` degrees about its own y (constructor value). The scene's `spread`
// lengthens every wait by a draw of up to that many seconds from the run's random source, so that runs
// differ; 0 (the constructor value) keeps the table's times and draws nothing.
struct SpawnRow {
    std::string_view type;
    const char* templateField;
    const char* soundField; // null: silent
    double firstWait;
    double repeat;
    Vec3 position;
    Vec3 turn;
    bool shakes;
    float offsetY;
};

// clang-format off
inline constexpr SpawnRow kSpawnRows[] = {
    // type            template    sound     first  repeat  position                turn           shakes offsetY
    {"moveBlock",      "block",    "blocks", 90,    0,      {-7.95f, 0.66f, -6},    {0, 0, 0},     false, 0},
    {"moveSpikes",     "Spikes",   "blocks", 90,    0,      {-11.95f, 0.66f, -6},   {0, 0, 0},     false, 0},
    {"spawnDummy",     "Dummy",    nullptr,  18,    18,     {15, -3, -15},          {0, -130, 0},  false, 0},
    {"spawnIsland",    "Island",   nullptr,  120,   60,     {13, 0, -1.5f},         {0, 0, 0},     false, 0},
    {"MoveMonster",    "Boxi",     "run",    32,    32,     {15, -3, -5},           {0, -130, 0},  true,  0.8f},
    {"MoveMonster1",   "monsters", "run",    53,    53,     {15, -3, -3},           {0, -130, 0},  false, 0},
    {"spawnCowboy",    "Cowboy",   "run",    30,    30,     {15, -3, -8},           {0, -180, 0},  true,  0.1f},
};
// clang-format on

// The one spawner routine: registered once per row that does not shake, under the row's type name.
class TimedSpawner : public Behaviour {
public:
    ObjectRef templ; // described under the row's template field
    ClipRef sound;   // described under the row's sound field, when it has one
    float spread = 0;

    explicit TimedSpawner(const SpawnRow& row) : row_(row) {}
    static void describe(Describe<TimedSpawner>& d, const SpawnRow& row) {
        d.field(row.templateField, &TimedSpawner::templ);
        if (row.soundField) d.field(row.soundField, &TimedSpawner::sound);
        d.field("spread", &TimedSpawner::spread);
    }
    void start() override;
    const SpawnRow& row() const { return row_; }

protected:
    // The template of the next copy, or null (logged) when there is none: the routine then ends.
    virtual const ObjectRef* nextTemplate() { return &templ; }
    // The audio source that plays the sound.
    virtual AudioSource* soundSource() { return object().getComponent<AudioSource>(); }
    void reportOnce(const std::string& problem);

private:
    Routine spawn();
    bool spawnOnce();
    double spreadWait(double seconds);

    const SpawnRow& row_;
    bool copyReported_ = false;
    bool reported_ = false;
};

// A spawner that shakes `_camera` in every physics step while its own audio source plays: registered
// once per row that shakes.
class ShakingSpawner : public TimedSpawner {
public:
    ObjectRef _camera;
    float offsetX = 0;
    float offsetY;

    explicit ShakingSpawner(const SpawnRow& row) : TimedSpawner(row), offsetY(row.offsetY) {}
    static void describe(Describe<ShakingSpawner>& d, const SpawnRow& row) {
        d.field(row.templateField, &TimedSpawner::templ)
            .field(row.soundField, &TimedSpawner::sound)
            .field("_camera", &ShakingSpawner::_camera)
            .field("offsetX", &ShakingSpawner::offsetX)
            .field("offsetY", &ShakingSpawner::offsetY)
            .field("spread", &TimedSpawner::spread);
    }
    void start() override;
    void fixedUpdate() override;

protected:
    AudioSource* soundSource() override { return audioSource.get(); }

private:
    Ref<AudioSource> audioSource;
};

// Copies an entry of `monsters` drawn uniformly from the whole list.
class MoveMonster1 final : public TimedSpawner {
public:
    static constexpr std::string_view kType = "MoveMonster1";
    std::vector<ObjectRef> monsters;

    explicit MoveMonster1(const SpawnRow& row) : TimedSpawner(row) {}
    static void describe(Describe<MoveMonster1>& d, const SpawnRow&) {
        d.field("monsters", &MoveMonster1::monsters)
            .field("run", &TimedSpawner::sound)
            .field("spread", &TimedSpawner::spread);
    }

protected:
    const ObjectRef* nextTemplate() override;
};

void registerSpawnerTypes(Registry& registry);

} // namespace tw
