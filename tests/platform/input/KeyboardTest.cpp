#include <gtest/gtest.h>

#include "platform/input/Keyboard.h"

using namespace tw;

namespace {

SDL_Event key(Uint32 type, SDL_Scancode code) {
    SDL_Event e{};
    e.type = type;
    e.key.type = type;
    e.key.keysym.scancode = code;
    return e;
}

} // namespace

// A tap shorter than a frame still jumps: it is held until a frame with a physics step has seen it.
TEST(Keyboard, ATapBetweenTwoFramesIsHeldUntilAPhysicsStepHasSeenIt) {
    KeyboardInput keys;
    keys.handle(key(SDL_KEYDOWN, SDL_SCANCODE_SPACE));
    keys.handle(key(SDL_KEYUP, SDL_SCANCODE_SPACE));
    EXPECT_TRUE(keys.button("Jump"));
    keys.frameDone(0); // a frame without a step
    EXPECT_TRUE(keys.button("Jump"));
    keys.frameDone(1);
    EXPECT_FALSE(keys.button("Jump"));

    // A press that frames have seen ends with its release.
    keys.handle(key(SDL_KEYDOWN, SDL_SCANCODE_D));
    keys.frameDone(2);
    EXPECT_EQ(keys.axis("Horizontal"), 1);
    keys.handle(key(SDL_KEYUP, SDL_SCANCODE_D));
    EXPECT_EQ(keys.axis("Horizontal"), 0);

    // Losing focus lets go of a tap too.
    keys.handle(key(SDL_KEYDOWN, SDL_SCANCODE_LEFT));
    keys.handle(key(SDL_KEYUP, SDL_SCANCODE_LEFT));
    EXPECT_EQ(keys.axis("Horizontal"), -1);
    keys.releaseAll();
    EXPECT_EQ(keys.axis("Horizontal"), 0);
}
