/*
 * Turns a JSON description of a sound into float samples. The parameters are checked and reduced
 * to a list of tones, where a sweep is one tone and a melody is several, so one rendering loop
 * serves both. describeClip checks at once and stores a closure that renders later; synthesiseClip
 * goes through it and then asks for the sound straight away. Bad parameters end in a FieldError
 * before a clip is created.
 */
#include "platform/audio/ClipSynth.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace tw {

namespace {

constexpr float kMaxSeconds = 120; // one clip; a longer tune is a looped shorter one
constexpr float kMaxFrequency = 20000;

enum class Wave { Sine, Square, Triangle, Noise };

struct WaveName {
    const char* name;
    Wave wave;
};
constexpr WaveName kWaves[] = {
    {"sine", Wave::Sine}, {"square", Wave::Square}, {"triangle", Wave::Triangle}, {"noise", Wave::Noise}};

struct Tone {
    float from = 440, to = 440, seconds = 0;
};

struct Params {
    Wave wave = Wave::Sine;
    float volume = 0.5f, attack = 0.01f, release = 0.05f;
    std::vector<Tone> tones;
};

// Both limits are allowed values. A wrong type is caught and thrown again so that its message also
// starts with the JSON pointer.
float number(const Json& j, const std::string& pointer, float lo, float hi) {
    float v = 0;
    try {
        v = readFloat(j);
    } catch (const FieldError& e) {
        throw FieldError(pointer + ": " + e.what());
    }
    // The negated form also rejects NaN, which fails both comparisons.
    if (!(v >= lo && v <= hi))
        throw FieldError(pointer + ": " + formatNumber(v) + " is outside " + formatNumber(lo) + " to " +
                         formatNumber(hi));
    return v;
}

Params readParams(const Json& j) {
    if (!j.is_object()) throw FieldError("expected an object of clip parameters");
    Params p;
    Tone sweep;
    bool hasFrom = false, hasTo = false, hasSeconds = false;
    for (const auto& item : j.items()) {
        // Named, not bound: clang 14 cannot capture a structured binding in the lambda below.
        const std::string& key = item.key();
        const Json& value = item.value();
        const std::string at = "/" + key;
        if (key == "wave") {
            // The type test comes first, so a wave that is not a string gets the same message as
            // an unknown name.
            const auto* w = std::find_if(std::begin(kWaves), std::end(kWaves), [&](const WaveName& n) {
                return value.is_string() && value.get<std::string>() == n.name;
            });
            if (w == std::end(kWaves))
                throw FieldError(at + ": expected \"sine\", \"square\", \"triangle\" or \"noise\"");
            p.wave = w->wave;
        } else if (key == "from") {
            sweep.from = number(value, at, 0, kMaxFrequency);
            hasFrom = true;
        } else if (key == "to") {
            sweep.to = number(value, at, 0, kMaxFrequency);
            hasTo = true;
        } else if (key == "seconds") {
            sweep.seconds = number(value, at, 0.001f, kMaxSeconds);
            hasSeconds = true;
        } else if (key == "volume") {
            p.volume = number(value, at, 0, 1);
        } else if (key == "attack") {
            p.attack = number(value, at, 0, kMaxSeconds);
        } else if (key == "release") {
            p.release = number(value, at, 0, kMaxSeconds);
        } else if (key == "notes") {
            if (!value.is_array() || value.empty()) throw FieldError(at + ": expected a list of [frequency, seconds]");
            float total = 0;
            for (std::size_t i = 0; i < value.size(); ++i) {
                const std::string ni = at + "/" + std::to_string(i);
                const Json& n = value[i];
                if (!n.is_array() || n.size() != 2) throw FieldError(ni + ": expected [frequency, seconds]");
                const float f = number(n[0], ni + "/0", 0, kMaxFrequency);
                const float s = number(n[1], ni + "/1", 0.001f, kMaxSeconds);
                total += s;
                p.tones.push_back({f, f, s});
            }
            if (total > kMaxSeconds)
                throw FieldError(at + ": the notes last longer than " + formatNumber(kMaxSeconds) + " s");
        } else {
            throw FieldError(at + ": unknown clip parameter");
        }
    }
    // An empty list was refused above, so tones here mean that notes were given. The clash is
    // tested after the loop because it depends on which keys were seen, whatever their order.
    if (!p.tones.empty()) {
        if (hasFrom || hasTo || hasSeconds)
            throw FieldError("/notes: a clip has either notes or from/to/seconds, not both");
        return p;
    }
    if (!hasSeconds) throw FieldError("/seconds: missing (the clip's length)");
    // Keeps the pitch steady: without this, a clip with only "from": 200 would slide to the
    // default 440.
    if (!hasTo) sweep.to = sweep.from;
    p.tones.push_back(sweep);
    return p;
}

// The phase is the position within one cycle, from 0 up to 1. The triangle gives -1 at 0, 0 at
// 0.25 and 1 at 0.5, then falls back. Noise ignores the phase and advances the caller's state
// instead.
float waveAt(Wave w, double phase, std::uint32_t& noise) {
    switch (w) {
    case Wave::Sine: return static_cast<float>(std::sin(2 * std::numbers::pi * phase));
    case Wave::Square: return phase < 0.5 ? 1.0f : -1.0f;
    case Wave::Triangle: return static_cast<float>(phase < 0.5 ? 4 * phase - 1 : 3 - 4 * phase);
    case Wave::Noise:
        noise = noise * 1664525u + 1013904223u; // the same hiss every time
        return static_cast<float>(noise >> 8) / static_cast<float>(1u << 23) - 1.0f;
    }
    return 0;
}

std::vector<float> render(const Params& p, int sampleRate) {
    std::vector<float> samples;
    std::uint32_t noise = 1;
    for (const Tone& t : p.tones) {
        const std::size_t n = static_cast<std::size_t>(std::lround(t.seconds * sampleRate));
        samples.reserve(samples.size() + n);
        double phase = 0;
        for (std::size_t i = 0; i < n; ++i) {
            const float at = static_cast<float>(i) / sampleRate;
            const float left = t.seconds - at;
            float gain = p.volume;
            // Both ramps apply to each tone separately and multiply where they overlap, so a very
            // short note stays below its volume. With volume 0.5 and release 0.05, the gain 0.01 s
            // before the end is 0.1.
            if (p.attack > 0 && at < p.attack) gain *= at / p.attack;
            if (p.release > 0 && left < p.release) gain *= left / p.release;
            // The sweep is linear: 440 to 880 passes 660 halfway. Summing the phase per sample
            // keeps the wave continuous while the frequency changes.
            const float freq = t.from + (t.to - t.from) * (at / t.seconds);
            // A rest needs its own case: at 0 Hz a square would hold a constant level and noise
            // would still hiss.
            samples.push_back(freq > 0 ? gain * waveAt(p.wave, phase, noise) : 0.0f);
            phase += freq / sampleRate;
            phase -= std::floor(phase);
        }
    }
    return samples;
}

} // namespace

std::unique_ptr<AudioClip> describeClip(const std::string& name, const Json& params, int sampleRate) {
    Params p = readParams(params);
    auto clip = std::make_unique<AudioClip>();
    clip->name = name;
    for (const Tone& t : p.tones) clip->seconds += t.seconds;
    // The lengths are summed before this because p is moved away here. The closure owns the
    // parameters, so the JSON need not outlive the call.
    clip->synthesise = [p = std::move(p), sampleRate] { return render(p, sampleRate); };
    return clip;
}

std::unique_ptr<AudioClip> synthesiseClip(const std::string& name, const Json& params, int sampleRate) {
    auto clip = describeClip(name, params, sampleRate);
    clip->sound();
    return clip;
}

} // namespace tw
