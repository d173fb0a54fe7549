#pragma once
#include <string>
#include <vector>

#include "platform/core/TypeInfo.h"

namespace tw {

class Engine;

// One parsed scene file; `name` is its path relative to the main scene file's folder.
struct SceneFile {
    std::string name;
    std::string path;
    Json root;
};

// A scene file and everything it includes, parsed and checked as JSON, ready to be built (again, on
// every reload of the scene).
struct SceneDocument {
    std::vector<SceneFile> files; // the main file first, then its includes depth-first in order
};

// Reading and building throw DataError with "FILE: LOCATION: problem".
SceneDocument readSceneFile(const std::string& path);
SceneDocument readSceneText(const std::string& fileName, const std::string& text);
void buildScene(Engine& engine, const SceneDocument& document);

// Reads the scene, makes it the engine's scene "main" (rebuilt on reload) and builds it now.
void loadSceneFile(Engine& engine, const std::string& path);
// The same with a scene read beforehand (a page reads and builds it in two tasks of its own).
void loadSceneDocument(Engine& engine, SceneDocument document);
void loadSceneText(Engine& engine, const std::string& fileName, const std::string& text);

// Parses JSON text with our limits: nesting at most 64 levels deep (checked while parsing), valid UTF-8,
// numbers in range. Throws DataError "FILE: line L, column C: problem".
Json parseJsonText(const std::string& fileName, const std::string& text);

} // namespace tw
