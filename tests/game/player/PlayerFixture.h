/*
 * Builds a small game for the player's tests: a scene text with a road, a player, a controller and
 * a ring template, and a fixture that registers the types and installs the input, audio and
 * physics modules. A test loads a scene, sets keys on the scripted input, runs frames or calls a
 * component's methods by hand, and reads the outcome through the accessors, which need the scene
 * loaded first.
 */
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "../../support/SceneFixture.h"
#include "game/controller/GameCentr.h"
#include "game/controller/Types.h"
#include "game/player/Rings.h"
#include "game/player/Types.h"
#include "game/player/persJump.h"
#include "platform/audio/Audio.h"
#include "platform/audio/Types.h"
#include "platform/input/Input.h"
#include "platform/input/Types.h"
#include "platform/physics/Colliders.h"
#include "platform/physics/Types.h"

namespace tw::test {

// A road (layer 8, solid in 3D and seen by the 2D ground test), the player standing on it at x = 0,
// the loss screen pieces, an inactive controller, and the ring group template. `extra` adds objects.
inline std::string playerScene(const std::string& extra = "", const std::string& roadTag = "Untagged",
                               const std::string& playerComponents = "") {
    // The arguments are pasted in as they are: `extra` and `playerComponents` follow the last
    // element of a list, so each must be empty or begin with a comma. The heights depend on each
    // other: the road's top is at -0.5 + 0.5 = 0, the player's underside at 0.5 - 0.5 = 0, and the
    // ground check at 0.5 - 0.55 = -0.05, within its radius of 0.2 from the road's top.
    return R"({
  "physics": { "gravity": [0, -30, 0] },
  "input": { "axes": ["Horizontal"], "buttons": ["Jump"] },
  "clips": { "jump": { "wave": "square", "from": 440, "to": 880, "seconds": 0.15 },
             "ring": { "wave": "sine", "from": 990, "seconds": 0.1 } },
  "templates": [ { "name": "RingGroup", "components": [ { "type": "spawnRing" } ],
                   "children": [ { "name": "Ring", "tag": "ring",
                                   "components": [ { "type": "BoxCollider", "size": [0.6, 0.6, 0.6], "isTrigger": true } ] } ] } ],
  "objects": [
    { "name": "GameCentr", "active": false,
      "components": [ { "type": "GameCentr", "pers": "/Player", "pers1": "/Player", "pers2": "/Player", "pers3": "/Player" } ] },
    { "name": "Canvas", "children": [ { "name": "fon_lose", "active": false }, { "name": "Lose_Buttons", "active": false },
                                      { "name": "PauseMenu" } ] },
    { "name": "Road", "tag": ")" +
           roadTag + R"(", "layer": 8, "position": [0, -0.5, 0],
      "components": [ { "type": "BoxCollider", "size": [80, 1, 6] }, { "type": "BoxCollider2D", "size": [80, 1] } ] },
    { "name": "Player", "position": [0, 0.5, 0],
      "components": [
        { "type": "Rigidbody", "freezeRotation": "xyz", "freezePosition": "z" },
        { "type": "BoxCollider", "size": [0.8, 1, 0.8], "friction": 0 },
        { "type": "AudioSource" },
        { "type": "persJump", "pers": "/Player", "Lose_Buttons": "/Canvas/Lose_Buttons", "PauseMenu": "/Canvas/PauseMenu",
          "fon_lose": "/Canvas/fon_lose", "groundCheck": "/Player/GroundCheck", "speed": 5, "checkRadius": 0.2,
          "whatisGround": [8], "jumpForce": 10, "jump": "jump" },
        { "type": "collectRing", "rings": "#RingGroup", "ring": "ring", "sc": "/GameCentr" } )" +
           playerComponents + R"( ],
      "children": [ { "name": "GroundCheck", "position": [0, -0.55, 0] } ] }
    )" + extra +
           R"(
  ] })";
}

struct PlayerFixture : ::testing::Test, SceneFixture {
    // Handed to the input module by address, so keys and axes changed after load still reach the
    // player.
    ScriptInput script;

    PlayerFixture() : SceneFixture("main.json") {
        Registry& r = engine.registry();
        registerPhysicsTypes(r);
        registerAudioTypes(r);
        registerInputTypes(r);
        registerGameTypes(r);
        registerPlayerTypes(r);
        installInputModules(engine);
        installAudioModules(engine);
        installPhysicsModules(engine);
        engine.module<Input>().addSource(&script);
    }
    // Hides the base's load to add a default scene; without the qualifier the call would recurse
    // without end.
    void load(const std::string& json = playerScene()) { SceneFixture::load(json); }
    // These accessors dereference unchecked: the scene must hold the object with that component,
    // and the reference is dead once the object is gone.
    persJump& player() { return *at("/Player").getComponent<persJump>(); }
    Rigidbody& body() { return *at("/Player").getComponent<Rigidbody>(); }
    GameCentr& controller() { return *at("/GameCentr").getComponent<GameCentr>(); }
    // Compares whole lines and counts repeats, so an error reported twice differs from one
    // reported once.
    std::size_t logged(const std::string& line) {
        const auto& lines = engine.log().lines();
        return static_cast<std::size_t>(
            std::count_if(lines.begin(), lines.end(), [&](const LogLine& l) { return l.text == line; }));
    }
    // Counts root objects only, so neither the template nor the rings inside a group add to it.
    std::size_t groups() {
        const auto& roots = engine.scene().roots();
        return static_cast<std::size_t>(
            std::count_if(roots.begin(), roots.end(), [](const SceneObject* o) { return o->name() == "RingGroup"; }));
    }
};

} // namespace tw::test
