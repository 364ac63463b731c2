/*
 * Tests the process-wide shape library, which holds a numbered table of primitives and a set of
 * polygon shapes found by file name. Create fills both, the lookups return pointers without adding
 * a reference, and Destroy drops the library's own references. The fixture gives each test an
 * empty temporary directory, so stage files are missing unless a test writes them before Create.
 * It also destroys the library afterwards, since the state would otherwise carry over into the
 * next test.
 */
#include "physics/shape_library.h"

#include <btBulletCollisionCommon.h>
#include <gtest/gtest.h>

#include "physics/collision_shape.h"
#include "physics/my_triangle_mesh.h"
#include "physics/polygons_shape.h"
#include "support/framework/print_capture.h"
#include "datakit/col_writer.h"
#include "support/physics/shape_probe.h"
#include "support/platform/win32/temp_dir.h"

namespace {

// The names that FindShape knows. Each has an entry after Create, whether or not its file could be
// read.
const char* const kStageFiles[] = {
    "ZEZ2_O_O_St1_YM.col",    "ZEZ2_O_O_St2_YM.col",      "ZEZ2_O_O_St3_LS_C1.col",
    "ZEZ2_O_O_St3_LH_C2.col", "ZEZ2_O_O_St3_ZY_C3_A.col", "ZEZ2_O_O_St3_ZY_C3_B.col",
    "ZEZ2_O_O_St3_YZ_C4.col", "ZEZ2_O_O_St3_YZ_C4_Water.col", "ZEZ2_O_O_St4_LS_C3.col",
    "ZEZ2_O_O_St4_LS_C4.col",
};

// Advances by one character after a match, so overlapping matches count too: "aa" occurs twice in
// "aaa".
size_t CountOf(const std::string& text, const std::string& piece) {
    size_t count = 0;
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++count;
    return count;
}

class ShapeLibraryTest : public ::testing::Test {
protected:
    ShapeLibraryTest() : m_Cwd(m_Dir.Path()) {}
    // Also runs when an ASSERT leaves a test early. A second Destroy does no harm, as the first
    // test shows.
    ~ShapeLibraryTest() override { ShapeLibrary_Destroy(); }

    testsupport::TempDir m_Dir;
    testsupport::CurrentDirScope m_Cwd;
    testsupport::PrintCapture m_Print;
};

TEST_F(ShapeLibraryTest, WithoutALibraryLookupsAnswerNull) {
    EXPECT_EQ(ShapeLibrary_GetShape(1), nullptr);
    EXPECT_EQ(ShapeLibrary_FindShape("ZEZ2_O_O_St1_YM.col"), nullptr);
    ShapeLibrary_Destroy();  // nothing to destroy
    ShapeLibrary_Create();
    ShapeLibrary_Destroy();
    EXPECT_EQ(ShapeLibrary_GetShape(20), nullptr);
}

TEST_F(ShapeLibraryTest, SecondCreateKeepsTheFirstLibrary) {
    ShapeLibrary_Create();
    CollisionShape* first = ShapeLibrary_GetShape(1);
    ASSERT_NE(first, nullptr);
    ShapeLibrary_Create();
    EXPECT_EQ(ShapeLibrary_GetShape(1), first);
    // Still 1: neither the second Create nor the two lookups added a reference.
    EXPECT_EQ(first->GetRefCount(), 1);
    // The ten stage files were looked for once.
    EXPECT_EQ(CountOf(m_Print.Text(), "cannot read collision file"), 10u);
}

// What a, b and c mean depends on the type; dimensions a type doesn't use are 0, and axis is -1
// where none applies.
struct SlotCase {
    int32_t index;
    int32_t type;  // -1: empty slot
    int32_t axis;
    float a, b, c;
};

TEST_F(ShapeLibraryTest, SlotsHoldTheFixedPrimitives) {
    // Box: half extents; capsule: radius, height; cylinder: radius, half height; cone: radius, height.
    const SlotCase slots[] = {
        {0, -1, -1, 0, 0, 0},           {1, 0, -1, 1.0f, 0.52f, 2.4f},   {2, 0, -1, 0.16f, 0.45f, 1.1f},
        {3, 0, -1, 1.0f, 0.9f, 2.4f},   {4, 0, -1, 1.0f, 0.7f, 2.55f},   {5, 0, -1, 0.25f, 0.15f, 0.25f},
        {6, 3, 2, 0.525f, 2.1f, 0},     {7, 3, 2, 0.825f, 2.7f, 0},      {8, 3, 2, 7.35f, 28.5f, 0},
        {9, 3, 2, 5.2875f, 31.5f, 0},   {10, 5, 1, 0.7f, 1.0f, 0},       {11, 2, -1, 0.9f, 0, 0},
        {12, 2, -1, 0.9f, 0, 0},        {13, 0, -1, 5.0f, 10.0f, 2.5f},  {14, 0, -1, 1.0f, 1.0f, 1.0f},
        {15, 2, -1, 1.0f, 0, 0},        {16, 2, -1, 2.0f, 0, 0},         {17, 0, -1, 0.75f, 0.75f, 0.75f},
        {18, 0, -1, 0.65f, 0.05f, 0.15f}, {19, 0, -1, 0.75f, 0.75f, 0.1f}, {20, 4, 1, 0.25f, 1.03f, 0},
        {21, 5, 1, 0.47f, 0.75f, 0},    {22, 5, 1, 1.0f, 2.0f, 0},       {23, 3, 0, 0.7f, 0.55f, 0},
        {24, 3, 0, 1.05f, 0.825f, 0},   {25, 3, 0, 1.4f, 1.1f, 0},       {26, 0, -1, 4.0f, 18.0f, 4.0f},
        {27, 6, -1, 0, 0, 0},           {28, 6, -1, 0, 0, 0},            {29, 5, 1, 0.22f, 0.19f, 0},
        {30, 5, 1, 0.2f, 0.8f, 0},      {31, 6, -1, 0, 0, 0},            {32, 6, -1, 0, 0, 0},
        {33, 6, -1, 0, 0, 0},           {34, 6, -1, 0, 0, 0},            {35, 6, -1, 0, 0, 0},
        {36, 0, -1, 0.1f, 0.3f, 0.1f},  {37, 0, -1, 0.25f, 0.1f, 0.1f},
    };
    ShapeLibrary_Create();
    for (const SlotCase& slot : slots) {
        SCOPED_TRACE(slot.index);
        CollisionShape* shape = ShapeLibrary_GetShape(slot.index);
        // Slot 0 is a valid index that holds no shape.
        if (slot.type < 0) {
            EXPECT_EQ(shape, nullptr);
            continue;
        }
        ASSERT_NE(shape, nullptr);
        EXPECT_EQ(shape->GetType(), slot.type);
        EXPECT_EQ(shape->GetRefCount(), 1);
        const testsupport::ShapeProbe probe = testsupport::ProbeShape(*shape);
        ASSERT_TRUE(probe.hasLibraryShape);
        EXPECT_EQ(probe.axis, slot.axis);
        EXPECT_NEAR(probe.a, slot.a, 1e-5f);
        EXPECT_NEAR(probe.b, slot.b, 1e-5f);
        EXPECT_NEAR(probe.c, slot.c, 1e-5f);
        // The compounds start out empty, both in the wrapper and in the Bullet shape behind it.
        if (slot.type == 6) {
            EXPECT_EQ(static_cast<CompoundShape*>(shape)->GetChildCount(), 0);
            EXPECT_EQ(probe.libraryChildren, 0);
        }
    }
    // 37 is the last slot; an index past either end gives null.
    EXPECT_EQ(ShapeLibrary_GetShape(38), nullptr);
    EXPECT_EQ(ShapeLibrary_GetShape(-1), nullptr);
}

TEST_F(ShapeLibraryTest, PolygonShapesAreFoundByTheirExactBareName) {
    using testsupport::ColTri;
    const ColTri floor = {0, 0, 0, 1, 0, 0, 0, 0, 1};
    // Bits 15 and 23 keep a group; the first group has neither.
    m_Dir.Write("fs/collision/ZEZ2_O_O_St1_YM.col",
                testsupport::BuildColFile({{{0x00000001, {floor}}, {0x00800000, {floor}}, {0x00008002, {floor}}}}));
    // The files are read during Create, so the stage file has to be written before this call.
    ShapeLibrary_Create();

    PolygonsShape* stage = ShapeLibrary_FindShape("ZEZ2_O_O_St1_YM.col");
    ASSERT_NE(stage, nullptr);
    EXPECT_EQ(stage->GetName(), "fs/collision/ZEZ2_O_O_St1_YM.col");
    ASSERT_NE(stage->GetLibraryShape(), nullptr);
    // Parts are numbered over the kept groups. With the first group dropped, the file's second
    // group becomes part 0 and its third part 1.
    ASSERT_EQ(stage->GetMesh().GetPartCount(), 2);
    EXPECT_EQ(stage->GetPartAttribute(0), 0x00800000u);
    EXPECT_EQ(stage->GetPartAttribute(1), 0x00008002u);

    // Matching is exact: a folder prefix, other letter case, a missing extension, an unlisted name
    // and an empty one all fail.
    for (const char* name : {"fs/collision/ZEZ2_O_O_St1_YM.col", "zez2_o_o_st1_ym.col", "ZEZ2_O_O_St1_YM",
                             "KVG_O_O_St3_KD_Boss_Column.col", ""}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(ShapeLibrary_FindShape(name), nullptr);
    }
    EXPECT_EQ(ShapeLibrary_FindShape(nullptr), nullptr);

    // The other nine files are missing: their entries exist, without library shapes.
    for (const char* name : kStageFiles) {
        SCOPED_TRACE(name);
        PolygonsShape* shape = ShapeLibrary_FindShape(name);
        ASSERT_NE(shape, nullptr);
        EXPECT_EQ(shape->GetLibraryShape() != nullptr, shape == stage);
    }
    EXPECT_NE(m_Print.Text().find("fs/collision/ZEZ2_O_O_St2_YM.col"), std::string::npos);
}

TEST_F(ShapeLibraryTest, HoldersKeepSharedShapesAliveAfterTheLibraryGoes) {
    ShapeLibrary_Create();
    CollisionShape* crate = ShapeLibrary_GetShape(11);
    ASSERT_NE(crate, nullptr);
    // Two bodies on the shared sphere, each with its own reference.
    btCollisionObject first, second;
    // btCollisionObject stores a bare pointer and counts nothing, so each user has to take its
    // reference by hand. With the library's own that makes 3.
    crate->Grab();
    first.setCollisionShape(crate->GetLibraryShape());
    crate->Grab();
    second.setCollisionShape(crate->GetLibraryShape());
    EXPECT_EQ(crate->GetRefCount(), 3);

    crate->Release();  // the first body goes
    EXPECT_EQ(crate->GetRefCount(), 2);
    // Drops the library's reference, taking the count from 2 to 1; the shape lives on for the
    // second body.
    ShapeLibrary_Destroy();
    EXPECT_EQ(ShapeLibrary_GetShape(11), nullptr);
    EXPECT_EQ(crate->GetRefCount(), 1);

    btVector3 lo, hi;
    // The shape still answers after the library is gone: a sphere of radius 0.9 at the origin
    // reaches x = 0.9.
    second.getCollisionShape()->getAabb(second.getWorldTransform(), lo, hi);
    EXPECT_NEAR(hi.x(), 0.9f, 1e-5f);
    EXPECT_EQ(second.getCollisionShape()->getUserPointer(), crate);
    // Gives up the last reference, so crate must not be used after this.
    crate->Release();
}

}  // namespace
