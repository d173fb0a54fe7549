#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/services/Services.h"

namespace tw {

// The desktop stand-in for the phone's Java classes. It records every class, object and method call
// ("java.new android.content.Intent -> #1", "java.call #1 setType \"text/plain\"" ...), knows the few
// static fields of android.content.Intent the share sheet reads, and when an activity starts a share
// intent (or a chooser wrapping one) it puts the intent's text on the clipboard. An Android build puts a
// JNI implementation of JavaBridge in its place.
class LocalJavaBridge : public JavaBridge {
public:
    LocalJavaBridge(Services& services, std::function<void(const std::string&)> setClipboard);

    JavaObject newObject(const std::string& className) override;
    std::string staticText(const std::string& className, const std::string& field) override;
    JavaObject callStatic(const std::string& className, const std::string& method,
                          const std::vector<JavaValue>& args) override;
    void call(JavaObject target, const std::string& method, const std::vector<JavaValue>& args) override;
    JavaObject currentActivity() override;

    // The class of an object made here; empty for an unknown handle.
    std::string classOf(JavaObject o) const;
    // The text extras put on an intent.
    const std::map<std::string, std::string>* extras(JavaObject o) const;

private:
    struct Object {
        std::string className;
        std::map<std::string, std::string> extras;
        std::int64_t wraps = 0; // a chooser: the intent it offers
    };
    JavaObject make(std::string className);
    Object& require(JavaObject o, const std::string& method);
    static std::string describe(const std::vector<JavaValue>& args);

    Services& services_;
    std::function<void(const std::string&)> setClipboard_;
    std::map<std::int64_t, Object> objects_;
    std::int64_t next_ = 1;
    JavaObject activity_;
};

} // namespace tw
