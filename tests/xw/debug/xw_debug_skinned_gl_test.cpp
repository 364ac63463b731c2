// The debug draws of skinned vertex arrays: the strip mode's vertices by skinning kind (weights
// unpacked, blend indices kept) and the skinned debug variants drawing on the GL device.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "../shader/xw_shaded_gl_fixture.h"
#include "scenegfx/container/ka_xw_container.h"
#include "datakit/xw_container_writer.h"
#include "xw/debug/xw_debug_colours.h"
#include "xw/math/xw_matrix.h"
#include "xw/mesh/xw_mesh_draw.h"
#include "xw/object/xw_object.h"
#include "xw/object/xw_object_copy.h"

namespace {

constexpr D3DCOLOR kSkinTestClear = 0xFF000080;

class DebugSkinnedGlTest : public xwtest::ShadedGlLibraryTest {
protected:
    void SetUp() override {
        ShadedGlLibraryTest::SetUp();
        if (!Ready()) return;
        XwMatrix identity;
        xwMatrixIdentity(&identity);
        xwTransformSetProjection(&identity);
        m_Palette[0] = m_Palette[1] = identity;
    }
    void TearDown() override {
        if (m_Object) xwReleaseObjectBuffers(m_Object);
        ShadedGlLibraryTest::TearDown();
    }
    // One triangle over the whole back buffer, every vertex weighted 0.5, 0.25, 0.25.
    void Load(bool packedWeights, bool blendIndices) {
        testsupport::SkinnedModelOptions o;
        o.packedWeights = packedWeights;
        o.blendIndices = blendIndices;
        const float corners[3][2] = {{-1, -1}, {3, -1}, {-1, 3}};
        for (const auto& c : corners)
            o.vertices.push_back({{c[0], c[1], 0.5f}, {0.5f, 0.25f, 0.25f}, {1, 0, 1, 0}, {0, 0, 1}});
        m_Image = std::make_unique<testsupport::XwImage>(testsupport::MakeSkinnedModel(o));
        ASSERT_EQ(KaXwFindObjectChecked(&m_Object, nullptr, m_Image->data(), m_Image->size()), 1);
        xwCopyObjectWithBuffers(m_Object, m_Object, 0);
        m_Object->m_PrimitiveSets.get()[0].As<XwPrimitiveSet>()->m_Flags |= 0x10u;
    }
    D3DCOLOR Draw(uint32_t drawMode) {
        xwResetMaterialCache();
        m_Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kSkinTestClear, 1.0f, 0);
        xwDrawObjectMeshes(m_Object, m_Palette, nullptr, 0x201, drawMode, 0);
        return ReadBackBuffer()[32 * kSize + 32];
    }

    std::unique_ptr<testsupport::XwImage> m_Image;
    XwObject* m_Object = nullptr;
    XwMatrix m_Palette[2];
};

TEST_F(DebugSkinnedGlTest, StripVerticesCarryTheirSkinningKindsComponents) {
    if (!Ready()) return;
    const struct {
        bool packed, indices;
        uint32_t size, colourAt;
    } cases[] = {{false, false, 28, 24}, {true, false, 28, 24}, {false, true, 32, 28}, {true, true, 32, 28}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "packed " << c.packed << ", indices " << c.indices);
        if (m_Object) xwReleaseObjectBuffers(m_Object);
        Load(c.packed, c.indices);
        EXPECT_NE(Draw(0x3000), kSkinTestClear) << "the skinned vertex-colour variant draws";
        void* bits = nullptr;
        ASSERT_EQ(m_Ring->Lock(xwGetDynamicVertexOffset(), 3 * c.size, &bits, D3DLOCK_READONLY), D3D_OK);
        const auto* ring = static_cast<const uint8_t*>(bits);
        XwDebugColour pair[2];
        xwDebugStripColours(0, 0, 0, pair);
        for (int v = 0; v < 3; ++v) {
            const uint8_t* vertex = ring + v * c.size;
            float position[3], weights[3];
            std::memcpy(position, vertex, 12);
            std::memcpy(weights, vertex + 12, 12);
            EXPECT_EQ(position[2], 0.5f);
            // Packed weights come back as round(w x 511) / 511.
            const float tolerance = c.packed ? 1.0f / 511.0f : 0.0f;
            EXPECT_NEAR(weights[0], 0.5f, tolerance);
            EXPECT_NEAR(weights[1], 0.25f, tolerance);
            if (c.indices) {
                EXPECT_EQ(vertex[24], 1);
                EXPECT_EQ(vertex[26], 1);
            }
            uint32_t colour;
            std::memcpy(&colour, vertex + c.colourAt, 4);
            EXPECT_EQ((colour >> 16) & 0xFF, uint32_t(pair[v & 1].r * 255 + 0.5f)) << "vertex " << v;
        }
        m_Ring->Unlock();
        // The skinned material-colour variant: skinned formats draw green.
        const D3DCOLOR centre = Draw(0x6000);
        EXPECT_EQ(centre & 0xFFFFFF, 0x00FF00u) << std::hex << centre;
    }
}

}  // namespace
