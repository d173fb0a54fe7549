/*
 * Builds the JSON text of one 100 by 100 clickable object at the canvas's lower-left anchor.
 */
#include "MenuFixture.h"

namespace tw::test {

// A non-empty extra must end with a comma; components must not start with one.
std::string clickable(const std::string& name, int x, const std::string& components, const std::string& extra) {
    const std::string rect = R"({"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [0, 0], "offsetMin": [)" +
                             std::to_string(x) + R"(, 0], "offsetMax": [)" + std::to_string(x + 100) + ", 100]}";
    return R"({"name": ")" + name + R"(", )" + extra + R"("components": [)" + rect + R"(, {"type": "Image"})" +
           (components.empty() ? "" : ", " + components) + "]}";
}

} // namespace tw::test
