#include <gtest/gtest.h>

#include <vector>

#include "../ui/UiFixture.h"
#include "platform/audio/Audio.h"
#include "platform/data/Settings.h"
#include "platform/input/Input.h"
#include "platform/input/Types.h"
#include "platform/render/ScreenModule.h"
#include "platform/ui/OnScreenControls.h"
#include "platform/ui/PointerRouter.h"
#include "platform/ui/ServiceOverlay.h"
#include "platform/ui/Types.h"
#include "platform/window/WindowControls.h"

using namespace tw;
using tw::test::Clicks;
using tw::test::rectAt;

namespace {

SDL_Event keyEvent(Uint32 type, SDL_Scancode code, SDL_Keycode sym, Uint16 mod = 0) {
    SDL_Event e{};
    e.type = type;
    e.key.type = type;
    e.key.keysym.scancode = code;
    e.key.keysym.sym = sym;
    e.key.keysym.mod = mod;
    return e;
}
SDL_Event windowEvent(Uint8 what) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = what;
    return e;
}
SDL_Event mouseEvent(Uint32 type, int x, int y) {
    SDL_Event e{};
    e.type = type;
    e.button.type = type;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = x;
    e.button.y = y;
    return e;
}

// The HUD's pause control (Escape) and the two music buttons (M; the pause panel's one hidden while
// running), a button in the lower-left corner, and a hidden loss button (Enter, Space); the window is
// 960 × 540 points (half the canvas).
struct Controls : ::testing::Test, tw::test::UiFixture {
    const Vec2 window{960, 540};
    std::unique_ptr<WindowControls> controls;
    Controls() {
        registerInputTypes(engine.registry());
        installInputModules(engine);
        engine.registry().add<Clicks>("Clicks");
        const std::string button = R"(, {"type": "Image"}, {"type": "Clicks"})";
        const std::string m = R"(, {"type": "KeyShortcut", "keys": ["M"]})";
        const std::string esc = R"(, {"type": "KeyShortcut", "keys": ["Escape"]})";
        const std::string enter = R"(, {"type": "KeyShortcut", "keys": ["Enter", "Space"]})";
        load(R"({"input": {"axes": ["Horizontal"], "buttons": ["Jump"]}, "objects": [
          {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
            {"name": "Menu", "children": [{"name": "Buttons", "children": [
              {"name": "Music", "components": [)" +
             rectAt(1700, 900, 100, 100) + button + m + R"(]}]}]},
            {"name": "HUD", "children": [
              {"name": "PauseMenu", "components": [)" +
             rectAt(1800, 980, 100, 100) + button + esc + R"(], "children": [
                {"name": "Music", "active": false, "components": [)" +
             rectAt(900, 500, 100, 100) + button + m + R"(]}]}]},
            {"name": "Corner", "components": [)" +
             rectAt(0, 0, 200, 200) + button + R"(]},
            {"name": "Lose", "active": false, "components": [)" +
             rectAt(400, 0, 200, 200) + button + enter + R"(]}]}]})");
        controls = std::make_unique<WindowControls>(engine);
    }
    int clicks(const std::string& path) {
        engine.frame(0.016);
        return at(path).getComponent<Clicks>()->clicks;
    }
    WindowControls::Action send(const SDL_Event& e) { return controls->handle(e, window); }
    Input& input() { return engine.module<Input>(); }
    // A frame with a physics step, as the window loop runs it.
    void frame() {
        engine.frame(0.02);
        controls->frameDone();
    }
};

} // namespace

TEST(OnScreenControls, ShowOnlyAfterAFingerOrOnAPhone) {
    // Each row: the platform, the events in order, whether the stick and Jump button are hidden after.
    SDL_Event finger{};
    finger.type = SDL_FINGERDOWN;
    finger.tfinger.x = 0.5f;
    finger.tfinger.y = 0.5f;
    const SDL_Event mouse = mouseEvent(SDL_MOUSEBUTTONDOWN, 10, 10);
    const SDL_Event key = keyEvent(SDL_KEYDOWN, SDL_SCANCODE_D, SDLK_d);
    const struct {
        const char* name;
        const char* platform;
        std::vector<SDL_Event> events;
        bool hidden;
    } cases[] = {
        {"a desktop at launch", "standalone", {}, true},
        {"a desktop after a mouse click", "standalone", {mouse}, true},
        {"a desktop after a finger", "standalone", {finger}, false},
        {"a finger, then keys", "standalone", {finger, key}, true},
        {"a phone at launch", "android", {}, false},
        {"a phone after keys", "ios", {key}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Engine engine({.echoLog = false, .platform = c.platform});
        installUiModules(engine);
        WindowControls controls(engine);
        for (const SDL_Event& e : c.events) controls.handle(e, {960, 540});
        EXPECT_EQ(engine.module<OnScreenControls>().hidden(), c.hidden);
    }
    // A replay's or a script's presses reach the router without a window: the headless pictures follow
    // the same rule (pointer 0 is the mouse and a script's click, 1 and up are fingers).
    Engine engine({.echoLog = false, .platform = "webgl"});
    installUiModules(engine);
    auto& router = engine.module<PointerRouter>();
    router.pointerDown({100, 100}, 0);
    EXPECT_TRUE(engine.module<OnScreenControls>().hidden());
    router.pointerDown({100, 100}, 1);
    EXPECT_FALSE(engine.module<OnScreenControls>().hidden());
}

TEST_F(Controls, KeysDriveTheAxisAndJumpAndHideTheOnScreenControlsUntilThePointerIsUsed) {
    send(keyEvent(SDL_KEYDOWN, SDL_SCANCODE_D, SDLK_d));
    EXPECT_FLOAT_EQ(input().axis("Horizontal"), 1);
    EXPECT_TRUE(engine.module<OnScreenControls>().hidden());
    send(keyEvent(SDL_KEYDOWN, SDL_SCANCODE_LEFT, SDLK_LEFT));
    EXPECT_FLOAT_EQ(input().axis("Horizontal"), 0); // both ways at once cancel
    frame();
    send(keyEvent(SDL_KEYUP, SDL_SCANCODE_D, SDLK_d));
    EXPECT_FLOAT_EQ(input().axis("Horizontal"), -1);
    for (auto [code, sym] :
         {std::pair{SDL_SCANCODE_SPACE, SDLK_SPACE}, {SDL_SCANCODE_W, SDLK_w}, {SDL_SCANCODE_UP, SDLK_UP}}) {
        send(keyEvent(SDL_KEYDOWN, code, sym));
        EXPECT_TRUE(input().button("Jump")) << sym;
        frame();
        send(keyEvent(SDL_KEYUP, code, sym));
        EXPECT_FALSE(input().button("Jump")) << sym;
        // A tap between two frames is held until a frame has seen it.
        send(keyEvent(SDL_KEYDOWN, code, sym));
        send(keyEvent(SDL_KEYUP, code, sym));
        EXPECT_TRUE(input().button("Jump")) << sym;
        frame();
        EXPECT_FALSE(input().button("Jump")) << sym;
    }
    // Losing focus lets every key go.
    send(windowEvent(SDL_WINDOWEVENT_FOCUS_LOST));
    EXPECT_FLOAT_EQ(input().axis("Horizontal"), 0);
}

TEST_F(Controls, KeysClickTheReachableButtonsThatTheirShortcutsName) {
    send(keyEvent(SDL_KEYDOWN, SDL_SCANCODE_ESCAPE, SDLK_ESCAPE));
    EXPECT_EQ(clicks("/Canvas/HUD/PauseMenu"), 1);
    send(keyEvent(SDL_KEYDOWN, SDL_SCANCODE_M, SDLK_m));
    EXPECT_EQ(clicks("/Canvas/Menu/Buttons/Music"), 1);
    // With the pause panel open its own music button is the one.
    at("/Canvas/HUD/PauseMenu/Music").setActive(true);
    send(keyEvent(SDL_KEYDOWN, SDL_SCANCODE_M, SDLK_m));
    EXPECT_EQ(clicks("/Canvas/HUD/PauseMenu/Music"), 1);
    EXPECT_EQ(clicks("/Canvas/Menu/Buttons/Music"), 1);
    // A hidden pause control (the menus, a lost run) takes no click.
    at("/Canvas/HUD/PauseMenu").setActive(false);
    send(keyEvent(SDL_KEYDOWN, SDL_SCANCODE_ESCAPE, SDLK_ESCAPE));
    EXPECT_EQ(clicks("/Canvas/HUD/PauseMenu"), 1);
}

TEST_F(Controls, LosingFocusPausesARunningGameOnlyUnlessTheSettingSaysNo) {
    auto& audio = engine.addModule(std::make_unique<AudioSystem>(engine));
    send(windowEvent(SDL_WINDOWEVENT_FOCUS_LOST));
    send(windowEvent(SDL_WINDOWEVENT_FOCUS_LOST)); // again before a frame (a page hides and blurs): one click
    EXPECT_EQ(clicks("/Canvas/HUD/PauseMenu"), 1);
    controls->frameDone();
    EXPECT_FALSE(audio.focused());
    send(windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED));
    EXPECT_TRUE(audio.focused());
    // Already paused: a click would resume, so none comes.
    engine.time().setTimeScale(0);
    send(windowEvent(SDL_WINDOWEVENT_FOCUS_LOST));
    EXPECT_EQ(clicks("/Canvas/HUD/PauseMenu"), 1);
    engine.time().setTimeScale(1);
    engine.addModule(
        std::make_unique<Settings>(Settings::fromText("s.json", R"({"window": {"pauseOnFocusLoss": false}})")));
    send(windowEvent(SDL_WINDOWEVENT_FOCUS_LOST));
    EXPECT_EQ(clicks("/Canvas/HUD/PauseMenu"), 1);
    EXPECT_FALSE(audio.focused()) << "the sound ducks even when the game goes on";
}

TEST_F(Controls, TheMouseIsThePointerInWindowPointsAndShortcutsToggleFullscreen) {
    // The lower-left button at canvas (0..200, 0..200) is window (0..100, 440..540).
    send(mouseEvent(SDL_MOUSEBUTTONDOWN, 50, 500));
    send(mouseEvent(SDL_MOUSEBUTTONUP, 50, 500));
    EXPECT_EQ(clicks("/Canvas/Corner"), 1);
    send(mouseEvent(SDL_MOUSEBUTTONDOWN, 50, 50));
    send(mouseEvent(SDL_MOUSEBUTTONUP, 50, 50));
    EXPECT_EQ(clicks("/Canvas/Corner"), 1);
    // A finger: coordinates are fractions of the window.
    SDL_Event f{};
    f.type = SDL_FINGERDOWN;
    f.tfinger.x = 0.05f;
    f.tfinger.y = 0.95f;
    send(f);
    f.type = SDL_FINGERUP;
    send(f);
    EXPECT_EQ(clicks("/Canvas/Corner"), 2);

    EXPECT_EQ(send(keyEvent(SDL_KEYDOWN, SDL_SCANCODE_F11, SDLK_F11)), WindowControls::Action::ToggleFullscreen);
    EXPECT_EQ(send(keyEvent(SDL_KEYDOWN, SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LALT)),
              WindowControls::Action::ToggleFullscreen);
    EXPECT_EQ(send(keyEvent(SDL_KEYDOWN, SDL_SCANCODE_RETURN, SDLK_RETURN)), WindowControls::Action::None);
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    EXPECT_EQ(send(quit), WindowControls::Action::Quit);
}

TEST_F(Controls, InATallWindowTheMouseAndFingersHitThroughTheLetterboxAndTheMouseHovers) {
    // 960 x 960 points: the view is 960 x 540 from y 210, the lower-left button at window (0..100, 650..750).
    const Vec2 tall{960, 960};
    ScreenModule& screen = engine.addModule(std::make_unique<ScreenModule>(engine));
    controls->handle(mouseEvent(SDL_MOUSEBUTTONDOWN, 50, 700), tall);
    controls->handle(mouseEvent(SDL_MOUSEBUTTONUP, 50, 700), tall);
    EXPECT_EQ(clicks("/Canvas/Corner"), 1);
    controls->handle(mouseEvent(SDL_MOUSEBUTTONDOWN, 50, 800), tall); // on the bar below the view
    controls->handle(mouseEvent(SDL_MOUSEBUTTONUP, 50, 800), tall);
    EXPECT_EQ(clicks("/Canvas/Corner"), 1);
    SDL_Event f{};
    f.type = SDL_FINGERDOWN;
    f.tfinger.x = 50.0f / 960;
    f.tfinger.y = 700.0f / 960;
    controls->handle(f, tall);
    f.type = SDL_FINGERUP;
    controls->handle(f, tall);
    EXPECT_EQ(clicks("/Canvas/Corner"), 2);

    SDL_Event move{};
    move.type = SDL_MOUSEMOTION;
    move.motion.x = 50;
    move.motion.y = 700;
    controls->handle(move, tall);
    ASSERT_TRUE(screen.hover().has_value());
    EXPECT_NEAR(screen.hover()->x, 100, 0.5f);
    EXPECT_NEAR(screen.hover()->y, 100, 0.5f);
    EXPECT_EQ(engine.module<PointerRouter>().handlerAt(*screen.hover()), &at("/Canvas/Corner"));
    controls->handle(windowEvent(SDL_WINDOWEVENT_LEAVE), tall);
    EXPECT_FALSE(screen.hover().has_value());
}

TEST_F(Controls, AnOpenProviderScreenTakesThePressAndItsButtonClosesIt) {
    auto& overlay = engine.addModule(std::make_unique<ServiceOverlay>(engine.time()));
    ASSERT_TRUE(overlay.show({ServiceScreen::Kind::Leaderboard, "Leaderboard", {}, "Close"}));
    // A press on the game's button under the screen reaches the screen, not the button.
    send(mouseEvent(SDL_MOUSEBUTTONDOWN, 50, 500));
    send(mouseEvent(SDL_MOUSEBUTTONUP, 50, 500));
    EXPECT_EQ(clicks("/Canvas/Corner"), 0);
    EXPECT_TRUE(overlay.open());
    // The close button sits at the screen fractions of ServiceOverlay::kButton.
    const auto b = ServiceOverlay::kButton;
    send(mouseEvent(SDL_MOUSEBUTTONDOWN, static_cast<int>((b.x + b.w / 2) * window.x),
                    static_cast<int>((b.y + b.h / 2) * window.y)));
    EXPECT_FALSE(overlay.open());
    send(mouseEvent(SDL_MOUSEBUTTONDOWN, 50, 500));
    send(mouseEvent(SDL_MOUSEBUTTONUP, 50, 500));
    EXPECT_EQ(clicks("/Canvas/Corner"), 1);
}

// Space is both jump and the loss screen's Restart: a jump held through the loss does not restart, a
// press after the screen appeared does, and that press is used up: it does not jump in what follows.
TEST_F(Controls, OnlyAPressThatBeginsAfterAScreenAppearsCountsThereAndIsUsedUp) {
    send(keyEvent(SDL_KEYDOWN, SDL_SCANCODE_SPACE, SDLK_SPACE));
    EXPECT_TRUE(input().button("Jump"));
    frame();
    at("/Canvas/Lose").setActive(true); // the run is lost while Space is held
    for (int i = 0; i < 3; ++i) {
        SDL_Event repeat = keyEvent(SDL_KEYDOWN, SDL_SCANCODE_SPACE, SDLK_SPACE);
        repeat.key.repeat = 1;
        send(repeat);
        frame();
    }
    EXPECT_EQ(clicks("/Canvas/Lose"), 0) << "held, not pressed anew";
    send(keyEvent(SDL_KEYUP, SDL_SCANCODE_SPACE, SDLK_SPACE));
    frame();
    send(keyEvent(SDL_KEYDOWN, SDL_SCANCODE_SPACE, SDLK_SPACE));
    EXPECT_FALSE(input().button("Jump")) << "the press clicked a button";
    EXPECT_EQ(clicks("/Canvas/Lose"), 1);
    at("/Canvas/Lose").setActive(false);
    frame();
    EXPECT_FALSE(input().button("Jump")) << "still held, still used up";
    send(keyEvent(SDL_KEYUP, SDL_SCANCODE_SPACE, SDLK_SPACE));
    send(keyEvent(SDL_KEYDOWN, SDL_SCANCODE_SPACE, SDLK_SPACE));
    EXPECT_TRUE(input().button("Jump")) << "a new press with no button for it jumps";
}

TEST_F(Controls, AnOpenProviderScreenTakesTheKeysAndEscapeClosesIt) {
    auto& overlay = engine.addModule(std::make_unique<ServiceOverlay>(engine.time()));
    ASSERT_TRUE(overlay.show({ServiceScreen::Kind::Leaderboard, "Leaderboard", {}, "Close"}));
    send(keyEvent(SDL_KEYDOWN, SDL_SCANCODE_M, SDLK_m));
    EXPECT_EQ(clicks("/Canvas/Menu/Buttons/Music"), 0);
    EXPECT_TRUE(overlay.open());
    send(keyEvent(SDL_KEYDOWN, SDL_SCANCODE_ESCAPE, SDLK_ESCAPE));
    EXPECT_FALSE(overlay.open());
    EXPECT_EQ(clicks("/Canvas/HUD/PauseMenu"), 0) << "the Escape that closed it clicks nothing else";
}

// A controller works the menus too: A is Enter and B Escape; an A press that clicked does not jump.
TEST_F(Controls, APadsAIsEnterAndItsBEscapeAndAClickingAIsUsedUp) {
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
    auto pump = [&] {
        SDL_GameControllerUpdate();
        SDL_Event e;
        while (SDL_PollEvent(&e)) send(e);
    };
    const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                                SDL_CONTROLLER_BUTTON_MAX, 0);
    ASSERT_GE(index, 0) << SDL_GetError();
    pump();
    SDL_Joystick* stick = SDL_JoystickFromInstanceID(SDL_JoystickGetDeviceInstanceID(index));
    ASSERT_NE(stick, nullptr);
    auto setButton = [&](SDL_GameControllerButton b, bool down) {
        SDL_JoystickSetVirtualButton(stick, b, down ? 1 : 0);
        pump();
    };
    at("/Canvas/Lose").setActive(true);
    setButton(SDL_CONTROLLER_BUTTON_A, true);
    EXPECT_EQ(clicks("/Canvas/Lose"), 1);
    EXPECT_FALSE(input().button("Jump")) << "the A that clicked is used up";
    setButton(SDL_CONTROLLER_BUTTON_A, false);
    at("/Canvas/Lose").setActive(false);
    setButton(SDL_CONTROLLER_BUTTON_A, true);
    EXPECT_TRUE(input().button("Jump")) << "no button for it: it jumps";
    setButton(SDL_CONTROLLER_BUTTON_A, false);
    setButton(SDL_CONTROLLER_BUTTON_B, true);
    EXPECT_EQ(clicks("/Canvas/HUD/PauseMenu"), 1);
    SDL_JoystickDetachVirtual(index);
    pump();
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

TEST_F(Controls, EachFingerIsAPointerOfItsOwnBySdlsFingerId) {
    auto finger = [&](Uint32 type, SDL_FingerID id, float x, float y) {
        SDL_Event f{};
        f.type = type;
        f.tfinger.fingerId = id;
        f.tfinger.x = x / 960;
        f.tfinger.y = y / 540;
        send(f);
    };
    auto& router = engine.module<PointerRouter>();
    // Finger 70 holds the lower-left button; finger 30 presses the menu's music button: the menu takes the
    // first finger only, and finger 30's lift clicks nothing.
    finger(SDL_FINGERDOWN, 70, 50, 500);
    finger(SDL_FINGERDOWN, 30, 875, 75);
    engine.frame(0.016);
    EXPECT_EQ(router.pressed(1).get(), &at("/Canvas/Corner"));
    EXPECT_TRUE(router.held(2));
    finger(SDL_FINGERUP, 30, 875, 75);
    EXPECT_EQ(clicks("/Canvas/Menu/Buttons/Music"), 0);
    // Finger 70 moves and lifts on its button: its own click. A lift of a finger never seen is nothing.
    finger(SDL_FINGERMOTION, 70, 60, 510);
    finger(SDL_FINGERUP, 99, 60, 510);
    EXPECT_EQ(clicks("/Canvas/Corner"), 0);
    finger(SDL_FINGERUP, 70, 60, 510);
    EXPECT_EQ(clicks("/Canvas/Corner"), 1);
    // With both up, the next finger is pointer 1 again and reaches the menu.
    finger(SDL_FINGERDOWN, 30, 875, 75);
    engine.frame(0.016);
    EXPECT_TRUE(router.held(1));
    finger(SDL_FINGERUP, 30, 875, 75);
    EXPECT_EQ(clicks("/Canvas/Menu/Buttons/Music"), 1);
}
