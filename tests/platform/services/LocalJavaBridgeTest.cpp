/*
 * Plays an Android share against the local Java bridge: an intent is created and filled with
 * extras, wrapped in a chooser and started from the current activity. Only the start has an
 * outside effect, which is to copy the text to the clipboard and record the call in Services.
 * Wrong field names, handles and arguments must throw.
 */
#include <gtest/gtest.h>

#include "../../support/ShareSheetCalls.h"
#include "platform/services/LocalJavaBridge.h"

using namespace tw;

namespace {
// A JavaValue carries a kind and one matching member; these helpers leave the other member empty.
JavaValue text(std::string s) { return {JavaValue::Kind::Text, std::move(s), {}}; }
JavaValue object(JavaObject o) { return {JavaValue::Kind::Object, {}, o}; }
} // namespace

TEST(LocalJavaBridge, ShareIntentIsRecordedAndItsTextGoesToTheClipboard) {
    Services services;
    std::vector<std::string> clipboard;
    LocalJavaBridge java(services, [&](const std::string& t) { clipboard.push_back(t); });
    const std::string cls = "android.content.Intent";

    JavaObject intent = java.newObject(cls);
    java.call(intent, "setAction", {text(java.staticText(cls, "ACTION_SEND"))});
    java.call(intent, "setType", {text("text/plain")});
    java.call(intent, "putExtra", {text(java.staticText(cls, "EXTRA_SUBJECT")), text("Tumbleway")});
    java.call(intent, "putExtra", {text(java.staticText(cls, "EXTRA_TEXT")), text("Go ahead \"my\" record!")});
    JavaObject activity = java.currentActivity();
    JavaObject chooser = java.callStatic(cls, "createChooser", {object(intent), text("Share")});
    EXPECT_TRUE(clipboard.empty());
    // The activity receives the chooser, not the intent, so the bridge has to find its way back to
    // the wrapped intent to get the text.
    java.call(activity, "startActivity", {object(chooser)});

    EXPECT_EQ(clipboard, std::vector<std::string>{"Go ahead \"my\" record!"});
    EXPECT_EQ(java.classOf(activity), "android.app.Activity");
    EXPECT_EQ(java.extras(intent)->at("android.intent.extra.SUBJECT"), "Tumbleway");
    // The recorded line escapes the quotes, while the clipboard above received them unescaped.
    EXPECT_EQ(services.takeCalls(), test::shareSheetCalls("Go ahead \\\"my\\\" record!"));
}

TEST(LocalJavaBridge, UnknownFieldsAndObjectsFailLikeTheRealBridgeWould) {
    Services services;
    LocalJavaBridge java(services, nullptr);
    EXPECT_THROW(java.staticText("android.content.Intent", "EXTRA_NOPE"), std::runtime_error);
    // 42 is a handle that newObject never gave out here.
    EXPECT_THROW(java.call(JavaObject{42}, "setType", {text("text/plain")}), std::runtime_error);
    // A text stands where the intent object belongs.
    EXPECT_THROW(java.callStatic("android.content.Intent", "createChooser", {text("Share")}), std::runtime_error);
    // Headless: a started share is recorded, nothing else happens.
    JavaObject intent = java.newObject("android.content.Intent");
    java.call(intent, "putExtra", {text("android.intent.extra.TEXT"), text("hi")});
    java.call(java.currentActivity(), "startActivity", {object(intent)});
    EXPECT_EQ(services.takeCalls().back(), "clipboard \"hi\"");
}
