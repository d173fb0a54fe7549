#include "game/online/Post.h"
#include "game/online/ShareAndRate.h"
#include "platform/core/Engine.h"
#include "platform/data/Settings.h"
#include "platform/services/Services.h"

namespace tw {

void Post::OnAndroidTextSharingClick() {
    startRoutine(ShareAndroidText()); // waits for the end of the frame first
    payOnce(sc->sharing, 500);
}

void ShareAndRate::OnAndroidTextSharingClick() { startRoutine(ShareAndroidText()); }

void ShareAndRate::RateUs() {
    engine().module<Services>().addresses().open(engine().module<Settings>().text("store.link"));
    payOnce(sc->rating, 300);
}

} // namespace tw
