#pragma once
#include <string>
#include <string_view>

#include "platform/core/Component.h"
#include "platform/core/Describe.h"
#include "platform/core/Math.h"
#include "platform/core/Registry.h"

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

// The one wrap-around step, shared by every scenery layer and wrap-around obstacle: one C++ class,
// registered once per row under the row's type name. The scene's `spread` (world units, 0 by default)
// places each copy up to that much further right than the restart position, by a draw from the run's
// random source; `firstSpread` moves the scene's own object right by up to that much before its first
// frame. Both keep the row's numbers when 0 and then draw nothing.
class WrapAround : public Behaviour {
public:
    float speed;
    ObjectRef templ; // described under the row's own field name ("bg1", "Mace" ...)
    float spread = 0;
    float firstSpread = 0;

    explicit WrapAround(const WrapRow& row) : speed(row.speed), row_(row) {}
    static void describe(Describe<WrapAround>& d, const WrapRow& row) {
        d.field("speed", &WrapAround::speed)
            .field(row.templateField, &WrapAround::templ)
            .field("spread", &WrapAround::spread)
            .field("firstSpread", &WrapAround::firstSpread);
    }
    void start() override;
    void update() override;
    const WrapRow& row() const { return row_; }

private:
    float draw(float upTo);

    const WrapRow& row_;
    bool reported_ = false;
};

// The index of the row of `type` in `table`; a name missing from the table does not compile.
template <class Row, std::size_t N>
consteval std::size_t rowIndex(const Row (&table)[N], std::string_view type) {
    for (std::size_t i = 0; i < N; ++i)
        if (table[i].type == type) return i;
    throw "no such row";
}

// Registers the type of one table row under the row's name: made as T(row), described by
// T::describe(d, row).
template <class T, class Row>
void addRowType(Registry& registry, const Row& row) {
    registry.add<T>(
        std::string(row.type), [&row] { return std::make_unique<T>(row); },
        [&row](Describe<T>& d) { T::describe(d, row); });
}

} // namespace tw
