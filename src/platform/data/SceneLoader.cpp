/*
 * Turns a scene file and the files it includes into live engine objects, in two stages. Reading
 * follows the includes depth-first, parses the files of one include list in parallel and collects
 * the roots in a SceneDocument. Building then runs a Builder over that document: merged sections,
 * templates, objects, component fields and finally attachment. The load functions join both stages
 * and keep the document alive inside the engine's scene builder, so a reload builds again without
 * reading the files again.
 */
#include "platform/data/SceneLoader.h"

#include <algorithm>
#include <array>
#include <exception>
#include <filesystem>
#include <set>
#include <string_view>

#include "platform/core/Engine.h"
#include "platform/core/Errors.h"
#include "platform/core/LoadContext.h"
#include "platform/core/ParallelFor.h"
#include "platform/data/WholeFile.h"

namespace tw {

namespace fs = std::filesystem;

namespace {

// An object's fields, found in one pass over its keys.
enum ObjectField {
    kName,
    kTag,
    kLayer,
    kActive,
    kPosition,
    kRotation,
    kScale,
    kComponents,
    kChildren,
    kParent,
    kFieldCount
};
// Kept in the order of ObjectField: buildObject uses a key's position here as its index into the
// fields it found, so a new field needs an entry at the same place in both.
constexpr std::array<std::string_view, kFieldCount> kObjectKeys = {
    "name", "tag", "layer", "active", "position", "rotation", "scale", "components", "children", "parent"};
const std::set<std::string> kFileKeys = {"scene", "include", "templates", "objects"};

std::string readText(const std::string& shownName, const std::string& path) { return readWholeFile(shownName, path); }

struct Parsed {
    Json root;
    std::exception_ptr error; // what reading or parsing the file threw
};

// The files (shown name, path) read and parsed at once, on a few threads: each is a function of its
// own bytes alone, and what went wrong is kept for the moment a reading in turn would have met it.
std::vector<Parsed> readAll(const std::vector<std::pair<std::string, std::string>>& files) {
    // One slot per file, sized beforehand, so each task writes only its own element and needs no
    // lock.
    std::vector<Parsed> out(files.size());
    // Four threads at most: more cost about as much to start (each with a heap of its own) as they save.
    parallelFor(files.size(), 4, [&](std::size_t i) {
        try {
            out[i].root = parseJsonText(files[i].first, readText(files[i].first, files[i].second));
        } catch (...) {
            out[i].error = std::current_exception();
        }
    });
    return out;
}

// Appends one parsed file to the document, then its includes. The caller has already put the file
// on the stack, which holds just the chain from the main file down to this one; a file reached by
// two separate branches is therefore no cycle and appears in the document twice.
void readInto(SceneDocument& doc, const std::string& shownName, const std::string& path, Json root,
              std::vector<std::pair<std::string, std::string>>& stack) {
    if (!root.is_object()) throw DataError(shownName + ": /: a scene file must be a JSON object");
    const fs::path folder = fs::path(path).parent_path();
    std::vector<std::pair<std::string, std::string>> includes; // shown name, path
    if (auto it = root.find("include"); it != root.end()) {
        if (!it->is_array()) throw DataError(shownName + ": /include: expected a list of file names");
        for (std::size_t i = 0; i < it->size(); ++i) {
            const Json& item = (*it)[i];
            if (!item.is_string() || item.get<std::string>().empty())
                throw DataError(shownName + ": /include/" + std::to_string(i) + ": expected a file name");
            const std::string rel = item.get<std::string>();
            const fs::path p = folder / rel;
            fs::path shownFolder = fs::path(shownName).parent_path();
            // Both names resolve against the including file, not the main one: "../common/b.json"
            // in "levels/a.json" is shown as "common/b.json".
            includes.emplace_back((shownFolder / rel).lexically_normal().generic_string(),
                                  p.lexically_normal().string());
        }
    }
    // The file goes in before its includes, which puts the main file first. root is moved away
    // here, so the include list had to be copied out above.
    doc.files.push_back({shownName, path, std::move(root)});
    std::vector<Parsed> parsed = readAll(includes);
    for (std::size_t i = 0; i < includes.size(); ++i) {
        const auto& [name, p] = includes[i];
        std::error_code ec;
        // Canonical paths make two spellings of one file, or a symbolic link to it, compare equal.
        const std::string key = fs::weakly_canonical(p, ec).string();
        for (std::size_t at = 0; at < stack.size(); ++at) {
            if (stack[at].first != key) continue;
            // The files from the one included again down to this one: "a.json -> b.json -> a.json".
            std::string cycle;
            for (std::size_t k = at; k < stack.size(); ++k) cycle += stack[k].second + " -> ";
            throw DataError(shownName + ": /include/" + std::to_string(i) + ": include cycle " + cycle + name);
        }
        // Raised only after the cycle check and after the earlier includes were followed to their
        // ends, so the first problem in include order is the one reported.
        if (parsed[i].error) std::rethrow_exception(parsed[i].error);
        stack.emplace_back(key, name);
        readInto(doc, name, p, std::move(parsed[i].root), stack);
        stack.pop_back();
    }
}

// Resolves references while the scene is built; a path matching two siblings is an error.
class BuildContext : public LoadContext {
public:
    using LoadContext::LoadContext;
    // Splits the text at '/' and goes down one level per part, starting from the templates for '#'
    // and from the scene's roots for '/'. "#enemy/arm" looks for the template enemy, then its
    // child arm. Empty parts are dropped, so "/a//b/" equals "/a/b". The FieldErrors carry no
    // location; the caller adds file and pointer.
    ObjectRef resolveObject(std::string_view text) override {
        if (text.empty()) throw FieldError("empty reference");
        const bool templ = text[0] == '#';
        if (!templ && text[0] != '/')
            throw FieldError("reference '" + std::string(text) +
                             "' must start with '/' (an object path) or '#' (a template)");
        std::vector<std::string> parts;
        std::string cur;
        for (char c : text.substr(1)) {
            if (c == '/') {
                if (!cur.empty()) parts.push_back(cur);
                cur.clear();
            } else {
                cur += c;
            }
        }
        if (!cur.empty()) parts.push_back(cur);
        if (parts.empty()) throw FieldError("reference '" + std::string(text) + "' names no object");
        const std::vector<SceneObject*>* level = templ ? &engine().scene().templates() : &engine().scene().roots();
        SceneObject* found = nullptr;
        for (const std::string& part : parts) {
            found = nullptr;
            int matches = 0;
            for (SceneObject* o : *level)
                if (o->name() == part) {
                    if (!found) found = o;
                    ++matches;
                }
            if (!found)
                throw FieldError(std::string(templ ? "no template at '" : "no object at '") + std::string(text) + "'");
            if (matches > 1)
                throw FieldError("reference '" + std::string(text) + "' is ambiguous: " + std::to_string(matches) +
                                 " objects named '" + part + "' under the same parent");
            level = &found->children();
        }
        return found->ref();
    }
};

// A component that exists but has no fields loaded yet. json points into the SceneDocument, which
// must outlive the build; file and pointer are kept because the Builder has moved on to other
// files by the time the fields load.
struct PendingComponent {
    Component* component;
    const Json* json;
    std::string file;
    std::string pointer;
};

class Builder {
public:
    explicit Builder(Engine& engine) : engine_(engine), ctx_(engine) {}

    // Fields wait until the objects of all files exist, so a reference may point forward or into
    // another file. Attaching waits for all fields, so a bad field anywhere stops the build before
    // the first attach.
    void build(const SceneDocument& doc) {
        loadSections(doc);
        for (const SceneFile& f : doc.files) {
            file_ = f.name;
            for (const auto& [key, value] : f.root.items()) {
                (void)value;
                if (!kFileKeys.count(key) && !engine_.registry().sections().count(key))
                    fail("/" + key, "unknown section '" + key + "'");
            }
            if (auto it = f.root.find("templates"); it != f.root.end()) buildList(*it, "/templates", true);
        }
        // A second pass, so the templates of all files exist before the first object. A "parent"
        // path is resolved on the spot, though, and finds only objects made earlier: an included
        // file may hang objects under the main file's, but not the other way round.
        for (const SceneFile& f : doc.files) {
            file_ = f.name;
            if (auto it = f.root.find("objects"); it != f.root.end()) buildList(*it, "/objects", false);
        }
        for (const PendingComponent& p : pending_) loadFields(p);
        for (const PendingComponent& p : pending_)
            if (!p.component->object().isTemplate()) engine_.scene().attach(*p.component);
    }

private:
    // Names whatever file file_ holds, so file_ must be set before anything that may fail.
    [[noreturn]] void fail(const std::string& pointer, const std::string& problem) const {
        throw DataError(file_ + ": " + (pointer.empty() ? "/" : pointer) + ": " + problem);
    }

    void loadSections(const SceneDocument& doc) {
        // Sections of every file are merged; a name defined twice is an error.
        std::map<std::string, Json> merged;
        // Keyed by "section/key", such as "clips/jump", because the merge loses which file an
        // entry came from.
        std::map<std::string, std::string> firstFile;
        for (const SceneFile& f : doc.files) {
            file_ = f.name;
            for (const auto& [name, loader] : engine_.registry().sections()) {
                (void)loader;
                auto it = f.root.find(name);
                if (it == f.root.end()) continue;
                if (!it->is_object()) fail("/" + name, "expected an object");
                Json& into = merged[name];
                // An empty section would otherwise reach its loader as null instead of an empty
                // object.
                if (into.is_null()) into = Json::object();
                for (const auto& [key, value] : it->items()) {
                    const std::string where = name + "/" + key;
                    if (into.contains(key))
                        fail("/" + where, "'" + key + "' is defined twice (first in " + firstFile[where] + ")");
                    into[key] = value;
                    firstFile[where] = f.name;
                }
            }
        }
        // Each loader runs at most once, over the entries of all files together and in the
        // registry's order.
        for (const auto& [name, loader] : engine_.registry().sections()) {
            auto it = merged.find(name);
            if (it == merged.end()) continue;
            try {
                loader(engine_, it->second, ctx_);
            } catch (const FieldError& e) {
                std::string msg = e.what();
                std::string where = "/" + name;
                // A loader may begin its message with a place inside the section: "/jump/wave:
                // bad" from "clips" becomes the place "/clips/jump/wave" and the problem "bad".
                // Without ": " the whole message counts as the place.
                if (!msg.empty() && msg[0] == '/') {
                    const auto colon = msg.find(": ");
                    where += msg.substr(0, colon);
                    msg = colon == std::string::npos ? "" : msg.substr(colon + 2);
                }
                file_ = firstFileOf(firstFile, name, where, doc);
                fail(where, msg);
            }
        }
    }

    static std::string firstFileOf(const std::map<std::string, std::string>& firstFile, const std::string& section,
                                   const std::string& where, const SceneDocument& doc) {
        // "/clips/jump/wave" → the file that defined clips/jump.
        std::string rest = where.substr(section.size() + 1);
        // With section "clips", rest is "/jump/wave" and key is "jump". A place that matches no
        // recorded entry falls back to the main file.
        if (!rest.empty() && rest[0] == '/') {
            const std::string key = rest.substr(1, rest.find('/', 1) - 1);
            if (auto it = firstFile.find(section + "/" + key); it != firstFile.end()) return it->second;
        }
        return doc.files.front().name;
    }

    void buildList(const Json& list, const std::string& pointer, bool templates) {
        if (!list.is_array()) fail(pointer, "expected a list of objects");
        for (std::size_t i = 0; i < list.size(); ++i) {
            const std::string p = pointer + "/" + std::to_string(i);
            const Json& o = list[i];
            SceneObject* parent = nullptr;
            if (!templates && o.is_object() && o.contains("parent")) {
                const Json& pj = o["parent"];
                if (!pj.is_string()) fail(p + "/parent", "expected an object path");
                try {
                    parent = &*ctx_.resolveObject(pj.get<std::string>());
                } catch (const FieldError& e) {
                    fail(p + "/parent", e.what());
                }
            }
            // The lookup is in the scene, so a name repeated in another file is caught too. No
            // such check is made here for objects; resolveObject rejects an ambiguous path
            // instead.
            if (templates && o.is_object() && o.contains("name") && o["name"].is_string() &&
                engine_.scene().findTemplate(o["name"].get<std::string>()))
                fail(p + "/name", "template '" + o["name"].get<std::string>() + "' is defined twice");
            buildObject(o, p, parent, templates);
        }
    }

    // Creates the object, applies its fields, queues its components and then calls itself for the
    // children. A template's children come with isTemplateRoot false and the template as parent,
    // so only the top one goes through createTemplate.
    void buildObject(const Json& j, const std::string& pointer, SceneObject* parent, bool isTemplateRoot) {
        if (!j.is_object()) fail(pointer, "expected an object");
        std::array<const Json*, kFieldCount> field{};
        for (const auto& [key, value] : j.get_ref<const Json::object_t&>()) {
            const auto at = std::find(kObjectKeys.begin(), kObjectKeys.end(), key);
            if (at == kObjectKeys.end()) fail(pointer + "/" + key, "unknown field '" + key + "'");
            field[static_cast<std::size_t>(at - kObjectKeys.begin())] = &value;
        }
        // The pointer consists only of list names and indices here, as in "/objects/2/children/0",
        // so an object's name cannot mislead the search.
        if (field[kParent] && (isTemplateRoot || pointer.find("/children/") != std::string::npos))
            fail(pointer + "/parent", "only a top-level object may name a parent");
        const Json* nameJson = field[kName];
        if (!nameJson || !nameJson->is_string() || nameJson->get_ref<const std::string&>().empty())
            fail(pointer + "/name", "every object needs a non-empty name");
        const std::string& name = nameJson->get_ref<const std::string&>();
        // In resolveObject '/' separates the parts of a path and a leading '#' marks a template,
        // so names keep clear of both. name[0] exists because an empty name failed above.
        if (name.find('/') != std::string::npos || name.find(':') != std::string::npos || name[0] == '#')
            fail(pointer + "/name", "a name may not contain '/' or ':' or start with '#'");
        Scene& scene = engine_.scene();
        SceneObject& o = isTemplateRoot ? scene.createTemplate(name) : scene.createObject(name, parent);
        if (const Json* tag = field[kTag]) {
            if (!tag->is_string()) fail(pointer + "/tag", "expected a text");
            o.setTag(tag->get<std::string>());
        }
        if (const Json* layer = field[kLayer]) {
            // Checked as 64 bits before it is narrowed: 4294967297 cut to a 32-bit int would pass
            // as layer 1. 3.0 is refused as well, since it parses as a floating-point number.
            if (!layer->is_number_integer() || layer->get<std::int64_t>() < 0 || layer->get<std::int64_t>() > 31)
                fail(pointer + "/layer", "expected a layer number from 0 to 31");
            o.setLayer(layer->get<int>());
        }
        if (const Json* active = field[kActive]) {
            if (!active->is_boolean()) fail(pointer + "/active", "expected true or false");
            o.setActive(active->get<bool>());
        }
        readVector(field[kPosition], "position", pointer, [&](Vec3 v) { o.setLocalPosition(v); });
        readVector(field[kRotation], "rotation", pointer, [&](Vec3 v) { o.setLocalRotation(eulerDegrees(v)); });
        readVector(field[kScale], "scale", pointer, [&](Vec3 v) { o.setLocalScale(v); });
        if (const Json* components = field[kComponents]) {
            if (!components->is_array()) fail(pointer + "/components", "expected a list of components");
            for (std::size_t i = 0; i < components->size(); ++i) {
                const std::string p = pointer + "/components/" + std::to_string(i);
                const Json& c = (*components)[i];
                if (!c.is_object()) fail(p, "expected a component object");
                auto t = c.find("type");
                if (t == c.end() || !t->is_string()) fail(p + "/type", "every component needs a \"type\"");
                const std::string& typeName = t->get_ref<const std::string&>();
                const TypeInfo* type = engine_.registry().find(typeName);
                if (!type) fail(p, "unknown type '" + typeName + "'");
                Component& comp = scene.addComponent(o, *type);
                // Only queued, since its fields may refer to objects not made yet. An object's
                // components enter before its children's, and that is also the order of attaching.
                pending_.push_back({&comp, &c, file_, p});
            }
        }
        if (const Json* children = field[kChildren]) {
            if (!children->is_array()) fail(pointer + "/children", "expected a list of objects");
            for (std::size_t i = 0; i < children->size(); ++i)
                buildObject((*children)[i], pointer + "/children/" + std::to_string(i), &o, false);
        }
    }

    // An absent value leaves the object as it was created. apply runs inside the try, so a
    // FieldError from reading or from applying gets its location.
    template <class F>
    void readVector(const Json* value, const char* key, const std::string& pointer, F&& apply) {
        if (!value) return;
        try {
            apply(readVec3(*value));
        } catch (const FieldError& e) {
            fail(pointer + "/" + key, e.what());
        }
    }

    void loadFields(const PendingComponent& p) {
        // By now file_ names the last file walked, so it goes back to the one this component came
        // from.
        file_ = p.file;
        const TypeInfo& type = p.component->type();
        for (const auto& [key, value] : p.json->items()) {
            if (key == "type") continue;
            const FieldInfo* f = type.field(key);
            if (!f) fail(p.pointer + "/" + key, "unknown field '" + key + "' of type '" + type.name + "'");
            try {
                f->load(*p.component, value, ctx_);
            } catch (const FieldError& e) {
                fail(p.pointer + "/" + key, e.what());
            } catch (const Json::exception& e) {
                fail(p.pointer + "/" + key, e.what());
            }
        }
        // Asked once all fields are in, so a component can judge them together; an empty text
        // means no problem.
        if (std::string problem = p.component->loadProblem(); !problem.empty())
            fail(p.pointer, p.component->object().path() + " " + type.name + ": " + problem);
    }

    Engine& engine_;
    BuildContext ctx_;
    std::string file_;
    std::vector<PendingComponent> pending_;
};

} // namespace

SceneDocument readSceneFile(const std::string& path) {
    SceneDocument doc;
    const std::string shown = fs::path(path).filename().string();
    std::vector<std::pair<std::string, std::string>> stack; // each file being read: its canonical path, its name
    std::error_code ec;
    // The main file heads the stack under the same kind of key as the includes, so an include
    // leading back to it is found as a cycle.
    stack.emplace_back(fs::weakly_canonical(path, ec).string(), shown);
    readInto(doc, shown, path, parseJsonText(shown, readText(shown, path)), stack);
    return doc;
}

// The text takes the place of the main file, but its includes are still read from disk, relative
// to the folder of fileName.
SceneDocument readSceneText(const std::string& fileName, const std::string& text) {
    SceneDocument doc;
    std::vector<std::pair<std::string, std::string>> stack{{fileName, fileName}};
    readInto(doc, fileName, fileName, parseJsonText(fileName, text), stack);
    return doc;
}

void buildScene(Engine& engine, const SceneDocument& document) { Builder(engine).build(document); }

namespace {
// The lambda shares ownership of the document, which therefore lives as long as the builder does,
// and copying the lambda does not copy the JSON.
void install(Engine& engine, SceneDocument doc) {
    auto shared = std::make_shared<SceneDocument>(std::move(doc));
    engine.setSceneBuilder([shared](Engine& e) { buildScene(e, *shared); });
    engine.loadScene();
}
} // namespace

// The file is read in full before install runs, so a reading error leaves the engine's current
// builder in place.
void loadSceneFile(Engine& engine, const std::string& path) { install(engine, readSceneFile(path)); }

void loadSceneDocument(Engine& engine, SceneDocument document) { install(engine, std::move(document)); }

void loadSceneText(Engine& engine, const std::string& fileName, const std::string& text) {
    install(engine, readSceneText(fileName, text));
}

} // namespace tw
