/*
 * Keeps a count of seconds on a label and in the store, and hides objects on platforms they are
 * not meant for. Record takes up the stored count in start(); each update() then writes it, shows
 * it and only afterwards advances it, so a new second reaches the store and the label one frame
 * later.
 */
#include "game/menus/Record.h"

#include "game/controller/StoreKeys.h"
#include "platform/core/Engine.h"
#include "platform/core/Saturating.h"
#include "platform/store/ProgressStore.h"

namespace tw {

void Record::describe(Describe<Record>& d) {
    d.field("Score_Player", &Record::Score_Player).field("txt", &Record::txt).field("onDeath", &Record::onDeath);
}

// The field's own value is the default, so it stands when nothing is stored yet.
void Record::start() { Score_Player = engine().module<ProgressStore>().getInt(keys::RecordLabel, Score_Player); }

void Record::update() {
    ProgressStore& store = engine().module<ProgressStore>();
    // Written again only when it or the store changed since the last frame's write.
    if (store.revision() != writtenAt_ || Score_Player != written_) {
        store.setInt(keys::RecordLabel, Score_Player);
        written_ = Score_Player;
        // Taken after the write, because the write itself can change the revision; an earlier
        // reading would cause another write in the next frame.
        writtenAt_ = store.revision();
    }
    text_.show(txt, "Рекорд: ", Score_Player);
    if (onDeath) return;
    timer += engine().time().deltaTime();
    // The limit must be passed, not just reached: with frames of 0.25 s the fifth one counts, at
    // 1.25.
    if (timer > 1) {
        timer = 0;
        // Stops at the largest value instead of overflowing.
        addSaturated(Score_Player, 1);
    }
}

void ShowOnlyTargetPlatform::describe(Describe<ShowOnlyTargetPlatform>& d) {
    d.field("showIOS", &ShowOnlyTargetPlatform::showIOS)
        .field("showAndroid", &ShowOnlyTargetPlatform::showAndroid)
        .field("showStandalone", &ShowOnlyTargetPlatform::showStandalone)
        .field("showWebGL", &ShowOnlyTargetPlatform::showWebGL);
}

void ShowOnlyTargetPlatform::start() {
    const std::string& platform = engine().platform();
    // A platform name other than these three is treated as standalone.
    const bool show = platform == "android" ? showAndroid
                      : platform == "ios"   ? showIOS
                      : platform == "webgl" ? showWebGL
                                            : showStandalone;
    object().setActive(false);
    if (show) object().setActive(true);
}

} // namespace tw
