#pragma once
// Bullet's side of the 3D physics world: the dynamics world as the runner uses it and the sweep it sorts
// volumes in. Only PhysicsWorld includes this.
#include <btBulletDynamicsCommon.h>

#include <cstddef>
#include <memory>
#include <vector>

#include "platform/physics/RunnerSweep.h"

namespace tw {

// Bullet's world, with less to do per step than its own loops:
// - moving triggers get no velocity: they push nothing, so working out how fast each one turns and slides
//   every step (most moving volumes are rings) would be wasted;
// - only the volumes placed since the last step and the bodies are boxed again; Bullet would box every
//   moving volume, and one that stood still since its last boxing would get the box it has.
class RunnerWorld : public btDiscreteDynamicsWorld {
public:
    using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;

    // `o` was put somewhere (or entered the world): box it in the next step.
    void moved(btCollisionObject& o) { moved_.push_back(&o); }
    // The next step boxes every volume as Bullet does (after all were put into a new sweep).
    void reboxAll() { reboxAll_ = true; }
    // A solid volume that moves by being placed: Bullet works out its velocity each step from its moves.
    void addKinematicSolid(btRigidBody& body) { kinematicSolids_.push_back(&body); }
    // `o` leaves the world: it is forgotten here first.
    void leaving(btCollisionObject& o);

protected:
    void updateAabbs() override;
    void saveKinematicState(btScalar timeStep) override;

private:
    std::vector<btCollisionObject*> moved_;
    std::vector<btRigidBody*> kinematicSolids_;
    std::vector<unsigned char> marks_; // by place in the world: boxed in this step
    bool reboxAll_ = false;
};

struct BulletScene {
    // Bullet's default pools hold 4,096 contact manifolds and 4,096 pair algorithms, laid out in full
    // whenever a world is made (3-4 ms at each launch and reload); a landscape keeps a few dozen. Past the
    // pools Bullet allocates as it needs, with the same results.
    static btDefaultCollisionConstructionInfo poolSizes();
    btDefaultCollisionConfiguration config{poolSizes()};
    btCollisionDispatcher dispatcher{&config};
    unsigned room;
    std::unique_ptr<RunnerSweep> broadphase;
    btSequentialImpulseConstraintSolver solver;
    RunnerWorld world;

    BulletScene();
    ~BulletScene();
    // Makes room for `count` volumes: a larger sweep, the volumes moved into it in the order they are in
    // (in one batch). Their pairs are found again in the next step.
    void makeRoom(std::size_t count);
};

} // namespace tw
