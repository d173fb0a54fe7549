#pragma once
#include <optional>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Describe.h"
#include "platform/core/FieldCodecs.h"
#include "platform/core/Math.h"

namespace tw {

// One key of a clip: at `time` seconds the object's local position, rotation and scale (each optional;
// a channel is animated when every key gives it).
struct KeyFrame {
    float time = 0;
    std::optional<Vec3> position;
    std::optional<Quat> rotation;
    std::optional<Vec3> scale;
};

// Key frames in increasing time. Between two keys positions and scales are interpolated linearly and
// rotations spherically; after the last key the last pose holds.
struct AnimationClip {
    std::vector<KeyFrame> keys;

    float length() const { return keys.empty() ? 0.0f : keys.back().time; }
    // Sets the animated channels of `target` to the pose at `t` seconds.
    void apply(float t, SceneObject& target) const;
};

// Plays its default clip on its own object's local transform, once from the start, on game time.
class Animation : public Behaviour {
public:
    AnimationClip clip;
    bool playAutomatically = false;

    static void describe(Describe<Animation>& d);

    // Restarts the default clip from its first key.
    void play();
    void stop() { playing_ = false; }
    bool isPlaying() const { return playing_; }

    void start() override;
    void update() override;

private:
    bool playing_ = false;
    float elapsed_ = 0;
};

// Written in the scene file as a list of keys:
//   [ {"time": 0, "position": [0, 0, 0], "rotation": [0, 0, 0], "scale": [1, 1, 1]}, {"time": 0.5, ...} ]
// with rotations as three angles in degrees.
template <>
struct FieldCodec<AnimationClip> {
    static constexpr const char* kind = "list of key frames";
    static void load(AnimationClip& v, const Json& j, LoadContext& ctx);
    static std::string print(const AnimationClip& v);
    static void copy(AnimationClip& d, const AnimationClip& s, const RefRemap&) { d = s; }
};

} // namespace tw
