// A polygon collision file laid out by hand, row by row, read by the loader and compared with
// what the collision writer makes of the same groups.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "datakit/col_writer.h"
#include "physics/my_triangle_mesh.h"
#include "support/framework/print_capture.h"
#include "support/golden/byte_layout.h"

namespace col_golden {

using testsupport::ByteLayout;

using Tri = std::array<float, 9>;

// Two triangles sharing the edge (4, 0, 0)-(0, 0, 4); a lone one; one repeating (1, 2, 3).
constexpr Tri kShareA = {0, 0, 0, 4, 0, 0, 0, 0, 4};
constexpr Tri kShareB = {4, 0, 0, 4, 0, 4, 0, 0, 4};
constexpr Tri kLone = {9, 9, 9, 8, 9, 9, 9, 8, 9};
constexpr Tri kRepeat = {1, 2, 3, -1, 5, 0.5f, 1, 2, 3};

// The bytes the format leaves to the exporting tool, filled as our writer fills them so that the
// writer's file can be compared byte for byte.
void ToolHeaderBytes(ByteLayout& b) {
    for (int i = 0; i < 36; ++i) b.U8(8 + i, static_cast<uint8_t>(0xA0 + i));
}

void Group(ByteLayout& b, uint64_t at, uint32_t attribute, int32_t count) {
    b.U32(at + 0, 0x7E7E7E7E);  // not read
    b.U32(at + 4, attribute);
    b.Fill(at + 8, 24, 0x5A);  // not read
    b.I32(at + 32, count);
}

void Triangle(ByteLayout& b, uint64_t at, const Tri& t) {
    b.Fill(at + 0, 16, 0x33);  // not read
    for (int v = 0; v < 3; ++v)
        for (int c = 0; c < 3; ++c) b.F32(at + 16 + 12 * v + 4 * c, t[3 * v + c]);
}

// Four groups: one kept (bit 23) with two triangles, one outside the mask, one whose count is -1
// (the next group header follows its count directly), one kept (bit 15) whose three corners
// repeat a vertex.
std::vector<uint8_t> GoldenCol() {
    ByteLayout b;
    b.Text(0, "COL0");
    b.Text(4, std::string_view("001\0", 4));
    ToolHeaderBytes(b);
    b.I32(44, 4);  // group count
    Group(b, 48, 0x00800001, 2);
    Triangle(b, 84, kShareA);
    Triangle(b, 136, kShareB);
    Group(b, 188, 0x00000001, 1);
    Triangle(b, 224, kLone);
    Group(b, 276, 0x00008000, -1);
    Group(b, 312, 0x40008000, 1);
    Triangle(b, 348, kRepeat);
    EXPECT_EQ(b.size(), 400u);
    return b.bytes();
}

TEST(ColGolden, HandLaidFileLoadsGroupByGroup) {
    testsupport::PrintCapture print;
    const std::vector<uint8_t> file = GoldenCol();
    MyTriangleMesh mesh;
    ASSERT_TRUE(mesh.LoadColImage(file.data(), file.size(), 0x00808000, "golden.col"));
    ASSERT_EQ(mesh.GetPartCount(), 2);

    const MeshPart& shared = mesh.GetPart(0);
    EXPECT_EQ(shared.attribute, 0x00800001u);
    EXPECT_EQ(shared.triangleCount, 2u);
    EXPECT_EQ(shared.indices, (std::vector<uint32_t>{0, 1, 2, 1, 3, 2}));
    EXPECT_EQ(shared.vertexCount, 4u);
    EXPECT_EQ(shared.vertices, (std::vector<float>{0, 0, 0, 4, 0, 0, 0, 0, 4, 4, 0, 4}));

    const MeshPart& repeated = mesh.GetPart(1);
    EXPECT_EQ(repeated.attribute, 0x40008000u);
    EXPECT_EQ(repeated.triangleCount, 1u);
    EXPECT_EQ(repeated.indices, (std::vector<uint32_t>{0, 1, 0}));
    EXPECT_EQ(repeated.vertexCount, 2u);
    EXPECT_EQ(repeated.vertices, (std::vector<float>{1, 2, 3, -1, 5, 0.5f}));
    EXPECT_EQ(print.Text().find("[ColFile]"), std::string::npos) << print.Text();
}

TEST(ColGolden, WriterLaysTheSameBytes) {
    testsupport::ColFileDesc desc{{
        {0x00800001, {kShareA, kShareB}},
        {0x00000001, {kLone}},
        {0x00008000, {}, -1},
        {0x40008000, {kRepeat}},
    }};
    const std::string written = testsupport::BuildColFile(desc);
    EXPECT_TRUE(testsupport::SameBytes(std::vector<uint8_t>(written.begin(), written.end()), GoldenCol()));
}

}  // namespace col_golden
