#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <utility>
#include <vector>

#include "platform/physics/RunnerSweep.h"

using namespace tw;

namespace {

constexpr int kCrowdGroup = btBroadphaseProxy::StaticFilter;
constexpr int kCrowdMask = btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter;

struct Box {
    btVector3 min, max;
    bool body; // pairs with everything; the others (the crowd) with bodies only
};

// Boxes on a coarse grid, so that many share edge positions, with a body now and then.
std::vector<Box> boxes(std::mt19937& random, int count, int bodyEvery) {
    std::uniform_int_distribution<int> cell(0, 12), size(1, 4);
    std::vector<Box> out;
    for (int i = 0; i < count; ++i) {
        const btVector3 at(cell(random) * 0.5f, cell(random) * 0.5f, cell(random) * 0.5f);
        out.push_back({at, at + btVector3(size(random), size(random), size(random)) * 0.5f, i % bodyEvery == 0});
    }
    return out;
}

// A sweep with its pair cache's dispatcher, and what it holds as plain numbers.
struct Sweep {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    RunnerSweep sweep{1024};
    std::vector<btBroadphaseProxy*> proxies;

    void add(const Box& b) {
        proxies.push_back(sweep.createProxy(b.min, b.max, BOX_SHAPE_PROXYTYPE, nullptr,
                                            b.body ? btBroadphaseProxy::DefaultFilter : kCrowdGroup,
                                            b.body ? btBroadphaseProxy::AllFilter : kCrowdMask, &dispatcher));
    }
    void remove(std::size_t i) {
        sweep.destroyProxy(proxies[i], &dispatcher);
        proxies.erase(proxies.begin() + static_cast<long>(i));
    }
    std::vector<int> handles() const {
        std::vector<int> out;
        for (const btBroadphaseProxy* p : proxies) out.push_back(p->m_uniqueId);
        return out;
    }
    std::vector<std::pair<int, int>> pairs() {
        std::vector<std::pair<int, int>> out;
        btBroadphasePairArray& all = sweep.getOverlappingPairCache()->getOverlappingPairArray();
        for (int i = 0; i < all.size(); ++i)
            out.emplace_back(all[i].m_pProxy0->m_uniqueId, all[i].m_pProxy1->m_uniqueId);
        return out;
    }
};

void expectSame(Sweep& oneByOne, Sweep& batched) {
    for (int axis = 0; axis < 3; ++axis) EXPECT_EQ(oneByOne.sweep.edges(axis), batched.sweep.edges(axis)) << axis;
    EXPECT_EQ(oneByOne.handles(), batched.handles());
    EXPECT_EQ(oneByOne.pairs(), batched.pairs());
}

TEST(RunnerSweep, VolumesTakenInOneGoEndAsIfInsertedOneByOne) {
    // Into an empty sweep, beside many already in (merged), and a few beside many (one by one); with
    // handles freed before, bodies among the newcomers, and boxes sharing edges.
    struct Case {
        const char* what;
        int before, removed, added, bodyEvery;
    };
    for (const Case& c : {Case{"into an empty sweep", 0, 0, 300, 7}, Case{"many beside many", 200, 30, 400, 11},
                          Case{"a few beside many", 400, 10, 5, 2}, Case{"bodies only", 20, 5, 60, 1}}) {
        SCOPED_TRACE(c.what);
        std::mt19937 random(7);
        const std::vector<Box> first = boxes(random, c.before, 13), second = boxes(random, c.added, c.bodyEvery);
        Sweep oneByOne, batched;
        for (Sweep* s : {&oneByOne, &batched}) {
            for (const Box& b : first) s->add(b);
            for (int i = 0; i < c.removed; ++i) s->remove(static_cast<std::size_t>(i * 3));
        }
        for (const Box& b : second) oneByOne.add(b);
        batched.sweep.beginBatch();
        for (const Box& b : second) batched.add(b);
        batched.sweep.endBatch();
        ASSERT_FALSE(oneByOne.pairs().empty());
        expectSame(oneByOne, batched);

        // And both go on alike: a body moved through the crowd, another batch, a removal.
        for (Sweep* s : {&oneByOne, &batched})
            for (btBroadphaseProxy* p : s->proxies)
                if (p->m_collisionFilterGroup == btBroadphaseProxy::DefaultFilter)
                    s->sweep.setAabb(p, btVector3(1, 1, 1), btVector3(3, 2, 4), &s->dispatcher);
        const std::vector<Box> third = boxes(random, 50, 5);
        for (const Box& b : third) oneByOne.add(b);
        batched.sweep.beginBatch();
        for (const Box& b : third) batched.add(b);
        batched.remove(0); // a removal while batching takes the new ones in first
        batched.sweep.endBatch();
        oneByOne.remove(0);
        expectSame(oneByOne, batched);
    }
}

TEST(RunnerSweep, VolumesLeavingInOneGoEndAsIfRemovedOneByOne) {
    // Many leave, then new ones come in the same batch on the handles they freed, then some leave again.
    std::mt19937 random(11);
    const std::vector<Box> first = boxes(random, 400, 9), second = boxes(random, 60, 4);
    Sweep oneByOne, batched;
    for (Sweep* s : {&oneByOne, &batched})
        for (const Box& b : first) s->add(b);
    batched.sweep.beginBatch();
    for (Sweep* s : {&oneByOne, &batched}) {
        for (int i = 0; i < 150; ++i) s->remove(static_cast<std::size_t>((i * 7) % (400 - i)));
        for (const Box& b : second) s->add(b);
        for (int i = 0; i < 20; ++i) s->remove(static_cast<std::size_t>(i * 5));
    }
    batched.sweep.endBatch();
    ASSERT_FALSE(oneByOne.pairs().empty());
    expectSame(oneByOne, batched);
}

} // namespace
