/*
 * Sends a text to other Android apps through the Java bridge and credits a one-time gold reward.
 * ShareAndroidText hands the subject and the body to a coroutine, which builds a send intent and
 * starts a chooser around it. payOnce updates the controller's gold, then stores that new total.
 */
#include "game/online/ShareText.h"

#include "game/controller/StoreKeys.h"
#include "platform/core/Engine.h"
#include "platform/core/Saturating.h"
#include "platform/data/Settings.h"
#include "platform/services/Services.h"
#include "platform/store/ProgressStore.h"

namespace tw {

namespace {

constexpr const char* kIntent = "android.content.Intent";

JavaValue text(std::string s) { return {JavaValue::Kind::Text, std::move(s), {}}; }
JavaValue object(JavaObject o) { return {JavaValue::Kind::Object, {}, o}; }

// The strings are taken by value so the coroutine keeps its own copies across the wait; the engine
// is only referenced and must outlive it.
Routine shareOnAndroid(Engine& engine, std::string subject, std::string body) {
    co_await endOfFrame();
    JavaBridge& java = engine.module<Services>().java();
    JavaObject intent = java.newObject(kIntent);
    java.call(intent, "setAction", {text(java.staticText(kIntent, "ACTION_SEND"))});
    java.call(intent, "setType", {text("text/plain")});
    java.call(intent, "putExtra", {text(java.staticText(kIntent, "EXTRA_SUBJECT")), text(subject)});
    java.call(intent, "putExtra", {text(java.staticText(kIntent, "EXTRA_TEXT")), text(body)});
    JavaObject activity = java.currentActivity();
    JavaObject chooser = java.callStatic(kIntent, "createChooser", {object(intent), text("Share")});
    java.call(activity, "startActivity", {object(chooser)});
}

} // namespace

const std::string& ShareText::bodyText() {
    if (body.empty()) body = "Go ahead my record! " + engine().module<Settings>().text("store.pageAddress");
    return body;
}

Routine ShareText::ShareAndroidText() { return shareOnAndroid(engine(), subject, bodyText()); }

void ShareText::payOnce(std::int32_t& counter, std::int32_t amount) {
    // Any nonzero counter means already paid, so a repeated call changes neither gold nor store.
    if (counter != 0) return;
    addSaturated(sc->gold, amount);
    engine().module<ProgressStore>().setInt(keys::gold, sc->gold);
    counter += 1;
}

} // namespace tw
