#pragma once
// A recorded run: what it takes to play it again bit for bit. The file is text, one record per line:
//
//   tumbleway-replay 2
//   physics 2                         the physics layer's version (kPhysicsVersion)
//   seed 1
//   platform standalone
//   scene 5f0c3a1b9d2e4478            digest of the scene files (sceneDigest)
//   ticket 9f2c...                    optional: the server's run ticket (online runs)
//   player 41ab...                    optional: the player the ticket was issued to
//   start gold 1200                   optional, repeated: a store value the run began from (an integer,
//   start Music "off"                 or a text in JSON quotes)
//   axes Horizontal                   declared input names, in order
//   buttons Jump
//   frame 0x1.1111111111111p-6 0x0p+0 1    real seconds, each axis, one 0/1 per button ("-" for none)
//   pointer down 0x1.9p+8 0x1.2cp+8        a pointer event queued for the frame above (down, move, up)
//   pointer down 0x1.9p+8 0x1.2cp+8 2      the same by pointer 2 (a second finger); none written: pointer 0
//   repeat 59                         the frame above 59 more times, without its pointer events
//   end 61                            the number of frames: a file cut short is refused
//
// Numbers are C hexadecimal floats, so every value reads back exactly. A file of another version, or
// recorded on another physics version, is refused naming both versions.
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/core/Math.h"
#include "platform/physics/PhysicsVersion.h"

namespace tw {

struct SceneDocument;

struct ReplayPointer {
    enum class Kind { Down, Move, Up };
    Kind kind = Kind::Down;
    Vec2 position{0};
    int pointer = 0; // 0 the mouse, 1, 2, ... fingers
    bool operator==(const ReplayPointer&) const = default;
    static constexpr int kMaxPointer = 63;
};

struct ReplayFrame {
    double seconds = 0;
    std::vector<float> axes;   // one per Replay::axisNames
    std::vector<bool> buttons; // one per Replay::buttonNames
    std::vector<ReplayPointer> pointer;
    std::int64_t repeat = 0; // the same frame this many more times, without pointer events
    bool sameInput(const ReplayFrame& o) const {
        return seconds == o.seconds && axes == o.axes && buttons == o.buttons;
    }
};

// A store value a run began from: a signed 32-bit integer or a text.
struct ReplayStartValue {
    std::string key;
    std::variant<std::int32_t, std::string> value;
    bool operator==(const ReplayStartValue&) const = default;
};

struct Replay {
    static constexpr int kVersion = 2;
    static constexpr std::int64_t kMaxFrames = 2147483647;
    static constexpr std::size_t kMaxStartValues = 64;
    static constexpr std::size_t kMaxNameBytes = 128; // the platform, a start key, an input name
    int physics = kPhysicsVersion;
    std::uint32_t seed = 1;
    std::string platform = "standalone";
    std::uint64_t sceneDigest = 0;
    std::string ticket; // empty: a run without a server's ticket
    std::string player;
    std::vector<ReplayStartValue> start;
    std::vector<std::string> axisNames;
    std::vector<std::string> buttonNames;
    std::vector<ReplayFrame> frames;

    std::int64_t frameCount() const;
    // The same run stopped after its first `count` frames (all of it when it is shorter).
    Replay firstFrames(std::int64_t count) const;
};

// The text of a replay. Throws std::invalid_argument for a name, key, ticket or player the format cannot
// hold (empty or with white space) or a frame whose values do not match the names.
std::string writeReplay(const Replay& replay);
// Reads a replay; throws DataError "NAME: line L: problem" for anything malformed.
Replay readReplay(const std::string& name, std::string_view text);

// A digest of the scene as parsed (every file's name and content), so a replay can tell it is played on
// the scene it was recorded on. Layout and white space in the files do not count.
std::uint64_t sceneDigest(const SceneDocument& document);
std::string digestText(std::uint64_t digest);

} // namespace tw
