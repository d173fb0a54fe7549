#pragma once
#include <memory>
#include <string>

#include "platform/audio/Audio.h"

namespace tw {

// Makes a clip from its parameters in the "clips" section:
//   { "wave": "square", "from": 440, "to": 880, "seconds": 0.15, "volume": 0.5, "attack": 0.01, "release": 0.05 }
// or, for music, a note sequence of [frequency, seconds] pairs (0 Hz is a rest):
//   { "wave": "triangle", "notes": [[262, 0.25], [330, 0.25], [0, 0.25]] }
// Throws FieldError starting with the JSON pointer below the clip ("/wave: ...").
std::unique_ptr<AudioClip> synthesiseClip(const std::string& name, const Json& params, int sampleRate);
// The same clip with its parameters checked and its length known, its samples made on first use.
std::unique_ptr<AudioClip> describeClip(const std::string& name, const Json& params, int sampleRate);

} // namespace tw
