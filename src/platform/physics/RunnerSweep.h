#pragma once
// The 3D world's broadphase. Only the physics world and its tests include this.
#include <btBulletCollisionCommon.h>

#include <vector>

namespace tw {

// Bullet's sweep and prune (rings drifting together barely change their order, so a step costs little),
// able to take many volumes in one go. Inserted one by one, each volume's edges walk down past every edge
// above them on all three axes, so showing a landscape of n volumes costs n * n. Between beginBatch() and
// endBatch() a new volume only takes its handle; flush() then merges the new edges into the sorted axes
// and makes the pairs the one-by-one insertions would have made, in the same order, so the world goes on
// exactly as it would have. A volume leaving in a batch loses its pairs and its handle at once, and its
// edges go in the next flush, with those of the others leaving (one by one, each walks up past every edge
// above it). Anything that reads the sweep flushes first.
class RunnerSweep : public bt32BitAxisSweep3 {
public:
    explicit RunnerSweep(unsigned room);

    void beginBatch() { batching_ = true; }
    void endBatch() {
        flush();
        batching_ = false;
    }
    bool batching() const { return batching_; }
    void flush();
    // The sweep is thrown away once its volumes have left: they leave without their edges being moved.
    void discard() { discarding_ = true; }

    btBroadphaseProxy* createProxy(const btVector3& aabbMin, const btVector3& aabbMax, int shapeType, void* userPtr,
                                   int collisionFilterGroup, int collisionFilterMask,
                                   btDispatcher* dispatcher) override;
    void destroyProxy(btBroadphaseProxy* proxy, btDispatcher* dispatcher) override;
    void setAabb(btBroadphaseProxy* proxy, const btVector3& aabbMin, const btVector3& aabbMax,
                 btDispatcher* dispatcher) override;
    void calculateOverlappingPairs(btDispatcher* dispatcher) override;
    btOverlappingPairCache* getOverlappingPairCache() override;

    // For tests, after a flush: the edges of one axis as (position, handle), lowest first.
    std::vector<std::pair<unsigned, unsigned>> edges(int axis) const;

private:
    struct Pending {
        unsigned handle;
        unsigned min[3], max[3];
    };
    void insertOneByOne(unsigned before);
    void dropLeft();
    void mergeEdges(unsigned before);
    void makePairs();
    void pairWithPassed(Handle* h, const std::vector<Handle*>& passed, bool adding);

    std::vector<Pending> pending_;
    std::vector<unsigned char> left_; // by handle: gone, its edges not yet taken out
    std::size_t leftCount_ = 0;
    btDispatcher* dispatcher_ = nullptr;
    bool batching_ = false;
    bool discarding_ = false;
};

} // namespace tw
