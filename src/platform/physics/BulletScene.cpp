#include "platform/physics/BulletScene.h"

#include <LinearMath/btQuickprof.h>

#include <algorithm>

namespace tw {

namespace {

// Room for this many volumes in a fresh world. The sweep's tables are made at this size with every
// (re)load of the scene, so it is no larger than a long run needs (a few hundred volumes); a bigger scene
// doubles them when they are full.
constexpr unsigned kFirstRoom = 4096;

// Bullet times each part of its step for its own profiler, which nobody reads here: two clock reads a part.
void enterNoZone(const char*) {}
void leaveNoZone() {}

} // namespace

void RunnerWorld::leaving(btCollisionObject& o) {
    std::erase(moved_, &o);
    if (btRigidBody* body = btRigidBody::upcast(&o)) std::erase(kinematicSolids_, body);
}

void RunnerWorld::updateAabbs() {
    if (reboxAll_) {
        reboxAll_ = false;
        moved_.clear();
        btDiscreteDynamicsWorld::updateAabbs();
        return;
    }
    for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i)
        if (!m_nonStaticRigidBodies[i]->isStaticOrKinematicObject()) moved_.push_back(m_nonStaticRigidBodies[i]);
    // In the world's order, as Bullet's loop: the sweep makes its pairs in the order the boxes come. Many
    // are marked in a table by their place in the world, a few sorted.
    const auto rebox = [this](btCollisionObject* o) {
        if (getForceUpdateAllAabbs() || o->isActive()) updateSingleAabb(o);
    };
    const std::size_t count = static_cast<std::size_t>(m_collisionObjects.size());
    if (moved_.size() * 16 < count) {
        std::sort(moved_.begin(), moved_.end(), [](const btCollisionObject* a, const btCollisionObject* b) {
            return a->getWorldArrayIndex() < b->getWorldArrayIndex();
        });
        moved_.erase(std::unique(moved_.begin(), moved_.end()), moved_.end());
        for (btCollisionObject* o : moved_) rebox(o);
    } else {
        marks_.assign(count, 0);
        for (btCollisionObject* o : moved_) marks_[static_cast<std::size_t>(o->getWorldArrayIndex())] = 1;
        for (std::size_t i = 0; i < count; ++i)
            if (marks_[i]) rebox(m_collisionObjects[static_cast<int>(i)]);
    }
    moved_.clear();
}

void RunnerWorld::saveKinematicState(btScalar timeStep) {
    for (btRigidBody* body : kinematicSolids_)
        if (body->getActivationState() != ISLAND_SLEEPING) body->saveKinematicState(timeStep);
}

btDefaultCollisionConstructionInfo BulletScene::poolSizes() {
    btDefaultCollisionConstructionInfo info;
    info.m_defaultMaxPersistentManifoldPoolSize = 256;
    info.m_defaultMaxCollisionAlgorithmPoolSize = 256;
    return info;
}

BulletScene::BulletScene()
    : room(kFirstRoom),
      broadphase(std::make_unique<RunnerSweep>(room)),
      world(&dispatcher, broadphase.get(), &solver, &config) {
    btSetCustomEnterProfileZoneFunc(enterNoZone);
    btSetCustomLeaveProfileZoneFunc(leaveNoZone);
    world.setForceUpdateAllAabbs(false);
}

BulletScene::~BulletScene() = default;

void BulletScene::makeRoom(std::size_t count) {
    if (count <= room) return;
    while (room < count) room *= 2;
    struct Held {
        btRigidBody* body;
        int group, mask;
    };
    const bool batching = broadphase->batching();
    broadphase->flush();
    std::vector<Held> held;
    btCollisionObjectArray& all = world.getCollisionObjectArray();
    for (int i = 0; i < all.size(); ++i) {
        const btBroadphaseProxy* proxy = all[i]->getBroadphaseHandle();
        held.push_back({btRigidBody::upcast(all[i]), proxy->m_collisionFilterGroup, proxy->m_collisionFilterMask});
    }
    // From the last: each leaves from the end of the world's lists, which keeps the order of the rest.
    broadphase->discard();
    for (auto it = held.rbegin(); it != held.rend(); ++it) world.removeRigidBody(it->body);
    auto larger = std::make_unique<RunnerSweep>(room);
    larger->beginBatch();
    world.setBroadphase(larger.get());
    for (const Held& h : held) world.addRigidBody(h.body, h.group, h.mask);
    if (!batching) larger->endBatch();
    broadphase = std::move(larger);
    // Each got the box of where it is, without the margin Bullet gives the boxes of moving volumes.
    world.reboxAll();
}

} // namespace tw
