#pragma once
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/core/EngineModule.h"

namespace tw {

// Something that feeds named axes and buttons: the script driver, the keyboard, a gamepad, the
// on-screen stick and buttons.
class InputSource {
public:
    virtual ~InputSource() = default;
    virtual float axis(std::string_view name) const = 0;  // 0 when this source has nothing to say
    virtual bool button(std::string_view name) const = 0; // held
};

// Named axes and buttons declared in the scene file ("Horizontal", "Jump"), each fed by several sources.
// An axis takes the source value of the largest magnitude; a button is held while any source holds it.
// Reading a name that was not declared throws std::invalid_argument naming it.
class Input : public EngineModule {
public:
    void declareAxis(std::string name);
    void declareButton(std::string name);
    bool hasAxis(std::string_view name) const;
    bool hasButton(std::string_view name) const;
    // The declared names, in the order of declaration.
    const std::vector<std::string>& axisNames() const { return axes_; }
    const std::vector<std::string>& buttonNames() const { return buttons_; }

    float axis(std::string_view name) const;
    bool button(std::string_view name) const;

    void addSource(InputSource* source); // not owned
    void removeSource(InputSource* source);

private:
    std::vector<std::string> axes_;
    std::vector<std::string> buttons_;
    std::vector<InputSource*> sources_;
};

// The script driver's source: values set by `axis`, `hold`, `free`.
class ScriptInput : public InputSource {
public:
    void setAxis(const std::string& name, float value) { axes_[name] = value; }
    void hold(const std::string& name) { buttons_[name] = true; }
    void release(const std::string& name) { buttons_.erase(name); }
    float axis(std::string_view name) const override;
    bool button(std::string_view name) const override;

private:
    std::unordered_map<std::string, float> axes_;
    std::unordered_map<std::string, bool> buttons_;
};

} // namespace tw
