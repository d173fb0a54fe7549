/*
 * Checks how component types are registered under names and found again. A type registered for its
 * class alone can be looked up by class or by name, while rows that share one class each bring
 * their own factory and field description and are found by name only. Either way a name already
 * taken throws std::logic_error, and the first registration stays in use.
 */
#include <gtest/gtest.h>

#include "platform/core/Engine.h"
#include "platform/core/Registry.h"

using namespace tw;

namespace {

struct First : Behaviour {
    int a = 0;
    static void describe(Describe<First>& d) { d.field("a", &First::a); }
};
struct Second : Behaviour {
    int b = 0;
    static void describe(Describe<Second>& d) { d.field("b", &Second::b); }
};

// One class over two rows, as the world's tables register theirs.
struct Row {
    const char* name;
    const char* field;
    int start;
};
struct Tile : Behaviour {
    int value;
    explicit Tile(const Row& row) : value(row.start) {}
};

} // namespace

TEST(Registry, ASecondTypeOfTheSameNameIsRefusedAndTheFirstStaysWhole) {
    Engine engine{{.echoLog = false}};
    Registry& r = engine.registry();
    r.add<First>("Thing");
    // Caught by hand because the message is compared too, which EXPECT_THROW cannot do.
    try {
        r.add<Second>("Thing");
        FAIL() << "no error";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "registry: a second type named 'Thing'");
    }
    EXPECT_THROW(r.add<First>("Thing"), std::logic_error) << "the same class again too";
    EXPECT_FALSE(r.has<Second>());
    const TypeInfo* thing = r.find("Thing");
    ASSERT_NE(thing, nullptr);
    EXPECT_EQ(&r.typeOf<First>(), thing);
    EXPECT_NE(thing->field("a"), nullptr);
    // A field "b" here would mean that the refused type had been described into the first one's
    // entry.
    EXPECT_EQ(thing->field("b"), nullptr);
    SceneObject& o = engine.scene().createObject("o");
    EXPECT_NE(dynamic_cast<First*>(&engine.scene().addComponent(o, *thing)), nullptr);
}

TEST(Registry, RowsOfOneClassAreTypesOfTheirOwnFoundByName) {
    // Static storage lets the lambda without captures below name the rows, and keeps valid the
    // references that the registered lambdas hold.
    static const Row rows[] = {{"TileA", "a", 1}, {"TileB", "b", 2}};
    Engine engine{{.echoLog = false}};
    Registry& r = engine.registry();
    for (const Row& row : rows)
        r.add<Tile>(
            row.name, [&row] { return std::make_unique<Tile>(row); },
            [&row](Describe<Tile>& d) { d.field(row.field, &Tile::value); });
    // The refused factory builds from the second row, so had it replaced the first one, TileA
    // would start at 2 instead of 1 in the loop below.
    EXPECT_THROW(r.add<Tile>(
                     "TileA", [] { return std::make_unique<Tile>(rows[1]); }, [](Describe<Tile>&) {}),
                 std::logic_error);
    EXPECT_FALSE(r.has<Tile>()) << "no one row stands for the class";
    SceneObject& o = engine.scene().createObject("o");
    for (const Row& row : rows) {
        const TypeInfo* type = r.find(row.name);
        ASSERT_NE(type, nullptr) << row.name;
        EXPECT_NE(type->field(row.field), nullptr) << row.name;
        EXPECT_EQ(static_cast<Tile&>(engine.scene().addComponent(o, *type)).value, row.start);
    }
}
