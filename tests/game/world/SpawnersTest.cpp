#include <algorithm>
#include <map>
#include <vector>

#include "WorldFixture.h"
#include "game/world/Spawners.h"

using namespace tw;

namespace {

struct SpawnerFixture : tw::test::WorldFixture {
    AudioClip runClip{"run", 2.0f, {}, {}};
    SceneObject* camera = nullptr;
    SceneObject* spawner = nullptr;
    TimedSpawner* behaviour = nullptr;

    SceneObject& makeTemplate(const std::string& name) { return scene.createTemplate(name); }

    // A spawner of `type` with an audio source, a camera and a template named "Copy".
    void build(const std::string& type) {
        camera = &scene.createObject("Main Camera");
        spawner = &scene.createObject(type);
        scene.attach(scene.addComponent<AudioSource>(*spawner));
        behaviour = &add<TimedSpawner>(*spawner, type);
        behaviour->sound = ClipRef{&runClip};
        if (auto* list = dynamic_cast<MoveMonster1*>(behaviour)) list->monsters = {makeTemplate("Copy").ref()};
        else behaviour->templ = makeTemplate("Copy").ref();
        if (auto* shaker = dynamic_cast<ShakingSpawner*>(behaviour)) shaker->_camera = camera->ref();
    }
    AudioSource& source() { return *spawner->getComponent<AudioSource>(); }

    // Game times at which copies appeared, over `seconds` of frames of `dt`.
    std::vector<double> creationTimes(double seconds, double dt) {
        std::vector<double> times; // game times, only their number is used
        const int frames = static_cast<int>(seconds / dt + 0.5);
        for (int i = 0; i < frames; ++i) {
            const std::size_t before = countNamed("Copy");
            engine.frame(dt);
            for (std::size_t n = before; n < countNamed("Copy"); ++n) times.push_back(engine.time().time());
        }
        return times;
    }
};

std::vector<double> series(double first, double step, double until) {
    std::vector<double> out;
    for (double t = first; t <= until + 1e-9; t += step) {
        out.push_back(t);
        if (step <= 0) break;
    }
    return out;
}

} // namespace

TEST_F(SpawnerFixture, EverySpawnerCreatesOnItsScheduleAtItsPlaceAndTurnAndPlaysItsSound) {
    const std::map<std::string, std::vector<double>> expected = {
        {"moveBlock", {90}},
        {"moveSpikes", {90}},
        {"spawnDummy", series(18, 18, 200)},
        {"spawnIsland", {120, 180}},
        {"MoveMonster", series(32, 32, 200)},
        {"MoveMonster1", {53, 106, 159}},
        {"spawnCowboy", series(30, 30, 200)},
    };
    for (const SpawnRow& row : kSpawnRows) {
        const std::string type(row.type);
        SCOPED_TRACE(type);
        engine.loadScene();
        build(type);
        if (auto* shaker = dynamic_cast<ShakingSpawner*>(behaviour)) {
            EXPECT_FLOAT_EQ(shaker->offsetY, row.offsetY);
        }
        bool soundOnFirst = false;
        std::vector<double> times;
        engine.frame(0.25); // the spawner starts here
        const double started = engine.time().time();
        for (int i = 0; i < 800; ++i) { // 200 s of quarter-second frames
            const std::size_t before = countNamed("Copy");
            engine.frame(0.25);
            if (countNamed("Copy") > before) {
                times.push_back(engine.time().time() - started);
                if (times.size() == 1) {
                    SceneObject* copy = findLive("Copy");
                    EXPECT_EQ(copy->position(), row.position);
                    EXPECT_GT(std::abs(glm::dot(copy->rotation(), eulerDegrees(row.turn))), 1 - 1e-6f);
                    soundOnFirst = source().isPlaying() && source().clip.clip == &runClip;
                }
            }
        }
        EXPECT_EQ(times, expected.at(type));
        EXPECT_EQ(soundOnFirst, row.soundField != nullptr);
    }
}

TEST_F(SpawnerFixture, APauseOfTenSecondsMovesTheFirstCowboyFromThirtyToForty) {
    build("spawnCowboy");
    double wall = 0;
    double firstAt = -1;
    for (int i = 0; i < 50 * 45; ++i) {
        engine.time().setTimeScale(wall >= 25 && wall < 35 ? 0.0f : 1.0f);
        const std::size_t before = countNamed("Copy");
        engine.frame(0.02);
        wall += 0.02;
        if (firstAt < 0 && countNamed("Copy") > before) firstAt = wall;
    }
    EXPECT_NEAR(firstAt, 40, 0.05);
}

TEST_F(SpawnerFixture, AMissingTemplateEndsTheRoutineWithOneLogLine) {
    build("spawnDummy");
    behaviour->templ.reset();
    EXPECT_TRUE(creationTimes(20, 0.5).empty());
    EXPECT_EQ(logCount("scene: /spawnDummy spawnDummy: template 'Dummy' is not assigned, nothing created"), 1u);
    behaviour->templ = makeTemplate("Copy").ref(); // too late: the routine has ended
    EXPECT_TRUE(creationTimes(60, 0.5).empty());

    engine.loadScene();
    build("MoveMonster1");
    dynamic_cast<MoveMonster1&>(*behaviour).monsters.clear();
    EXPECT_TRUE(creationTimes(120, 0.5).empty());
    EXPECT_EQ(logCount("MoveMonster1: the list 'monsters' is empty, nothing created"), 1u);
    EXPECT_FALSE(source().isPlaying());
}

TEST_F(SpawnerFixture, MoveMonster1DrawsFromTheWholeList) {
    // The draw is an integer in [0, count): every entry comes, not only the first.
    build("MoveMonster1");
    auto& list = dynamic_cast<MoveMonster1&>(*behaviour);
    list.monsters = {makeTemplate("Cyclops").ref(), makeTemplate("Ghost").ref(), makeTemplate("Bat").ref()};
    run(53.0 * 40 + 1, 0.5);
    for (const char* name : {"Cyclops", "Ghost", "Bat"}) {
        SCOPED_TRACE(name);
        EXPECT_GE(countNamed(name), 5u);
    }
    EXPECT_EQ(countNamed("Cyclops") + countNamed("Ghost") + countNamed("Bat"), 40u);
}

TEST_F(SpawnerFixture, TheShakeFollowsTheSoundAndSnapsBackAfterIt) {
    build("MoveMonster");
    auto& shaker = dynamic_cast<ShakingSpawner&>(*behaviour);

    // Turned by something else while no sound plays: set back in the next physics step.
    camera->setLocalRotation(eulerDegrees({0, 5, 0}));
    engine.frame(0.02);
    EXPECT_EQ(camera->localRotation(), identityRotation());

    // Offsets 0: a playing sound leaves the camera where it is.
    shaker.offsetX = shaker.offsetY = 0;
    const Quat held = eulerDegrees({3, 4, 0});
    camera->setLocalRotation(held);
    source().setClip(ClipRef{&runClip});
    source().play();
    for (int i = 0; i < 10; ++i) engine.frame(0.02);
    EXPECT_GT(std::abs(glm::dot(camera->localRotation(), held)), 1 - 1e-6f);

    // The constructor offsets: each step turns by half a fresh random turn, only about the own y.
    shaker.offsetX = 0;
    shaker.offsetY = 0.8f;
    camera->setLocalRotation(identityRotation());
    bool moved = false;
    while (source().isPlaying()) {
        const Quat before = camera->localRotation();
        engine.frame(0.02);
        if (!source().isPlaying()) break;
        const Quat step = glm::inverse(before) * camera->localRotation();
        EXPECT_LE(glm::degrees(glm::angle(step)), 0.4f + 1e-3f);
        moved = moved || glm::degrees(glm::angle(step)) > 1e-3f;
        EXPECT_NEAR(step.x, 0, 1e-6); // a turn about the own y axis only
        EXPECT_NEAR(step.z, 0, 1e-6);
    }
    EXPECT_TRUE(moved);
    engine.frame(0.02); // the first step after the sound: back to no rotation
    EXPECT_EQ(camera->localRotation(), identityRotation());
}

// With a spread, each wait grows by a draw of up to that many seconds from the run's random source: the
// same seed repeats the times, other seeds move them, and none comes early or past its range.
TEST_F(SpawnerFixture, SpreadLengthensEveryWaitWithinItsRangeByTheRunsSeed) {
    auto times = [&](std::uint32_t seed) {
        engine.loadScene();
        engine.random().seed(seed);
        build("spawnDummy");
        behaviour->spread = 4;
        const double start = engine.time().time();
        std::vector<double> t = creationTimes(60, 0.05);
        for (double& at : t) at -= start;
        return t;
    };
    std::vector<std::vector<double>> runs;
    for (std::uint32_t seed = 1; seed <= 6; ++seed) {
        SCOPED_TRACE(seed);
        const std::vector<double> t = times(seed);
        ASSERT_GE(t.size(), 2u);
        EXPECT_GE(t[0], 18.0);
        EXPECT_LE(t[0], 18.0 + 4 + 0.1);
        for (std::size_t i = 1; i < t.size(); ++i) {
            EXPECT_GE(t[i] - t[i - 1], 18.0 - 0.1);
            EXPECT_LE(t[i] - t[i - 1], 18.0 + 4 + 0.1);
        }
        const std::vector<double> again = times(seed);
        ASSERT_EQ(again.size(), t.size());
        for (std::size_t i = 0; i < t.size(); ++i) EXPECT_NEAR(again[i], t[i], 1e-6) << "the same seed, the same times";
        runs.push_back(t);
    }
    std::sort(runs.begin(), runs.end());
    EXPECT_NE(runs.front(), runs.back());
}
