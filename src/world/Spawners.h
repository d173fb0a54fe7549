#pragma once
#include <vector>

#include "platform/audio/Audio.h"
#include "platform/core/Routine.h"
#include "platform/data/Describe.h"
#include "world/WrapAround.h"

namespace tw {

// The numbers of one timed spawner: its routine `spawn` waits `firstWait`, copies its template at
// `position` turned by `turn` (world, top level), plays its sound, and waits `repeat` before the next
// copy (`repeat` 0: one copy, then the routine ends). Shaking spawners turn the camera while their
// sound plays, by up to `offsetY` degrees about its own y (constructor value).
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

// The one spawner routine.
class TimedSpawner : public Behaviour {
public:
    ObjectRef templ; // described under the row's template field
    ClipRef sound;   // described under the row's sound field, when it has one

    void start() override;
    const SpawnRow& row() const { return row_; }

protected:
    explicit TimedSpawner(const SpawnRow& row) : row_(row) {}
    // The template of the next copy, or null (logged) when there is none: the routine then ends.
    virtual const ObjectRef* nextTemplate() { return &templ; }
    // The audio source that plays the sound.
    virtual AudioSource* soundSource() { return object().getComponent<AudioSource>(); }
    void reportOnce(const std::string& problem);

private:
    Routine spawn();
    bool spawnOnce();

    const SpawnRow& row_;
    bool copyReported_ = false;
    bool reported_ = false;
};

// A spawner that shakes `_camera` in every physics step while its own audio source plays.
class ShakingSpawner : public TimedSpawner {
public:
    ObjectRef _camera;
    float offsetX = 0;
    float offsetY;

    void start() override;
    void fixedUpdate() override;

protected:
    explicit ShakingSpawner(const SpawnRow& row) : TimedSpawner(row), offsetY(row.offsetY) {}
    AudioSource* soundSource() override { return audioSource.get(); }

private:
    Ref<AudioSource> audioSource;
};

template <const SpawnRow& Row>
class SpawnerClass : public TimedSpawner {
public:
    static constexpr const SpawnRow& kRow = Row;
    SpawnerClass() : TimedSpawner(Row) {}
    template <class T>
    static void describe(Describe<T>& d) {
        d.field(Row.templateField, &TimedSpawner::templ);
        if (Row.soundField) d.field(Row.soundField, &TimedSpawner::sound);
    }
};

template <const SpawnRow& Row>
class ShakingSpawnerClass : public ShakingSpawner {
public:
    static constexpr const SpawnRow& kRow = Row;
    ShakingSpawnerClass() : ShakingSpawner(Row) {}
    template <class T>
    static void describe(Describe<T>& d) {
        d.field(Row.templateField, &TimedSpawner::templ)
            .field(Row.soundField, &TimedSpawner::sound)
            .field("_camera", &ShakingSpawner::_camera)
            .field("offsetX", &ShakingSpawner::offsetX)
            .field("offsetY", &ShakingSpawner::offsetY);
    }
};

TW_ROW_CLASS(moveBlock, kSpawnRows, SpawnerClass)
TW_ROW_CLASS(moveSpikes, kSpawnRows, SpawnerClass)
TW_ROW_CLASS(spawnDummy, kSpawnRows, SpawnerClass)
TW_ROW_CLASS(spawnIsland, kSpawnRows, SpawnerClass)
TW_ROW_CLASS(MoveMonster, kSpawnRows, ShakingSpawnerClass)
TW_ROW_CLASS(spawnCowboy, kSpawnRows, ShakingSpawnerClass)
TW_ROW(MoveMonster1, kSpawnRows)

// Copies an entry of `monsters` drawn uniformly from the whole list.
class MoveMonster1 final : public TimedSpawner {
public:
    static constexpr const SpawnRow& kRow = kMoveMonster1Row;
    std::vector<ObjectRef> monsters;

    MoveMonster1() : TimedSpawner(kRow) {}
    static void describe(Describe<MoveMonster1>& d) {
        d.field("monsters", &MoveMonster1::monsters).field("run", &TimedSpawner::sound);
    }

protected:
    const ObjectRef* nextTemplate() override;
};

void registerSpawnerTypes(Registry& registry);

} // namespace tw
