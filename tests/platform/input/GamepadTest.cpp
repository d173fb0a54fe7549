/*
 * Checks the path from a controller to the game's named axes and buttons. Raw stick values go
 * through stickValue, and GamepadInput follows SDL's events to open controllers, read them and
 * forget them. A virtual SDL joystick stands in for the hardware.
 */
#include <gtest/gtest.h>

#include "platform/core/Log.h"
#include "platform/input/Gamepad.h"

using namespace tw;

TEST(Gamepad, StickValuesLoseTheDeadZoneAndKeepTheirSign) {
    // The last case fits a dead zone of 0.2 with the rest stretched over 0 to 1: (0.6 - 0.2) / 0.8
    // = 0.5. A raw 6000 is about 0.18, inside it.
    const struct {
        Sint16 raw;
        float value;
    } cases[] = {{0, 0}, {6000, 0}, {-6000, 0}, {32767, 1}, {-32768, -1}, {static_cast<Sint16>(0.6f * 32767), 0.5f}};
    for (const auto& c : cases) EXPECT_NEAR(stickValue(c.raw), c.value, 1e-3) << c.raw;
}

// A virtual controller plugged in and out while running: its stick and A button reach the game.
TEST(Gamepad, AControllerPluggedInWhileRunningIsReadAndForgottenWhenPulled) {
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
    Log log;
    log.setEcho(false);
    GamepadInput pads(log);
    auto pump = [&] {
        SDL_GameControllerUpdate();
        SDL_Event e;
        while (SDL_PollEvent(&e)) pads.handle(e);
    };
    const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                                SDL_CONTROLLER_BUTTON_MAX, 0);
    ASSERT_GE(index, 0) << SDL_GetError();
    pump();
    ASSERT_EQ(pads.connected(), 1u);
    // SDL finds only joysticks that are open by their instance id, so this also shows that pads
    // opened the device.
    SDL_Joystick* stick = SDL_JoystickFromInstanceID(SDL_JoystickGetDeviceInstanceID(index));
    ASSERT_NE(stick, nullptr);
    SDL_JoystickSetVirtualAxis(stick, SDL_CONTROLLER_AXIS_LEFTX, -32768);
    SDL_JoystickSetVirtualButton(stick, SDL_CONTROLLER_BUTTON_A, 1);
    pump();
    EXPECT_FLOAT_EQ(pads.axis("Horizontal"), -1);
    EXPECT_TRUE(pads.button("Jump"));
    EXPECT_FALSE(pads.button("Fire"));
    SDL_JoystickDetachVirtual(index);
    pump();
    EXPECT_EQ(pads.connected(), 0u);
    // The stick was never centred: its -1 goes away with the device.
    EXPECT_FLOAT_EQ(pads.axis("Horizontal"), 0);
    EXPECT_FALSE(pads.button("Jump"));
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}
