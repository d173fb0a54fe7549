#pragma once
#include <string>
#include <string_view>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/data/Describe.h"
#include "platform/data/Registry.h"

namespace tw {

// The numbers of one wrap-around class: a tile or obstacle slides toward its own −x and, once its world x
// is strictly left of `threshold`, copies its template at `restart` (world), turned by `turn`, and
// destroys itself.
struct WrapRow {
    std::string_view type;
    const char* templateField;
    float speed;
    float threshold;
    Vec3 restart;
    Vec3 turn; // angles (degrees) of every copy
};

// The one wrap-around step, shared by every scenery layer and wrap-around obstacle.
class WrapAround : public Behaviour {
public:
    float speed;
    ObjectRef templ; // described under the row's own field name ("bg1", "Mace" ...)

    void update() override;
    const WrapRow& row() const { return row_; }

protected:
    explicit WrapAround(const WrapRow& row) : speed(row.speed), row_(row) {}

private:
    const WrapRow& row_;
    bool reported_ = false;
};

// A named wrap-around class: its row gives the constructor speed and the template field's name.
template <const WrapRow& Row>
class WrapClass : public WrapAround {
public:
    static constexpr const WrapRow& kRow = Row;
    WrapClass() : WrapAround(Row) {}
    template <class T>
    static void describe(Describe<T>& d) {
        d.field("speed", &WrapAround::speed).field(Row.templateField, &WrapAround::templ);
    }
};

// The index of the row of `type` in `table`; a name missing from the table does not compile.
template <class Row, std::size_t N>
consteval std::size_t rowIndex(const Row (&table)[N], std::string_view type) {
    for (std::size_t i = 0; i < N; ++i)
        if (table[i].type == type) return i;
    throw "no such row";
}

// The row of `Name` in `table` as a constant of its own, k<Name>Row: clang 14 takes no array element as a
// template argument.
#define TW_ROW(Name, table) inline constexpr auto k##Name##Row = table[rowIndex(table, #Name)];
// The class `Name`: a thin named type `Base<row>` over its row of `table`.
#define TW_ROW_CLASS(Name, table, Base) \
    TW_ROW(Name, table) \
    class Name final : public Base<k##Name##Row> {};

template <class T>
void addNamedType(Registry& registry) {
    registry.add<T>(std::string(T::kRow.type));
}

} // namespace tw
