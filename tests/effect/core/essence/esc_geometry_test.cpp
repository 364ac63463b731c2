/*
 * Builds essences from small in-memory data sets and checks what they copy, compute and report.
 * Most tests declare the heap, then a scene whose writer lambda lays out labelled blocks, and
 * construct an essence from the scene's control and one of its records. The heap is declared
 * before the objects that follow it, so it is destroyed after them. Normal records check the
 * values taken over; records with an empty list, no block or no items check the failed state and
 * the defaults that remain usable in it. The placement tests compare against matrices multiplied
 * by hand.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>

#include "effect/core/essence/esc_material.h"
#include "effect/core/essence/esc_matrix.h"
#include "effect/core/qmx_material.h"
#include "effect/core/qmx_math.h"
#include "effect/core/qmx_qdt_data_control.h"
#include "support/effect/effect_heap.h"
#include "support/effect/essence_scene.h"

using testsupport::ChunkBody;
using testsupport::EssenceScene;

namespace {

// Mirrors the stored vertex: six 4-byte fields, 24 bytes, in the order WriteVertexList emits them.
// The copy test overlays this struct on the block through s.At<Vertex>, so the field order here
// and the write order there must change together.
struct Vertex {
    float u, v;
    uint32_t color;
    float x, y, z;
};

// Writes a count and a pointer under the label, then the vertices themselves under label + "_v".
// An empty list gets count 0 and no target name for its pointer, which is one of the two failure
// inputs of the copy test.
void WriteVertexList(ChunkBody& b, const std::string& label, const std::vector<Vertex>& vertices) {
    b.Label(label);
    b.Word(static_cast<uint32_t>(vertices.size()));
    b.Pointer(vertices.empty() ? "" : label + "_v");
    b.Label(label + "_v");
    for (const Vertex& v : vertices) {
        b.Float(v.u), b.Float(v.v), b.Word(v.color), b.Float(v.x), b.Float(v.y), b.Float(v.z);
    }
}

// Each vertex supplies part of the bounds: the second has the lowest x and the highest y and z,
// the third the lowest y and highest x, the first the lowest z. A box taken from a single vertex
// would therefore not match.
const std::vector<Vertex> kThreeVertices = {
    {0.0f, 0.0f, 0xFF102030u, 1.0f, 5.0f, -2.0f},
    {0.5f, 0.25f, 0x80FFFFFFu, -3.0f, 7.0f, 4.0f},
    {1.0f, 1.0f, 0x00000000u, 2.0f, -1.0f, 0.0f},
};

// Covers four records: three vertices, one vertex, an empty list and no block at all. The first
// two must give a private copy with a bounding box, the last two a failed object that still
// accepts calls.
TEST(EscVertex, CopiesTheListAndBoundsItsVertices) {
    testsupport::EffectHeap heap;
    EssenceScene s({{102, {}, "three"}, {102, {}, "one"}, {102, {}, "empty"}, {102, {}, ""}},
                   [](ChunkBody& b) {
                       WriteVertexList(b, "three", kThreeVertices);
                       WriteVertexList(b, "one", {{0, 0, 0, 4.0f, -5.0f, 6.0f}});
                       WriteVertexList(b, "empty", {});
                   });
    ASSERT_FALSE(s.Control()->IsFailed());
    EscVertex three(s.Control(), s.Record(0));
    EXPECT_EQ(three.GetTag(), VoMakeTag("EVTX"));
    EXPECT_EQ(three.GetType(), 102u);
    ASSERT_FALSE(three.IsFailed());
    ASSERT_EQ(three.GetCount(), 3u);
    // A private copy: its address is not the stored record's.
    EXPECT_NE(static_cast<void*>(three.GetVertex(0)), static_cast<void*>(s.At<uint8_t>("three_v")));
    EXPECT_EQ(three.GetVertex(1)->color, 0x80FFFFFFu);
    const float* box = three.GetBounds();
    // The minimum is in slots 0 to 2 and the maximum in slots 4 to 6. For x the values 1, -3 and 2
    // give -3 and 2. Slots 3 and 7 are left out of the comparisons because they hold no
    // coordinate.
    const float expected[8] = {-3.0f, -1.0f, -2.0f, 0.0f, 2.0f, 7.0f, 4.0f, 0.0f};
    for (int i : {0, 1, 2, 4, 5, 6}) EXPECT_EQ(box[i], expected[i]) << i;

    EscVertex one(s.Control(), s.Record(1));
    const float* single = one.GetBounds();
    // With one vertex the minimum and maximum coincide. A negative y of -5 in both places also
    // shows that the maximum does not start from 0.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(single[i], single[4 + i]);
    EXPECT_EQ(single[0], 4.0f);
    EXPECT_EQ(single[1], -5.0f);

    // Widening only: a point inside changes nothing, one outside moves one side.
    const float inside[3] = {0.0f, 0.0f, 0.0f};
    // Vertex 0 was the one that set the lowest z of -2. Moving it to z = 0 leaves box[2] at -2, so
    // the box is not recomputed and can be larger than the current vertices need.
    three.SetPosition(0, inside);
    EXPECT_EQ(three.GetVertex(0)->x, 0.0f);
    for (int i : {0, 1, 2, 4, 5, 6}) EXPECT_EQ(box[i], expected[i]) << i;
    const float outside[3] = {9.0f, -8.0f, 1.0f};
    // The new point raises the highest x from 2 to 9 and lowers the lowest y from -1 to -8. Its z
    // of 1 lies within -2 to 4, and the lowest x of -3 is kept. The pointer taken earlier shows
    // the change without a new GetBounds call.
    three.SetPosition(2, outside);
    EXPECT_EQ(box[4], 9.0f);
    EXPECT_EQ(box[1], -8.0f);
    EXPECT_EQ(box[0], -3.0f);
    three.SetPosition(3, outside);  // out of range
    EXPECT_EQ(s.At<Vertex>("three_v")[2].x, 2.0f);  // the stored data is untouched

    for (const QmxQdtEssenceRecord* record : {s.Record(2), s.Record(3)}) {
        EscVertex failed(s.Control(), record);
        EXPECT_TRUE(failed.IsFailed());
        EXPECT_EQ(failed.GetCount(), 0u);
        EXPECT_EQ(failed.GetVertex(0), nullptr);
        // These three calls have no result to compare. They have to return normally on an object
        // that holds no vertices.
        failed.SetPosition(0, outside);
        failed.BlendColors(0xFFFFFFFFu, 0);
        failed.OffsetUV(1.0f, 1.0f);
    }
}

TEST(EscVertex, ColoursAndUVsStartFromTheStoredValues) {
    testsupport::EffectHeap heap;
    EssenceScene s({{102, {}, "three"}}, [](ChunkBody& b) { WriteVertexList(b, "three", kThreeVertices); });
    EscVertex vertex(s.Control(), s.Record(0));
    // Each offset is added to the stored coordinates, not to the result of the previous call.
    // Callers that animate a texture must therefore pass the total offset every time. The third
    // call shows it as well: u returns to 0.5 because its own offset is 0, while v becomes 0.25 -
    // 0.25 = 0.
    vertex.OffsetUV(0.5f, 0.0f);
    vertex.OffsetUV(0.5f, 0.0f);
    EXPECT_EQ(vertex.GetVertex(1)->u, 1.0f);  // 0.5 + 0.5, not + 1
    EXPECT_EQ(vertex.GetVertex(1)->v, 0.25f);
    vertex.OffsetUV(0.0f, -0.25f);
    EXPECT_EQ(vertex.GetVertex(1)->u, 0.5f);
    EXPECT_EQ(vertex.GetVertex(1)->v, 0.0f);

    for (int32_t mode : {1, 4}) {
        // Blending twice must equal one QmxBlendColor of the stored colour. If the second call
        // started from the first result, the colours would drift from frame to frame.
        vertex.BlendColors(0x80808080u, mode);
        vertex.BlendColors(0x80808080u, mode);
        for (uint32_t i = 0; i < 3; ++i)
            EXPECT_EQ(vertex.GetVertex(i)->color, QmxBlendColor(kThreeVertices[i].color, 0x80808080u, mode)) << mode;
    }
}

TEST(EscMatrix, StartsAsTheIdentityAndTakesSixteenFloats) {
    testsupport::EffectHeap heap;
    // A matrix needs neither a control nor a record, and unlike the list types it does not count
    // as failed without them.
    EscMatrix matrix(nullptr, nullptr);
    EXPECT_EQ(matrix.GetTag(), VoMakeTag("EMAT"));
    EXPECT_FALSE(matrix.IsFailed());
    // Indices 0, 5, 10 and 15 are the diagonal of a 4 x 4 matrix stored as 16 floats.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(matrix.GetMatrix()[i], i % 5 == 0 ? 1.0f : 0.0f);
    float values[16];
    // Sixteen different values, 0 to 7.5, so that a transposed or shortened copy would fail the
    // byte comparison.
    for (int i = 0; i < 16; ++i) values[i] = static_cast<float>(i) * 0.5f;
    matrix.SetMatrix(values);
    EXPECT_EQ(std::memcmp(matrix.GetMatrix(), values, sizeof(values)), 0);
}

struct Placement {
    float position[3];
    float rotation[3];
    float scale[3];
};

// Stores a count, a pointer and then the records, with position, rotation and scale in that order
// although scale is applied first. Zero filler closes each record, so the second placement is read
// correctly only by a reader that steps over it.
void WritePlacements(ChunkBody& b, const std::vector<Placement>& placements) {
    b.Label("placements");
    b.Word(static_cast<uint32_t>(placements.size()));
    b.Pointer("records");
    b.Label("records");
    for (const Placement& p : placements) {
        for (float f : p.position) b.Float(f);
        for (float f : p.rotation) b.Float(f);
        for (float f : p.scale) b.Float(f);
        b.Zeros(16);
    }
}

using Matrix = std::array<float, 16>;

// Row-major product of a and b. With row vectors the left factor acts first, which is why the
// expected value below nests from scale outwards. The result has to start at zero because the
// inner loop accumulates into it.
Matrix Multiply(const Matrix& a, const Matrix& b) {
    Matrix r{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            for (int k = 0; k < 4; ++k) r[i * 4 + j] += a[i * 4 + k] * b[k * 4 + j];
    return r;
}

Matrix Identity() {
    return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
}

// Row-vector rotations about one axis by a 16-bit angle, written out by hand.
Matrix Rotation(int axis, int32_t angle) {
    float s = 0.0f;
    float c = 1.0f;
    // Angle 0 keeps sine 0 and cosine 1 exactly, without going through the sine function.
    if (angle != 0) QmxSinCosAngle(angle, &s, &c);
    Matrix m = Identity();
    // The two axes that turn follow the fixed one cyclically. Axis 0 gives a = 1 and b = 2, so the
    // sine lands in element 6 and its negative in element 9; axis 1 gives a = 2 and b = 0, with
    // the sine in element 8.
    const int a = (axis + 1) % 3;
    const int b = (axis + 2) % 3;
    m[a * 4 + a] = c;
    m[a * 4 + b] = s;
    m[b * 4 + a] = -s;
    m[b * 4 + b] = c;
    return m;
}

TEST(EscPlacement, ComposesScaleRotationsAndTranslationBeforeTheMatrix) {
    testsupport::EffectHeap heap;
    const std::vector<Placement> placements = {
        {{1.0f, 2.0f, 3.0f}, {0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f}},
        {{4.0f, -1.0f, 0.5f}, {30.0f, -90.0f, 725.5f}, {2.0f, 0.5f, 3.0f}},
    };
    EssenceScene s({{1007, {}, "placements"}, {1007, {}, ""}}, [&](ChunkBody& b) { WritePlacements(b, placements); });
    EscPlacement placement(s.Control(), s.Record(0));
    EXPECT_EQ(placement.GetTag(), VoMakeTag("EPMT"));
    ASSERT_FALSE(placement.IsFailed());

    // Translation only, on the identity.
    Matrix m = Identity();
    // With zero angles and unit scale only elements 12 to 14 may change, so the matrices can be
    // compared exactly.
    placement.ApplyPlacement(0, m.data());
    Matrix moved = Identity();
    moved[12] = 1.0f, moved[13] = 2.0f, moved[14] = 3.0f;
    EXPECT_EQ(m, moved);

    // S x Rx x Ry x Rz x T x M against the product built by hand.
    Matrix old = {0.0f, 1.0f, 0.0f, 0.0f, -1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 2.0f, 0.0f, 5.0f, 6.0f, 7.0f, 1.0f};
    Matrix scale = Identity();
    scale[0] = 2.0f, scale[5] = 0.5f, scale[10] = 3.0f;
    Matrix translation = Identity();
    translation[12] = 4.0f, translation[13] = -1.0f, translation[14] = 0.5f;
    // The angles go through EscPlacementAngle here too, so this comparison tests the order of the
    // factors and the signs, while the conversion has its own test. The matrix passed in is the
    // last factor: the placement acts inside the space it describes.
    const Matrix expected =
        Multiply(Multiply(Multiply(Multiply(Multiply(scale, Rotation(0, EscPlacementAngle(30.0f))),
                                            Rotation(1, EscPlacementAngle(-90.0f))),
                                   Rotation(2, EscPlacementAngle(725.5f))),
                          translation),
                 old);
    m = old;
    placement.ApplyPlacement(1, m.data());
    // The products may be rounded in a different order than in ApplyPlacement, hence a tolerance
    // instead of equality.
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(m[i], expected[i], 1e-4f) << i;

    // Out of range, or no list: the identity.
    for (uint32_t index : {2u, 0xFFFFFFFFu}) {
        // The matrix is reset to a value that is not the identity, so the identity must have been
        // written by the call. Index 2 is the first one past the two placements.
        m = old;
        placement.ApplyPlacement(index, m.data());
        EXPECT_EQ(m, Identity());
    }
    EscPlacement none(s.Control(), s.Record(1));
    EXPECT_TRUE(none.IsFailed());
    m = old;
    none.ApplyPlacement(0, m.data());
    EXPECT_EQ(m, Identity());
}

// Checks the conversion from degrees to units of 1/65536 turn, about 182.04 per degree. Whole
// turns are removed only above 360, and the cast drops the fraction towards zero.
TEST(EscPlacement, AnglesAboveAFullTurnLoseTheirWholeTurnsOnly) {
    struct Case {
        float degrees;
        int32_t angle;
    };
    // Traced: 725.5 loses 720 and leaves 5.5, which gives 1001. Exactly 360 stays a full turn of
    // 65536 instead of becoming 0, and -450 stays at -81920. The angle 0.001 gives 0.18, which is
    // cut to 0.
    const Case cases[] = {
        {725.5f, static_cast<int32_t>(5.5f * 182.04445f)},
        {-90.0f, static_cast<int32_t>(-90.0f * 182.04445f)},
        {-450.0f, static_cast<int32_t>(-450.0f * 182.04445f)},  // below -360: unreduced
        {360.0f, static_cast<int32_t>(360.0f * 182.04445f)},   // not above 360
        {360.5f, static_cast<int32_t>(0.5f * 182.04445f)},
        {0.001f, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(EscPlacementAngle(c.degrees), c.angle) << c.degrees;
}

TEST(EscMaterialSurfaces, DefaultsWithoutARecordAndFailureWithoutABlock) {
    testsupport::EffectHeap heap;
    // The specular block is four colour floats followed by the power; the emission block is the
    // four colour floats alone. The last two records have no block.
    EssenceScene s({{110, {}, "specular"}, {111, {}, "emission"}, {110, {}, ""}, {111, {}, ""}}, [](ChunkBody& b) {
        b.Label("specular");
        for (float f : {0.1f, 0.2f, 0.3f, 0.4f, 8.0f}) b.Float(f);
        b.Label("emission");
        for (float f : {0.5f, 0.6f, 0.7f, 0.8f}) b.Float(f);
    });
    EscMaterialSpecular specularDefault(nullptr, nullptr);
    EscMaterialEmission emissionDefault(nullptr, nullptr);
    EXPECT_FALSE(specularDefault.IsFailed());
    EXPECT_FALSE(emissionDefault.IsFailed());
    // Both classes answer the same tag, so the tag alone cannot tell a specular object from an
    // emission object.
    EXPECT_EQ(specularDefault.GetTag(), VoMakeTag("EMSC"));
    EXPECT_EQ(emissionDefault.GetTag(), VoMakeTag("EMSC"));
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(specularDefault.m_Color[i], 1.0f);
        EXPECT_EQ(emissionDefault.m_Color[i], 1.0f);
    }
    EXPECT_EQ(specularDefault.m_Power, 0.0f);

    EscMaterialSpecular specular(s.Control(), s.Record(0));
    EscMaterialEmission emission(s.Control(), s.Record(1));
    EXPECT_FALSE(specular.IsFailed());
    EXPECT_EQ(specular.m_Color[2], 0.3f);
    EXPECT_EQ(specular.m_Power, 8.0f);
    EXPECT_EQ(emission.m_Color[3], 0.8f);

    EscMaterialSpecular noSpecular(s.Control(), s.Record(2));
    EscMaterialEmission noEmission(s.Control(), s.Record(3));
    // A record without a block counts as a failure, while no record at all does not. The white
    // default colour is in place in both cases.
    EXPECT_TRUE(noSpecular.IsFailed());
    EXPECT_TRUE(noEmission.IsFailed());
    EXPECT_EQ(noSpecular.m_Color[0], 1.0f);
}

// Follows the two flags separately. SetColor raises the changed flag even when the colour is
// equal, but the dirty flag only when the value differs. Loading from a block sets dirty without
// changed.
TEST(EscMaterial, SetColorMarksChangedAndDirtyOnlyForANewValue) {
    testsupport::EffectHeap heap;
    EssenceScene s({{101, {}, "colour"}, {101, {}, ""}}, [](ChunkBody& b) {
        b.Label("colour");
        b.Word(0xFF336699u);
    });
    EscMaterial material(s.Control(), s.Record(0));
    EXPECT_EQ(material.GetTag(), VoMakeTag("EMCL"));
    EXPECT_FALSE(material.IsFailed());
    EXPECT_EQ(material.GetColor(), 0xFF336699u);
    EXPECT_EQ(material.IsColorDirty(), 1);  // taken from the block
    EXPECT_EQ(material.IsChanged(), 0);

    EscMaterial same(s.Control(), s.Record(0));
    EscMaterial fresh(s.Control(), s.Record(1));
    EXPECT_TRUE(fresh.IsFailed());
    // The failed material still holds opaque white and goes on accepting SetColor.
    EXPECT_EQ(fresh.GetColor(), 0xFFFFFFFFu);
    EXPECT_EQ(fresh.IsColorDirty(), 0);
    fresh.SetColor(0xFFFFFFFFu);
    EXPECT_EQ(fresh.IsChanged(), 1);
    EXPECT_EQ(fresh.IsColorDirty(), 0);  // the current colour: changed, not dirty
    fresh.SetColor(0x11223344u);
    EXPECT_EQ(fresh.IsColorDirty(), 1);
    EXPECT_EQ(fresh.GetColor(), 0x11223344u);
}

TEST(EscChunk, WithoutItemsIsFailedYetMade) {
    testsupport::EffectHeap heap;
    // The first essence has one item, which refers to the four-byte resource; the second has none.
    // No block writer is needed because neither essence names a block.
    EssenceScene s({{700, {{0, 5}}}, {700, {}}}, nullptr, {{"chunk", "c.bin", {'A', 'B', 'C', 'D'}}});
    EscChunk chunk(s.Control(), s.Record(0));
    EXPECT_EQ(chunk.GetTag(), VoMakeTag("ESCR"));
    EXPECT_FALSE(chunk.IsFailed());
    ASSERT_NE(chunk.GetCurrentResource(), nullptr);
    EXPECT_EQ(std::memcmp(chunk.GetCurrentResource(), "ABCD", 4), 0);
    // Item 0 is already the current resource after construction, without a separate selection.
    EXPECT_EQ(chunk.GetItemResource(0), chunk.GetCurrentResource());

    EscChunk empty(s.Control(), s.Record(1));
    EXPECT_TRUE(empty.IsFailed());
    EXPECT_EQ(empty.GetCurrentResource(), nullptr);

    int token = 0;
    // The create callback hands back the pointer it was given, and the release callback answers 1.
    // The address of a local variable is enough to show that.
    EXPECT_EQ(EscChunkCreate(&token, 4, "x"), &token);
    EXPECT_EQ(EscChunkRelease(&token, &token, 4, "x"), 1);
}

}  // namespace
