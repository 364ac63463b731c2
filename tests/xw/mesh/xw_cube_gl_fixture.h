// The fixture cube (one shared group, one textured standard material, packed normals) loaded
// with device buffers, drawn at half size in the middle of the GL device's back buffer with an
// identity projection.
#pragma once

#include <cstring>
#include <memory>

#include "../shader/xw_shaded_gl_fixture.h"
#include "framework/memory/arena.h"
#include "scenegfx/container/ka_xw_container.h"
#include "datakit/xw_container_writer.h"
#include "xw/math/xw_matrix.h"
#include "xw/object/xw_object.h"
#include "xw/object/xw_object_copy.h"
#include "xw/texture/xw_texture.h"
#include "xw/transform/xw_transform.h"

namespace xwtest {

class CubeGlTest : public ShadedGlLibraryTest {
protected:
    void SetUp() override {
        ShadedGlLibraryTest::SetUp();
        if (!Ready()) return;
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
                reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(rect.pBits) + y * rect.Pitch)[x] =
                    0xFF80FFFFu;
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
        ShadedGlLibraryTest::TearDown();
    }
    // The cube without its vertex colours, so the material colour shows: the texture coordinates
    // move down into colour 0's place (the stride stays).
    void DropVertexColours() {
        XwVertexArray* a = xwObjectVertexArray(m_Object, 0);
        uint8_t* data = a->m_Data.get();
        for (int v = 0; v < a->m_Count; ++v)
            std::memmove(data + v * a->m_Stride + 16, data + v * a->m_Stride + 20, 8);
        a->m_Format &= ~0x8u;
    }
    D3DCOLOR Pixel(int x, int y) { return ReadBackBuffer()[y * kSize + x]; }

    testsupport::XwImage m_Image{testsupport::MakeCubeModel()};
    XwObject* m_Object = nullptr;
    void* m_ListMemory = nullptr;
    XwTextureList* m_List = nullptr;
    XwMatrix m_Palette[2];
};

}  // namespace xwtest
