// Processor skinning of an instance's deformed arrays on the recording device: weights and blend
// indices, packed weights, normals, hidden nodes, and the tables skinning refuses.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "../device/xw_device_fixture.h"
#include "platform/d3d9/d3d9_object.h"
#include "scenegfx/container/ka_xw_container.h"
#include "support/framework/print_capture.h"
#include "datakit/xw_container_writer.h"
#include "xw/instance/xw_object_instance.h"
#include "xw/instance/xw_skin.h"
#include "xw/math/xw_matrix.h"
#include "xw/object/xw_object.h"
#include "xw/object/xw_vertex_components.h"
#include "xw/transform/xw_transform.h"

namespace {

using testsupport::SkinnedModelOptions;
using testsupport::SkinnedVertex;
using testsupport::XwImage;

// Each row gives position, three stored weights, four index bytes and normal. The fourth weight is
// not stored: it is what the other three leave of 1, so the last row, with weights 0, 0, 0, puts
// its full weight of 1 on index byte 3.
SkinnedModelOptions SkinTwoBones() {
    SkinnedModelOptions o;
    o.vertices = {
        {{1, 0, 0}, {1, 0, 0}, {0, 1, 0, 0}, {0, 0, 1}},        // slot 0 only
        {{0, 1, 0}, {1, 0, 0}, {1, 0, 0, 0}, {1, 0, 0}},        // slot 1 through index byte 0
        {{0, 0, 1}, {0.5f, 0.5f, 0}, {0, 1, 0, 0}, {0, 1, 0}},  // half and half
        {{2, 0, 0}, {0, 0, 0}, {0, 0, 0, 1}, {0, 0, 1}},        // w3 = 1 through index byte 3
    };
    return o;
}

// Holds everything one skinning test needs: the model image, the arena block with the instance
// inside it, and a palette of two matrices. A test calls Load first, since Copy and Read follow
// m_Instance without checking it.
class XwSkin : public xwtest::RecordingDeviceTest {
protected:
    // A failed ASSERT in here returns from Load only, so the calling test carries on with whatever
    // was set up to that point.
    void Load(const SkinnedModelOptions& options) {
        // The image is a member rather than a local because the object found in its bytes is used
        // for the rest of the test.
        m_Image = std::make_unique<XwImage>(testsupport::MakeSkinnedModel(options));
        ASSERT_EQ(KaXwFindObjectChecked(&m_Object, nullptr, m_Image->data(), m_Image->size()), 1);
        // The instance's area holds Ptr32 slots to itself: it lives in the arena.
        m_Block = std::make_unique<XwImage>(std::vector<uint8_t>(size_t(xwGetObjectInstanceSize(m_Object, 0)), 0));
        m_Instance = reinterpret_cast<XwObjectInstance*>(m_Block->data());
        // The same call gives exactly 20 for an object without deformed arrays, as a later test
        // shows, so a larger result means that this instance received array copies of its own.
        ASSERT_GT(xwInitObjectInstance(m_Instance, m_Object, 0), 20);
        // Palette 0 moves by (10, 20, 30); palette 1 turns a quarter about z and doubles x.
        xwMatrixTranslation(&m_Palette[0], 10, 20, 30);
        // Angles are integers with 65536 to the full turn, so 16384 is 90 degrees.
        xwMatrixRotationZ(&m_Palette[1], 16384);
        // The scale acts before the turn: a point (2, 0, 0) first becomes (4, 0, 0) and then
        // swings onto the y axis with length 4.
        xwMatrixScale(&m_Palette[1], &m_Palette[1], 2, 1, 1);
    }
    // gtest runs TearDown before it destroys the members, so the instance is released while
    // m_Block still holds its memory and before the base class takes down its part. The pointer
    // stays null in tests that never call Load.
    void TearDown() override {
        if (m_Instance) xwReleaseObjectInstance(m_Instance);
        RecordingDeviceTest::TearDown();
    }
    // Only the first deformed array is looked at, which is enough for the one array these tests
    // skin.
    XwVertexArray* Copy() const { return m_Instance->m_VertexArrays.get()[0].As<XwVertexArray>(); }
    // Vertex v of the instance's buffer: position and normal.
    void Read(int v, float position[3], float normal[3]) const {
        XwVertexArray* copy = Copy();
        auto* buffer = dynamic_cast<IDirect3DVertexBuffer9*>(d3d9::ObjectFromHandle(copy->m_VertexBuffer));
        ASSERT_NE(buffer, nullptr);
        void* bytes = nullptr;
        // Offset 0 and size 0 lock the whole buffer. No ASSERT follows the lock, so Unlock is
        // reached on every path that locked.
        ASSERT_EQ(buffer->Lock(0, 0, &bytes, D3DLOCK_READONLY), D3D_OK);
        const auto* at = static_cast<const uint8_t*>(bytes) + v * copy->m_Stride;
        std::memcpy(position, at, 12);
        // The normal's place depends on which components the format holds between it and the
        // position, so the offset is asked for and not fixed.
        std::memcpy(normal, at + xwGetNormalOffset(copy->m_Format), 12);
        buffer->Unlock();
    }
    // Works out the expected result independently of the skinning code, with row vectors and the
    // translation in elements 12 to 14. Passing false for point leaves the translation out, as a
    // normal needs.
    static void Apply(const XwMatrix& m, const float in[3], float out[3], bool point) {
        for (int c = 0; c < 3; ++c)
            out[c] = in[0] * m.m[c] + in[1] * m.m[4 + c] + in[2] * m.m[8 + c] + (point ? m.m[12 + c] : 0.0f);
    }

    std::unique_ptr<XwImage> m_Image;
    XwObject* m_Object = nullptr;
    std::unique_ptr<XwImage> m_Block;
    XwObjectInstance* m_Instance = nullptr;
    XwMatrix m_Palette[2];
};

TEST_F(XwSkin, WeightsBlendTheTablesMatrices) {
    Load(SkinTwoBones());
    ASSERT_EQ(xwSkinInstance(m_Instance, m_Palette, 0), 1);
    const SkinnedModelOptions o = SkinTwoBones();
    float p[3], n[3], want[3];
    // Single-bone vertices take their slot's transform exactly.
    Read(0, p, n);
    // Vertex 0 goes from (1, 0, 0) to (11, 20, 30). Exact equality is fair here, because one
    // weight is 1 and the others add nothing.
    Apply(m_Palette[0], o.vertices[0].position, want, true);
    for (int c = 0; c < 3; ++c) EXPECT_EQ(p[c], want[c]) << c;
    Read(1, p, n);
    Apply(m_Palette[1], o.vertices[1].position, want, true);
    for (int c = 0; c < 3; ++c) EXPECT_EQ(p[c], want[c]) << c;
    Read(3, p, n);
    Apply(m_Palette[1], o.vertices[3].position, want, true);
    for (int c = 0; c < 3; ++c) EXPECT_EQ(p[c], want[c]) << "w3 through index byte 3, " << c;
    // Half and half: the mean of the two transforms.
    Read(2, p, n);
    float a[3], b[3];
    Apply(m_Palette[0], o.vertices[2].position, a, true);
    Apply(m_Palette[1], o.vertices[2].position, b, true);
    // For (0, 0, 1) the first matrix gives (10, 20, 31) and the second leaves it at (0, 0, 1), so
    // the mean is (5, 10, 16).
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(p[c], 0.5f * (a[c] + b[c]), 1e-5f) << c;
    // Normals go through the inverse-transpose of the slot's matrix.
    XwMatrix normal = m_Palette[1];
    xwNormalMatrix(&normal, &m_Palette[1]);
    Read(1, p, n);
    Apply(normal, o.vertices[1].normal, want, false);
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(n[c], want[c], 1e-6f) << c;
    // The normal (1, 0, 0) lies on the doubled axis, so the inverse-transpose shrinks it to 0.5
    // and the quarter turn then moves it to y. The sum of absolute values is 0.5 whichever way it
    // points, and it also shows that skinning does not renormalise.
    EXPECT_NEAR(std::fabs(n[0]) + std::fabs(n[1]) + std::fabs(n[2]), 0.5f, 1e-6f) << "the doubled axis halves it";
}

TEST_F(XwSkin, PackedWeightsAndPlainTables) {
    SkinnedModelOptions o = SkinTwoBones();
    o.packedWeights = true;
    o.blendIndices = false;  // the weights go to table entries 0..3
    o.vertices.resize(2);
    // Without index bytes the position of a weight picks the table entry, so the full weight has
    // to move from place 0 to place 1 to reach the second matrix.
    o.vertices[1].weights[0] = 0.0f;
    o.vertices[1].weights[1] = 1.0f;  // entry 1 by position
    Load(o);
    ASSERT_EQ(xwSkinInstance(m_Instance, m_Palette, 0), 1);
    float p[3], n[3], want[3];
    Read(0, p, n);
    Apply(m_Palette[0], o.vertices[0].position, want, true);
    for (int c = 0; c < 3; ++c) EXPECT_EQ(p[c], want[c]) << "511 reads as exactly 1, " << c;
    Read(1, p, n);
    Apply(m_Palette[1], o.vertices[1].position, want, true);
    for (int c = 0; c < 3; ++c) EXPECT_EQ(p[c], want[c]) << c;
}

TEST_F(XwSkin, HiddenNodesKeepLastFramesArraysAndSkipWorks) {
    Load(SkinTwoBones());
    ASSERT_EQ(xwSkinInstance(m_Instance, m_Palette, 0), 1);
    float before[3], n[3];
    Read(0, before, n);
    XwMatrix moved[2] = {m_Palette[0], m_Palette[1]};
    // Element 12 is the x translation, so vertex 0 would go from x = 11 to x = 111 if the array
    // were skinned again.
    moved[0].m[12] += 100.0f;
    // One word per node, with bit 0x1 marking the node as hidden.
    const uint32_t hidden[3] = {0, 0x1, 0};  // the array's sub-mesh is on node 1
    xwSkinInstanceVisible(m_Instance, moved, hidden, 0);
    float after[3];
    Read(0, after, n);
    EXPECT_EQ(std::memcmp(before, after, sizeof before), 0);
    // skip != 0 leaves the buffers alone too; visible again, the new palette shows.
    EXPECT_EQ(xwSkinInstance(m_Instance, moved, 1), 1);
    Read(0, after, n);
    EXPECT_EQ(std::memcmp(before, after, sizeof before), 0);
    const uint32_t shown[3] = {0, 0, 0};
    xwSkinInstanceVisible(m_Instance, moved, shown, 0);
    Read(0, after, n);
    EXPECT_FLOAT_EQ(after[0], before[0] + 100.0f);
}

TEST_F(XwSkin, ObjectsWithoutDeformedArraysAreNotSkinned) {
    SkinnedModelOptions o = SkinTwoBones();
    o.objectFlags = 0x1;
    m_Image = std::make_unique<XwImage>(testsupport::MakeSkinnedModel(o));
    ASSERT_EQ(KaXwFindObjectChecked(&m_Object, nullptr, m_Image->data(), m_Image->size()), 1);
    // m_Instance stays null in this test, so TearDown has nothing to release.
    XwObjectInstance instance{};
    ASSERT_EQ(xwInitObjectInstance(&instance, m_Object, 0), 20);
    EXPECT_EQ(xwSkinInstance(&instance, m_Palette, 0), 0);
}

TEST_F(XwSkin, InstancesOfRefusedArraysGetNoBuffer) {
    testsupport::PrintCapture quiet;
    SkinnedModelOptions o = SkinTwoBones();
    // A table of two allows index bytes 0 and 1 only. The byte is checked whatever its weight, and
    // one bad byte costs the whole array its buffer.
    o.vertices[0].indices[1] = 2;  // beyond the table of two (its weight is 0, but the byte is file data)
    Load(o);
    ASSERT_NE(m_Instance, nullptr);
    EXPECT_EQ(Copy()->m_VertexBuffer, 0u);
    EXPECT_EQ(xwSkinInstance(m_Instance, m_Palette, 0), 1) << "nothing to skin, nothing read";
}

// Calls the check directly on hand-made arrays, so no device or fixture is needed. The rows sit on
// both sides of each limit: 16 entries with index bytes, 4 without, and table entries below the
// palette size.
TEST(XwSkinChecks, TablesBeyondTheWorkBuffersAreRefused) {
    testsupport::PrintCapture quiet;
    struct Case {
        const char* name;
        bool indices;
        std::vector<uint32_t> table;
        uint8_t indexByte;
        int32_t expected;
    };
    std::vector<uint32_t> sixteen(16, 0), seventeen(17, 0);
    const Case cases[] = {
        {"two entries, indices inside", true, {0, 1}, 1, 1},
        {"sixteen with indices", true, sixteen, 15, 1},
        {"seventeen with indices", true, seventeen, 0, 0},
        {"five without indices", false, {0, 1, 0, 1, 0}, 0, 0},
        {"four without indices", false, {0, 1, 0, 1}, 0, 1},
        {"index byte beyond the table", true, {0, 1}, 2, 0},
        {"entry beyond the palette", true, {0, 2}, 0, 0},
    };
    for (const Case& c : cases) {
        // Position, weights, index bytes and normal take 12, 12, 4 and 12 bytes, so the first
        // index byte is at offset 24. Without index bytes that offset belongs to the normal, and
        // those rows write 0 there.
        std::vector<uint8_t> vertex(12 + 12 + 4 + 12, 0);
        vertex[24] = c.indexByte;
        XwVertexArray a{};
        a.m_Format = 0x1u | 0x7000u | 0x2u | (c.indices ? 0x400u : 0u);
        a.m_Stride = int32_t(xwGetVertexSize(a.m_Format));
        a.m_Count = 1;
        // Ptr32 slots name arena memory.
        testsupport::XwImage data(vertex);
        testsupport::XwImage table(std::vector<uint8_t>(reinterpret_cast<const uint8_t*>(c.table.data()),
                                                        reinterpret_cast<const uint8_t*>(c.table.data()) + c.table.size() * 4));
        a.m_Data.set(data.data());
        a.m_PaletteLength = int32_t(c.table.size());
        a.m_Palette.set(reinterpret_cast<uint32_t*>(table.data()));
        // The 2 is the palette size: entry 1 passes and entry 2 is refused.
        EXPECT_EQ(xwCheckSkinnedArray(&a, 2, 0), c.expected) << c.name;
    }
}

}  // namespace
