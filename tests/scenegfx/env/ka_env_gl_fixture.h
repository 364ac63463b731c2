// A started layer on the GL device with the standard shader, a sort manager and one current
// environment (culling off through its attribute block), for tests that queue the fixture cube
// and draw it through the environment's pass.
#pragma once

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "../../xw/prim/xw_gl_library_fixture.h"
#include "../../xw/shader/xw_shader_test_support.h"
#include "effect/scene/qmx_quimbel_sort_manager.h"
#include "scenegfx/env/ka_env.h"
#include "scenegfx/math/ka_matrix.h"
#include "scenegfx/model/ka_model.h"
#include "scenegfx/shader/ka_std_shader.h"
#include "scenegfx/system/ka_system.h"
#include "support/scenegfx/layer_fixture.h"
#include "datakit/xw_container_writer.h"
#include "xw/math/xw_matrix.h"
#include "xw/object/xw_object.h"
#include "xw/object/xw_object_copy.h"
#include "xw/texture/xw_texture.h"

namespace kaenvtest {

class EnvGlTest : public xwtest::GlLibraryTest {
protected:
    void SetUp() override {
        GlLibraryTest::SetUp();
        if (IsSkipped() || !m_Device) return;
        m_Session = std::make_unique<testsupport::LayerSession>();
        ASSERT_TRUE(m_Session->Started());
        m_Vs = xwtest::ReadDataFile("shader/xwstdshader.vs");
        m_Ps = xwtest::ReadDataFile("shader/xwstdshader.ps");
        ASSERT_FALSE(m_Vs.empty());
        XwShaderProfile profile;
        xwInitStdShaderProfile(&profile);
        AdjustProfile(&profile);
        m_Table = std::make_unique<xwtest::ShaderTable>(64, &profile);
        // Models request their shader variants when they are built, from the layer's sources.
        KaSetStdShaderSources(m_Vs.data(), uint32_t(m_Vs.size()), m_Ps.data(), uint32_t(m_Ps.size()));
        xwInitLights();
        xwResetFog();
        xwResetTransformState();
        xwForgetVertexDeclaration();
        xwResetMaterialCache();
        XwMatrix identity;
        xwMatrixIdentity(&identity);
        xwTransformSetProjection(&identity);

        m_Sorter = std::make_unique<QmxQuimbelSortManager>(16);
        KaEnvSetSortManager(m_Sorter.get());
        m_Env = new KaEnv(8);
        KaSetCurrentEnv(m_Env);
        // The environment's attribute block decides culling and lighting when its entries draw.
        m_Env->CopyAttrOnWrite()->flags0 |= KA_ATTR_CULL_OFF;
        m_Culling = KaGetCullingEnable();
        m_Flags = KaGetDrawFlags();
        m_Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000080, 1.0f, 0);
    }
    void TearDown() override {
        if (m_Texel != nullptr) {
            xwSetCurrentTextureList(nullptr);
            xwReleaseTexture(m_Texel);
        }
        if (m_Session) {
            for (KaContainer* c : m_Release) c->Release();
            KaModifyDrawFlags(0u, 0u, uint32_t(m_Flags), uint32_t(m_Flags >> 32));
            KaSetCullingEnable(m_Culling);
            delete m_Env;
            KaEnvSetSortManager(nullptr);
            m_Sorter.reset();
            KaFreeStdShaderSources();
            xwInitLights();
            m_Table.reset();
            m_Session.reset();
        }
        GlLibraryTest::TearDown();
    }
    virtual void AdjustProfile(XwShaderProfile*) {}

    // The cube without its vertex colours (texture coordinates move into their place), with
    // device buffers made after the change. Its vertex normals point along +x on its right half
    // and -x on its left half.
    KaModel* Cube() { return Cube(m_Image); }
    // The same for another image of the cube (the fixture releases the model).
    KaModel* Cube(const testsupport::XwImage& image) {
        auto* model = new KaModel(image.data(), size_t(image.size()), 0);
        m_Release.push_back(model);
        XwObject* o = model->GetObject();
        XwVertexArray* a = xwObjectVertexArray(o, 0);
        uint8_t* data = a->m_Data.get();
        for (int v = 0; v < a->m_Count; ++v) std::memmove(data + v * a->m_Stride + 16, data + v * a->m_Stride + 20, 8);
        a->m_Format &= ~0x8u;
        xwCopyObjectWithBuffers(o, o, 0);
        return model;
    }
    // The cube with a 2 x 2 base map of one colour as texture 0 of its runtime list (one such
    // cube per test).
    KaModel* TexturedCube(uint32_t texel) {
        KaModel* model = Cube();
        m_Texel = model->GetWrapper()->textureList->m_Entries.get();
        EXPECT_EQ(xwCreateTexture(m_Texel, 2, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, 0, 0, 0, 0, 0), 1);
        IDirect3DTexture9* texture = xwGetRecordTexture(m_Texel);
        D3DLOCKED_RECT rect{};
        if (texture != nullptr && texture->LockRect(0, &rect, nullptr, 0) == D3D_OK) {
            for (int y = 0; y < 2; ++y)
                for (int x = 0; x < 2; ++x)
                    reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(rect.pBits) + y * rect.Pitch)[x] = texel;
            texture->UnlockRect(0);
        }
        return model;
    }
    KaModel* WhiteCube() { return TexturedCube(0xFFFFFFFFu); }
    // Node 1 (which carries the opaque group) sits at x 2: this moves it back to the middle, at
    // half size, with its depth inside 0..1.
    static KaMatrix CentredNodeMatrix() {
        XwMatrix t, s;
        KaMatrix m;
        xwMatrixTranslation(&t, -1.0f, 0.0f, 0.5f);
        xwMatrixScaling(&s, 0.5f, 0.5f, 0.25f);
        xwMatrixMultiply(reinterpret_cast<XwMatrix*>(&m), &t, &s);
        return m;
    }
    D3DCOLOR Pixel(int x, int y) { return ReadBackBuffer()[y * kSize + x]; }

    std::unique_ptr<testsupport::LayerSession> m_Session;
    std::string m_Vs, m_Ps;
    std::unique_ptr<xwtest::ShaderTable> m_Table;
    std::unique_ptr<QmxQuimbelSortManager> m_Sorter;
    KaEnv* m_Env = nullptr;
    testsupport::XwImage m_Image{testsupport::MakeCubeModel(0x1)};
    std::vector<KaContainer*> m_Release;
    XwTexture* m_Texel = nullptr;
    int32_t m_Culling = 0;
    uint64_t m_Flags = 0;
};

}  // namespace kaenvtest
