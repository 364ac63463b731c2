/*
 * Checks how a CollisionObj links a rigid body to a scene node. A dynamic body writes its pose to
 * the node and follows a moving parent, while a kinematic node drives its body. The fixture builds
 * a physics world, a task system and a scene manager, and the pose tests hang their bodies below
 * the manager's root node and call Main or LateMain by hand. The other tests use objects without a
 * node to check the kinematic flag, removal from the world and the hit listeners.
 */
#include "scene/collision_obj.h"

#include <btBulletDynamicsCommon.h>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "framework/task/ml_task.h"
#include "framework/task/ml_task_system.h"
#include "physics/collision_shape.h"
#include "physics/physics_world.h"
#include "physics/rigid_body.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scene/node/scene_node.h"
#include "scenegfx/math/ka_math_types.h"
#include "support/physics/world_rig.h"

namespace {

// The translation sits in elements 12 to 14, so a move by (5, 0, 0) puts 5 in m[12], the element
// the tests read back.
KaMatrix CollisionTestMove(float x, float y, float z) {
    KaMatrix m{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1}};
    return m;
}

// The caller owns the one reference to the returned body. The shape's creation reference is
// dropped here, which leaves the body to keep its shape alive.
RigidBody* NewBox(float mass, float x, float y, float z) {
    BoxShape* shape = new BoxShape(0.5f, 0.5f, 0.5f);
    RigidBody* body = new RigidBody(mass, shape, testsupport::TranslationMatrix(x, y, z));
    shape->Release();
    body->SetCollisionCategories(0x02000000, 0);
    return body;
}

class CollisionObjTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_Rig = std::make_unique<testsupport::WorldRig>();
        PhysicsWorld_SetGravityY(0.0f);
        m_Tasks = std::make_unique<MlTaskSystem>();
        // A failed assertion leaves SetUp at once, so the root node is not asked for without a
        // scene manager.
        ASSERT_NE(SceneMgr_Create(new MlTask(m_Tasks.get())), nullptr);
        m_Root = SceneMgr_GetRootNode();
    }
    // Teardown runs against the order of SetUp: the task system, which carries the scene manager's
    // task, goes while the physics rig still exists.
    void TearDown() override {
        m_Tasks.reset();
        m_Rig.reset();
    }
    // A node under the parent carrying a new collision object; the tree keeps the references.
    CollisionObj* Hang(SceneNode* parent, RigidBody* body, int32_t kinematic, const KaMatrix& local) {
        SceneNode* node = new SceneNode(parent, local);
        auto* object = new CollisionObj(body, kinematic);
        node->Attach(object);
        // All three creation references end here, including the caller's one to the body. A test
        // must therefore release neither the body it passed in nor the returned object.
        object->Release();
        node->Release();
        body->Release();
        return object;
    }

    std::unique_ptr<testsupport::WorldRig> m_Rig;
    std::unique_ptr<MlTaskSystem> m_Tasks;
    SceneNode* m_Root = nullptr;
};

TEST_F(CollisionObjTest, DynamicBodyUnderTheRootGivesItsNodeTheExactTransform) {
    RigidBody* body = NewBox(1.0f, 0, 0, 0);
    CollisionObj* object = Hang(m_Root, body, 0, CollisionTestMove(0, 0, 0));
    EXPECT_EQ(body->GetOwner(), object);
    EXPECT_EQ(body->GetState(), RIGID_BODY_IN_WORLD);
    D3DXMATRIX pose;
    D3DXMatrixRotationYawPitchRoll(&pose, 0.3f, 0.2f, 0.1f);
    pose._41 = 1.5f;
    pose._42 = -2.0f;
    pose._43 = 7.25f;
    body->SetWorldMatrix(pose);
    // The expected pose is read back from the body, so rounding inside SetWorldMatrix cannot
    // matter and the node can be compared without a tolerance.
    const D3DXMATRIX expected = body->GetWorldMatrix();
    object->Main();
    const KaMatrix& local = object->GetNode()->GetLocalMatrix();
    for (int i = 0; i < 16; ++i) EXPECT_EQ(local.m[i], (&expected._11)[i]) << i;
}

TEST_F(CollisionObjTest, DynamicBodyIsCarriedByAMovingParent) {
    SceneNode* parent = new SceneNode(m_Root, CollisionTestMove(0, 0, 0));
    parent->Release();
    RigidBody* body = NewBox(1.0f, 1, 0, 0);
    CollisionObj* object = Hang(parent, body, 0, CollisionTestMove(0, 0, 0));
    m_Root->Main();  // first synchronisation: remembers the parent
    // The body starts at x 1 under a parent at 0. Moving the parent to 5 must carry the body to 1
    // + 5 = 6, while the node's local x stays 1.
    parent->SetLocalMatrix(CollisionTestMove(5, 0, 0));
    m_Root->Main();
    EXPECT_NEAR(body->GetPosition().x, 6.0f, 1e-5f);
    const KaMatrix& local = object->GetNode()->GetLocalMatrix();
    EXPECT_NEAR(local.m[12], 1.0f, 1e-5f);
    EXPECT_NEAR(object->GetNode()->GetWorldMatrix().m[12], 6.0f, 1e-5f);
}

TEST_F(CollisionObjTest, KinematicNodeDrivesItsBodyInLateMain) {
    RigidBody* body = NewBox(0.0f, 0, 0, 0);
    CollisionObj* object = Hang(m_Root, body, 1, CollisionTestMove(0, 0, 0));
    object->GetNode()->SetLocalMatrix(CollisionTestMove(2, 3, 4));
    m_Root->Main();
    EXPECT_FLOAT_EQ(body->GetPosition().x, 0.0f);  // the node ran Main, the body waits
    m_Root->LateMain();
    EXPECT_FLOAT_EQ(body->GetPosition().x, 2.0f);
    EXPECT_FLOAT_EQ(body->GetPosition().z, 4.0f);
    // Bullet reads a kinematic body's pose from its motion state at each step, so the motion state
    // has to hold the new pose as well as the body.
    btTransform motion;
    body->GetLibraryBody()->getMotionState()->getWorldTransform(motion);
    EXPECT_FLOAT_EQ(motion.getOrigin().y(), 3.0f);
}

TEST_F(CollisionObjTest, KinematicFlagConvertsOnlyMassZeroBodies) {
    struct Case {
        float mass;
        int32_t kinematic;
        bool libraryKinematic;
        int activation;
    } cases[] = {{0.0f, 1, true, DISABLE_DEACTIVATION}, {1.0f, 1, false, ACTIVE_TAG}, {0.0f, 0, false, ISLAND_SLEEPING}};  // a static body enters the world asleep
    for (const Case& c : cases) {
        RigidBody* body = NewBox(c.mass, 0, 0, 0);
        auto* object = new CollisionObj(body, c.kinematic);
        btRigidBody* library = body->GetLibraryBody();
        EXPECT_EQ(library->isKinematicObject(), c.libraryKinematic) << c.mass << c.kinematic;
        // Bullet keeps separate flags for static and kinematic, so a converted body must lose the
        // first when it gains the second.
        EXPECT_EQ(library->isStaticObject(), c.mass == 0.0f && !c.libraryKinematic) << c.mass << c.kinematic;
        EXPECT_EQ(library->getActivationState(), c.activation) << c.mass << c.kinematic;
        object->Release();
        body->Release();
    }
}

TEST_F(CollisionObjTest, DestructionRemovesTheBodyAtTheNextStepAndClearsItsOwner) {
    RigidBody* body = NewBox(1.0f, 0, 0, 0);
    auto* object = new CollisionObj(body, 0);
    object->SetEnabled(0);
    EXPECT_EQ(body->GetState(), RIGID_BODY_REMOVAL_PENDING);
    // Enabling again before the next step cancels the pending removal.
    object->SetEnabled(1);
    EXPECT_EQ(body->GetState(), RIGID_BODY_IN_WORLD);
    object->Release();
    EXPECT_EQ(body->GetOwner(), nullptr);
    EXPECT_EQ(body->GetState(), RIGID_BODY_REMOVAL_PENDING);
    // The step carries out the removal. The count of 1 afterwards is the test's own reference, so
    // the world and the object have let go of theirs.
    m_Rig->Frame(1.0f);
    EXPECT_EQ(body->GetState(), RIGID_BODY_OUT_OF_WORLD);
    EXPECT_EQ(body->GetRefCount(), 1);
    body->Release();
}

TEST_F(CollisionObjTest, HitListenersRunInKeyOrder) {
    struct Recorder {
        std::vector<int>* log;
        int id;
        void OnHit(E_RAYCAST_TYPE type, const Contact& contact, void* data) {
            // One number holds the whole call: id 1, type 1, value 3 and a non-null data pointer
            // give 100 + 10 + 3 + 1 = 114.
            log->push_back(id * 100 + type * 10 + static_cast<int>(contact.value) + (data != nullptr ? 1 : 0));
        }
    };
    std::vector<int> log;
    Recorder recorders[2] = {{&log, 1}, {&log, 2}};
    RigidBody* body = NewBox(1.0f, 0, 0, 0);
    auto* object = new CollisionObj(body, 0);
    // The second recorder is connected first, so a log that starts with id 1 shows that the key
    // and not the time of connection sets the order. Connecting an equal listener again reports
    // false and adds no third call.
    HitSignal::Connect(object->GetHitListeners(), HitListener(&recorders[1], &Recorder::OnHit));
    HitSignal::Connect(object->GetHitListeners(), HitListener(&recorders[0], &Recorder::OnHit));
    EXPECT_FALSE(HitSignal::Connect(object->GetHitListeners(), HitListener(&recorders[0], &Recorder::OnHit)).second);
    Contact contact{};
    contact.value = 3.0f;
    int data = 0;
    object->CallHitDelegates(RAYCAST_TYPE_ALLY_CANNON, contact, &data);
    EXPECT_EQ(log, (std::vector<int>{114, 214}));
    object->Release();
    body->Release();
}

}  // namespace
