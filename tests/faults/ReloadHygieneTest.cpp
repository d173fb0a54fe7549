// Restarting the scene "main" again and again leaves nothing behind: after each restart the objects,
// routines, scheduled calls, 3D physics volumes, 2D physics bodies and playing voices are those of a
// freshly loaded scene.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "app/BootGame.h"
#include "game/controller/GameCentr.h"
#include "platform/audio/Audio.h"
#include "platform/audio/AudioOutput.h"
#include "platform/core/Engine.h"
#include "platform/physics/Physics2D.h"
#include "platform/physics/PhysicsWorld.h"

using namespace tw;

namespace {

// Keeps the set of channels that are playing.
class CountingOutput : public AudioOutput {
public:
    explicit CountingOutput(std::set<const void*>& playing) : playing_(playing) {}
    void play(const void* channel, const AudioClip&, float, bool) override { playing_.insert(channel); }
    void stop(const void* channel) override { playing_.erase(channel); }
    void stopAll() override { playing_.clear(); }
    void setListenerVolume(float) override {}
    void setDuckVolume(float) override {}

private:
    std::set<const void*>& playing_;
};

struct Counts {
    std::size_t objects, routines, calls, volumes, bodies2d, voices;
    bool operator==(const Counts&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Counts& c) {
    return os << "objects " << c.objects << ", routines " << c.routines << ", scheduled calls " << c.calls
              << ", physics volumes " << c.volumes << ", 2D bodies " << c.bodies2d << ", voices " << c.voices;
}

class ReloadHygiene : public ::testing::Test {
protected:
    static constexpr double kDt = 1.0 / 60;
    std::set<const void*> playing; // outlives the engine, whose end stops every voice
    std::unique_ptr<Engine> game =
        bootGame({.echoLog = false, .storePath = ":memory:", .beforeScene = [this](Engine& e) {
                      e.module<AudioSystem>().setOutput(std::make_unique<CountingOutput>(playing));
                  }});
    Engine& engine = *game;

    void frames(int n) {
        for (int i = 0; i < n; ++i) engine.frame(kDt);
    }
    Counts counts() {
        return {engine.scene().liveObjectCount(),
                engine.routines().count(),
                engine.scheduler().count(),
                engine.module<PhysicsWorld>().volumeCount(),
                engine.module<Physics2D>().bodyCount(),
                playing.size()};
    }
    void startRun(int landscape) {
        SceneObject* host = engine.scene().findByPath("/GameCentr");
        ASSERT_NE(host, nullptr);
        auto* gc = host->getComponent<GameCentr>();
        ASSERT_NE(gc, nullptr);
        const std::string op = "Scene" + std::to_string(landscape) + "Bt";
        engine.registry().typeOf<GameCentr>().operation(op)->call(*gc);
    }
};

} // namespace

TEST_F(ReloadHygiene, AHundredRestartsLeaveOnlyTheScenesOwn) {
    frames(3);
    const Counts fresh = counts();
    ASSERT_GT(fresh.objects, 0u);
    ASSERT_GT(fresh.bodies2d, 0u); // each landscape's ground
    for (int restart = 1; restart <= 100; ++restart) {
        // A run of each landscape in turn, with its copies, routines, calls, bodies and sounds, cut short.
        startRun(1 + restart % 2); // scenes 3 and 4 are locked in a fresh store
        frames(90 + restart % 7);
        engine.time().setTimeScale(1);
        engine.requestReload(); // as the restart button does
        frames(1);
        frames(2);
        ASSERT_EQ(counts(), fresh) << "after restart " << restart;
    }
}
