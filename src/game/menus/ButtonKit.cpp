/*
 * Gives menu buttons their press scaling, click sound and picture changes, and keeps the music
 * choice. The stored "Music" text is the shared state: switchMusic() flips it together with
 * picture and volume, and restoreMusicAtStart() applies a saved "off" again.
 */
#include "game/menus/ButtonKit.h"

#include "game/controller/StoreKeys.h"
#include "platform/audio/Audio.h"
#include "platform/core/Engine.h"
#include "platform/store/ProgressStore.h"

namespace tw {

void PressFeedback::onPointerDown() {
    before_ = object().localScale();
    pressed_ = true;
    object().setLocalScale(before_ * grow_);
}

void PressFeedback::onPointerUp() {
    // A release with no press before it must not apply an outdated before_.
    if (!pressed_) return;
    pressed_ = false;
    object().setLocalScale(before_);
}

void PressFeedback::playClickSound() {
    if (auto* sound = object().getComponent<AudioSource>()) sound->play();
}

void setOwnSprite(Component& c, const SpriteRef& sprite) {
    if (auto* image = c.object().getComponent<Image>()) image->setSprite(sprite);
}

namespace {
void setVolume(Engine& engine, float volume) {
    // Audio is optional: without the module only the volume change is skipped.
    if (auto* audio = engine.findModule<AudioSystem>()) audio->setListenerVolume(volume);
}
} // namespace

void switchMusic(Component& button, const SpriteRef& musOn, const SpriteRef& musOff) {
    ProgressStore& store = button.engine().module<ProgressStore>();
    // Anything but "off" counts as on, so the first press with another value stored mutes.
    if (store.getString(keys::Music) == "off") {
        setOwnSprite(button, musOn);
        store.setString(keys::Music, "on");
        setVolume(button.engine(), 1);
    } else {
        setOwnSprite(button, musOff);
        store.setString(keys::Music, "off");
        setVolume(button.engine(), 0);
    }
}

void restoreMusicAtStart(Component& button, const SpriteRef& musOff) {
    if (button.object().name() != "Music") return;
    if (button.engine().module<ProgressStore>().getString(keys::Music) != "off") return;
    setOwnSprite(button, musOff);
    setVolume(button.engine(), 0);
}

} // namespace tw
