/*
 * Merges several input sources behind declared names. Input checks a name against its own lists
 * and then asks the registered sources, so a source may be asked for a name it does not know and
 * answers 0 or false. ScriptInput is one such source, whose values stay as set until they are
 * changed.
 */
#include "platform/input/Input.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace tw {

namespace {
bool listed(const std::vector<std::string>& names, std::string_view name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}
} // namespace

// Declaring a name again changes nothing, so the list stays free of duplicates.
void Input::declareAxis(std::string name) {
    if (!listed(axes_, name)) axes_.push_back(std::move(name));
}

void Input::declareButton(std::string name) {
    if (!listed(buttons_, name)) buttons_.push_back(std::move(name));
}

bool Input::hasAxis(std::string_view name) const { return listed(axes_, name); }
bool Input::hasButton(std::string_view name) const { return listed(buttons_, name); }

float Input::axis(std::string_view name) const {
    if (!hasAxis(name)) throw std::invalid_argument("input: no axis named '" + std::string(name) + "' was declared");
    float best = 0;
    for (const InputSource* s : sources_) {
        const float v = s->axis(name);
        // Values are not added up: 0.4 and -1 give -1. On equal magnitudes the source added first
        // wins.
        if (std::abs(v) > std::abs(best)) best = v;
    }
    return best;
}

bool Input::button(std::string_view name) const {
    if (!hasButton(name))
        throw std::invalid_argument("input: no button named '" + std::string(name) + "' was declared");
    return std::any_of(sources_.begin(), sources_.end(), [&](const InputSource* s) { return s->button(name); });
}

// A null or already registered source is ignored. Only the pointer is kept, so a source must be
// removed before it is destroyed.
void Input::addSource(InputSource* source) {
    if (source && std::find(sources_.begin(), sources_.end(), source) == sources_.end()) sources_.push_back(source);
}

void Input::removeSource(InputSource* source) { std::erase(sources_, source); }

float ScriptInput::axis(std::string_view name) const {
    auto it = axes_.find(std::string(name));
    return it == axes_.end() ? 0.0f : it->second;
}

// Being in the map means held, since release erases the entry; the stored bool is not read.
bool ScriptInput::button(std::string_view name) const { return buttons_.count(std::string(name)) != 0; }

} // namespace tw
