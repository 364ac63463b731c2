/*
 * Builds the game's collision shapes and checks the Bullet shape behind them: its kind, axis,
 * dimensions, margin, scaling and bounding box. Shapes are mostly held in a ShapeRef, which takes
 * over the reference from creation, and the library side is read through ProbeShape or
 * GetLibraryShape. A shape that could not be built still exists as an object but has a null
 * library shape, and the tests follow that state through scaling and AddChild. The compound tests
 * watch reference counts, because a compound shares its children with whoever made them.
 */
#include "physics/collision_shape.h"

#include <functional>
#include <memory>

#include <btBulletCollisionCommon.h>
#include <gtest/gtest.h>

#include "support/framework/print_capture.h"
#include "support/physics/shape_probe.h"

namespace {

using testsupport::ProbeShape;

using ShapeRef = testsupport::ShapeRef<>;

// One row of the table: how to make a shape and what must be read back. The meaning of a, b and c
// depends on the kind: three half extents for a box, the radius for a sphere, radius and height
// for the rest, with 0 in the unused places.
struct KindCase {
    const char* name;
    // A factory instead of a pointer, so the shape is made inside its own loop pass and the table
    // owns nothing.
    std::function<CollisionShape*()> make;
    int32_t type;
    int proxyType;
    // 0, 1 or 2 for x, y or z, and -1 for boxes and spheres, which have no axis.
    int32_t axis;
    float a, b, c;
    // Half the bounding box per axis. A capsule adds its radius to half its height, so radius 0.7
    // and height 0.55 give 0.275 + 0.7 = 0.975 along the axis. A cylinder's height already counts
    // as the half length, so 2.0 stays 2.0.
    float aabbHalf[3];  // the geometry the body will collide with
};

TEST(CollisionShapeTest, EachKindBuildsItsLibraryShape) {
    const KindCase cases[] = {
        {"box", [] { return new BoxShape(1.0f, 0.52f, 2.4f); }, 0, BOX_SHAPE_PROXYTYPE, -1, 1.0f, 0.52f, 2.4f,
         {1.0f, 0.52f, 2.4f}},
        {"sphere", [] { return new SphereShape(0.9f); }, 2, SPHERE_SHAPE_PROXYTYPE, -1, 0.9f, 0, 0, {0.9f, 0.9f, 0.9f}},
        {"capsule x", [] { return new CapsuleShape(0, 0.7f, 0.55f); }, 3, CAPSULE_SHAPE_PROXYTYPE, 0, 0.7f, 0.55f, 0,
         {0.975f, 0.7f, 0.7f}},
        {"capsule y", [] { return new CapsuleShape(1, 0.5f, 2.0f); }, 3, CAPSULE_SHAPE_PROXYTYPE, 1, 0.5f, 2.0f, 0,
         {0.5f, 1.5f, 0.5f}},
        {"capsule z", [] { return new CapsuleShape(2, 0.525f, 2.1f); }, 3, CAPSULE_SHAPE_PROXYTYPE, 2, 0.525f, 2.1f,
         0, {0.525f, 0.525f, 1.575f}},
        // A cone's box is measured through support points and padded by twice the 0.04 margin.
        {"cone up y", [] { return NewConeShape(1, 0.25f, 1.03f); }, 4, CONE_SHAPE_PROXYTYPE, 1, 0.25f, 1.03f, 0,
         {0.33f, 0.595f, 0.33f}},
        {"cone up z", [] { return NewConeShape(2, 0.5f, 3.0f); }, 4, CONE_SHAPE_PROXYTYPE, 2, 0.5f, 3.0f, 0,
         {0.58f, 0.58f, 1.58f}},
        {"cylinder x", [] { return new CylinderShape(0, 0.5f, 2.0f); }, 5, CYLINDER_SHAPE_PROXYTYPE, 0, 0.5f, 2.0f,
         0, {2.0f, 0.5f, 0.5f}},
        {"cylinder y", [] { return new CylinderShape(1, 0.7f, 1.0f); }, 5, CYLINDER_SHAPE_PROXYTYPE, 1, 0.7f, 1.0f,
         0, {0.7f, 1.0f, 0.7f}},
        {"cylinder z", [] { return new CylinderShape(2, 0.5f, 2.0f); }, 5, CYLINDER_SHAPE_PROXYTYPE, 2, 0.5f, 2.0f,
         0, {0.5f, 0.5f, 2.0f}},
        {"cylinder axis 7 falls back to y", [] { return new CylinderShape(7, 0.5f, 2.0f); }, 5,
         CYLINDER_SHAPE_PROXYTYPE, 1, 0.5f, 2.0f, 0, {0.5f, 2.0f, 0.5f}},
    };
    for (const KindCase& c : cases) {
        SCOPED_TRACE(c.name);
        ShapeRef shape(c.make());
        EXPECT_EQ(shape->GetType(), c.type);
        // Still 1, because ShapeRef takes over the creation reference without adding its own.
        EXPECT_EQ(shape->GetRefCount(), 1);
        // Stops the test here on failure, since the next line and the probe go through this
        // pointer.
        ASSERT_NE(shape->GetLibraryShape(), nullptr);
        // The user pointer leads from the Bullet shape back to the game object that made it.
        EXPECT_EQ(shape->GetLibraryShape()->getUserPointer(), shape.get());
        const testsupport::ShapeProbe probe = ProbeShape(*shape);
        EXPECT_EQ(probe.proxyType, c.proxyType);
        EXPECT_EQ(probe.axis, c.axis);
        EXPECT_NEAR(probe.a, c.a, 1e-5f);
        EXPECT_NEAR(probe.b, c.b, 1e-5f);
        EXPECT_NEAR(probe.c, c.c, 1e-5f);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(probe.aabbHalf[i], c.aabbHalf[i], 1e-3f) << "axis " << i;
    }
}

// Bullet models a sphere as a point whose margin is the radius, so the margin must be 2 and not
// the usual 0.04.
TEST(CollisionShapeTest, SphereMarginIsItsRadius) {
    ShapeRef sphere(new SphereShape(2.0f));
    EXPECT_FLOAT_EQ(sphere->GetLibraryShape()->getMargin(), 2.0f);
}

// An axis outside 0 to 2 is an error for a capsule, while a cylinder falls back to y. The object
// keeps its type 3, so the null library shape is the sign that building failed.
TEST(CollisionShapeTest, CapsuleOnAnUnknownAxisHasNoLibraryShape) {
    // Must exist before the first constructor runs, or the message would be printed uncaptured.
    testsupport::PrintCapture capture;
    for (int32_t axis : {-1, 3, 7}) {
        SCOPED_TRACE(axis);
        ShapeRef capsule(new CapsuleShape(axis, 0.5f, 1.0f));
        EXPECT_EQ(capsule->GetType(), 3);
        EXPECT_EQ(capsule->GetLibraryShape(), nullptr);
        // Without a library shape the scaling reads (1, 1, 1) and a new one is ignored.
        capsule->SetLocalScaling({2.0f, 3.0f, 4.0f});
        EXPECT_EQ(capsule->GetLocalScaling(), D3DXVECTOR3(1.0f, 1.0f, 1.0f));
    }
    EXPECT_NE(capture.Text().find("capsule axis 7"), std::string::npos);
}

TEST(CollisionShapeTest, RadiusAndHeightReadTheStoredValuesOfCapsulesAndCylinders) {
    ShapeRef capsule(new CapsuleShape(2, 0.825f, 2.7f));
    ShapeRef cylinder(new CylinderShape(1, 0.47f, 0.75f));
    ShapeRef sphere(new SphereShape(1.5f));
    // The cast follows the class that offers the getter and not the kind of shape: radius is read
    // through SphereShape and height through CapsuleShape, for a cylinder too.
    EXPECT_FLOAT_EQ(static_cast<SphereShape*>(capsule.get())->GetRadius(), 0.825f);
    EXPECT_FLOAT_EQ(static_cast<CapsuleShape*>(capsule.get())->GetHeight(), 2.7f);
    EXPECT_FLOAT_EQ(static_cast<SphereShape*>(cylinder.get())->GetRadius(), 0.47f);
    EXPECT_FLOAT_EQ(static_cast<CapsuleShape*>(cylinder.get())->GetHeight(), 0.75f);
    EXPECT_FLOAT_EQ(static_cast<SphereShape*>(sphere.get())->GetRadius(), 1.5f);
}

TEST(CollisionShapeTest, LocalScalingReachesTheLibraryShape) {
    // With half extents of 1, the scaled half extents checked below equal the scaling factors
    // themselves.
    ShapeRef box(new BoxShape(1.0f, 1.0f, 1.0f));
    EXPECT_EQ(box->GetLocalScaling(), D3DXVECTOR3(1.0f, 1.0f, 1.0f));
    box->SetLocalScaling({2.0f, 3.0f, 0.5f});
    EXPECT_EQ(box->GetLocalScaling(), D3DXVECTOR3(2.0f, 3.0f, 0.5f));
    const testsupport::ShapeProbe probe = ProbeShape(*box);
    EXPECT_NEAR(probe.aabbHalf[0], 2.0f, 1e-5f);
    EXPECT_NEAR(probe.aabbHalf[1], 3.0f, 1e-5f);
    EXPECT_NEAR(probe.aabbHalf[2], 0.5f, 1e-5f);
}

// Pose with a quarter turn about z and the position in the last row. The turn exposes swapped rows
// and columns: a transposed basis would send x to -y.
D3DXMATRIX RotationZQuarterAt(float x, float y, float z) {
    // Row vectors: (1, 0, 0) turns into (0, 1, 0).
    return D3DXMATRIX(0, 1, 0, 0,  //
                      -1, 0, 0, 0,  //
                      0, 0, 1, 0,  //
                      x, y, z, 1);
}

TEST(CollisionShapeTest, CompoundHoldsItsChildrenAtTheirGamePoses) {
    ShapeRef box(new BoxShape(1.0f, 0.5f, 0.25f));
    ShapeRef sphere(new SphereShape(0.5f));
    // Held by a raw pointer, because the test drops the compound itself at the end to see what
    // happens to the children.
    auto* compound = new CompoundShape();
    EXPECT_EQ(compound->GetType(), 6);
    EXPECT_EQ(ProbeShape(*compound).proxyType, COMPOUND_SHAPE_PROXYTYPE);
    auto* library = static_cast<btCompoundShape*>(compound->GetLibraryShape());
    EXPECT_NE(library->getDynamicAabbTree(), nullptr);

    EXPECT_TRUE(compound->AddChild(box.get(), RotationZQuarterAt(3.0f, 4.0f, 5.0f)));
    D3DXMATRIX identity(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    EXPECT_TRUE(compound->AddChild(sphere.get(), identity));

    EXPECT_EQ(compound->GetChildCount(), 2);
    EXPECT_EQ(compound->GetChild(0), box.get());
    EXPECT_EQ(compound->GetChild(1), sphere.get());
    // An index past either end gives null.
    EXPECT_EQ(compound->GetChild(2), nullptr);
    EXPECT_EQ(compound->GetChild(-1), nullptr);
    // One reference belongs to the ShapeRef and one to the compound.
    EXPECT_EQ(box->GetRefCount(), 2);
    EXPECT_EQ(sphere->GetRefCount(), 2);

    ASSERT_EQ(library->getNumChildShapes(), 2);
    EXPECT_EQ(library->getChildShape(0), box->GetLibraryShape());
    const btTransform& pose = library->getChildTransform(0);
    EXPECT_EQ(pose.getOrigin(), btVector3(3.0f, 4.0f, 5.0f));
    // Bullet multiplies column vectors, so the basis has to be the transpose of the D3DX rotation
    // for x to turn into y here as well.
    const btVector3 turned = pose.getBasis() * btVector3(1.0f, 0.0f, 0.0f);
    EXPECT_NEAR(turned.x(), 0.0f, 1e-6f);
    EXPECT_NEAR(turned.y(), 1.0f, 1e-6f);

    // This was the compound's last reference; its destruction gives back the one it held on both
    // children, taking their counts from 2 to 1.
    compound->Release();
    EXPECT_EQ(box->GetRefCount(), 1);
    EXPECT_EQ(sphere->GetRefCount(), 1);
}

TEST(CollisionShapeTest, CompoundRefusesAChildWithoutLibraryShape) {
    testsupport::PrintCapture capture;
    ShapeRef compound(new CompoundShape());
    // Axis 5 leaves this capsule without a library shape, so there is nothing Bullet could hold as
    // a child.
    ShapeRef broken(new CapsuleShape(5, 1.0f, 1.0f));
    D3DXMATRIX identity(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    EXPECT_FALSE(static_cast<CompoundShape*>(compound.get())->AddChild(broken.get(), identity));
    EXPECT_FALSE(static_cast<CompoundShape*>(compound.get())->AddChild(nullptr, identity));
    EXPECT_EQ(static_cast<CompoundShape*>(compound.get())->GetChildCount(), 0);
    // A refused child must not keep a reference, or it would never be freed.
    EXPECT_EQ(broken->GetRefCount(), 1);
    EXPECT_NE(capture.Text().find("compound child"), std::string::npos);
}

}  // namespace
