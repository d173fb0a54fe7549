/*
 * Drives an Engine one frame at a time and checks the order of its work: starts, fixed steps,
 * updates, then at the end the removal of destroyed objects and a requested reload. Recorder
 * behaviours append a labelled entry per callback to one shared list, which the tests compare as a
 * whole, so a missing, extra or misplaced call shows up. Tests that need frames to set things up
 * clear the list before the frame they judge.
 */
#include <gtest/gtest.h>

#include <functional>

#include "platform/core/Engine.h"

using namespace tw;

namespace {

// Shared by the Recorders of all tests in this program, so the fixture empties it before each
// test.
std::vector<std::string> events;

// The label is a described field, so a copy made from a template carries it and reports under the
// same name. Fixed steps are recorded only on request: a 0.1 s frame holds five of them and would
// swamp the lists of tests about something else.
struct Recorder : Behaviour {
    std::string label;
    bool logFixed = false;
    static void describe(Describe<Recorder>& d) { d.field("label", &Recorder::label); }
    void start() override { events.push_back(label + ".start"); }
    void fixedUpdate() override {
        if (logFixed) events.push_back(label + ".fixed");
    }
    void update() override { events.push_back(label + ".update"); }
};

// Copies its template in its first update and destroys a target in its second.
struct Spawner : Behaviour {
    ObjectRef templ, victim;
    int frames = 0;
    static void describe(Describe<Spawner>& d) { d.field("templ", &Spawner::templ).field("victim", &Spawner::victim); }
    void update() override {
        ++frames;
        // Runs in the middle of the update phase, so the copy joins a scene whose updates are
        // already under way.
        if (frames == 1) engine().scene().instantiate(*templ, {1, 2, 3}, identityRotation());
        if (frames == 2) {
            engine().scene().destroy(*victim);
            // Records which of the two holds directly after the call; the test expects the object
            // to stay alive until the frame ends.
            events.push_back(victim.alive() ? "victim alive after destroy" : "victim dead at once");
        }
    }
};

// Shows its target in its start.
struct Shower : Behaviour {
    ObjectRef target;
    void start() override { target->setActive(true); }
};

// Fails in every update, as a behaviour does that uses a reference nobody assigned.
struct Thrower : Behaviour {
    void update() override { throw MissingReference("'GameName': unassigned reference used"); }
};

// The types are registered in the constructor, before any test body adds them as components. A new
// behaviour type used with this fixture belongs in the same list.
struct EngineFixture : ::testing::Test {
    Engine engine{{.echoLog = false}};
    EngineFixture() {
        events.clear();
        engine.registry().add<Recorder>("Recorder");
        engine.registry().add<Spawner>("Spawner");
        engine.registry().add<Thrower>("Thrower");
        engine.registry().add<Shower>("Shower");
    }
    // Setting the label after the component is added is early enough, since start runs only in a
    // later frame. The returned reference lets the caller set logFixed as well.
    Recorder& recorder(SceneObject& o, std::string label) {
        auto& r = engine.scene().addComponent<Recorder>(o);
        r.label = std::move(label);
        return r;
    }
};

} // namespace

// The child gets its Recorder before the parent does, so an engine that went by the order of
// adding would report b first. A frame of 0.02 s is exactly one fixed step, hence one fixed entry
// for each.
TEST_F(EngineFixture, StartPrecedesFixedAndUpdateInSceneOrder) {
    auto& a = engine.scene().createObject("A");
    auto& b = engine.scene().createObject("B", &a);
    recorder(b, "b").logFixed = true;
    recorder(a, "a").logFixed = true;
    engine.frame(0.02);
    // Scene order is the hierarchy's, parents before children, whatever the order of creation.
    EXPECT_EQ(events, (std::vector<std::string>{"a.start", "b.start", "a.fixed", "b.fixed", "a.update", "b.update"}));
}

// Of the four frames, the first and third find the object hidden and add nothing. The second gives
// start and update, the fourth update alone.
TEST_F(EngineFixture, HiddenObjectStartsWhenFirstShownAndNotAgain) {
    auto& a = engine.scene().createObject("A");
    recorder(a, "a");
    a.setActive(false);
    engine.frame(0.1);
    EXPECT_TRUE(events.empty());
    a.setActive(true);
    engine.frame(0.1);
    a.setActive(false);
    engine.frame(0.1);
    a.setActive(true);
    engine.frame(0.1);
    EXPECT_EQ(events, (std::vector<std::string>{"a.start", "a.update", "a.update"}));
}

// A behaviour left waiting by a frame starts in the first frame after whatever made it ready, however that was.
TEST_F(EngineFixture, WaitingBehaviourStartsOnceReadyHoweverItBecameReady) {
    // A case is a pair of actions: `wait` puts the behaviour in a state where it cannot start,
    // `ready` lifts that state again.
    struct Case {
        const char* name;
        std::function<void(SceneObject&parent, Recorder&r)> wait, ready;
        std::size_t framesToStart; // frames run after `ready` until "r.start" is seen
    };
    const Case cases[] = {
        {"enabled", [](SceneObject&, Recorder& r) { r.setEnabled(false); },
         [](SceneObject&, Recorder& r) { r.setEnabled(true); }, 1},
        {"its parent shown", [](SceneObject& p, Recorder&) { p.setActive(false); },
         [](SceneObject& p, Recorder&) { p.setActive(true); }, 1},
        {"enabled while hidden, then shown",
         [](SceneObject& p, Recorder& r) {
             p.setActive(false);
             r.setEnabled(false);
         },
         [](SceneObject& p, Recorder& r) {
             r.setEnabled(true);
             p.setActive(true);
         },
         1},
        {"shown by another's start (that frame's starts are fixed before they run)",
         [](SceneObject& p, Recorder&) { p.setActive(false); },
         [this](SceneObject& p, Recorder&) {
             // S is made only now, so its own start falls in the first frame after `ready`. That
             // start shows the parent, which leaves r to start in the second.
             auto& s = engine.scene().addComponent<Shower>(engine.scene().createObject("S"));
             s.target = p.ref();
         },
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine.requestReload(); // the last case's objects go at the end of this frame
        engine.frame(0.1);
        // The frame above still updated the previous case's Recorder, so its entry is dropped
        // here.
        events.clear();
        auto& parent = engine.scene().createObject("P");
        Recorder& r = recorder(engine.scene().createObject("R", &parent), "r");
        c.wait(parent, r);
        for (int i = 0; i < 3; ++i) engine.frame(0.1); // scanned and left waiting
        EXPECT_TRUE(events.empty());
        c.ready(parent, r);
        // Runs one frame fewer than the case needs: none for 1, one for 2. The list must still be
        // empty afterwards, which pins the start to the exact frame and not merely to some frame
        // by then.
        for (std::size_t i = 1; i < c.framesToStart; ++i) engine.frame(0.1);
        EXPECT_TRUE(events.empty());
        engine.frame(0.1);
        EXPECT_EQ(events, (std::vector<std::string>{"r.start", "r.update"}));
    }
}

// In frame 1 the Spawner copies the template; in frame 2 the copy starts, the Spawner destroys the
// victim, and the copy gets its first update.
TEST_F(EngineFixture, CopyIsFirstUpdatedInTheNextFrameAndDestroyTakesEffectAtTheEnd) {
    auto& templ = engine.scene().createTemplate("T");
    recorder(templ, "copy");
    auto& victim = engine.scene().createObject("Victim");
    auto& s = engine.scene().createObject("S");
    auto& sp = engine.scene().addComponent<Spawner>(s);
    sp.templ = templ.ref();
    sp.victim = victim.ref();
    engine.frame(0.01); // copy made during update
    // Neither the template nor the fresh copy has run: a template's behaviours stay silent, and
    // the copy has to wait for the next frame.
    EXPECT_TRUE(events.empty());
    // The template bears the same name, yet only the copy is found.
    ASSERT_EQ(engine.scene().findByName("T").size(), 1u);
    EXPECT_EQ(engine.scene().findByName("T")[0]->position(), Vec3(1, 2, 3));
    engine.frame(0.01);
    // The copy sits at the top level after every other object, so it updates last.
    EXPECT_EQ(events, (std::vector<std::string>{"copy.start", "victim alive after destroy", "copy.update"}));
    // The reference that still read as alive during the update is dead once the frame is over.
    EXPECT_FALSE(sp.victim.alive());
    EXPECT_EQ(engine.scene().findByName("Victim").size(), 0u);
}

// The order follows the hierarchy through destroys, copies with children, late components and new parents.
TEST_F(EngineFixture, SceneOrderStaysTheHierarchysAsObjectsComeAndGo) {
    Scene& scene = engine.scene();
    auto& a = scene.createObject("A");
    auto& b = scene.createObject("B");
    auto& c = scene.createObject("C");
    recorder(a, "a");
    recorder(b, "b");
    recorder(c, "c");
    // The template has a Recorder on itself and one on its child, so a single copy brings in two
    // behaviours whose order can be checked.
    auto& templ = scene.createTemplate("T");
    recorder(templ, "t");
    recorder(scene.createObject("Child", &templ), "t.child");
    engine.frame(0.01);
    scene.destroy(b);
    // Carries out the removal of B, so the additions below meet a scene that has already lost an
    // object from its middle.
    engine.frame(0.01);
    events.clear();
    scene.instantiate(templ, {0, 0, 0}, identityRotation());
    recorder(scene.createObject("AChild", &a), "a.child"); // under an object that is not last
    recorder(c, "c2");                                     // a second behaviour on an object before the copy
    // The new behaviours start in this frame. Its entries are cleared, so that the final list
    // holds the updates of one frame and no starts.
    engine.frame(0.01);
    events.clear();
    // C moves below A, behind AChild, and takes both its behaviours along. They now run as part of
    // A's subtree, still ahead of the copy at the top level.
    c.setParent(&a, false);
    engine.frame(0.01);
    EXPECT_EQ(events, (std::vector<std::string>{"a.update", "a.child.update", "c.update", "c2.update", "t.update",
                                                "t.child.update"}));
}

TEST_F(EngineFixture, TimeScaleCapAndFixedSteps) {
    auto& a = engine.scene().createObject("A");
    recorder(a, "a").logFixed = true;
    engine.frame(2.0); // capped at 0.5 s: 25 fixed steps
    EXPECT_FLOAT_EQ(engine.time().deltaTime(), 0.5f);
    EXPECT_EQ(std::count(events.begin(), events.end(), "a.fixed"), 25);
    events.clear();
    // At scale 0 no game time passes, so no fixed step falls due, while update is still called
    // once per frame.
    engine.time().setTimeScale(0);
    engine.frame(0.5);
    EXPECT_EQ(std::count(events.begin(), events.end(), "a.fixed"), 0);
    EXPECT_EQ(std::count(events.begin(), events.end(), "a.update"), 1);
    events.clear();
    // Each 0.02 s frame now adds 0.002 s of game time, a tenth of a fixed step, so the remainder
    // has to be carried from frame to frame for the step to come at all.
    engine.time().setTimeScale(0.1f);
    for (int i = 0; i < 10; ++i) engine.frame(0.02); // 0.02 s of game time in all: one step
    EXPECT_EQ(std::count(events.begin(), events.end(), "a.fixed"), 1);
}

// A comes before B in scene order, so B's entries prove that the frame went on past the exception.
// The log line gives the object's path, the behaviour's type, the callback and the message.
TEST_F(EngineFixture, ThrowingCallbackIsLoggedAndTheFrameGoesOn) {
    auto& a = engine.scene().createObject("A");
    engine.scene().addComponent<Thrower>(a);
    recorder(engine.scene().createObject("B"), "b");
    engine.frame(0.1);
    EXPECT_EQ(events, (std::vector<std::string>{"b.start", "b.update"}));
    ASSERT_EQ(engine.log().lines().size(), 1u);
    EXPECT_EQ(engine.log().lines()[0].text, "error: /A Thrower.update: 'GameName': unassigned reference used");
}

TEST_F(EngineFixture, ReloadRebuildsAfterTheFrame) {
    int builds = 0;
    // Called once by loadScene and once more by the reload, which makes two builds.
    engine.setSceneBuilder([&](Engine& e) {
        ++builds;
        recorder(e.scene().createObject("A"), "a");
    });
    engine.loadScene();
    engine.time().setTimeScale(0.1f);
    engine.frame(0.1);
    // Points at the first build's A. The second build makes another A at the same path, and this
    // reference must not follow it.
    ObjectRef first = engine.scene().findByPath("/A")->ref();
    engine.requestReload();
    engine.frame(0.1);
    EXPECT_EQ(builds, 2);
    EXPECT_FALSE(first.alive());
    // One object and not two: the old scene is gone before the new one counts.
    EXPECT_EQ(engine.scene().liveObjectCount(), 1u);
    EXPECT_FLOAT_EQ(engine.time().timeScale(), 0.1f); // process state survives a reload
}

TEST(Handles, EmptyAndDeadReferencesThrowNamingTheField) {
    Engine engine{{.echoLog = false}};
    ObjectRef empty;
    empty.setFieldName("GameName");
    EXPECT_FALSE(empty.alive());
    try {
        empty->setActive(false);
        // Reached only if the line above failed to throw.
        FAIL();
    } catch (const MissingReference& e) {
        EXPECT_STREQ(e.what(), "'GameName': unassigned reference used");
    }
    auto& o = engine.scene().createObject("X");
    ObjectRef r = o.ref();
    r.setFieldName("pers");
    engine.scene().destroy(o);
    engine.frame(0.01);
    auto& reuse = engine.scene().createObject("Y"); // takes the freed slot
    EXPECT_FALSE(r.alive());
    // A reference has to tell the object it was made for from a later one in the same slot;
    // otherwise r would silently act on Y.
    EXPECT_NE(r.get(), &reuse);
    EXPECT_THROW(r->name(), MissingReference);
}
