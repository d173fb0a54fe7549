#pragma once
#include <memory>
#include <string>
#include <unordered_map>

#include "platform/core/EngineModule.h"
#include "platform/ui/Widgets.h"

namespace tw {

class Engine;

// The sprites of the scene file's "sprites" section, by name. Rebuilt with every load of the scene.
class SpriteTable : public EngineModule {
public:
    const Sprite* find(const std::string& name) const;
    // Reads the section { NAME: { shape, size, color, color2, points, file } }; throws FieldError
    // "/NAME/FIELD: problem".
    void load(const Json& section, LoadContext& ctx);
    std::size_t size() const { return sprites_.size(); }
    void onSceneCleared() override { sprites_.clear(); }

    static constexpr const char* kSection = "sprites";

private:
    std::unordered_map<std::string, std::unique_ptr<Sprite>> sprites_;
};

} // namespace tw
