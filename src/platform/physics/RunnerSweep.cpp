#include "platform/physics/RunnerSweep.h"

#include <algorithm>

namespace tw {

namespace {

// The kinematic volumes: most of the volumes, pairing with bodies only and never with each other.
bool ofTheCrowd(const btBroadphaseProxy* p) {
    return p->m_collisionFilterGroup == btBroadphaseProxy::StaticFilter &&
           p->m_collisionFilterMask == (btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
}

// Bullet's sweep finds pairs while sorting this axis, tested on the other two.
constexpr int kPairAxis = 2;

// Below this share of new volumes among those already in, inserting them one by one costs less.
constexpr std::size_t kMergeShare = 32;

} // namespace

RunnerSweep::RunnerSweep(unsigned room)
    : bt32BitAxisSweep3(btVector3(-5000, -5000, -5000), btVector3(5000, 5000, 5000), room, nullptr, true) {}

btBroadphaseProxy* RunnerSweep::createProxy(const btVector3& aabbMin, const btVector3& aabbMax, int shapeType,
                                            void* userPtr, int collisionFilterGroup, int collisionFilterMask,
                                            btDispatcher* dispatcher) {
    if (!batching_) {
        flush();
        return bt32BitAxisSweep3::createProxy(aabbMin, aabbMax, shapeType, userPtr, collisionFilterGroup,
                                              collisionFilterMask, dispatcher);
    }
    // A handle freed in this batch may come back now: the edges left behind go first (so new and left
    // edges are never waiting at once).
    if (leftCount_ > 0) dropLeft();
    // What addHandle() does before it sorts (the sweep has no ray accelerator).
    Pending p{};
    quantize(p.min, aabbMin, 0);
    quantize(p.max, aabbMax, 1);
    p.handle = allocHandle();
    Handle* h = getHandle(p.handle);
    h->m_uniqueId = static_cast<int>(p.handle);
    h->m_clientObject = userPtr;
    h->m_collisionFilterGroup = collisionFilterGroup;
    h->m_collisionFilterMask = collisionFilterMask;
    pending_.push_back(p);
    dispatcher_ = dispatcher;
    return h;
}

void RunnerSweep::flush() {
    if (leftCount_ > 0) dropLeft();
    if (pending_.empty()) return;
    const unsigned before = m_numHandles - static_cast<unsigned>(pending_.size());
    if (pending_.size() * kMergeShare <= before) {
        insertOneByOne(before);
    } else {
        mergeEdges(before);
        makePairs();
    }
    pending_.clear();
}

void RunnerSweep::insertOneByOne(unsigned before) {
    // addHandle() from where it sorts, with the count of handles each one had then.
    for (std::size_t j = 0; j < pending_.size(); ++j) {
        const Pending& p = pending_[j];
        Handle* h = getHandle(p.handle);
        const unsigned limit = 2 * (before + static_cast<unsigned>(j) + 1);
        for (int axis = 0; axis < 3; ++axis) {
            m_pHandles[0].m_maxEdges[axis] += 2;
            m_pEdges[axis][limit + 1] = m_pEdges[axis][limit - 1];
            m_pEdges[axis][limit - 1].m_pos = p.min[axis];
            m_pEdges[axis][limit - 1].m_handle = p.handle;
            m_pEdges[axis][limit].m_pos = p.max[axis];
            m_pEdges[axis][limit].m_handle = p.handle;
            h->m_minEdges[axis] = limit - 1;
            h->m_maxEdges[axis] = limit;
        }
        sortMinDown(0, h->m_minEdges[0], dispatcher_, false);
        sortMaxDown(0, h->m_maxEdges[0], dispatcher_, false);
        sortMinDown(1, h->m_minEdges[1], dispatcher_, false);
        sortMaxDown(1, h->m_maxEdges[1], dispatcher_, false);
        sortMinDown(2, h->m_minEdges[2], dispatcher_, true);
        sortMaxDown(2, h->m_maxEdges[2], dispatcher_, true);
    }
}

void RunnerSweep::mergeEdges(unsigned before) {
    // An edge inserted walks down past the higher ones only, so among equal positions the edges already
    // in come first and the new ones follow in the order they came: a stable merge of the sorted lists.
    const std::size_t count = pending_.size();
    const std::size_t total = 2 * (static_cast<std::size_t>(before) + count);
    const auto lower = [](const Edge& a, const Edge& b) { return a.m_pos < b.m_pos; };
    std::vector<Edge> fresh(2 * count), merged(total);
    for (int axis = 0; axis < 3; ++axis) {
        for (std::size_t j = 0; j < count; ++j) {
            fresh[2 * j].m_pos = pending_[j].min[axis];
            fresh[2 * j].m_handle = pending_[j].handle;
            fresh[2 * j + 1].m_pos = pending_[j].max[axis];
            fresh[2 * j + 1].m_handle = pending_[j].handle;
        }
        std::stable_sort(fresh.begin(), fresh.end(), lower);
        Edge* edges = m_pEdges[axis];
        std::merge(edges + 1, edges + 1 + 2 * before, fresh.begin(), fresh.end(), merged.begin(), lower);
        std::copy(merged.begin(), merged.end(), edges + 1);
        edges[total + 1].m_pos = m_handleSentinel;
        edges[total + 1].m_handle = 0;
        for (std::size_t i = 1; i <= total; ++i) {
            Handle* h = getHandle(edges[i].m_handle);
            if (edges[i].IsMax()) h->m_maxEdges[axis] = static_cast<unsigned>(i);
            else h->m_minEdges[axis] = static_cast<unsigned>(i);
        }
        m_pHandles[0].m_maxEdges[axis] = static_cast<unsigned>(total + 1);
    }
}

void RunnerSweep::makePairs() {
    // One by one, a new volume's min edge walking down the pair axis adds a pair with each volume whose max
    // edge it passes and that overlaps it on the other two axes; then its max edge walking down removes the
    // pair with each volume whose min edge it passes and that overlaps it so. Their relative order is the
    // same in the merged axes, so the same calls are made here, in the same order; calls between two of
    // the crowd change nothing and are left out.
    std::vector<int> place(m_maxHandles, -1); // in the batch
    for (std::size_t j = 0; j < pending_.size(); ++j) place[pending_[j].handle] = static_cast<int>(j);
    const Edge* edges = m_pEdges[kPairAxis];
    const unsigned top = 2 * m_numHandles;
    std::vector<Handle*> others; // not of the crowd, in before the volume at hand
    for (unsigned i = 1; i <= top; ++i)
        if (!edges[i].IsMax() && place[edges[i].m_handle] < 0 && !ofTheCrowd(getHandle(edges[i].m_handle)))
            others.push_back(getHandle(edges[i].m_handle));

    std::vector<Handle*> passed;
    for (std::size_t j = 0; j < pending_.size(); ++j) {
        Handle* h = getHandle(pending_[j].handle);
        const auto earlier = [&](unsigned handle) { return place[handle] < static_cast<int>(j); };
        for (const bool adding : {true, false}) {
            // Adding: the max edges above this min edge; removing: the min edges above this max edge.
            const unsigned from = adding ? h->m_minEdges[kPairAxis] : h->m_maxEdges[kPairAxis];
            const auto edgeOf = [&](const Handle* o) {
                return adding ? o->m_maxEdges[kPairAxis] : o->m_minEdges[kPairAxis];
            };
            passed.clear();
            if (ofTheCrowd(h)) {
                for (Handle* o : others)
                    if (edgeOf(o) > from) passed.push_back(o);
                std::sort(passed.begin(), passed.end(),
                          [&](const Handle* a, const Handle* b) { return edgeOf(a) > edgeOf(b); });
            } else {
                for (unsigned i = top; i > from; --i)
                    if ((edges[i].IsMax() != 0) == adding && earlier(edges[i].m_handle))
                        passed.push_back(getHandle(edges[i].m_handle));
            }
            pairWithPassed(h, passed, adding);
        }
        if (!ofTheCrowd(h)) others.push_back(h);
    }
}

void RunnerSweep::pairWithPassed(Handle* h, const std::vector<Handle*>& passed, bool adding) {
    for (Handle* o : passed) {
        if (!testOverlap2D(h, o, 0, 1)) continue;
        if (adding) {
            m_pairCache->addOverlappingPair(h, o);
            if (m_userPairCallback) m_userPairCallback->addOverlappingPair(h, o);
        } else {
            m_pairCache->removeOverlappingPair(h, o, dispatcher_);
            if (m_userPairCallback) m_userPairCallback->removeOverlappingPair(h, o, dispatcher_);
        }
    }
}

void RunnerSweep::destroyProxy(btBroadphaseProxy* proxy, btDispatcher* dispatcher) {
    if (!pending_.empty()) flush();
    if (!discarding_ && !batching_) {
        flush();
        bt32BitAxisSweep3::destroyProxy(proxy, dispatcher);
        return;
    }
    // What removeHandle() does to the pairs, now; its edges go at the next flush (or never, when the
    // sweep is thrown away). Their walk up changes no pair.
    if (!m_pairCache->hasDeferredRemoval()) m_pairCache->removeOverlappingPairsContainingProxy(proxy, dispatcher);
    if (discarding_) return;
    const unsigned handle = static_cast<unsigned>(proxy->m_uniqueId);
    for (int axis = 0; axis < 3; ++axis) m_pHandles[0].m_maxEdges[axis] -= 2;
    freeHandle(handle);
    left_.resize(m_maxHandles, 0);
    left_[handle] = 1;
    ++leftCount_;
}

void RunnerSweep::dropLeft() {
    // The edges left behind are taken out, the others keep their order, as each walk up to the end did.
    const unsigned total = 2 * (m_numHandles + static_cast<unsigned>(leftCount_));
    const unsigned kept = 2 * m_numHandles;
    for (int axis = 0; axis < 3; ++axis) {
        Edge* edges = m_pEdges[axis];
        unsigned to = 1;
        for (unsigned i = 1; i <= total; ++i) {
            if (left_[edges[i].m_handle]) continue;
            edges[to] = edges[i];
            Handle* h = getHandle(edges[i].m_handle);
            if (edges[to].IsMax()) h->m_maxEdges[axis] = to;
            else h->m_minEdges[axis] = to;
            ++to;
        }
        edges[kept + 1].m_pos = m_handleSentinel;
        edges[kept + 1].m_handle = 0;
    }
    std::fill(left_.begin(), left_.end(), 0);
    leftCount_ = 0;
}

void RunnerSweep::setAabb(btBroadphaseProxy* proxy, const btVector3& aabbMin, const btVector3& aabbMax,
                          btDispatcher* dispatcher) {
    flush();
    bt32BitAxisSweep3::setAabb(proxy, aabbMin, aabbMax, dispatcher);
}

void RunnerSweep::calculateOverlappingPairs(btDispatcher* dispatcher) {
    flush();
    bt32BitAxisSweep3::calculateOverlappingPairs(dispatcher);
}

btOverlappingPairCache* RunnerSweep::getOverlappingPairCache() {
    // The pairs wait for the new volumes only: those that left lost theirs already.
    if (!pending_.empty()) flush();
    return m_pairCache;
}

std::vector<std::pair<unsigned, unsigned>> RunnerSweep::edges(int axis) const {
    std::vector<std::pair<unsigned, unsigned>> out;
    for (unsigned i = 1; i <= 2 * m_numHandles; ++i)
        out.emplace_back(m_pEdges[axis][i].m_pos, m_pEdges[axis][i].m_handle);
    return out;
}

} // namespace tw
