// The fixture cube drawn through the mesh entry point on the GL device.
#include <cstring>
#include <memory>
#include <string>

#include "../prim/xw_gl_library_fixture.h"
#include "../shader/xw_shader_test_support.h"
#include "framework/memory/arena.h"
#include "scenegfx/container/ka_xw_container.h"
#include "support/scenegfx/xw_container_writer.h"
#include "xw/fog/xw_fog.h"
#include "xw/material/xw_material.h"
#include "xw/math/xw_matrix.h"
#include "xw/mesh/xw_mesh_draw.h"
#include "xw/mesh/xw_vertex_declaration.h"
#include "xw/object/xw_object.h"
#include "xw/object/xw_object_copy.h"
#include "xw/shader/xw_lights.h"
#include "xw/texture/xw_texture.h"
#include "xw/transform/xw_transform.h"

namespace {

using testsupport::XwImage;

class MeshGlTest : public xwtest::GlLibraryTest {
protected:
    void SetUp() override {
        GlLibraryTest::SetUp();
        if (IsSkipped() || !m_Device) return;
        m_Shaders = std::make_unique<xwtest::StdShaderSession>();
        ASSERT_TRUE(m_Shaders->Loaded());

        XwTextureListChunk* chunk = nullptr;
        ASSERT_EQ(KaXwFindObjectChecked(&m_Object, &chunk, m_Image.data(), m_Image.size()), 1);
        DropVertexColours();
        xwCopyObjectWithBuffers(m_Object, m_Object, 0);

        m_ListMemory = arena::AllocatePages(xwGetTextureListSize(1));
        xwInitTextureList(&m_List, 1, m_ListMemory);
        XwTexture* record = m_List->m_Entries.get();
        ASSERT_EQ(xwCreateTexture(record, 2, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, 0, 0, 0, 0, 0), 1);
        IDirect3DTexture9* texture = xwGetRecordTexture(record);
        D3DLOCKED_RECT rect{};
        ASSERT_EQ(texture->LockRect(0, &rect, nullptr, 0), D3D_OK);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 2; ++x)
                reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(rect.pBits) + y * rect.Pitch)[x] = 0xFF80FFFFu;
        texture->UnlockRect(0);
        xwSetCurrentTextureList(m_List);

        XwMatrix identity;
        xwMatrixIdentity(&identity);
        xwTransformSetProjection(&identity);
        // The cube at half size in the middle, its depth inside 0..1.
        XwMatrix scale;
        xwMatrixScaling(&scale, 0.5f, 0.5f, 0.25f);
        xwMatrixTranslation(&m_Palette[0], 0, 0, 0.5f);
        xwMatrixMultiply(&m_Palette[0], &m_Palette[0], &scale);
        m_Palette[1] = m_Palette[0];
    }
    void TearDown() override {
        if (m_Object) xwReleaseObjectBuffers(m_Object);
        if (m_List) {
            xwSetCurrentTextureList(nullptr);
            xwReleaseTexture(m_List->m_Entries.get());
            arena::FreePages(m_ListMemory);
        }
        m_Shaders.reset();
        GlLibraryTest::TearDown();
    }
    // The cube without its vertex colours, so the material colour shows: the texture coordinates
    // move down into colour 0's place (the stride stays).
    void DropVertexColours() {
        XwVertexArray* a = xwObjectVertexArray(m_Object, 0);
        uint8_t* data = a->m_Data.get();
        for (int v = 0; v < a->m_Count; ++v) std::memmove(data + v * a->m_Stride + 16, data + v * a->m_Stride + 20, 8);
        a->m_Format &= ~0x8u;
    }
    D3DCOLOR Pixel(int x, int y) { return ReadBackBuffer()[y * kSize + x]; }

    std::unique_ptr<xwtest::StdShaderSession> m_Shaders;
    XwImage m_Image{testsupport::MakeCubeModel()};
    XwObject* m_Object = nullptr;
    void* m_ListMemory = nullptr;
    XwTextureList* m_List = nullptr;
    XwMatrix m_Palette[2];
};

TEST_F(MeshGlTest, CubeDrawsWithItsBaseTextureAndMaterialColour) {
    if (IsSkipped()) return;
    m_Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000080, 1.0f, 0);
    xwDrawObjectMeshes(m_Object, m_Palette, nullptr, 0x101, 0x80, 0);  // 0x80: unlit
    const D3DCOLOR centre = Pixel(32, 32);
    // Diffuse (0.8, 0.6, 0.4) times the texel (0.5, 1, 1).
    EXPECT_NEAR(int((centre >> 16) & 0xFF), 102, 2) << std::hex << centre;
    EXPECT_NEAR(int((centre >> 8) & 0xFF), 153, 2) << std::hex << centre;
    EXPECT_NEAR(int(centre & 0xFF), 102, 2) << std::hex << centre;
    EXPECT_EQ(Pixel(2, 2) & 0xFFFFFF, 0x000080u) << "outside the cube the clear colour stays";
    EXPECT_EQ(Pixel(61, 61) & 0xFFFFFF, 0x000080u);

    // Without the material's texture stages the material colour alone.
    xwResetMaterialCache();
    m_Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000080, 1.0f, 0);
    xwDrawObjectMeshes(m_Object, m_Palette, nullptr, 0x101, 0x80 | 0x800, 0);
    const D3DCOLOR plain = Pixel(32, 32);
    EXPECT_NEAR(int((plain >> 16) & 0xFF), 204, 2) << std::hex << plain;
    EXPECT_NEAR(int((plain >> 8) & 0xFF), 153, 2) << std::hex << plain;
    EXPECT_NEAR(int(plain & 0xFF), 102, 2) << std::hex << plain;
}

}  // namespace
