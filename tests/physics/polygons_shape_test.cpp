#include "physics/polygons_shape.h"

#include <memory>

#include <BulletCollision/CollisionShapes/btBvhTriangleMeshShape.h>
#include <BulletCollision/CollisionShapes/btTriangleInfoMap.h>
#include <gtest/gtest.h>

#include "physics/my_triangle_mesh.h"
#include "support/framework/print_capture.h"
#include "support/physics/col_writer.h"
#include "support/physics/shape_probe.h"
#include "support/platform/win32/temp_dir.h"

namespace {

using testsupport::ColFileSpec;
using testsupport::ColTri;

const ColTri kFloorA = {0, 0, 0, 1, 0, 0, 0, 0, 1};
const ColTri kFloorB = {1, 0, 0, 1, 0, 1, 0, 0, 1};

using PolygonsRef = testsupport::ShapeRef<PolygonsShape>;

class PolygonsShapeTest : public ::testing::Test {
protected:
    PolygonsShapeTest() : m_Cwd(m_Dir.Path()) {}

    PolygonsRef Build(const ColFileSpec& spec, uint32_t mask = 0x00808000) {
        m_Dir.Write("fs/collision/p.col", testsupport::BuildColFile(spec));
        return PolygonsRef(NewPolygonsShape("fs/collision/p.col", mask));
    }

    testsupport::TempDir m_Dir;
    testsupport::CurrentDirScope m_Cwd;
    testsupport::PrintCapture m_Print;
};

TEST_F(PolygonsShapeTest, FloorBuildsATriangleMeshWithInternalEdges) {
    PolygonsRef shape = Build({{{0x00800001, {kFloorA, kFloorB}}, {0x00008000, {kFloorA}}}});
    EXPECT_EQ(shape->GetType(), 1);
    EXPECT_EQ(shape->GetName(), "fs/collision/p.col");
    EXPECT_EQ(shape->GetRefCount(), 1);
    ASSERT_NE(shape->GetLibraryShape(), nullptr);
    EXPECT_EQ(shape->GetLibraryShape()->getShapeType(), TRIANGLE_MESH_SHAPE_PROXYTYPE);
    EXPECT_EQ(shape->GetLibraryShape()->getUserPointer(), shape.get());

    auto* mesh = static_cast<btBvhTriangleMeshShape*>(shape->GetLibraryShape());
    EXPECT_TRUE(mesh->usesQuantizedAabbCompression());
    EXPECT_NE(mesh->getOptimizedBvh(), nullptr);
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
    mesh->getAabb(identity, lo, hi);
    EXPECT_NEAR(lo.x(), 0.0f, 0.1f);
    EXPECT_NEAR(hi.x(), 1.0f, 0.1f);
    EXPECT_NEAR(hi.z(), 1.0f, 0.1f);
}

TEST_F(PolygonsShapeTest, NoKeptGroupMeansNoLibraryShape) {
    struct Case {
        const char* name;
        ColFileSpec spec;
        bool write;
    } cases[] = {
        {"missing file", {}, false},
        {"wrong magic", [] { ColFileSpec s{{{0x8000, {kFloorA}}}}; s.wrongMagic = true; return s; }(), true},
        {"no group meets the mask", ColFileSpec{{{0x1, {kFloorA}}, {0x10000, {kFloorB}}}}, true},
        {"only empty groups", ColFileSpec{{{0x8000, {}, -1}, {0x8000, {}, 0}}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PolygonsRef shape;
        if (c.write) {
            shape = Build(c.spec);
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

}  // namespace
