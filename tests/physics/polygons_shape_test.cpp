/*
 * Writes synthetic .col files into a temporary directory, loads them as polygon collision shapes
 * through a group mask, and compares the resulting mesh, Bullet shape and triangle info map with
 * what was written. The fixture supplies the directory, the working-directory scope that lets
 * relative paths resolve there, and the captured log output. Inputs run from a good floor, through
 * files that leave nothing to collide with and triangles with non-finite corners, to randomly
 * damaged bytes. In these cases a shape object comes back even when loading fails; its library
 * shape is null when no part was kept.
 */
#include "physics/polygons_shape.h"

#include <limits>
#include <memory>

#include <BulletCollision/CollisionShapes/btBvhTriangleMeshShape.h>
#include <BulletCollision/CollisionShapes/btTriangleInfoMap.h>
#include <gtest/gtest.h>

#include "physics/my_triangle_mesh.h"
#include "support/framework/print_capture.h"
#include "datakit/col_writer.h"
#include "support/physics/shape_probe.h"
#include "support/platform/win32/temp_dir.h"
#include "support/ui2d/seeded_mutator.h"

namespace {

using testsupport::ColFileDesc;
using testsupport::ColTri;
using testsupport::kColFloorA;
using testsupport::kColFloorB;


using PolygonsRef = testsupport::ShapeRef<PolygonsShape>;

// m_Dir must stay declared before m_Cwd: members are constructed in declaration order, and m_Cwd's
// initialiser reads m_Dir.Path().
class PolygonsShapeTest : public ::testing::Test {
protected:
    PolygonsShapeTest() : m_Cwd(m_Dir.Path()) {}

    // Rewrites the same p.col on every call, so one test can build several shapes in turn. The
    // returned reference is the one NewPolygonsShape hands out, which is why the floor test counts
    // 1.
    PolygonsRef Build(const ColFileDesc& layout, uint32_t mask = 0x00808000) {
        m_Dir.Write("fs/collision/p.col", testsupport::BuildColFile(layout));
        return PolygonsRef(NewPolygonsShape("fs/collision/p.col", mask));
    }

    testsupport::TempDir m_Dir;
    testsupport::CurrentDirScope m_Cwd;
    testsupport::PrintCapture m_Print;
};

TEST_F(PolygonsShapeTest, FloorBuildsATriangleMeshWithInternalEdges) {
    // The default mask has bits 15 and 23 set. 0x00800001 shares bit 23 and 0x00008000 shares bit
    // 15, so both groups are kept and become parts 0 and 1.
    PolygonsRef shape = Build({{{0x00800001, {kColFloorA, kColFloorB}}, {0x00008000, {kColFloorA}}}});
    EXPECT_EQ(shape->GetType(), 1);
    EXPECT_EQ(shape->GetName(), "fs/collision/p.col");
    EXPECT_EQ(shape->GetRefCount(), 1);
    ASSERT_NE(shape->GetLibraryShape(), nullptr);
    EXPECT_EQ(shape->GetLibraryShape()->getShapeType(), TRIANGLE_MESH_SHAPE_PROXYTYPE);
    EXPECT_EQ(shape->GetLibraryShape()->getUserPointer(), shape.get());

    auto* mesh = static_cast<btBvhTriangleMeshShape*>(shape->GetLibraryShape());
    EXPECT_TRUE(mesh->usesQuantizedAabbCompression());
    EXPECT_NE(mesh->getOptimizedBvh(), nullptr);
    // Bullet keeps the address of the shape's own mesh, not a copy, so that mesh has to live as
    // long as the library shape.
    EXPECT_EQ(mesh->getMeshInterface(), &shape->GetMesh());

    const btTriangleInfoMap* info = shape->GetTriangleInfoMap();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(mesh->getTriangleInfoMap(), info);
    // The shared edge of the floor gives both triangles an entry.
    EXPECT_GE(info->size(), 2);
    EXPECT_FLOAT_EQ(info->m_convexEpsilon, 0.0f);
    EXPECT_FLOAT_EQ(info->m_planarEpsilon, 0.0001f);
    EXPECT_FLOAT_EQ(info->m_equalVertexThreshold, 1e-8f);
    EXPECT_FLOAT_EQ(info->m_edgeDistanceThreshold, 0.1f);
    EXPECT_FLOAT_EQ(info->m_zeroAreaThreshold, 1e-8f);
    EXPECT_FLOAT_EQ(info->m_maxEdgeAngleThreshold, SIMD_2_PI);

    // Part ids index the attributes; anything else reads 0.
    EXPECT_EQ(shape->GetPartAttribute(0), 0x00800001u);
    EXPECT_EQ(shape->GetPartAttribute(1), 0x00008000u);
    EXPECT_EQ(shape->GetPartAttribute(2), 0u);
    EXPECT_EQ(shape->GetPartAttribute(-1), 0u);

    btTransform identity;
    identity.setIdentity();
    btVector3 lo, hi;
    // An identity transform yields the local bounds; the tolerance of 0.1 leaves room for the
    // collision margin.
    mesh->getAabb(identity, lo, hi);
    EXPECT_NEAR(lo.x(), 0.0f, 0.1f);
    EXPECT_NEAR(hi.x(), 1.0f, 0.1f);
    EXPECT_NEAR(hi.z(), 1.0f, 0.1f);
}

TEST_F(PolygonsShapeTest, NoKeptGroupMeansNoLibraryShape) {
    // Neither 0x1 nor 0x10000 shares a bit with the mask. The empty groups do pass it, but have no
    // triangles to make a part from.
    struct Case {
        const char* name;
        ColFileDesc layout;
        bool write;
    } cases[] = {
        {"missing file", {}, false},
        {"wrong magic", [] { ColFileDesc s{{{0x8000, {kColFloorA}}}}; s.wrongMagic = true; return s; }(), true},
        {"no group meets the mask", ColFileDesc{{{0x1, {kColFloorA}}, {0x10000, {kColFloorB}}}}, true},
        {"only empty groups", ColFileDesc{{{0x8000, {}, -1}, {0x8000, {}, 0}}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PolygonsRef shape;
        if (c.write) {
            shape = Build(c.layout);
        } else {
            shape.reset(NewPolygonsShape("fs/collision/none.col", 0x00808000));
        }
        EXPECT_EQ(shape->GetType(), 1);
        EXPECT_EQ(shape->GetLibraryShape(), nullptr);
        EXPECT_EQ(shape->GetTriangleInfoMap(), nullptr);
        EXPECT_EQ(shape->GetMesh().GetPartCount(), 0);
        EXPECT_EQ(shape->GetPartAttribute(0), 0u);
        EXPECT_EQ(shape->GetLocalScaling(), D3DXVECTOR3(1.0f, 1.0f, 1.0f));
    }
}

TEST_F(PolygonsShapeTest, NonFiniteTrianglesStayOutOfTheBoundingBox) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (float bad : {inf, -inf, nan}) {
        SCOPED_TRACE(bad);
        // Cleared per value, so the message looked for at the end must come from this round.
        m_Print.Clear();
        PolygonsRef shape = Build({{{0x8000, {kColFloorA, {bad, 0, 0, 1, 0, 0, 0, 0, 1}, kColFloorB}}}});
        ASSERT_NE(shape->GetLibraryShape(), nullptr);
        // The bad triangle lies between two good ones: dropping it must not end the part or lose
        // the triangle after it.
        EXPECT_EQ(shape->GetMesh().GetPart(0).triangleCount, 2u);
        btTransform identity;
        identity.setIdentity();
        btVector3 lo, hi;
        shape->GetLibraryShape()->getAabb(identity, lo, hi);
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(lo[i], 0.0f, 0.1f);
            // The floor is flat at y = 0, so only x and z reach 1.
            EXPECT_NEAR(hi[i], i == 1 ? 0.0f : 1.0f, 0.1f);
        }
        EXPECT_NE(m_Print.Text().find("non-finite"), std::string::npos);
    }
}

TEST_F(PolygonsShapeTest, DamagedFilesBuildOrRefuseWithoutFault) {
    const std::string valid = testsupport::BuildColFile(
        {{{0x8000, {kColFloorA, kColFloorB}}, {0x800000, {kColFloorB, {2, 0, 0, 3, 0, 0, 2, 1, 0}}}}});
    // A fixed seed makes a failing round number reproducible.
    testsupport::SeededMutator mutator(4711);
    for (int round = 0; round < 120; ++round) {
        SCOPED_TRACE(round);
        m_Dir.Write("fs/collision/m.col", mutator.Damage(valid, 8, 0, round % 3 == 0));
        PolygonsRef shape(NewPolygonsShape("fs/collision/m.col", 0x00808000));
        const int32_t parts = shape->GetMesh().GetPartCount();
        EXPECT_EQ(shape->GetLibraryShape() != nullptr, parts > 0);
        // Refusing the file is a valid outcome; the bounds can be read only where a library shape
        // exists.
        if (!shape->GetLibraryShape()) continue;
        btTransform identity;
        identity.setIdentity();
        btVector3 lo, hi;
        // A comparison with NaN is false, so the ordering check below catches NaN bounds as well
        // as swapped ones.
        shape->GetLibraryShape()->getAabb(identity, lo, hi);
        // Bounds may overflow to infinity for huge coordinates, but never turn NaN.
        for (int i = 0; i < 3; ++i) EXPECT_LE(lo[i], hi[i]);
    }
}

}  // namespace
