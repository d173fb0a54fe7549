/*
 * Drives the pause control and the widgets around it through small JSON scenes, then checks what a
 * player would notice: the engine's time scale, the panel, the music and the stored settings. The
 * Pause fixture composes and loads the scene text; the tests move time on with run or engine.frame
 * and act through click or a direct component call. The stored "Pause" string and the time scale
 * carry state from one click to the next, so the order of clicks and frames matters.
 */
#include <gtest/gtest.h>

#include "MenuFixture.h"
#include "game/menus/PauseMenu.h"
#include "platform/services/LocalOutcomes.h"

using namespace tw;
using tw::test::clickable;

namespace {

// The HUD's pause control with its hidden panel (Restart, Music, a label), the backdrop and a restart button.
struct Pause : ::testing::Test, tw::test::MenuFixture {
    // The control, Restart and Music all use this same component text. Its sprite names and the
    // /C/fon path refer to what loadCanvas defines, so it belongs in a scene loaded through that
    // method.
    static constexpr const char* kPauseMenu = R"({"type": "PauseMenu", "mus_on": "on", "mus_off": "off",
                                                  "pause_on": "pon", "pause_off": "poff", "fon": "/C/fon"})";
    // Ends in a comma because it is spliced in front of further members of the same JSON object.
    static constexpr const char* kHidden = R"("active": false, )";
    // The canvas /C with the sprites, the hidden backdrop /C/fon and then `children`.
    void loadCanvas(const std::string& children) {
        // The backdrop entry ends in a comma, so `children` must hold at least one object and must
        // not end in a comma itself, or the text stops being valid JSON.
        load(std::string(R"({"sprites": {"on": {}, "off": {}, "pon": {}, "poff": {}},
          "objects": [{"name": "C", "components": [{"type": "Canvas"}], "children": [
            {"name": "fon", "active": false},)") +
             children + R"(]}]})");
    }
    void build(bool shown = true) {
        loadCanvas(
            std::string(R"({"name": "Backdrop2", "active": true},)") +
            clickable("Again", 900, R"({"type": "buttonsRe", "fon": "/C/Backdrop2"}, {"type": "Button", "onClick":
                             [{"target": "/C/Again:buttonsRe", "operation": "Restart"}]})") +
            "," + clickable("PauseMenu", 0, kPauseMenu, shown ? "" : kHidden));
    }
    // The panel is made of the pause control's children, hidden while the game runs.
    void buildWithPanel() {
        const std::string panel = R"("children": [)" + clickable("Restart", 200, kPauseMenu, kHidden) + "," +
                                  clickable("Music", 400, kPauseMenu, kHidden) +
                                  R"(, {"name": "Paused", "active": false}], )";
        loadCanvas(clickable("PauseMenu", 0, kPauseMenu, kHidden + panel));
    }
    // The panel built and the run started: the control shown, one frame run.
    void startWithPanel() {
        buildWithPanel();
        control().setActive(true);
        engine.frame(0.02);
    }
    SceneObject& control() { return at("/C/PauseMenu"); }
    // Gives one digit per child in scene order, here Restart, Music, Paused, so "101" would mean
    // that just Music is hidden.
    std::string panel() {
        std::string out;
        for (std::size_t i = 0; i < control().childCount(); ++i) out += control().child(i)->activeSelf() ? '1' : '0';
        return out;
    }
};

} // namespace

TEST_F(Pause, RampRisesEveryMinuteAndAPauseHoldsIt) {
    buildWithPanel();
    engine.frame(0.5);
    control().setActive(true); // the run starts
    run(30.5);
    EXPECT_EQ(timeScale(), 1);
    click("/C/PauseMenu");
    EXPECT_EQ(timeScale(), 0);
    EXPECT_EQ(panel(), "111");
    EXPECT_TRUE(at("/C/fon").activeSelf());
    EXPECT_EQ(store->getString("Pause"), "on");
    // These 300 s pass at scale 0 and must not count towards the ramp: 30.5 s were played before
    // the pause, 29 s more make 59.5 and leave the scale at 1, and the next 1.5 s make 61 and pass
    // the minute.
    run(300);
    click("/C/PauseMenu");
    EXPECT_EQ(panel(), "000");
    EXPECT_FALSE(at("/C/fon").activeSelf());
    EXPECT_EQ(timeScale(), 1);
    EXPECT_EQ(store->getString("Pause"), "off");
    // 30 s of play were left before the first step.
    run(29);
    EXPECT_EQ(timeScale(), 1);
    run(1.5);
    EXPECT_FLOAT_EQ(timeScale(), 1.2f);
    // The wait is counted in scaled time, so at 1.2 a minute is over after 60 / 1.2 = 50 s of
    // running; the extra half second carries the run past the step.
    run(60 / 1.2 + 0.5);
    EXPECT_FLOAT_EQ(timeScale(), 1.4f);
    run(60 / 1.4 + 0.5);
    EXPECT_FLOAT_EQ(timeScale(), 1.6f);
    // Paused at 1.6: the resume brings 1.6 back, and 1.8 follows when the rest of the wait is over.
    click("/C/PauseMenu");
    EXPECT_FLOAT_EQ(comp<PauseMenu>("/C/PauseMenu").oldScale, 1.6f);
    run(100);
    click("/C/PauseMenu");
    EXPECT_FLOAT_EQ(timeScale(), 1.6f);
    run(60 / 1.6 + 0.5);
    EXPECT_FLOAT_EQ(timeScale(), 1.8f);
    // 300 s at 1.8 are 540 scaled seconds, enough for nine more waits, so an unchanged scale shows
    // that the ramp ends at 1.8.
    run(300);
    EXPECT_FLOAT_EQ(timeScale(), 1.8f);
}

TEST_F(Pause, AStalePauseOnFromAnEarlierSessionNeverFreezesTheRun) {
    store->setString("Pause", "on");
    buildWithPanel();
    engine.frame(0.02);
    control().setActive(true);
    engine.frame(0.02);
    EXPECT_EQ(store->getString("Pause"), "off");
    click("/C/PauseMenu");
    EXPECT_EQ(timeScale(), 0) << "the first click pauses";
    click("/C/PauseMenu");
    EXPECT_EQ(timeScale(), 1);
}

TEST_F(Pause, AResumeWithNoSavedScaleRunsAtNormalSpeed) {
    startWithPanel();
    // A click reads the stored string to choose between pausing and resuming, so this one resumes
    // although the control never paused and had no running scale to save.
    store->setString("Pause", "on"); // as another pause control would leave it
    click("/C/PauseMenu");
    EXPECT_EQ(timeScale(), 1);
    EXPECT_EQ(store->getString("Pause"), "off");
}

TEST_F(Pause, MusicWhilePausedKeepsThePause) {
    startWithPanel();
    click("/C/PauseMenu");
    // Music is a child of the control and carries the same component type, so the click must
    // change the music setting without also acting as a resume.
    click("/C/PauseMenu/Music");
    EXPECT_EQ(store->getString("Music"), "off");
    EXPECT_EQ(volume(), 0);
    EXPECT_EQ(comp<Image>("/C/PauseMenu/Music").sprite.name(), "off");
    EXPECT_EQ(timeScale(), 0);
    EXPECT_EQ(store->getString("Pause"), "on");
}

TEST_F(Pause, PanelRestartShowsTheBackdropStoresOffAndReloads) {
    startWithPanel();
    click("/C/PauseMenu");
    // The reloaded scene has an object at the same path, so only a reference taken before the
    // click can tell that the old one is gone.
    const ObjectRef old = at("/C/fon").ref();
    click("/C/PauseMenu/Restart");
    EXPECT_FALSE(old.alive());
    EXPECT_EQ(timeScale(), 1);
    EXPECT_EQ(store->getString("Pause"), "off");
    EXPECT_FALSE(at("/C/PauseMenu").activeSelf()) << "the new scene starts from its stored layout";
}

TEST_F(Pause, ButtonsReRestartHidesItsBackdropAndReloads) {
    build();
    engine.frame(0.02);
    engine.time().setTimeScale(0.1f);
    const ObjectRef old = at("/C/Again").ref();
    auto& re = comp<buttonsRe>("/C/Again");
    re.Restart();
    // Backdrop2 is active in the scene text, so finding it hidden also shows that the old scene is
    // still in place: the direct call resets the scale at once, but the reload waits for the next
    // frame.
    EXPECT_FALSE(at("/C/Backdrop2").activeSelf());
    EXPECT_EQ(timeScale(), 1);
    engine.frame(0.02);
    EXPECT_FALSE(old.alive());
}

TEST_F(Pause, TheRunsMusicStopsInTheFrameAfterThePlayerIsGoneAndTheLossSoundPlays) {
    load(R"({"clips": {"tune": {"wave": "sine", "from": 440, "seconds": 1}, "lose": {"wave": "noise", "seconds": 1}},
      "objects": [{"name": "Player"},
        {"name": "Music", "components": [{"type": "AudioSource", "clip": "tune", "loop": true}, {"type": "audioStop", "pers": "/Player"}]},
        {"name": "fon_lose", "active": false, "components": [{"type": "AudioSource", "clip": "lose"}, {"type": "Fon_Lose"}]}]})");
    engine.frame(0.1);
    auto& music = comp<AudioSource>("/Music");
    auto& lose = comp<AudioSource>("/fon_lose");
    EXPECT_TRUE(music.isPlaying());
    EXPECT_FALSE(lose.isPlaying());
    engine.scene().destroy(at("/Player"));
    at("/fon_lose").setActive(true);
    engine.frame(0.1); // the player is removed at the end of this frame
    // The tune loops and only 0.2 s have passed, so the stop seen one frame later cannot come from
    // the clip running out.
    EXPECT_TRUE(music.isPlaying());
    EXPECT_TRUE(lose.isPlaying());
    engine.frame(0.1);
    EXPECT_FALSE(music.isPlaying());
}

TEST_F(Pause, StartWithoutAdvertisingLogsNotSupported) {
    // Set before the scene is built, because the line is logged while the scene starts.
    engine.module<LocalOutcomes>().setAdSupported(false);
    build();
    engine.frame(0.02);
    int lines = 0;
    for (const auto& l : engine.log().lines()) lines += l.text == "Not Supported";
    EXPECT_EQ(lines, 1);
}
