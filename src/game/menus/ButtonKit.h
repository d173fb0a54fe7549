#pragma once
#include <string_view>
#include <utility>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/ui/Widgets.h"

namespace tw {

// Press feedback shared by every menu button behaviour: the object grows by `grow` on press, and the release
// puts back exactly the scale it had before the press, so repeated clicks never shrink a button.
class PressFeedback : public Behaviour {
public:
    void onPointerDown() override;
    void onPointerUp() override;

protected:
    explicit PressFeedback(float grow) : grow_(grow) {}
    // Plays the object's own audio source (the click sound), when it has one.
    void playClickSound();

private:
    float grow_;
    Vec3 before_{1};
    bool pressed_ = false;
};

// Name dispatch: the row whose name equals the object's whole name, case-sensitively, runs; no row, nothing.
template <class T>
using NameRow = std::pair<std::string_view, void (T::*)()>;

template <class T, std::size_t N>
void dispatchByName(T& self, const NameRow<T> (&table)[N]) {
    for (const auto& [name, handler] : table)
        if (name == self.object().name()) {
            (self.*handler)();
            return;
        }
}

// The music switch of the buttons named "Music": flips the stored "Music" between "on" and "off", with the
// listener volume (1 or 0) and the button picture.
void switchMusic(Component& button, const SpriteRef& musOn, const SpriteRef& musOff);
// Before the first frame of a button named "Music": a stored "off" mutes and shows musOff; anything else
// leaves the picture and the volume alone.
void restoreMusicAtStart(Component& button, const SpriteRef& musOff);
// The picture of the object's own Image.
void setOwnSprite(Component& c, const SpriteRef& sprite);

} // namespace tw
