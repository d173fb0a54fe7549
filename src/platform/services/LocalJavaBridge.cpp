/*
 * Imitates Java calls with a table of numbered objects, so that callers of JavaBridge run without
 * a Java virtual machine. A handle carries just an id, and the methods that need the object behind
 * it look it up in objects_. Text extras set by putExtra stay on their intent until startActivity
 * follows the intent, or a chooser's link to it, and hands the text to the clipboard callback.
 * currentActivity() has to come first, because startActivity acts only on the handle it returned.
 */
#include "platform/services/LocalJavaBridge.h"

#include <stdexcept>

namespace tw {

namespace {

constexpr const char* kIntent = "android.content.Intent";

// The values Android gives these constants.
const std::map<std::string, std::string>& intentStatics() {
    static const std::map<std::string, std::string> fields = {
        {"ACTION_SEND", "android.intent.action.SEND"},
        {"ACTION_VIEW", "android.intent.action.VIEW"},
        {"EXTRA_SUBJECT", "android.intent.extra.SUBJECT"},
        {"EXTRA_TEXT", "android.intent.extra.TEXT"},
    };
    return fields;
}

// Escapes quotes, backslashes and newlines so that a text stays on one line of the record: a"b is
// written as "a\"b".
std::string quoted(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        if (c == '\n') {
            out += "\\n";
            continue;
        }
        out += c;
    }
    return out + "\"";
}

std::string handle(JavaObject o) { return "#" + std::to_string(o.id); }

} // namespace

LocalJavaBridge::LocalJavaBridge(Services& services, std::function<void(const std::string&)> setClipboard)
    : services_(services), setClipboard_(std::move(setClipboard)) {}

// Ids count up from 1 and objects are not erased, so an id is not reused and 0 stays free to mean
// "wraps nothing".
JavaObject LocalJavaBridge::make(std::string className) {
    JavaObject o{next_++};
    objects_[o.id].className = std::move(className);
    return o;
}

// The returned reference stays valid while further objects are made, because a std::map does not
// move its elements.
LocalJavaBridge::Object& LocalJavaBridge::require(JavaObject o, const std::string& method) {
    auto it = objects_.find(o.id);
    if (it == objects_.end()) throw std::runtime_error("java: " + method + " called on an unknown object " + handle(o));
    return it->second;
}

std::string LocalJavaBridge::describe(const std::vector<JavaValue>& args) {
    std::string out;
    for (const auto& a : args) out += " " + (a.kind == JavaValue::Kind::Text ? quoted(a.text) : handle(a.object));
    return out;
}

JavaObject LocalJavaBridge::newObject(const std::string& className) {
    JavaObject o = make(className);
    services_.record("java.new " + className + " -> " + handle(o));
    return o;
}

std::string LocalJavaBridge::staticText(const std::string& className, const std::string& field) {
    services_.record("java.static " + className + "." + field);
    if (className == kIntent) {
        const auto& fields = intentStatics();
        if (auto it = fields.find(field); it != fields.end()) return it->second;
    }
    // A field outside the table throws instead of giving an empty text that the caller might pass
    // on.
    throw std::runtime_error("java: no static text field " + className + "." + field);
}

JavaObject LocalJavaBridge::callStatic(const std::string& className, const std::string& method,
                                       const std::vector<JavaValue>& args) {
    JavaObject result;
    if (className == kIntent && method == "createChooser") {
        if (args.empty() || args[0].kind != JavaValue::Kind::Object)
            throw std::runtime_error("java: Intent.createChooser needs an intent");
        // Checked before make(), so a chooser for an unknown intent throws without leaving a new
        // object behind.
        require(args[0].object, method);
        result = make(kIntent);
        // Only the id is kept, so extras put on the intent after the chooser was made still count
        // when the activity starts.
        objects_[result.id].wraps = args[0].object.id;
    } else {
        result = make("java.lang.Object");
    }
    services_.record("java.callStatic " + className + "." + method + describe(args) + " -> " + handle(result));
    return result;
}

void LocalJavaBridge::call(JavaObject target, const std::string& method, const std::vector<JavaValue>& args) {
    // Recorded before the target is looked up, so a call on an unknown handle appears in the
    // record ahead of the exception.
    services_.record("java.call " + handle(target) + " " + method + describe(args));
    Object& o = require(target, method);
    if (method == "putExtra" && args.size() == 2 && args[0].kind == JavaValue::Kind::Text &&
        args[1].kind == JavaValue::Kind::Text) {
        o.extras[args[0].text] = args[1].text;
    } else if (method == "startActivity" && target.id == activity_.id && !args.empty() &&
               args[0].kind == JavaValue::Kind::Object) {
        const Object* intent = &require(args[0].object, method);
        // One link is followed: for a chooser around another chooser, the extras read are those of
        // the inner chooser.
        if (intent->wraps) intent = &require(JavaObject{intent->wraps}, method);
        auto text = intent->extras.find(intentStatics().at("EXTRA_TEXT"));
        if (text != intent->extras.end()) {
            services_.record("clipboard " + quoted(text->second));
            if (setClipboard_) setClipboard_(text->second);
        }
    }
}

JavaObject LocalJavaBridge::currentActivity() {
    if (!activity_) activity_ = make("android.app.Activity");
    services_.record("java.currentActivity -> " + handle(activity_));
    return activity_;
}

std::string LocalJavaBridge::classOf(JavaObject o) const {
    auto it = objects_.find(o.id);
    return it == objects_.end() ? std::string() : it->second.className;
}

// The pointer leads into the live object, so it also shows extras put later; an unknown handle
// gives null.
const std::map<std::string, std::string>* LocalJavaBridge::extras(JavaObject o) const {
    auto it = objects_.find(o.id);
    return it == objects_.end() ? nullptr : &it->second.extras;
}

} // namespace tw
