/*
 * Loads triangle collision files into MyTriangleMesh and checks which parts come out. Each image
 * is built from a ColFileDesc and read either through a path in a temporary directory or straight
 * from memory. Groups whose attribute meets the mask become parts in file order, after unusable
 * triangles are dropped and equal vertices are welded within the group. A correct signature makes
 * the load succeed even if the rest is cut short or miscounted, and the captured print output
 * shows what was reported. The weld is also tested alone, and damaged images check that the
 * resulting parts stay consistent.
 */
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

#include <gtest/gtest.h>

#include "physics/col_file_format.h"
#include "physics/my_triangle_mesh.h"
#include "physics/weld_vertices.h"
#include "support/framework/print_capture.h"
#include "datakit/col_writer.h"
#include "support/platform/win32/temp_dir.h"
#include "support/ui2d/seeded_mutator.h"

namespace {

using testsupport::ColFileDesc;
using testsupport::ColGroupDesc;
using testsupport::ColTri;
using testsupport::kColFloorA;
using testsupport::kColFloorB;

// Bits 15 and 23. Sharing one of them is enough for a group to be kept: 0x00800004 passes,
// 0x00000001 does not.
constexpr uint32_t kStageMask = 0x00808000;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

const ColTri kOther = {5, 5, 5, 6, 5, 5, 5, 6, 5};

class ColFileTest : public ::testing::Test {
protected:
    ColFileTest() : m_Cwd(m_Dir.Path()) {}

    // Writes the file as fs/collision/test.col and loads it into `mesh`.
    bool Load(const ColFileDesc& layout, MyTriangleMesh& mesh, uint32_t mask = kStageMask) {
        // The relative path resolves because the fixture has made the temporary directory current.
        // A further call replaces the file, so tests may load several layouts in turn.
        m_Dir.Write("fs/collision/test.col", testsupport::BuildColFile(layout));
        return mesh.LoadColFile("fs/collision/test.col", mask);
    }

    // Vertices are stored flat, three floats each, so index 2 reads elements 6 to 8. The index
    // must be below the part's vertexCount.
    static std::vector<float> PartVertex(const MeshPart& part, uint32_t index) {
        return {part.vertices[index * 3], part.vertices[index * 3 + 1], part.vertices[index * 3 + 2]};
    }

    // Declaration order matters: m_Cwd is built from m_Dir's path, and being destroyed first it
    // ends its scope before the directory object goes away.
    testsupport::TempDir m_Dir;
    testsupport::CurrentDirScope m_Cwd;
    testsupport::PrintCapture m_Print;
};

// The first eight bytes alone decide success. A file cut to 8 bytes loads with no parts, while one
// cut to 6 is refused. An oversized group count still yields the one group present, and a negative
// one yields none.
TEST_F(ColFileTest, SignatureDecidesTheResultWhateverFollows) {
    const ColFileDesc valid{{{0x8000, {kColFloorA}}}};
    struct Case {
        const char* name;
        ColFileDesc layout;
        bool loads;
        int32_t parts;
    } cases[] = {
        {"valid", valid, true, 1},
        {"no groups", ColFileDesc{}, true, 0},
        {"wrong magic", [&] { auto s = valid; s.wrongMagic = true; return s; }(), false, 0},
        {"wrong version", [&] { auto s = valid; s.wrongVersion = true; return s; }(), false, 0},
        {"signature only", [&] { auto s = valid; s.truncateTo = 8; return s; }(), true, 0},
        {"cut inside the signature", [&] { auto s = valid; s.truncateTo = 6; return s; }(), false, 0},
        {"empty file", [&] { auto s = valid; s.truncateTo = 0; return s; }(), false, 0},
        {"group count beyond the file", [&] { auto s = valid; s.claimedGroupCount = 0x7fffffff; return s; }(),
         true, 1},
        {"negative group count", [&] { auto s = valid; s.claimedGroupCount = -5; return s; }(), true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MyTriangleMesh mesh;
        EXPECT_EQ(Load(c.layout, mesh), c.loads);
        EXPECT_EQ(mesh.GetPartCount(), c.parts);
        // The mesh's own part list and the library's list must grow together, since both are
        // indexed by the same number.
        EXPECT_EQ(mesh.getNumSubParts(), c.parts);
    }
}

TEST_F(ColFileTest, KeepsGroupsMeetingTheMaskInFileOrder) {
    const ColFileDesc layout{{
        {0x00008000, {kColFloorA}},
        {0x00000001, {kOther, kOther}},  // neither stage bit: skipped
        {0x00800004, {kColFloorA, kColFloorB}},
        {0x00808000, {kOther}},
    }};
    MyTriangleMesh mesh;
    ASSERT_TRUE(Load(layout, mesh));
    ASSERT_EQ(mesh.GetPartCount(), 3);
    ASSERT_EQ(mesh.getNumSubParts(), 3);
    // Parts keep the whole attribute word, not its overlap with the mask, so bit 2 of 0x00800004
    // survives.
    const uint32_t attributes[] = {0x00008000, 0x00800004, 0x00808000};
    const uint32_t triangles[] = {1, 2, 1};
    for (int32_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const MeshPart& part = mesh.GetPart(i);
        EXPECT_EQ(part.attribute, attributes[i]);
        EXPECT_EQ(part.triangleCount, triangles[i]);
        // The library's part i is this part's arrays.
        const unsigned char* vertexBase;
        int numVerts, vertexStride, indexStride, numFaces;
        PHY_ScalarType vertexType, indexType;
        const unsigned char* indexBase;
        mesh.getLockedReadOnlyVertexIndexBase(&vertexBase, numVerts, vertexType, vertexStride, &indexBase,
                                              indexStride, numFaces, indexType, i);
        // The library is handed the part's own arrays and not copies. They must not move or be
        // resized while the library can still read them.
        EXPECT_EQ(vertexBase, reinterpret_cast<const unsigned char*>(part.vertices.data()));
        EXPECT_EQ(indexBase, reinterpret_cast<const unsigned char*>(part.indices.data()));
        EXPECT_EQ(numVerts, static_cast<int>(part.vertexCount));
        EXPECT_EQ(numFaces, static_cast<int>(part.triangleCount));
        // Three 4-byte floats make a vertex and three 4-byte indices make a triangle, so both
        // strides are 12.
        EXPECT_EQ(vertexStride, 12);
        EXPECT_EQ(indexStride, 12);
        EXPECT_EQ(vertexType, PHY_FLOAT);
        EXPECT_EQ(indexType, PHY_INTEGER);
        // Pairs with the locked read above, as the library's interface expects.
        mesh.unLockReadOnlyVertexBase(i);
    }
    EXPECT_EQ(PartVertex(mesh.GetPart(2), 0), (std::vector<float>{5, 5, 5}));
}

// Two triangles have six corners, and the shared edge removes two, leaving 4 vertices. The second
// triangle reuses 1 and 2 and adds 3. Split over two groups, the same triangles keep 3 vertices
// each, numbered from 0.
TEST_F(ColFileTest, SharedEdgeWeldsWithinAGroupOnly) {
    MyTriangleMesh oneGroup;
    ASSERT_TRUE(Load({{{0x8000, {kColFloorA, kColFloorB}}}}, oneGroup));
    ASSERT_EQ(oneGroup.GetPartCount(), 1);
    EXPECT_EQ(oneGroup.GetPart(0).vertexCount, 4u);
    EXPECT_EQ(oneGroup.GetPart(0).indices, (std::vector<uint32_t>{0, 1, 2, 1, 3, 2}));

    MyTriangleMesh twoGroups;
    ASSERT_TRUE(Load({{{0x8000, {kColFloorA}}, {0x8000, {kColFloorB}}}}, twoGroups));
    ASSERT_EQ(twoGroups.GetPartCount(), 2);
    for (int32_t i = 0; i < 2; ++i) {
        EXPECT_EQ(twoGroups.GetPart(i).vertexCount, 3u);
        EXPECT_EQ(twoGroups.GetPart(i).indices, (std::vector<uint32_t>{0, 1, 2}));
    }
}

// The reader must step over the triangles of a skipped group, and over nothing when the count is
// -1 or 0. If it lost its place in any of the first three groups, the last one's attribute and
// vertices would come out wrong. Groups that meet the mask but hold no triangles make no part.
TEST_F(ColFileTest, SkippedAndEmptyGroupsAreReadPast) {
    const ColFileDesc layout{{
        {0x00000002, {kOther, kColFloorB}},                  // skipped by the mask
        {0x00008000, {}, -1},                              // nothing follows its count
        {0x00800000, {}, 0},
        {0x00800000, {kColFloorA}},
    }};
    MyTriangleMesh mesh;
    ASSERT_TRUE(Load(layout, mesh));
    ASSERT_EQ(mesh.GetPartCount(), 1);
    const MeshPart& part = mesh.GetPart(0);
    EXPECT_EQ(part.attribute, 0x00800000u);
    EXPECT_EQ(part.vertices, (std::vector<float>(kColFloorA.begin(), kColFloorA.end())));
}

// Input is nine floats per triangle. Each corner takes the index of the first equal vertex, or the
// next new index. With (1, 2, 3) in three triangles, nine corners leave 7 vertices. The last case
// uses 1.0000001f, the next float above 1, which must stay separate.
TEST(WeldVerticesTest, WeldsExactlyInFirstOccurrenceOrder) {
    struct Case {
        const char* name;
        std::vector<float> soup;
        std::vector<uint32_t> indices;
        std::vector<float> vertices;
    } cases[] = {
        {"shared edge",
         {0, 0, 0, 1, 0, 0, 0, 0, 1, /**/ 1, 0, 0, 1, 0, 1, 0, 0, 1},
         {0, 1, 2, 1, 3, 2},
         {0, 0, 0, 1, 0, 0, 0, 0, 1, 1, 0, 1}},
        {"a vertex in three triangles",
         {1, 2, 3, 4, 0, 0, 5, 0, 0, /**/ 6, 0, 0, 1, 2, 3, 7, 0, 0, /**/ 8, 0, 0, 9, 0, 0, 1, 2, 3},
         {0, 1, 2, 3, 0, 4, 5, 6, 0},
         {1, 2, 3, 4, 0, 0, 5, 0, 0, 6, 0, 0, 7, 0, 0, 8, 0, 0, 9, 0, 0}},
        {"order of first occurrence, not of value",
         {9, 9, 9, 1, 1, 1, 5, 5, 5},
         {0, 1, 2},
         {9, 9, 9, 1, 1, 1, 5, 5, 5}},
        {"no tolerance",
         {1, 1, 1, 1, 1, 1.0000001f, 1, 1, 1},
         {0, 1, 0},
         {1, 1, 1, 1, 1, 1.0000001f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const WeldedMesh welded = WeldVertices(c.soup.data(), c.soup.size() / 9);
        EXPECT_EQ(welded.triangleCount, c.soup.size() / 9);
        EXPECT_EQ(welded.indices, c.indices);
        EXPECT_EQ(welded.vertices, c.vertices);
        EXPECT_EQ(welded.vertexCount, c.vertices.size() / 3);
    }
}

// The two zeros compare equal, so corners differing just in a zero's sign share an index, and the
// stored vertex keeps the sign seen first. Elements 0 and 5 are the x of vertex 0 and the z of
// vertex 1. They need signbit, because an equality check cannot tell the zeros apart.
TEST(WeldVerticesTest, NegativeZeroWeldsWithZeroKeepingTheFirstSeen) {
    const float soup[] = {-0.0f, 0, 0, 0.0f, 0, 0, 1, 0, -0.0f, /**/ 1, 0, 0.0f, 0, 0, 0, 2, 2, 2};
    const WeldedMesh welded = WeldVertices(soup, 2);
    EXPECT_EQ(welded.indices, (std::vector<uint32_t>{0, 0, 1, 1, 0, 2}));
    ASSERT_EQ(welded.vertexCount, 3u);
    EXPECT_TRUE(std::signbit(welded.vertices[0]));
    EXPECT_TRUE(std::signbit(welded.vertices[5]));
}

// The second triangle's first and last corners both weld to vertex 0, giving 0, 2, 0. A triangle
// that collapses this way is still kept.
TEST_F(ColFileTest, NegativeZeroWeldsThroughTheLoader) {
    MyTriangleMesh mesh;
    ASSERT_TRUE(Load({{{0x8000, {{0, 0, 0, 1, 0, 0, 0, 0, 1}, {-0.0f, 0, 0, 0, 0, 1, -0.0f, -0.0f, -0.0f}}}}}, mesh));
    ASSERT_EQ(mesh.GetPartCount(), 1);
    EXPECT_EQ(mesh.GetPart(0).vertexCount, 3u);
    EXPECT_EQ(mesh.GetPart(0).indices, (std::vector<uint32_t>{0, 1, 2, 0, 2, 0}));
}

// One bad coordinate drops the whole triangle. Its neighbours still weld across the gap, giving 2
// triangles and 4 vertices, and the third group becomes part 1.
TEST_F(ColFileTest, TriangleWithNaNIsLeftOutOfItsGroup) {
    const ColTri withNaN = {0, 0, 0, kNaN, 0, 0, 0, 0, 1};
    MyTriangleMesh mesh;
    ASSERT_TRUE(Load({{{0x8000, {kColFloorA, withNaN, kColFloorB}}, {0x8000, {withNaN}}, {0x800000, {kOther}}}}, mesh));
    ASSERT_EQ(mesh.GetPartCount(), 2);  // the all-NaN group has nothing left to keep
    EXPECT_EQ(mesh.GetPart(0).triangleCount, 2u);
    EXPECT_EQ(mesh.GetPart(0).vertexCount, 4u);
    EXPECT_EQ(mesh.GetPart(1).attribute, 0x800000u);
    EXPECT_NE(m_Print.Text().find("non-finite"), std::string::npos);
}

TEST_F(ColFileTest, CoordinatesNearTheFloatRangeAreLeftOutLikeNaN) {
    // These values are finite, so a NaN or infinity test alone would let them through. Both signs
    // are covered, and the message differs from the one for NaN.
    for (const float far : {1e30f, -3e38f, 1.5e8f}) {
        m_Print.Clear();
        const ColTri distant = {0, 0, 0, far, 0, 0, 0, 0, 1};
        MyTriangleMesh mesh;
        ASSERT_TRUE(Load({{{0x8000, {kColFloorA, distant, kColFloorB}}}}, mesh)) << far;
        ASSERT_EQ(mesh.GetPartCount(), 1) << far;
        EXPECT_EQ(mesh.GetPart(0).triangleCount, 2u) << far;
        EXPECT_NE(m_Print.Text().find("out-of-range"), std::string::npos) << far;
    }
}

TEST_F(ColFileTest, FileEndingInsideATriangleReadsZeros) {
    // The cut adds up to 160 bytes: 44 before the group count, 4 for the count, 36 for the group
    // header, 52 for the first triangle, then 16 + 8 of the second. What is left of that triangle
    // reads as (1, 2, 0), (0, 0, 0), (0, 0, 0), hence indices 3, 4, 4.
    ColFileDesc layout{{{0x8000, {kOther, {1, 2, 3, 4, 5, 6, 7, 8, 9}}}}};
    // Keep the second record's tool bytes and first vertex's x and y only.
    layout.truncateTo = 44 + 4 + 36 + 52 + 16 + 8;
    MyTriangleMesh mesh;
    ASSERT_TRUE(Load(layout, mesh));
    ASSERT_EQ(mesh.GetPartCount(), 1);
    const MeshPart& part = mesh.GetPart(0);
    EXPECT_EQ(part.triangleCount, 2u);
    EXPECT_EQ(part.indices, (std::vector<uint32_t>{0, 1, 2, 3, 4, 4}));
    EXPECT_EQ(PartVertex(part, 3), (std::vector<float>{1, 2, 0}));
    EXPECT_EQ(PartVertex(part, 4), (std::vector<float>{0, 0, 0}));
}

TEST_F(ColFileTest, CountsBeyondTheFileAreCappedWithAMessage) {
    // One more than present, a value that wraps, and the largest int32_t. Three times 0x55555556
    // is 0x100000002, which is 2 in 32 bits, so a corner count computed that narrowly would look
    // tiny.
    for (int32_t claimed : {3, 0x55555556, 0x7fffffff}) {
        SCOPED_TRACE(claimed);
        m_Print.Clear();
        ColFileDesc layout{{{0x8000, {kColFloorA, kColFloorB}, claimed}}};
        layout.claimedGroupCount = 0x7fffffff;
        MyTriangleMesh mesh;
        ASSERT_TRUE(Load(layout, mesh));
        ASSERT_EQ(mesh.GetPartCount(), 1);
        EXPECT_EQ(mesh.GetPart(0).triangleCount, 2u);
        EXPECT_NE(m_Print.Text().find("claims"), std::string::npos);
    }
}

TEST_F(ColFileTest, PathsResolveLikeTheGameWritesThem) {
    // Written directly and not through Load, because the file name needs its own mixed case. The
    // lookup differs in both letter case and separators.
    m_Dir.Write("fs/collision/Stage.col", testsupport::BuildColFile({{{0x8000, {kColFloorA}}}}));
    MyTriangleMesh mesh;
    EXPECT_TRUE(mesh.LoadColFile("FS\\Collision\\STAGE.col", kStageMask));
    EXPECT_EQ(mesh.GetPartCount(), 1);
}

TEST_F(ColFileTest, MissingFileIsReportedOnceWithItsPath) {
    MyTriangleMesh mesh;
    EXPECT_FALSE(mesh.LoadColFile("fs\\collision\\absent.col", kStageMask));
    EXPECT_EQ(mesh.GetPartCount(), 0);
    const std::string text = m_Print.Text();
    // The message shows forward slashes though the request used backslashes. Searching again from
    // first + 1 proves that the path is printed once.
    const size_t first = text.find("fs/collision/absent.col");
    ASSERT_NE(first, std::string::npos);
    EXPECT_EQ(text.find("fs/collision/absent.col", first + 1), std::string::npos);
}

// Every library part's indices stay inside its vertices and its counts match its arrays.
void ExpectConsistentParts(const MyTriangleMesh& mesh) {
    for (int32_t i = 0; i < mesh.GetPartCount(); ++i) {
        const MeshPart& part = mesh.GetPart(i);
        // Widening to size_t before multiplying keeps a huge count from wrapping and matching by
        // accident.
        ASSERT_EQ(part.indices.size(), size_t{part.triangleCount} * 3);
        ASSERT_EQ(part.vertices.size(), size_t{part.vertexCount} * 3);
        for (uint32_t index : part.indices) ASSERT_LT(index, part.vertexCount);
    }
}

TEST(ColFileMutationTest, DamagedAndTruncatedFilesNeverReadOutsideTheirBuffer) {
    testsupport::PrintCapture print;
    const std::string valid = testsupport::BuildColFile(
        {{{0x8000, {kColFloorA, kColFloorB}}, {0x1, {kOther}}, {0x800000, {kOther, kColFloorA, kColFloorB}}}});
    auto loadExact = [](const std::string& bytes, MyTriangleMesh& mesh) {
        // An exact-size heap copy, so that a read past the end is caught.
        std::unique_ptr<uint8_t[]> copy(new uint8_t[bytes.size()]);
        if (!bytes.empty()) std::memcpy(copy.get(), bytes.data(), bytes.size());
        // The copy is freed on return, so the mesh has to own everything it kept from the image.
        // The consistency check runs after that point.
        return mesh.LoadColImage(bytes.empty() ? nullptr : copy.get(), bytes.size(), kStageMask, "mutant");
    };
    // Covers each prefix from empty to complete. The result turns true at length 8, where the
    // signature is whole.
    for (size_t length = 0; length <= valid.size(); ++length) {
        SCOPED_TRACE(length);
        MyTriangleMesh mesh;
        EXPECT_EQ(loadExact(valid.substr(0, length), mesh), length >= 8);
        ExpectConsistentParts(mesh);
    }
    testsupport::SeededMutator mutator(47);
    for (int round = 0; round < 400; ++round) {
        SCOPED_TRACE(round);
        const std::string damaged = mutator.Damage(valid, 6, round % 3 == 0 ? 64 : 0, round % 4 == 0);
        // Damage may or may not hit the signature, so the expected result is worked out from the
        // damaged bytes themselves.
        const bool signed_ = colfile::HasColSignature(reinterpret_cast<const uint8_t*>(damaged.data()), damaged.size());
        print.Clear();
        MyTriangleMesh mesh;
        EXPECT_EQ(loadExact(damaged, mesh), signed_);
        if (!signed_) {
            EXPECT_EQ(mesh.GetPartCount(), 0);
            EXPECT_NE(print.Text().find("not a COL0"), std::string::npos);
        }
        ExpectConsistentParts(mesh);
    }
}

}  // namespace
