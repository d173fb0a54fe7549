/*
 * Connects audio to the engine: installs the module unless one is already there, and registers the
 * source component and the "clips" section loader.
 */
#include "platform/audio/Types.h"

#include "platform/audio/Audio.h"
#include "platform/core/Engine.h"
#include "platform/core/Registry.h"

namespace tw {

void installAudioModules(Engine& engine) {
    if (!engine.findModule<AudioSystem>()) engine.addModule(std::make_unique<AudioSystem>(engine));
}

void registerAudioTypes(Registry& r) {
    r.add<AudioSource>("AudioSource");
    // Without an audio module the section is still checked, then dropped.
    r.addSection("clips", [](Engine& engine, const Json& section, LoadContext&) {
        if (auto* audio = engine.findModule<AudioSystem>()) {
            audio->loadClips(section);
        } else {
            // A temporary system runs the same parsing, so bad parameters throw the same errors;
            // its clips go with it.
            AudioSystem check(engine);
            check.loadClips(section);
        }
    });
}

} // namespace tw
