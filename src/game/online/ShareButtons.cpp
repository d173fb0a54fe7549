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
    // The store's own link opens the store app, which only a phone has; a desktop or a page gets the
    // store's web page instead.
    const std::string& platform = engine().platform();
    const bool storeApp = platform == "android" || platform == "ios";
    const Settings& settings = engine().module<Settings>();
    engine().module<Services>().addresses().open(settings.text(storeApp ? "store.link" : "store.pageAddress"));
    payOnce(sc->rating, 300);
}

} // namespace tw
