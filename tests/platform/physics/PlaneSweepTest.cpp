#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "platform/physics/PlaneSweep.h"

using namespace tw;

namespace {

// The sweep against a plain list through adds, moves (narrow to wide and back), removals with their ids
// taken again, and queries after each round: it finds exactly the volumes whose x range meets the query's.
TEST(PlaneSweep, FindsWhatAPlainScanFindsThroughMovesRemovalsAndReusedIds) {
    struct Span {
        float min, max;
        bool live;
    };
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> at(-100, 100), width(0, 3), wide(10, 90);
    PlaneSweep sweep;
    std::vector<Span> plain;
    const auto add = [&] {
        const float x = at(rng), w = rng() % 10 == 0 ? wide(rng) : width(rng);
        const PlaneSweep::Id id = sweep.add(x, x + w);
        if (plain.size() <= id) plain.resize(id + 1);
        plain[id] = {x, x + w, true};
    };
    for (int i = 0; i < 400; ++i) add();
    for (int round = 0; round < 60; ++round) {
        for (PlaneSweep::Id id = 0; id < plain.size(); ++id) {
            if (!plain[id].live) continue;
            const unsigned roll = rng() % 20;
            if (roll == 0) {
                sweep.remove(id);
                plain[id].live = false;
            } else if (roll < 8) {
                // Drifting a little, or now and then turning wide or narrow.
                const float dx = -0.06f * static_cast<float>(roll);
                const float w = roll == 7 ? wide(rng) : roll == 6 ? width(rng) : plain[id].max - plain[id].min;
                plain[id] = {plain[id].min + dx, plain[id].min + dx + w, true};
                sweep.move(id, plain[id].min, plain[id].max);
            }
        }
        for (int i = 0; i < 20; ++i) add();
        std::size_t live = 0;
        for (const Span& s : plain) live += s.live ? 1 : 0;
        ASSERT_EQ(sweep.size(), live);
        for (int q = 0; q < 10; ++q) {
            const float x0 = at(rng), x1 = x0 + width(rng) * 2;
            std::vector<PlaneSweep::Id> found, expected;
            sweep.query(x0, x1, found);
            for (PlaneSweep::Id id = 0; id < plain.size(); ++id)
                if (plain[id].live && plain[id].min <= x1 && plain[id].max >= x0) expected.push_back(id);
            std::sort(found.begin(), found.end());
            ASSERT_EQ(found, expected) << "round " << round << " query [" << x0 << ", " << x1 << "]";
        }
    }
}

} // namespace
