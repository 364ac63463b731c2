/*
 * Checks rigid bodies and ghosts in two settings: built directly and read back through their
 * matrices, angles and Bullet state, or placed in a WorldRig and stepped until contacts reach
 * their callbacks. A ContactLog bound to a body collects what that body is told, and the tests
 * read body order, normal, point and attributes from it. Tests that create a shape themselves
 * release their own reference once the bodies hold theirs. The last test covers the helpers that
 * convert between angles and matrices.
 */
#include "physics/rigid_body.h"

#include <btBulletDynamicsCommon.h>
#include <gtest/gtest.h>

#include <vector>

#include "enemy/troop/geometry_helpers.h"
#include "physics/physics_world_internal.h"
#include "physics/polygons_shape.h"
#include "support/framework/print_capture.h"
#include "datakit/col_writer.h"
#include "support/physics/world_rig.h"
#include "support/platform/win32/temp_dir.h"

namespace {

using testsupport::WorldRig;

// Copies each contact by value, so the tests don't depend on the pointed-to Contact lasting beyond
// the callback.
struct ContactLog {
    std::vector<Contact> contacts;
    void On(const Contact* contact) { contacts.push_back(*contact); }
};

TEST(RigidBodyTest, ConstructorsPlaceTheBody) {
    // These are half extents, so the edges are 2, 4 and 6. With mass 2 the inertia about y is 2 /
    // 12 * (2 * 2 + 6 * 6) = 6.667, and its inverse, checked last in the loop, is 0.15.
    BoxShape* shape = new BoxShape(1.0f, 2.0f, 3.0f);
    D3DXMATRIX start;
    D3DXMatrixRotationY(&start, 1.5707964f);
    // D3DXMatrixRotationY writes the whole matrix, so the translation, held in the fourth row, has
    // to be set after it.
    start._41 = 4.0f;
    start._42 = 5.0f;
    start._43 = 6.0f;
    RigidBody fromMatrix(2.0f, shape, start);
    RigidBody fromAngles(2.0f, shape, D3DXVECTOR3(4, 5, 6), D3DXVECTOR3(0, 1.5707964f, 0));
    // One reference belongs to this test and one to each body.
    EXPECT_EQ(shape->GetRefCount(), 3);
    for (const RigidBody* body : {&fromMatrix, &fromAngles}) {
        const D3DXMATRIX m = body->GetWorldMatrix();
        // A quarter turn about y: local x goes to world -z, local z to world x.
        EXPECT_NEAR(m._11, 0.0f, 1e-6f);
        EXPECT_NEAR(m._13, -1.0f, 1e-6f);
        EXPECT_NEAR(m._31, 1.0f, 1e-6f);
        EXPECT_NEAR(m._22, 1.0f, 1e-6f);
        EXPECT_FLOAT_EQ(m._41, 4.0f);
        EXPECT_FLOAT_EQ(m._43, 6.0f);
        EXPECT_FLOAT_EQ(m._44, 1.0f);
        EXPECT_NEAR(body->GetRotation().y, 1.5707964f, 1e-5f);
        EXPECT_EQ(body->GetState(), RIGID_BODY_OUT_OF_WORLD);
        EXPECT_EQ(body->GetGroup(), 0u);
        EXPECT_EQ(body->GetMask(), 0u);
        EXPECT_EQ(body->GetOwner(), nullptr);
        EXPECT_FALSE(body->HasContactCallback());
        // Mass 2 gives the box's inertia; y is the axis of the 1 x 3 face.
        EXPECT_NEAR(body->GetLibraryBody()->getInvInertiaDiagLocal().y(), 1.0f / (2.0f / 12.0f * (4 + 36)), 1e-5f);
    }
    shape->Release();
}

TEST(RigidBodyTest, MassZeroIsStaticWithoutInertia) {
    BoxShape* shape = new BoxShape(1.0f, 1.0f, 1.0f);
    RigidBody body(0.0f, shape, testsupport::TranslationMatrix(0, 0, 0));
    shape->Release();
    // Bullet treats mass 0 as immovable: the inverse mass and inverse inertia are both zero, so no
    // force or impulse changes the body's motion.
    EXPECT_TRUE(body.GetLibraryBody()->isStaticObject());
    EXPECT_FLOAT_EQ(body.GetLibraryBody()->getInvMass(), 0.0f);
    EXPECT_EQ(body.GetLibraryBody()->getInvInertiaDiagLocal(), btVector3(0, 0, 0));
}

TEST(RigidBodyTest, ShapeWithoutLibraryShapeGivesAnInertBody) {
    testsupport::PrintCapture print;
    WorldRig rig;
    // The first argument 7 leaves the capsule without a library shape, as the assertion confirms.
    CapsuleShape* broken = new CapsuleShape(7, 1.0f, 2.0f);
    ASSERT_EQ(broken->GetLibraryShape(), nullptr);
    RigidBody* body = rig.Keep(new RigidBody(1.0f, broken, testsupport::TranslationMatrix(0, 0, 0)));
    broken->Release();
    body->SetCollisionCategories(0x02000000, 0xFFFFFFFF);
    PhysicsWorld_AddBody(body);
    EXPECT_EQ(body->GetState(), RIGID_BODY_IN_WORLD);
    // Bullet's empty shape stands in for the missing one, so the body can still join a world, be
    // stepped and be removed like any other.
    EXPECT_EQ(body->GetLibraryBody()->getCollisionShape()->getShapeType(), EMPTY_SHAPE_PROXYTYPE);
    rig.Frame(5.0f);
    PhysicsWorld_RemoveBody(body);
    // The state is read after one more frame, so the test makes no claim about it directly after
    // RemoveBody.
    rig.Frame(1.0f);
    EXPECT_EQ(body->GetState(), RIGID_BODY_OUT_OF_WORLD);
}

TEST(RigidBodyTest, TransformSettersMoveKinematicMotionStateToo) {
    BoxShape* shape = new BoxShape(1.0f, 1.0f, 1.0f);
    RigidBody body(0.0f, shape, testsupport::TranslationMatrix(0, 0, 0));
    shape->Release();
    btRigidBody* library = body.GetLibraryBody();
    // Mass 0 made the body static; the flag is swapped for kinematic because Bullet reads a
    // kinematic body's transform from its motion state on each step. A setter that moved the body
    // alone would be undone there.
    library->setCollisionFlags((library->getCollisionFlags() & ~btCollisionObject::CF_STATIC_OBJECT) |
                               btCollisionObject::CF_KINEMATIC_OBJECT);
    body.SetWorldMatrix(testsupport::TranslationMatrix(1, 2, 3));
    btTransform motion;
    library->getMotionState()->getWorldTransform(motion);
    EXPECT_EQ(motion.getOrigin(), btVector3(1, 2, 3));
    body.SetPosition(D3DXVECTOR3(4, 5, 6));
    library->getMotionState()->getWorldTransform(motion);
    EXPECT_EQ(motion.getOrigin(), btVector3(4, 5, 6));
    EXPECT_FLOAT_EQ(body.GetPosition().x, 4.0f);
    // Turning must leave the position alone, hence the check that z is still 6.
    body.SetRotation(D3DXVECTOR3(0, 0.5f, 0));
    EXPECT_NEAR(body.GetRotation().y, 0.5f, 1e-5f);
    EXPECT_FLOAT_EQ(body.GetPosition().z, 6.0f);
    // SetScale replaces the rotation as well. Had the half-radian turn survived, _11 would be 2 *
    // cos 0.5, about 1.76, instead of 2.
    body.SetScale(2.0f, 3.0f, 4.0f);
    const D3DXMATRIX m = body.GetWorldMatrix();
    EXPECT_FLOAT_EQ(m._11, 2.0f);
    EXPECT_FLOAT_EQ(m._22, 3.0f);
    EXPECT_FLOAT_EQ(m._33, 4.0f);
    EXPECT_FLOAT_EQ(m._12, 0.0f);
}

TEST(RigidBodyTest, CallbacksSeeThemselvesFirstWithTheNormalTowardsThem) {
    WorldRig rig;
    // Group and mask mirror each other between the two bodies, so each accepts the other. The
    // floor's top is at y = -5 + 5 = 0 and the box's bottom at 0.6 - 0.5 = 0.1, which leaves a
    // short fall before the first contact.
    RigidBody* floor = rig.Box(0.0f, 5.0f, {0, -5, 0}, 0x00008000, 0x02000000);
    RigidBody* box = rig.Box(1.0f, 0.5f, {0, 0.6f, 0}, 0x02000000, 0x00008000);
    ContactLog floorLog, boxLog;
    floor->SetContactCallback(ContactCallback(&floorLog, &ContactLog::On));
    box->SetContactCallback(ContactCallback(&boxLog, &ContactLog::On));
    // Stops at the first frame with a contact, while the box has barely sunk in; 20 frames bound
    // the wait.
    for (int i = 0; i < 20 && boxLog.contacts.empty(); ++i) rig.Frame(1.0f);
    ASSERT_FALSE(boxLog.contacts.empty());
    // Both bodies are told of each contact, so the logs have equal length and their first entries
    // describe the same touch from opposite sides.
    ASSERT_EQ(floorLog.contacts.size(), boxLog.contacts.size());
    const Contact& onBox = boxLog.contacts.front();
    const Contact& onFloor = floorLog.contacts.front();
    EXPECT_EQ(onBox.firstBody, box);
    EXPECT_EQ(onBox.secondBody, floor);
    EXPECT_EQ(onBox.firstAttribute, 0x02000000u);
    EXPECT_EQ(onBox.secondAttribute, 0x00008000u);
    EXPECT_NEAR(onBox.normal.y, 1.0f, 1e-4f);  // from the floor up to the box
    EXPECT_NEAR(onBox.point.y, 0.0f, 0.05f);    // on the floor's surface
    EXPECT_EQ(onFloor.firstBody, floor);
    EXPECT_EQ(onFloor.secondBody, box);
    EXPECT_NEAR(onFloor.normal.y, -1.0f, 1e-4f);
    // The floor is told the point on the box: its bottom face, the penetration below the floor's.
    EXPECT_NEAR(onFloor.point.y, onBox.point.y - onBox.value, 1e-4f);
    // The depth has no direction, so it keeps its sign when the roles are swapped.
    EXPECT_FLOAT_EQ(onBox.value, onFloor.value);
}

TEST(RigidBodyTest, RelativeVelocityAddsSpinAtThePoint) {
    BoxShape* shape = new BoxShape(1.0f, 1.0f, 1.0f);
    RigidBody a(1.0f, shape, testsupport::TranslationMatrix(0, 0, 0));
    RigidBody b(1.0f, shape, testsupport::TranslationMatrix(0, 2, 0));
    shape->Release();
    a.GetLibraryBody()->setLinearVelocity(btVector3(1, 0, 0));
    a.GetLibraryBody()->setAngularVelocity(btVector3(0, 0, 2));  // at (0, 1, 0): (-2, 0, 0)
    b.GetLibraryBody()->setLinearVelocity(btVector3(0, 3, 0));
    b.GetLibraryBody()->setAngularVelocity(btVector3(0, 1, 0));  // at (0, 1, 0): nothing
    // The result depends on the contact point and the two bodies; the other fields can stay zero.
    Contact contact{};
    contact.point = D3DXVECTOR3(0, 1, 0);
    contact.firstBody = &a;
    contact.secondBody = &b;
    // First body minus second at the point. Body a moves at (1, 0, 0) + (-2, 0, 0) = (-1, 0, 0).
    // Body b's spin axis runs through the point and adds nothing, leaving (0, 3, 0). The
    // difference is (-1, -3, 0).
    const D3DXVECTOR3 v = contact.GetRelativeVelocity();
    EXPECT_FLOAT_EQ(v.x, -1.0f);
    EXPECT_FLOAT_EQ(v.y, -3.0f);
    EXPECT_FLOAT_EQ(v.z, 0.0f);
}

TEST(RigidBodyTest, GhostRaisesCallbacksAndPushesNothing) {
    WorldRig rig;
    // Without gravity the box keeps a straight line along x, so any change of velocity would have
    // to come from the ghost.
    PhysicsWorld_SetGravityY(0.0f);
    GhostObject* ghost = rig.GhostBox(1.0f, {0, 0, 0}, 0x08000000, 0x02000000);
    RigidBody* box = rig.Box(1.0f, 0.5f, {-3, 0, 0}, 0x02000000, 0x08000000);
    box->GetLibraryBody()->setLinearVelocity(btVector3(6, 0, 0));
    ContactLog ghostLog, boxLog;
    ghost->SetContactCallback(ContactCallback(&ghostLog, &ContactLog::On));
    box->SetContactCallback(ContactCallback(&boxLog, &ContactLog::On));
    // Sixty frames amount to one second: at speed 6 the box travels from x = -3 to x = 3, straight
    // through the ghost at the origin.
    for (int i = 0; i < 60; ++i) rig.Frame(1.0f);
    EXPECT_FALSE(ghostLog.contacts.empty());
    EXPECT_FALSE(boxLog.contacts.empty());
    EXPECT_EQ(boxLog.contacts.front().secondBody, ghost);
    EXPECT_EQ(boxLog.contacts.front().secondAttribute, 0x08000000u);
    EXPECT_NEAR(box->GetLibraryBody()->getLinearVelocity().x(), 6.0f, 1e-4f);
    EXPECT_NEAR(box->GetPosition().x, 3.0f, 0.01f);
    EXPECT_EQ(ghost->GetPosition(), D3DXVECTOR3(0, 0, 0));
}

TEST(RigidBodyTest, PolygonContactsCarryThePartAttribute) {
    testsupport::TempDir dir;
    testsupport::CurrentDirScope cwd(dir.Path());
    WorldRig rig;
    ASSERT_NE(rig.StageFloor(0x00800070, 0x00008000), nullptr);
    // Over the first triangle (x + z < 0) and over the second.
    RigidBody* boxA = rig.Box(1.0f, 0.3f, {-4, 0.5f, -4}, 0x02000000, 0x00808000);
    // The mask 0x00808000 meets both triangles: 0x00800070 through bit 23 and 0x00008000 through
    // bit 15.
    RigidBody* boxB = rig.Box(1.0f, 0.3f, {4, 0.5f, 4}, 0x02000000, 0x00808000);
    ContactLog logA, logB;
    boxA->SetContactCallback(ContactCallback(&logA, &ContactLog::On));
    boxB->SetContactCallback(ContactCallback(&logB, &ContactLog::On));
    for (int i = 0; i < 30; ++i) rig.Frame(1.0f);
    ASSERT_FALSE(logA.contacts.empty());
    ASSERT_FALSE(logB.contacts.empty());
    for (const Contact& c : logA.contacts) {
        EXPECT_EQ(c.firstAttribute, 0x02000000u);
        // The low bits 0x70 lie outside the mask, so this also shows that the whole attribute is
        // passed on and not just the bits that matched.
        EXPECT_EQ(c.secondAttribute, 0x00800070u);
    }
    for (const Contact& c : logB.contacts) EXPECT_EQ(c.secondAttribute, 0x00008000u);
}

TEST(RigidBodyTest, ReplacedCallbackIsDeletedAndEmptyClears) {
    WorldRig rig;
    RigidBody* floor = rig.Box(0.0f, 5.0f, {0, -5, 0}, 0x00008000, 0x02000000);
    RigidBody* box = rig.Box(1.0f, 0.5f, {0, 0.6f, 0}, 0x02000000, 0x00008000);
    (void)floor;
    ContactLog first, second;
    box->SetContactCallback(ContactCallback(&first, &ContactLog::On));
    // Set before any frame runs, so a contact in the first log could only mean that the old
    // callback was still being called.
    box->SetContactCallback(ContactCallback(&second, &ContactLog::On));
    for (int i = 0; i < 20; ++i) rig.Frame(1.0f);
    EXPECT_TRUE(first.contacts.empty());
    EXPECT_FALSE(second.contacts.empty());
    box->SetContactCallback(ContactCallback());
    EXPECT_FALSE(box->HasContactCallback());
}

}  // namespace

namespace {

TEST(RigidBodyTest, RotationFromAnglesKeepsRowLengthsAndTranslation) {
    D3DXMATRIX m;
    D3DXMatrixScaling(&m, 2.0f, 3.0f, 4.0f);
    m._41 = 5.0f;
    MatrixSetRotationYawPitchRoll(&m, 0.3f, 0.5f, 0.7f);
    D3DXMATRIX expected;
    // The helper takes the angles in x, y, z order, while D3DX wants yaw (y), pitch (x) and roll
    // (z); hence 0.5 comes before 0.3 here.
    D3DXMatrixRotationYawPitchRoll(&expected, 0.5f, 0.3f, 0.7f);
    const float scale[3] = {2.0f, 3.0f, 4.0f};
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            // Each rotated row keeps the length it had before the call, so row 1 is the pure
            // rotation's row times 3.
            EXPECT_NEAR(m.m[row][column], expected.m[row][column] * scale[row], 1e-5f) << row << column;
        }
    }
    EXPECT_FLOAT_EQ(m._41, 5.0f);
    // With unit rows the angles read back.
    D3DXMatrixIdentity(&m);
    MatrixSetRotationYawPitchRoll(&m, 0.3f, 0.5f, 0.7f);
    D3DXVECTOR3 angles;
    MatrixGetYawPitchRoll(&angles, &m);
    EXPECT_NEAR(angles.x, 0.3f, 1e-5f);
    EXPECT_NEAR(angles.y, 0.5f, 1e-5f);
    EXPECT_NEAR(angles.z, 0.7f, 1e-5f);
}

}  // namespace
