/*
 * Plays key-frame clips on an object's local transform and reads them from scene data. Loading
 * enforces increasing times and the same channels in every key, and sampling relies on both.
 * Playback keeps an elapsed time that play() resets and each update advances by the frame's delta,
 * applying the pose until the clip's length is reached. The final pose then stays on the object,
 * since nothing restores the earlier transform.
 */
#include "platform/animation/Animation.h"

#include <algorithm>

#include "platform/core/Engine.h"
#include "platform/core/PortableMath.h"

namespace tw {

namespace {

// Mixes one channel of two keys. If either key lacks it the result is empty, and the caller leaves
// that part of the transform alone.
template <class T, class Mix>
std::optional<T> channelAt(const KeyFrame& a, const KeyFrame& b, std::optional<T> KeyFrame::*channel, float u,
                           Mix mix) {
    if (!(a.*channel) || !(b.*channel)) return std::nullopt;
    return mix(*(a.*channel), *(b.*channel), u);
}

} // namespace

void AnimationClip::apply(float t, SceneObject& target) const {
    if (keys.empty()) return;
    // The segment [a, b] holding t; before the first or after the last key, that key alone.
    auto after = std::upper_bound(keys.begin(), keys.end(), t, [](float x, const KeyFrame& k) { return x < k.time; });
    // With keys at 0, 1 and 3 seconds, t = 2 gives b = 3 and a = 1, so u is 0.5. At t = 5 both are
    // the last key, and before the first key both are the first.
    const KeyFrame& b = after == keys.end() ? keys.back() : *after;
    const KeyFrame& a = after == keys.begin() ? keys.front() : *(after - 1);
    const float span = b.time - a.time;
    // The span is 0 when a and b are the same key, so the test avoids dividing by zero and yields
    // that key's pose.
    const float u = span > 0 ? std::clamp((t - a.time) / span, 0.0f, 1.0f) : 0.0f;
    const auto lerp = [](Vec3 x, Vec3 y, float s) { return x + (y - x) * s; };
    if (auto p = channelAt(a, b, &KeyFrame::position, u, lerp)) target.setLocalPosition(*p);
    if (auto r = channelAt(a, b, &KeyFrame::rotation, u, [](Quat x, Quat y, float s) { return pmath::slerp(x, y, s); }))
        target.setLocalRotation(*r);
    if (auto s = channelAt(a, b, &KeyFrame::scale, u, lerp)) target.setLocalScale(*s);
}

void Animation::describe(Describe<Animation>& d) {
    d.field("clip", &Animation::clip)
        .field("playAutomatically", &Animation::playAutomatically)
        .op("Play", &Animation::play);
}

void Animation::play() {
    playing_ = true;
    elapsed_ = 0;
    // Poses the object at once instead of waiting for the next update. A clip whose first key is
    // later than 0 holds that key's pose until its time comes.
    clip.apply(0, object());
    // An empty clip, or one with a single key at 0, is finished already.
    if (clip.length() <= 0) playing_ = false;
}

void Animation::start() {
    if (playAutomatically) play();
}

void Animation::update() {
    if (!playing_) return;
    // Capped at the length so that a long frame still lands exactly on the last key before
    // playback ends.
    elapsed_ = std::min(elapsed_ + engine().time().deltaTime(), clip.length());
    clip.apply(elapsed_, object());
    if (elapsed_ >= clip.length()) playing_ = false;
}

void FieldCodec<AnimationClip>::load(AnimationClip& v, const Json& j, LoadContext& ctx) {
    if (!j.is_array()) throw FieldError("expected a list of key frames");
    // Built aside and moved into place at the end, so a bad key leaves the previous clip
    // unchanged.
    AnimationClip clip;
    for (std::size_t i = 0; i < j.size(); ++i) {
        const Json& k = j[i];
        const std::string where = "key " + std::to_string(i) + ": ";
        if (!k.is_object())
            throw FieldError(where + "expected {\"time\": seconds, \"position\"|\"rotation\"|\"scale\": [x, y, z]}");
        KeyFrame key;
        // A key's time defaults to 0, so a missing "time" could not be told from a real 0 without
        // this flag.
        bool hasTime = false;
        for (const auto& [name, value] : k.items()) {
            try {
                if (name == "time") {
                    key.time = readFloat(value);
                    hasTime = true;
                } else if (name == "position") {
                    key.position = readVec3(value);
                } else if (name == "rotation") {
                    Quat q;
                    FieldCodec<Quat>::load(q, value, ctx);
                    key.rotation = q;
                } else if (name == "scale") {
                    key.scale = readVec3(value);
                } else {
                    throw FieldError("unknown field '" + name + "'");
                }
            } catch (const FieldError& e) {
                // Adds the key's index, and the field's name when it is a known one. The
                // unknown-field message already contains the name, so it is not repeated.
                throw FieldError(where +
                                 (name == "time" || name == "position" || name == "rotation" || name == "scale"
                                      ? "'" + name + "': "
                                      : "") +
                                 e.what());
            }
        }
        if (!hasTime) throw FieldError(where + "needs a \"time\"");
        if (key.time < 0) throw FieldError(where + "time may not be negative");
        // Equal times are refused as well, such as 0.5 after 0.5. This keeps the keys sorted for
        // the binary search in apply() and each segment longer than zero.
        if (!clip.keys.empty() && key.time <= clip.keys.back().time)
            throw FieldError(where + "times must increase (" + formatNumber(key.time) + " after " +
                             formatNumber(clip.keys.back().time) + ")");
        if (!clip.keys.empty()) {
            const KeyFrame& first = clip.keys.front();
            // Comparing with key 0 alone is enough to make all keys agree, so a channel is either
            // animated throughout or absent.
            const auto same = [&](bool a, bool b, const char* channel) {
                if (a != b) throw FieldError(where + (b ? "has" : "lacks") + " '" + channel + "', unlike key 0");
            };
            same(first.position.has_value(), key.position.has_value(), "position");
            same(first.rotation.has_value(), key.rotation.has_value(), "rotation");
            same(first.scale.has_value(), key.scale.has_value(), "scale");
        }
        clip.keys.push_back(key);
    }
    v = std::move(clip);
}

std::string FieldCodec<AnimationClip>::print(const AnimationClip& v) {
    return std::to_string(v.keys.size()) + " keys, " + formatNumber(v.length()) + " s";
}

} // namespace tw
