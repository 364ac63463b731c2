/*
 * Drives the physics world frame by frame and checks stepping, registration of bodies, collision
 * filtering, the contact and CCD hooks, and how the world is reset and torn down. Most tests build
 * a WorldRig, add bodies and call Frame, whose argument counts frames of 1/60 s. Removing a body
 * marks it as pending, and a later frame that is not paused takes it out of the Bullet world and
 * drops the world's reference. The PhysicsWorld functions act on one current world, so a case that
 * needs a fresh state makes its own rig. The last tests cover a world owned by a proxy task,
 * having no world at all, and a polygon floor.
 */
#include "physics/physics_world.h"

#include <btBulletDynamicsCommon.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "app/pause_mgr.h"
#include "framework/task/ml_task.h"
#include "framework/task/ml_task_system.h"
#include "physics/physics_queries.h"
#include "physics/physics_world_internal.h"
#include "support/framework/print_capture.h"
#include "datakit/col_writer.h"
#include "support/physics/world_rig.h"
#include "support/platform/win32/temp_dir.h"

namespace {

using testsupport::WorldRig;

// Has every category bit set, so as a mask it excludes no category.
constexpr uint32_t kAll = 0xFFFFFFFFu;

// Counts fixed steps, not frames: one frame can bring several ticks or none. It is registered by
// address, so it has to be removed before it goes out of scope.
class TickCounter : public PhysicsTickListener {
public:
    void OnTick(btDynamicsWorld*, float timeStep) override {
        ++ticks;
        lastStep = timeStep;
    }
    int ticks = 0;
    float lastStep = 0.0f;
};

bool InLibraryWorld(const RigidBody* body) {
    // Bullet gives an object its broadphase handle when it enters the world and clears it when it
    // leaves. This shows the real registration, which can differ from the body's own state while a
    // removal is pending.
    return body->GetLibraryBody()->getBroadphaseHandle() != nullptr;
}

TEST(PhysicsWorldTest, FrameDeltasRunFixedStepsUpToTheCap) {
    struct Case {
        float frames;
        // Whole steps of 1/60 s that fit into the delta, at most 5: ten frames still give 5 ticks,
        // and half a frame gives none.
        int ticks;
    } cases[] = {{1.0f, 1}, {2.0f, 2}, {10.0f, 5}, {0.5f, 0}, {0.0f, 0}};
    for (const Case& c : cases) {
        // A new world for each case, so that time left over from one delta cannot add a step to
        // the next.
        WorldRig rig;
        TickCounter counter;
        PhysicsWorld_AddTickListener(&counter);
        rig.Frame(c.frames);
        EXPECT_EQ(counter.ticks, c.ticks) << "delta " << c.frames;
        if (c.ticks > 0) {
            EXPECT_FLOAT_EQ(counter.lastStep, 1.0f / 60.0f);
        }
        PhysicsWorld_RemoveTickListener(&counter);
        rig.Frame(1.0f);
        EXPECT_EQ(counter.ticks, c.ticks) << "a removed listener is not called";
    }
}

TEST(PhysicsWorldTest, HalfFramesAccumulateIntoAStep) {
    WorldRig rig;
    TickCounter counter;
    PhysicsWorld_AddTickListener(&counter);
    rig.Frame(0.5f);
    rig.Frame(0.5f);
    rig.Frame(0.5f);
    // The halves add up to 0.5, 1.0 and 1.5 frames: the second completes a step and the third
    // leaves half a frame waiting.
    EXPECT_EQ(counter.ticks, 1);
    PhysicsWorld_RemoveTickListener(&counter);
}

TEST(PhysicsWorldTest, PauseStopsStepsAndDefersRemoval) {
    WorldRig rig;
    TickCounter counter;
    PhysicsWorld_AddTickListener(&counter);
    RigidBody* body = rig.Box(1.0f, 0.5f, {0, 10, 0}, 1, kAll);
    g_CPauseMgr.SetLevel(1);
    // Requested while paused, so the body has to wait in the pending state, still inside Bullet's
    // world, until a frame runs again.
    PhysicsWorld_RemoveBody(body);
    rig.Frame(3.0f);
    EXPECT_EQ(counter.ticks, 0);
    EXPECT_EQ(body->GetState(), RIGID_BODY_REMOVAL_PENDING);
    EXPECT_TRUE(InLibraryWorld(body));
    // The body hangs in the air, so an unchanged height confirms that gravity was not applied.
    EXPECT_FLOAT_EQ(body->GetPosition().y, 10.0f);

    g_CPauseMgr.SetLevel(0);
    rig.Frame(1.0f);
    EXPECT_EQ(counter.ticks, 1);
    EXPECT_EQ(body->GetState(), RIGID_BODY_OUT_OF_WORLD);
    EXPECT_FALSE(InLibraryWorld(body));
    EXPECT_TRUE(rig.World().GetBodies().empty());
    // The world's reference is gone and the rig's remains, which keeps the body valid for these
    // checks.
    EXPECT_EQ(body->GetRefCount(), 1);
    PhysicsWorld_RemoveTickListener(&counter);
}

TEST(PhysicsWorldTest, RemoveThenAddBeforeAStepKeepsOneRegistration) {
    WorldRig rig;
    RigidBody* body = rig.Box(1.0f, 0.5f, {0, 0, 0}, 1, kAll);
    // One reference from the rig and one from the world.
    EXPECT_EQ(body->GetRefCount(), 2);
    PhysicsWorld_RemoveBody(body);
    // Adding a body whose removal is pending cancels the removal. The second call finds it
    // registered and must not add another list entry or reference.
    PhysicsWorld_AddBody(body);
    PhysicsWorld_AddBody(body);
    rig.Frame(1.0f);
    EXPECT_EQ(body->GetState(), RIGID_BODY_IN_WORLD);
    EXPECT_TRUE(InLibraryWorld(body));
    EXPECT_EQ(rig.World().GetBodies().size(), 1u);
    EXPECT_EQ(body->GetRefCount(), 2);
}

TEST(PhysicsWorldTest, BodiesEnterTheBroadphaseByKind) {
    WorldRig rig;
    RigidBody* staticBody = rig.Box(0.0f, 0.5f, {0, 0, 0}, 1, kAll);
    // Created outside the world, because its flags have to change from static to kinematic before
    // AddBody picks the broadphase group.
    RigidBody* kinematic = rig.Box(0.0f, 0.5f, {5, 0, 0}, 1, kAll, false);
    kinematic->GetLibraryBody()->setCollisionFlags(
        (kinematic->GetLibraryBody()->getCollisionFlags() & ~btCollisionObject::CF_STATIC_OBJECT) |
        btCollisionObject::CF_KINEMATIC_OBJECT);
    PhysicsWorld_AddBody(kinematic);
    RigidBody* dynamic = rig.Box(1.0f, 0.5f, {10, 0, 0}, 1, kAll);
    RigidBody* ghost = rig.GhostBox(0.5f, {15, 0, 0}, 1, kAll);
    struct Case {
        const char* name;
        RigidBody* body;
        // Bullet's own filter group, separate from the game categories: 2 for static objects, 1
        // for the default group and 16 for sensor triggers. The kinematic body is expected in the
        // default group.
        int group;
        // -1 has all bits set. -3 is all bits but the 2 of the static group, so static bodies are
        // not paired with each other.
        int mask;
        // The custom material flag is expected on all four, since Bullet calls the contact-added
        // hook just for contacts in which an object carries it.
        int flags;
        int type;
    } cases[] = {
        {"static", staticBody, 2, -3, btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK, 1},
        {"kinematic", kinematic, 1, -1, btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK, 1},
        {"dynamic", dynamic, 1, -1, btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK, 1},
        {"ghost", ghost, 16, -1,
         btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_NO_CONTACT_RESPONSE |
             btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK,
         2},
    };
    for (const Case& c : cases) {
        const btBroadphaseProxy* proxy = c.body->GetLibraryBody()->getBroadphaseHandle();
        ASSERT_NE(proxy, nullptr) << c.name;
        EXPECT_EQ(proxy->m_collisionFilterGroup, c.group) << c.name;
        EXPECT_EQ(proxy->m_collisionFilterMask, c.mask) << c.name;
        EXPECT_EQ(c.body->GetLibraryBody()->getCollisionFlags(), c.flags) << c.name;
        EXPECT_EQ(c.body->GetType(), c.type) << c.name;
        EXPECT_EQ(c.body->GetLibraryBody()->getUserPointer(), c.body) << c.name;
    }
}

// A dynamic box dropped on a static floor box for two seconds; returns its final height.
float DropOnFloor(WorldRig& rig, RigidBody* box) {
    for (int i = 0; i < 120; ++i) rig.Frame(1.0f);
    return box->GetPosition().y;
}

// Both sides have to agree: the box's mask must contain the floor's category and the floor's mask
// the box's. The middle rows break one side at a time.
TEST(PhysicsWorldTest, CategoriesDecideWhetherBodiesCollide) {
    struct Case {
        const char* name;
        uint32_t boxGroup, boxMask;
        bool rests;
    } cases[] = {
        {"masks meet", 0x02000000, 0x00008000, true},
        {"box mask misses the floor", 0x02000000, 0x01000000, false},
        {"floor mask misses the box", 0x04000000, 0x00008000, false},
        {"mask zero", 0x02000000, 0, false},
    };
    for (const Case& c : cases) {
        WorldRig rig;
        // Half extent 5 around y = -5 puts the top of the floor at y = 0, so a box with half
        // extent 0.5 comes to rest at 0.5.
        rig.Box(0.0f, 5.0f, {0, -5, 0}, 0x00008000, 0x02000000);
        RigidBody* box = rig.Box(1.0f, 0.5f, {0, 2, 0}, c.boxGroup, c.boxMask);
        const float y = DropOnFloor(rig, box);
        if (c.rests) {
            EXPECT_NEAR(y, 0.5f, 0.05f) << c.name;
        } else {
            EXPECT_LT(y, -1.0f) << c.name;
        }
    }
}

// A mask of 0 switches off collisions, but a query compares its filter mask with the body's
// category and ignores the body's own mask.
TEST(PhysicsWorldTest, MaskZeroBodyIsStillFoundByQueries) {
    WorldRig rig;
    RigidBody* article = rig.Box(0.0f, 0.5f, {0, 0, 5}, 0x02000000, 0);
    ContactFilterNotMe filter(0x02000000, nullptr);
    Contact hit{};
    ASSERT_TRUE(PhysicsWorld_RayTest({0, 0, 0}, {0, 0, 10}, &filter, &hit));
    EXPECT_EQ(hit.secondBody, article);
}

class NoResponseBody : public RigidBody {
public:
    using RigidBody::RigidBody;
    // Refuses the push against any partner; the contact itself is still found and reported.
    bool NeedsResponse(RigidBody*) override { return false; }
};

TEST(PhysicsWorldTest, ResponseVetoGivesContactsWithoutPush) {
    WorldRig rig;
    rig.Box(0.0f, 5.0f, {0, -5, 0}, 0x00008000, 0x02000000);
    BoxShape* shape = new BoxShape(0.5f, 0.5f, 0.5f);
    RigidBody* box = rig.Keep(new NoResponseBody(1.0f, shape, testsupport::TranslationMatrix(0, 1, 0)));
    shape->Release();
    // The masks meet here, so the veto is what lets the box fall through.
    box->SetCollisionCategories(0x02000000, 0x00008000);
    int contacts = 0;
    struct Counter {
        int* count;
        void On(const Contact*) { ++*count; }
    } counter{&contacts};
    // The callback keeps the address of the counter, which therefore has to stay alive while
    // frames run.
    box->SetContactCallback(ContactCallback(&counter, &Counter::On));
    PhysicsWorld_AddBody(box);
    const float y = DropOnFloor(rig, box);
    // Together these two checks separate reporting from response: contacts were counted, yet the
    // box sank below the floor.
    EXPECT_GT(contacts, 0);
    EXPECT_LT(y, -1.0f);
}

// Calls the hook directly with a hand-made contact point, so no world or step is involved.
TEST(PhysicsWorldTest, ContactHookClampsRestitution) {
    btCollisionObject a, b;
    btSphereShape sphere(1.0f);
    a.setCollisionShape(&sphere);
    b.setCollisionShape(&sphere);
    btCollisionObjectWrapper wrapA(nullptr, &sphere, &a, a.getWorldTransform(), -1, -1);
    btCollisionObjectWrapper wrapB(nullptr, &sphere, &b, b.getWorldTransform(), -1, -1);
    struct Case {
        float in;
        // Limited to 0 to 1: 1.5 becomes 1 and -0.2 becomes 0. NaN must end as 1; since it fails
        // every ordered comparison, the way the limits are tested decides this case.
        float out;
    } cases[] = {{1.5f, 1.0f},  {1.0f, 1.0f}, {0.5f, 0.5f}, {0.0f, 0.0f},
                 {-0.2f, 0.0f}, {std::numeric_limits<float>::quiet_NaN(), 1.0f}};
    for (const Case& c : cases) {
        btManifoldPoint point(btVector3(0, 0, 0), btVector3(0, 0, 0), btVector3(0, 1, 0), -0.01f);
        point.m_combinedRestitution = c.in;
        EXPECT_TRUE(CustomContactAddedCallback(point, &wrapA, 0, 0, &wrapB, 0, 0));
        EXPECT_FLOAT_EQ(point.m_combinedRestitution, c.out) << c.in;
    }
}

// Records every call of the CCD hook.
int g_CcdCalls = 0;
// A plain function, as the routine is set by function pointer, which is why the count is global.
// It leaves the motion unchanged.
void CountingCcd(btTransform*, float, btRigidBody*, btDynamicsWorld*) {
    ++g_CcdCalls;
}

TEST(PhysicsWorldTest, CcdRunsOnlyAboveTheThreshold) {
    struct Case {
        float threshold;
        float speed;  // units per second along x
        // The threshold is compared with the distance of one step: 30 units per second is 0.5 per
        // step and stays below 1, while 120 is 2 and triggers the routine. A threshold of 0 turns
        // it off, even at 10 units per step.
        int calls;
    } cases[] = {{0.0f, 600.0f, 0}, {1.0f, 30.0f, 0}, {1.0f, 120.0f, 1}};
    for (const Case& c : cases) {
        WorldRig rig;
        PhysicsWorld_SetGravityY(0.0f);
        RigidBody* body = rig.Sphere(1.0f, 0.5f, {0, 0, 0}, 1, kAll);
        body->GetLibraryBody()->setCcdMotionThreshold(c.threshold);
        body->GetLibraryBody()->setLinearVelocity(btVector3(c.speed, 0, 0));
        g_CcdCalls = 0;
        PhysicsWorld_SetCcdRoutine(&CountingCcd);
        rig.Frame(1.0f);
        // Setting null brings back the default routine, which the check after the loop confirms.
        // Without it the counting routine would stay in place for later tests.
        PhysicsWorld_SetCcdRoutine(nullptr);
        EXPECT_EQ(g_CcdCalls, c.calls) << c.threshold << " " << c.speed;
    }
    EXPECT_EQ(PhysicsWorld_GetCcdRoutine(), &CCDMotionClamping);
}

// A fast sphere heading for a thin wall at x = 5 (faces at 4.9 and 5.1).
struct CcdScene {
    // Takes over the caller's reference to moverShape and releases it once the body has been made,
    // so the caller must not release it again.
    explicit CcdScene(WorldRig& rig, CollisionShape* moverShape, const D3DXVECTOR3& rotation = {0, 0, 0}) {
        PhysicsWorld_SetGravityY(0.0f);
        BoxShape* wallShape = new BoxShape(0.1f, 5.0f, 5.0f);
        wall = rig.Keep(new RigidBody(0.0f, wallShape, testsupport::TranslationMatrix(5, 0, 0)));
        wallShape->Release();
        wall->SetCollisionCategories(0x00008000, kAll);
        PhysicsWorld_AddBody(wall);
        mover = rig.Keep(new RigidBody(1.0f, moverShape, D3DXVECTOR3(0, 0, 0), rotation));
        moverShape->Release();
        // The mover's mask contains the wall's category and the wall accepts everything, so the
        // two may collide.
        mover->SetCollisionCategories(0x02000000, 0x00008000);
        PhysicsWorld_AddBody(mover);
        btRigidBody* body = mover->GetLibraryBody();
        body->setCcdSweptSphereRadius(0.2f);
        body->setLinearVelocity(btVector3(600.0f, 30.0f, 0.0f));
        // Where the body would end up unhindered: 600 / 60 = 10 units along x, far behind the wall
        // at 5, and 0.5 along y. The clamp routine receives this transform and may rewrite it.
        body->predictIntegratedTransform(1.0f / 60.0f, predicted);
    }
    RigidBody* wall;
    RigidBody* mover;
    btTransform predicted;
};

TEST(PhysicsWorldTest, CcdClampSlidesAConvexBodyAlongTheWall) {
    // Both rotations must give the same result, because the sweep follows the velocity and not the
    // body's own axes.
    const D3DXVECTOR3 rotations[] = {{0, 0, 0}, {0, 1.5707964f, 0}};  // the second: local z along x
    for (const D3DXVECTOR3& rotation : rotations) {
        WorldRig rig;
        CcdScene scene(rig, new SphereShape(0.5f), rotation);
        btRigidBody* body = scene.mover->GetLibraryBody();
        CCDMotionClamping(&scene.predicted, 1.0f / 60.0f, body, rig.World().GetDynamicsWorld());
        // The swept sphere reaches the face at 4.9 after 4.7 of the 10 units.
        const float fraction = 4.7f / 10.0f;
        const btVector3 v = body->getLinearVelocity();
        // The x speed falls from 600 to about 0.618 * 0.47 * 600 = 174.3, which moves the body
        // about 2.9 units in the step and keeps it in front of the wall.
        EXPECT_NEAR(v.x(), 0.618f * fraction * 600.0f, 3.0f) << rotation.y;
        // The speed along the wall is kept in full, so the body slides instead of stopping.
        EXPECT_NEAR(v.y(), 30.0f, 1e-3f) << rotation.y;
        EXPECT_NEAR(v.z(), 0.0f, 1e-3f) << rotation.y;
        EXPECT_FLOAT_EQ(body->getHitFraction(), 0.0f);
        EXPECT_NEAR(scene.predicted.getOrigin().x(), v.x() / 60.0f, 1e-4f);
        EXPECT_LT(scene.predicted.getOrigin().x(), 4.9f);
    }
}

// A compound is not a convex shape, so the routine must leave both the predicted position and the
// velocity as they were.
TEST(PhysicsWorldTest, CcdClampLeavesNonConvexBodiesAlone) {
    WorldRig rig;
    CompoundShape* compound = new CompoundShape();
    SphereShape* child = new SphereShape(0.5f);
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    compound->AddChild(child, identity);
    child->Release();
    CcdScene scene(rig, compound);
    btRigidBody* body = scene.mover->GetLibraryBody();
    // Copied beforehand, because the routine works on the transform through a pointer.
    const btVector3 before = scene.predicted.getOrigin();
    CCDMotionClamping(&scene.predicted, 1.0f / 60.0f, body, rig.World().GetDynamicsWorld());
    EXPECT_EQ(scene.predicted.getOrigin(), before);
    EXPECT_FLOAT_EQ(body->getLinearVelocity().x(), 600.0f);
}

TEST(PhysicsWorldTest, ProxyResetRestoresGravityAndBodiesCanRegisterAgain) {
    testsupport::WorldRig rig;  // frame timer and pause level; its own world is replaced below
    MlTaskSystem system;
    MlTask* root = new MlTask(&system);
    // The proxy brings its own world, which becomes the current one for the PhysicsWorld
    // functions.
    DynamicsWorldProxy* proxy = DynamicsWorldProxy_Create(root);
    ASSERT_EQ(DynamicsWorldProxy_Get(), proxy);
    ASSERT_EQ(PhysicsWorld_Get(), proxy->GetWorld());

    BoxShape* shape = new BoxShape(0.5f, 0.5f, 0.5f);
    // Owned by the test and not by a rig, so the counts below show just the test's reference and
    // the world's.
    RigidBody* body = new RigidBody(1.0f, shape, testsupport::TranslationMatrix(0, 0, 0));
    shape->Release();
    PhysicsWorld_AddBody(body);
    PhysicsWorld_SetGravityY(-5.0f);
    EXPECT_FLOAT_EQ(PhysicsWorld_GetDynamicsWorld()->getGravity().y(), -5.0f);

    DynamicsWorld_ClearBodies();
    // Clearing also undoes the gravity set above and returns to -20.
    EXPECT_FLOAT_EQ(PhysicsWorld_GetDynamicsWorld()->getGravity().y(), -20.0f);
    EXPECT_EQ(body->GetState(), RIGID_BODY_OUT_OF_WORLD);
    // The cleared world has given up its reference.
    EXPECT_EQ(body->GetRefCount(), 1);

    // An owner that still thinks the body registered turns it off and on again.
    PhysicsWorld_RemoveBody(body);
    // Removing a body that is already out must leave it out and not mark it as pending, or the
    // following AddBody would take it for one that is still registered.
    EXPECT_EQ(body->GetState(), RIGID_BODY_OUT_OF_WORLD);
    PhysicsWorld_AddBody(body);
    EXPECT_EQ(body->GetState(), RIGID_BODY_IN_WORLD);
    EXPECT_TRUE(InLibraryWorld(body));
    EXPECT_EQ(PhysicsWorld_Get()->GetBodies().size(), 1u);

    // Once the cleanup has run, the proxy and its world are gone. The body has been taken out but
    // lives on through the test's reference.
    root->Kill();
    system.RunCleanUp();
    EXPECT_EQ(DynamicsWorldProxy_Get(), nullptr);
    EXPECT_EQ(PhysicsWorld_Get(), nullptr);
    EXPECT_EQ(body->GetState(), RIGID_BODY_OUT_OF_WORLD);
    body->Release();
}

TEST(PhysicsWorldTest, WithoutAWorldFunctionsDoNothing) {
    // A precondition: earlier tests must have torn down their worlds, otherwise the calls below
    // would act on a real one.
    ASSERT_EQ(PhysicsWorld_Get(), nullptr);
    BoxShape* shape = new BoxShape(0.5f, 0.5f, 0.5f);
    RigidBody* body = new RigidBody(1.0f, shape, testsupport::TranslationMatrix(1, 2, 3));
    shape->Release();
    PhysicsWorld_AddBody(body);
    PhysicsWorld_RemoveBody(body);
    PhysicsWorld_SetGravityY(-5.0f);
    PhysicsWorld_Reset();
    EXPECT_EQ(body->GetState(), RIGID_BODY_OUT_OF_WORLD);
    EXPECT_EQ(PhysicsWorld_GetDynamicsWorld(), nullptr);
    ContactFilterNotMe filter(kAll, nullptr);
    Contact out{};
    // A marker that every refused query has to leave in place.
    out.value = 7.0f;
    EXPECT_FALSE(PhysicsWorld_RayTest({0, 0, 0}, {1, 0, 0}, &filter, &out));
    EXPECT_FALSE(PhysicsWorld_Cast({0, 0, 0}, {1, 0, 0}, 1.0f, &filter, &out));
    EXPECT_FALSE(PhysicsWorld_WideningSweep({0, 0, 0}, {1, 0, 0}, 1.0f, &filter, &out));
    EXPECT_FALSE(PhysicsWorld_ContactTest(body, &filter, &out));
    EXPECT_FALSE(PhysicsWorld_RayTestBody({0, 0, 0}, {1, 0, 0}, body, kAll, &out));
    EXPECT_FALSE(PhysicsWorld_IsBodyInWorld(body));
    EXPECT_FLOAT_EQ(out.value, 7.0f);
    // The pose comes from the body itself and stays readable without a world.
    EXPECT_FLOAT_EQ(body->GetPosition().z, 3.0f);
    body->Release();
}

TEST(PhysicsWorldTest, BoxComesToRestOnAPolygonFloor) {
    testsupport::TempDir dir;
    // Declared ahead of the rig, so the directory and the changed working directory last until the
    // rig has been destroyed.
    testsupport::CurrentDirScope cwd(dir.Path());
    WorldRig rig;
    // Without a floor the checks below would mean nothing, so a failure ends the test here.
    ASSERT_NE(rig.StageFloor(0x00808000, 0x00808000), nullptr);
    RigidBody* box = rig.Box(1.0f, 0.5f, {2, 3, 1}, 0x02000000, 0x00808000);
    // Four seconds of simulated time for the box to drop, settle and lose its remaining motion.
    for (int i = 0; i < 240; ++i) rig.Frame(1.0f);
    // Resting flat on a face: the centre half a box above the floor, no tilt left.
    EXPECT_NEAR(box->GetPosition().y, 0.5f, 0.02f);
    EXPECT_NEAR(box->GetRotation().x, 0.0f, 0.01f);
    EXPECT_NEAR(box->GetRotation().z, 0.0f, 0.01f);
    // A nearly zero speed tells a box at rest from one that merely passes the right height.
    EXPECT_LT(box->GetLibraryBody()->getLinearVelocity().length(), 0.05f);
}

}  // namespace
