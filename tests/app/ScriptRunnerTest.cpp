/*
 * Runs short scripts against a small scene with no window and checks what they print, what they
 * change and how many frames pass. Text goes through ScriptReader first and then to ScriptRunner,
 * which finds objects with TargetResolver and advances the engine through HeadlessLoop. The
 * engine, the runner and the output stream last for a whole test, so several scripts in one test
 * build on each other and their output adds up. Parts such as the store, the input and the pointer
 * are added only by the tests that need them, which lets the others check the answer given when
 * they are absent.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "app/HeadlessLoop.h"
#include "app/ScriptRunner.h"
#include "app/TargetResolver.h"
#include "platform/core/Engine.h"
#include "platform/input/Input.h"
#include "platform/store/ProgressStore.h"
#include "platform/ui/PointerRouter.h"

using namespace tw;

namespace {

// A component with one field of each kind that set and print are tested on, plus counters the
// tests read directly. bumps and updates are not described, so scripts cannot reach them and only
// real calls change them.
struct Probe : Behaviour {
    std::int32_t count = 0;
    float speed = 1;
    bool on = false;
    std::string label;
    ObjectRef other;
    int bumps = 0;
    int updates = 0;
    // The names given here are the ones scripts use. Their order is visible too: the messages for
    // an unknown field or operation list them in this order, so a reordering breaks the expected
    // texts.
    static void describe(Describe<Probe>& d) {
        d.field("count", &Probe::count)
            .field("speed", &Probe::speed)
            .field("on", &Probe::on)
            .field("label", &Probe::label)
            .field("other", &Probe::other)
            .op("Bump", &Probe::Bump)
            .op("Boom", &Probe::Boom);
    }
    void update() override { ++updates; }
    void Bump() { ++bumps; }
    // Lets a test see what happens to an exception that comes out of scene code, not out of the
    // script.
    void Boom() { throw std::runtime_error("boom"); }
};

// A small scene: /Canvas/Menu/Play, /Canvas/Shop/Play, /Canvas/Shop/Buy, /Hero (with a Probe), /Other.
struct RunnerFixture : ::testing::Test {
    // Members are built in this order, and the loop and the runner take the engine, the runner
    // also the loop and the stream. Moving one above what it takes would hand over an object that
    // is not built yet.
    Engine engine{{.echoLog = false}};
    HeadlessLoop loop{engine, 60};
    std::ostringstream out;
    ScriptRunner runner{engine, loop, out};
    // Points into the scene, which owns the component. It is valid for as long as the hero object
    // lives.
    Probe* probe = nullptr;
    SceneObject* canvas = nullptr;

    // Builds eight objects, a total that the objects command is checked against. The two named
    // Play are there to make a short name ambiguous, while Buy, Hero and Other each have one
    // match. The object called Canvas is a plain object without a Canvas component, which the
    // pointer test relies on.
    RunnerFixture() {
        engine.registry().add<Probe>("Probe");
        Scene& s = engine.scene();
        canvas = &s.createObject("Canvas");
        s.createObject("Play", &s.createObject("Menu", canvas));
        auto& shop = s.createObject("Shop", canvas);
        s.createObject("Play", &shop);
        s.createObject("Buy", &shop);
        auto& hero = s.createObject("Hero");
        // Three different values, one negative and one fractional, so that a swapped or rounded
        // coordinate would show in the printed position.
        hero.setPosition({1, 2.5f, -3});
        probe = &s.addComponent<Probe>(hero);
        s.createObject("Other");
    }
    // Runs script text; returns "" or the error.
    std::string run(const std::string& text) {
        // Both refusals by the reader and faults during the run arrive as ScriptError. The reader
        // finishes before the runner starts, so a syntax error anywhere means that no command has
        // run.
        try {
            runner.run(ScriptReader::read(text));
        } catch (const ScriptError& e) {
            return e.what();
        }
        return "";
    }
};

} // namespace

// A path with a leading slash must match from the top level, and any other must be the end of
// exactly one object's path. So "Menu/Play" is enough to tell the two Play objects apart, and
// "/Play" matches neither.
TEST_F(RunnerFixture, TargetsResolveByPathOrUniqueSuffix) {
    TargetResolver r(engine.scene());
    EXPECT_EQ(r.object("/Canvas/Menu/Play").path(), "/Canvas/Menu/Play");
    EXPECT_EQ(r.object("Menu/Play").path(), "/Canvas/Menu/Play");
    EXPECT_EQ(r.object("Buy").path(), "/Canvas/Shop/Buy");
    EXPECT_EQ(r.object("/Hero").path(), "/Hero");

    struct Case {
        std::string target, message;
    };
    // These messages have no "script:N: error:" prefix because the resolver is called directly and
    // knows no line. An ambiguous name lists the full paths, which are the texts that would work
    // instead.
    const std::vector<Case> misses = {
        {"Play", "'Play' matches 2 live objects: /Canvas/Menu/Play, /Canvas/Shop/Play"},
        {"Nobody", "no live object matches 'Nobody'"},
        {"/Play", "no live object matches '/Play'"}, // absolute means from the top level
        {"Shop/Menu", "no live object matches 'Shop/Menu'"},
    };
    for (const Case& c : misses) {
        SCOPED_TRACE(c.target);
        try {
            r.object(c.target);
            ADD_FAILURE() << "resolved";
        } catch (const ScriptFault& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
}

// Destroying one Play makes the short name unique within the same script, before any frame has
// run. The count falls from 8 to 7 at once, and the frame that follows does not change it again.
TEST_F(RunnerFixture, DestroyedObjectsLeaveTheMatchesAtOnce) {
    EXPECT_EQ(run("destroy Shop/Play\nprint Play\nobjects\ncount Play"), "");
    EXPECT_EQ(out.str(), "Play active=1 position=(0, 0, 0)\nobjects = 7\ncount Play = 1\n");
    EXPECT_EQ(run("frames 1\nobjects"), "");
    // The stream still holds the output of the first script, so rfind picks out the last objects
    // line.
    EXPECT_EQ(out.str().substr(out.str().rfind("objects")), "objects = 7\n");
}

// With 13 matches the message names ten and sums up the other three, but the total it gives is
// still the full 13.
TEST_F(RunnerFixture, LongMatchListsAreCut) {
    for (int i = 0; i < 13; ++i) engine.scene().createObject("Twin");
    try {
        TargetResolver(engine.scene()).object("Twin");
        FAIL();
    } catch (const ScriptFault& e) {
        EXPECT_NE(std::string(e.what()).find("'Twin' matches 13 live objects: /Twin, "), std::string::npos);
        EXPECT_NE(std::string(e.what()).find(" and 3 more"), std::string::npos);
    }
}

// Each value is written by one command and read back by another. A string field takes bare words
// as they are, and a quoted "42" loses its quotes. The float 0.1 prints as 0.1, without the extra
// digits it has when widened to double. A reference is set by a quoted path, prints as the
// object's path and active flag, and is cleared by null.
TEST_F(RunnerFixture, SetThenPrintRoundTripsEachKind) {
    EXPECT_EQ(run("set Hero:Probe.count 42\n"
                  "set Hero:Probe.speed 0.1\n"
                  "set Hero:Probe.on true\n"
                  "set Hero:Probe.label two words\n"
                  "print Hero:Probe.count\nprint Hero:Probe.speed\nprint Hero:Probe.on\nprint Hero:Probe.label\n"
                  "set Hero:Probe.label \"42\"\nprint Hero:Probe.label\n"
                  "set Hero:Probe.other \"/Other\"\nprint Hero:Probe.other\n"
                  "set Hero:Probe.other null\nprint Hero:Probe.other\n"
                  "print /Hero\n"),
              "");
    EXPECT_EQ(out.str(), "Hero:Probe.count = 42\nHero:Probe.speed = 0.1\nHero:Probe.on = true\n"
                         "Hero:Probe.label = two words\nHero:Probe.label = 42\nHero:Probe.other = /Other active=1\n"
                         "Hero:Probe.other = <none>\n/Hero active=1 position=(1, 2.5, -3)\n");
    // Looks at the component itself, so set and print cannot agree merely by sharing a copy of
    // their own.
    EXPECT_EQ(probe->count, 42);
}

TEST_F(RunnerFixture, StorePrintsEachKindAsWritten) {
    // Without this the put and store commands answer "store not available", as the test of bad
    // fields expects.
    engine.addModule(std::make_unique<ProgressStore>(engine.log())).open(":memory:");
    // An empty text and a missing key must look different: the first prints nothing after the
    // equals sign, though the space stays, and the second prints <absent>.
    EXPECT_EQ(run("put zero 0\nput one 1\nput word \"word\"\nput blank \"\"\nput digits \"12\"\n"
                  "store zero\nstore one\nstore word\nstore blank\nstore digits\nstore missing\n"),
              "");
    EXPECT_EQ(out.str(), "store zero = 0\nstore one = 1\nstore word = word\nstore blank = \nstore digits = 12\n"
                         "store missing = <absent>\n");
    // The printed output of a text "12" and an integer 12 would be the same, so the stored kind is
    // asked for directly. A missing key counts as not text.
    EXPECT_TRUE(engine.module<ProgressStore>().isText("digits"));
    EXPECT_FALSE(engine.module<ProgressStore>().isText("one"));
    EXPECT_FALSE(engine.module<ProgressStore>().isText("missing"));
}

TEST_F(RunnerFixture, BadFieldsAndValuesNameTheLine) {
    struct Case {
        std::string line, message;
    };
    const std::vector<Case> cases = {
        {"set Hero:Probe.count 1.5", "script:1: error: Hero:Probe.count: expected an integer"},
        {"set Hero:Probe.count 3000000000", "script:1: error: Hero:Probe.count: integer out of range"},
        {"set Hero:Probe.on yes", "script:1: error: Hero:Probe.on: expected true or false"},
        {"set Hero:Probe.other \"/Nobody\"", "script:1: error: Hero:Probe.other: no object at '/Nobody'"},
        {"set Hero:Probe.nope 1",
         "script:1: error: Probe has no field 'nope' (fields: count, speed, on, label, other)"},
        {"print Hero:Label.text", "script:1: error: /Hero has no Label (it has: Probe)"},
        {"print Other:Probe.count", "script:1: error: /Other has no Probe (it has: none)"},
        {"call Hero:Probe.Jump", "script:1: error: Probe has no operation 'Jump' (operations: Bump, Boom)"},
        {"hide Play", "script:1: error: 'Play' matches 2 live objects: /Canvas/Menu/Play, /Canvas/Shop/Play"},
        {"put gold 3", "script:1: error: store not available"},
        {"store gold", "script:1: error: store not available"},
        {"volume", "script:1: error: audio not available"},
        {"click Buy", "script:1: error: pointer not available"},
        {"service signin fail", "script:1: error: services not available"},
        {"service calls", "script:1: error: services not available"},
        {"screenshot /tmp/x.png", "script:1: error: renderer not available"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(run(c.line), c.message);
    }
    // A refused value must leave the field as it was; neither 1.5 nor 3000000000 may be stored in
    // a rounded or wrapped form.
    EXPECT_EQ(probe->count, 0);
}

// frames N runs exactly N frames, while run S runs S times fps, rounded up: 0.25 s at 10 fps is
// 2.5, so 3 frames and 0.3 s pass. Rounding up must ignore floating-point noise, or 0.1 s at 30
// fps would give 4. Over all the cases the clock gains 0.05 + 1 + 0.1 + 0.3 + 0 + 1 = 2.45 s.
TEST_F(RunnerFixture, FramesFollowFpsAndRunRoundsUp) {
    struct Case {
        std::string script;
        int frames;
    };
    const std::vector<Case> cases = {
        {"frames 3", 3},         {"run 1", 60}, {"fps 30\nrun 0.1", 3}, // 0.1 × 30 is 3.0000000000000004
        {"fps 10\nrun 0.25", 3}, {"run 0", 0},  {"fps 7\nrun 1", 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        // The engine is shared by all the cases, so the frames are counted as a difference.
        const auto before = engine.time().frameCount();
        // An fps command outlasts its script. Without this reset the cases that give no fps would
        // run at the rate of the case before them.
        loop.setFps(60);
        ASSERT_EQ(run(c.script), "");
        EXPECT_EQ(engine.time().frameCount() - before, static_cast<std::uint64_t>(c.frames));
    }
    // The frame time is 1/fps: 3 frames at 10 fps are 0.3 s, 7 frames at 7 fps one second.
    EXPECT_NEAR(engine.time().unscaledTime(), 3.0 / 60 + 1 + 0.1 + 0.3 + 0 + 1, 1e-9);
}

// Hiding the hero before any frame means that the first two frames do not update it, and only the
// third, after show, does. One update in total proves that the command took effect before frame
// one and not after it.
TEST_F(RunnerFixture, CommandsBeforeTheFirstFrameActBeforeIt) {
    EXPECT_EQ(run("hide /Hero\nframes 2\nprint Hero\nshow Hero\nframes 1"), "");
    EXPECT_EQ(probe->updates, 1);
    EXPECT_EQ(out.str(), "Hero active=0 position=(1, 2.5, -3)\n");
}

// An exception from an operation goes to the log with the object and operation named, and the
// script carries on: the second Bump still runs and run returns no error. The second log command
// prints nothing because the first has used the entry up.
TEST_F(RunnerFixture, CallRunsTheOperationAndLogsOneThatThrows) {
    EXPECT_EQ(run("call Hero:Probe.Bump\ncall Hero:Probe.Boom\ncall Hero:Probe.Bump\nlog\nlog"), "");
    EXPECT_EQ(probe->bumps, 2);
    EXPECT_EQ(out.str(), "log: error: /Hero Probe.Boom: boom\n");
}

// The place reached in the log is kept from one script to the next, so "first" is not printed
// again. An entry with a line break inside is still one entry and gets a single "log:" prefix.
TEST_F(RunnerFixture, LogGivesEachLineOnceInOrder) {
    engine.log().write("first");
    EXPECT_EQ(run("frames 1\nlog"), "");
    engine.log().write("Username: Player\nUser ID: 7");
    EXPECT_EQ(run("log\nlog"), "");
    EXPECT_EQ(out.str(), "log: first\nlog: Username: Player\nUser ID: 7\n");
}

TEST_F(RunnerFixture, QuitEndsTheScriptAndSoDoesTheGame) {
    EXPECT_EQ(run("frames 1\nquit\nframes 5\nnonsense-would-not-run-anyway 1"), "script:4: error: unknown command "
                                                                                "'nonsense-would-not-run-anyway'");
    // The reader refuses the whole script first; a valid one stops at quit.
    EXPECT_EQ(run("frames 1\nquit\nframes 5"), "");
    // One frame in total: the refused script ran none, although its bad line came after quit, and
    // the valid one ran only the frame before quit.
    EXPECT_EQ(engine.time().frameCount(), 1u);
    EXPECT_TRUE(runner.finished());
}

// The request is already pending when the script starts, so frames 10 runs no frame at all and the
// print after it is dropped too. Stopping this way is not an error.
TEST_F(RunnerFixture, TheGameAskingToQuitStopsAFramesCommand) {
    engine.requestQuit();
    EXPECT_EQ(run("frames 10\nprint Hero"), "");
    EXPECT_EQ(engine.time().frameCount(), 0u);
    EXPECT_EQ(out.str(), "");
}

// The missing module is reported first, and adding it later is enough for the same runner to find
// it. Names have to be declared before a script can drive them; an undeclared one is an error, not
// a silent no-op.
TEST_F(RunnerFixture, InputCommandsFeedTheDeclaredAxesAndButtons) {
    EXPECT_EQ(run("axis Horizontal 1"), "script:1: error: input not available");
    Input& in = engine.addModule(std::make_unique<Input>());
    in.declareAxis("Horizontal");
    in.declareButton("Jump");
    EXPECT_EQ(run("axis Horizontal -0.5\nhold Jump"), "");
    // No frame has run since the command: the values can be read at once, and they stay until
    // another command changes them.
    EXPECT_FLOAT_EQ(in.axis("Horizontal"), -0.5f);
    EXPECT_TRUE(in.button("Jump"));
    EXPECT_EQ(run("free Jump\naxis Horizontal 0"), "");
    EXPECT_FALSE(in.button("Jump"));
    EXPECT_FLOAT_EQ(in.axis("Horizontal"), 0.0f);
    EXPECT_EQ(run("hold Fire"), "script:1: error: no input button named 'Fire' is declared");
    EXPECT_EQ(run("axis Vertical 1"), "script:1: error: no input axis named 'Vertical' is declared");
}

// An object that is found but cannot be reached is not a script error. The command prints the
// reason and still uses up its one frame, so a script's timing does not depend on whether the
// click landed.
TEST_F(RunnerFixture, APointerEventThatCannotLandSaysWhyAndStillRunsItsFrame) {
    engine.addModule(std::make_unique<PointerRouter>(engine));
    EXPECT_EQ(run("click Buy\npress Buy\nrelease Buy"), "");
    EXPECT_EQ(out.str(), "Buy: not clicked (not on a canvas)\nBuy: not pressed (not on a canvas)\n"
                         "Buy: not released (not on a canvas)\n");
    EXPECT_EQ(engine.time().frameCount(), 3u);
    EXPECT_EQ(run("click Play"),
              "script:1: error: 'Play' matches 2 live objects: /Canvas/Menu/Play, /Canvas/Shop/Play");
    // A target that does not resolve is an error, raised before the frame is run, so the count
    // stays at 3.
    EXPECT_EQ(engine.time().frameCount(), 3u);
}
