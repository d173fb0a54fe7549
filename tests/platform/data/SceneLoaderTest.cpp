/*
 * Loads scenes from JSON text and files and checks both what is built and how faults are reported.
 * Probe has fields of the kinds a component can be filled with here, so one object shows whether
 * numbers, text and references arrive. Faults come out as DataError, whose message gives the file,
 * then a path into the JSON or a line and column, then the problem. A type must be registered with
 * the engine before a scene that uses it is loaded.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/core/Engine.h"
#include "platform/data/SceneLoader.h"

using namespace tw;

namespace {

struct Probe : Behaviour {
    std::int32_t count = 0;
    float speed = 0;
    bool flag = false;
    std::string label;
    ObjectRef target;
    std::vector<ObjectRef> list;
    // Written in JSON as an object path and a type name, such as "/B/C:Probe"; target and list
    // take a path alone.
    Ref<Probe> peer;
    // The names given here are the JSON keys. A key that is not described is refused, as "cnt" is
    // further down.
    static void describe(Describe<Probe>& d) {
        d.field("count", &Probe::count)
            .field("speed", &Probe::speed)
            .field("flag", &Probe::flag)
            .field("label", &Probe::label)
            .field("target", &Probe::target)
            .field("list", &Probe::list)
            .field("peer", &Probe::peer);
    }
};

struct LoaderFixture : ::testing::Test {
    Engine engine{{.echoLog = false}};
    LoaderFixture() { engine.registry().add<Probe>("Probe"); }
    // Gives the message of the failed load, or a marker that matches no real message, so a text
    // that loads by mistake shows up as a plain difference. Errors of other types pass through and
    // fail the test.
    std::string errorOf(const std::string& text) {
        try {
            loadSceneText(engine, "main.json", text);
        } catch (const DataError& e) {
            return e.what();
        }
        return "<no error>";
    }
};

} // namespace

TEST_F(LoaderFixture, BuildsObjectsFieldsAndReferences) {
    // A refers to /B/C, which stands after it in the text, so references can only be resolved once
    // the objects they name exist. A path with "#" is looked up among the templates, one with "/"
    // among the objects of the scene.
    loadSceneText(engine, "main.json", R"({
      "templates": [ { "name": "T", "components": [ { "type": "Probe", "target": "#T/Inner" } ],
                       "children": [ { "name": "Inner" } ] } ],
      "objects": [
        { "name": "A", "position": [1, 2, 3], "tag": "monster", "layer": 4, "components": [
            { "type": "Probe", "count": -7, "speed": 1.5, "flag": true, "label": "Рекорд",
              "target": "/B/C", "list": ["/B", "#T"], "peer": "/B/C:Probe" } ] },
        { "name": "B", "active": false, "children": [ { "name": "C", "components": [ { "type": "Probe" } ] } ] }
      ] })");
    SceneObject* a = engine.scene().findByPath("/A");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->tag(), "monster");
    EXPECT_EQ(a->layer(), 4);
    EXPECT_EQ(a->position(), Vec3(1, 2, 3));
    auto* p = a->getComponent<Probe>();
    EXPECT_EQ(p->count, -7);
    EXPECT_FLOAT_EQ(p->speed, 1.5f);
    EXPECT_TRUE(p->flag);
    EXPECT_EQ(p->label, "Рекорд");
    EXPECT_EQ(p->target.get(), engine.scene().findByPath("/B/C"));
    ASSERT_EQ(p->list.size(), 2u);
    EXPECT_EQ(p->list[1].get(), engine.scene().findTemplate("T"));
    EXPECT_EQ(p->peer.get(), engine.scene().findByPath("/B/C")->getComponent<Probe>());
    // C is not switched off itself: it is inactive because its parent B is.
    EXPECT_FALSE(engine.scene().findByPath("/B/C")->activeInHierarchy());
}

TEST_F(LoaderFixture, BadFilesNameFileLocationAndProblem) {
    // Pairs of a faulty text and its whole message. Faults of meaning give a path with indices
    // from 0; faults of syntax give a line and column from 1. The numbers sit beyond the limits of
    // their types: 3000000000 is over the 2147483647 of an int32, and 1e39 is over the largest
    // float, about 3.4e38. 1e39 still parses as a double and is refused by the field, while 1e400
    // does not fit a double either and is refused by the parser, with a column instead of a path.
    const std::pair<const char*, const char*> cases[] = {
        {R"({"objects": [ {"name": "A", "components": [ {"type": "Foo"} ]} ]})",
         "main.json: /objects/0/components/0: unknown type 'Foo'"},
        {R"({"objects": [ {"name": "A", "components": [ {"type": "Probe", "cnt": 1} ]} ]})",
         "main.json: /objects/0/components/0/cnt: unknown field 'cnt' of type 'Probe'"},
        {R"({"objects": [ {"name": "A", "components": [ {"type": "Probe", "count": "x"} ]} ]})",
         "main.json: /objects/0/components/0/count: expected an integer"},
        {R"({"objects": [ {"name": "A", "components": [ {"type": "Probe", "count": 3000000000} ]} ]})",
         "main.json: /objects/0/components/0/count: integer out of range"},
        {R"({"objects": [ {"name": "A", "components": [ {"type": "Probe", "speed": 1e39} ]} ]})",
         "main.json: /objects/0/components/0/speed: number out of range"},
        {R"({"objects": [ {"name": "A", "components": [ {"type": "Probe", "target": "/Nope"} ]} ]})",
         "main.json: /objects/0/components/0/target: no object at '/Nope'"},
        {R"({"objects": [ {"name": "A", "components": [ {"type": "Probe", "target": "#Nope"} ]} ]})",
         "main.json: /objects/0/components/0/target: no template at '#Nope'"},
        {R"({"objects": [ {"name": "A", "components": [ {"type": "Probe", "target": "/B"} ]}, {"name": "B"}, {"name": "B"} ]})",
         "main.json: /objects/0/components/0/target: reference '/B' is ambiguous: 2 objects named 'B' under the same "
         "parent"},
        {R"({"objects": [ {"name": "A", "components": [ {"type": "Probe", "peer": "/A:Label"} ]} ]})",
         "main.json: /objects/0/components/0/peer: object '/A' has no 'Label' of the field's type"},
        {R"({"objects": [ {"name": "A", "wings": 2} ]})", "main.json: /objects/0/wings: unknown field 'wings'"},
        {R"({"objects": [ {"name": "A", "position": [1, 2]} ]})", "main.json: /objects/0/position: expected [x, y, z]"},
        {R"({"objects": [ {"name": "A", "layer": 32} ]})",
         "main.json: /objects/0/layer: expected a layer number from 0 to 31"},
        {R"({"objects": [ {"tag": "x"} ]})", "main.json: /objects/0/name: every object needs a non-empty name"},
        {R"({"objets": []})", "main.json: /objets: unknown section 'objets'"},
        {R"({"templates": [ {"name": "T"}, {"name": "T"} ]})",
         "main.json: /templates/1/name: template 'T' is defined twice"},
        {R"({"objects": [ {"name": "A"} ] x})",
         "main.json: line 1, column 31: syntax error while parsing object - invalid literal"},
        {"{\"objects\": [ {\"name\": \"\xff\"} ]}",
         "main.json: line 1, column 25: syntax error while parsing value - invalid string: ill-formed UTF-8 byte"},
        {R"([1, 2])", "main.json: /: a scene file must be a JSON object"},
        {R"({"objects": [ {"name": "A", "components": [ {"type": "Probe", "speed": 1e400} ]} ]})",
         "main.json: line 1, column 72: number overflow parsing '1e400'"},
    };
    for (const auto& [text, message] : cases) {
        // An engine for each case, so nothing a failed load may have left behind can change the
        // next message.
        Engine fresh{{.echoLog = false}};
        fresh.registry().add<Probe>("Probe");
        std::string got = "<no error>";
        try {
            loadSceneText(fresh, "main.json", text);
        } catch (const DataError& e) {
            got = e.what();
        }
        EXPECT_EQ(got, message) << "for " << text;
    }
}

TEST_F(LoaderFixture, DeepNestingIsRefusedWithoutRecursion) {
    // The opening part is 12 characters long and its brace is level 1. The 64th bracket is
    // therefore level 65 and stands at column 12 + 64 = 76, which is where the error points.
    const std::string deep = "{\"objects\": " + std::string(200000, '[') + std::string(200000, ']') + "}";
    EXPECT_EQ(errorOf(deep), "main.json: line 1, column 76: nesting deeper than 64 levels");
    // Too deep is what such a file is refused for, whatever other fault comes before the deep part.
    const std::string tooDeep = std::string(65, '[') + std::string(65, ']');
    // A repeated key here and a missing colon in the next text come before the deep part, yet
    // depth is what gets reported. The columns follow the same sum: 22 + 64 = 86 and 13 + 64 = 77.
    EXPECT_EQ(errorOf(R"({"a": 1, "a": 2, "b": )" + tooDeep + "}"),
              "main.json: line 1, column 86: nesting deeper than 64 levels");
    EXPECT_EQ(errorOf(R"({"a" 1, "b": )" + tooDeep + "}"),
              "main.json: line 1, column 77: nesting deeper than 64 levels");
    // 64 levels are fine as JSON (and then fail on meaning, not depth).
    std::string ok = std::string(63, '[') + std::string(63, ']');
    // The outer object and 63 arrays make exactly 64 levels, the deepest that is let through.
    EXPECT_EQ(errorOf("{\"objects\": " + ok + "}").find("nesting"), std::string::npos);
}

TEST(SceneLoaderFiles, IncludesMergeAndNameTheirFile) {
    // The process id keeps test runs going on at the same time out of each other's files.
    const auto dir = std::filesystem::temp_directory_path() / ("tw-loader-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "sub");
    // The stream is a temporary, so the file is written out and closed before the next statement
    // loads it.
    auto write = [&](const std::string& name, const std::string& text) { std::ofstream(dir / name) << text; };
    write("main.json", R"({"include": ["sub/a.json"], "objects": [ {"name": "Root"} ]})");
    write("sub/a.json",
          R"({"objects": [ {"name": "Child", "parent": "/Root", "components": [ {"type": "Probe", "count": 2} ]} ]})");
    Engine engine{{.echoLog = false}};
    engine.registry().add<Probe>("Probe");
    // The included file hangs Child under /Root, an object that only the including file defines,
    // so parents are looked up across the merged files.
    loadSceneFile(engine, (dir / "main.json").string());
    ASSERT_NE(engine.scene().findByPath("/Root/Child"), nullptr);
    EXPECT_EQ(engine.scene().findByPath("/Root/Child")->getComponent<Probe>()->count, 2);

    write("sub/a.json", R"({"objects": [ {"name": "Child", "components": [ {"type": "Probe", "count": true} ]} ]})");
    try {
        loadSceneFile(engine, (dir / "main.json").string());
        FAIL() << "expected an error";
    } catch (const DataError& e) {
        // The fault is reported against the included file, named relative to the main file's
        // folder. The value true is not taken as the integer 1.
        EXPECT_STREQ(e.what(), "sub/a.json: /objects/0/components/0/count: expected an integer");
    }
    write("sub/a.json", R"({"include": ["../main.json"]})");
    try {
        loadSceneFile(engine, (dir / "main.json").string());
        FAIL() << "expected an error";
    } catch (const DataError& e) {
        // "../main.json" is resolved from the folder of sub/a.json and recognized as the file that
        // loading began with.
        EXPECT_STREQ(e.what(), "sub/a.json: /include/0: include cycle main.json -> sub/a.json -> main.json");
    }
    std::filesystem::remove_all(dir);
}
