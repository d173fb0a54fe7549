/*
 * Connects the input module to the engine and the scene loader. The section handler checks the
 * lists of axis and button names and declares each on the engine's Input module; errors carry the
 * path of the faulty entry, such as "/axes/1".
 */
#include "platform/input/Types.h"

#include "platform/core/Engine.h"
#include "platform/core/Registry.h"
#include "platform/input/Input.h"

namespace tw {

namespace {

// "input": { "axes": ["Horizontal"], "buttons": ["Jump"] }
void loadInputSection(Engine& engine, const Json& section, LoadContext&) {
    Input* input = engine.findModule<Input>();
    for (const auto& [key, list] : section.items()) {
        if (key != "axes" && key != "buttons")
            throw FieldError("/" + key + ": unknown setting (expected axes or buttons)");
        if (!list.is_array()) throw FieldError("/" + key + ": expected a list of names");
        for (std::size_t i = 0; i < list.size(); ++i) {
            if (!list[i].is_string() || list[i].get<std::string>().empty())
                throw FieldError("/" + key + "/" + std::to_string(i) + ": expected a name");
            // Without an input module the names are still checked, but nothing is declared.
            if (!input) continue;
            if (key == "axes") input->declareAxis(list[i].get<std::string>());
            else input->declareButton(list[i].get<std::string>());
        }
    }
}

} // namespace

void installInputModules(Engine& engine) {
    // Does nothing when a module is already there, so its declarations and sources survive a
    // second call.
    if (!engine.findModule<Input>()) engine.addModule(std::make_unique<Input>());
}

void registerInputTypes(Registry& r) { r.addSection("input", loadInputSection); }

} // namespace tw
