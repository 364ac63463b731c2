// A 3D object queued into a render environment and drawn by the environment's pass on the GL
// device: the fixture cube shows in the middle of the target in its material colour times its
// base map from the model's runtime texture list.
#include <cstring>
#include <memory>
#include <string>

#include "../../xw/prim/xw_gl_library_fixture.h"
#include "../../xw/shader/xw_shader_test_support.h"
#include "effect/scene/qmx_quimbel_sort_manager.h"
#include "scenegfx/env/ka_env.h"
#include "scenegfx/math/ka_matrix.h"
#include "scenegfx/model/ka_model.h"
#include "scenegfx/model/ka_morph.h"
#include "scenegfx/model/ka_object3d.h"
#include "scenegfx/shader/ka_std_shader.h"
#include "scenegfx/system/ka_system.h"
#include "support/scenegfx/layer_fixture.h"
#include "support/scenegfx/morph_writer.h"
#include "support/scenegfx/xw_container_writer.h"
#include "xw/fog/xw_fog.h"
#include "xw/material/xw_material.h"
#include "xw/math/xw_matrix.h"
#include "xw/mesh/xw_vertex_declaration.h"
#include "xw/object/xw_object.h"
#include "xw/object/xw_object_copy.h"
#include "xw/shader/xw_lights.h"
#include "xw/texture/xw_texture.h"
#include "xw/transform/xw_transform.h"

namespace {

using testsupport::XwImage;

class KaObject3DGl : public xwtest::GlLibraryTest {
protected:
    void SetUp() override {
        GlLibraryTest::SetUp();
        if (IsSkipped() || !m_Device) return;
        m_Session = std::make_unique<testsupport::LayerSession>();
        ASSERT_TRUE(m_Session->Started());
        m_Vs = xwtest::ReadDataFile("shader/xwstdshader.vs");
        m_Ps = xwtest::ReadDataFile("shader/xwstdshader.ps");
        ASSERT_FALSE(m_Vs.empty());
        m_Table = std::make_unique<xwtest::ShaderTable>(64);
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
        m_Culling = KaGetCullingEnable();
        KaSetCullingEnable(0);
        m_Flags = KaGetDrawFlags();
        KaModifyDrawFlags(0u, 0u, 0x80u, 0u);  // unlit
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
            m_Table.reset();
            m_Session.reset();
        }
        GlLibraryTest::TearDown();
    }
    // The cube without its vertex colours (texture coordinates move into their place), with
    // device buffers made after the change.
    KaModel* Cube() {
        auto* model = new KaModel(m_Image.data(), size_t(m_Image.size()), 0);
        m_Release.push_back(model);
        XwObject* o = model->GetObject();
        XwVertexArray* a = xwObjectVertexArray(o, 0);
        uint8_t* data = a->m_Data.get();
        for (int v = 0; v < a->m_Count; ++v) std::memmove(data + v * a->m_Stride + 16, data + v * a->m_Stride + 20, 8);
        a->m_Format &= ~0x8u;
        xwCopyObjectWithBuffers(o, o, 0);
        // The base map: texture 0 of the model's runtime list, a 2 x 2 texture of (0.5, 1, 1).
        m_Texel = model->GetWrapper()->textureList->m_Entries.get();
        EXPECT_EQ(xwCreateTexture(m_Texel, 2, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, 0, 0, 0, 0, 0), 1);
        IDirect3DTexture9* texture = xwGetRecordTexture(m_Texel);
        D3DLOCKED_RECT rect{};
        if (texture != nullptr && texture->LockRect(0, &rect, nullptr, 0) == D3D_OK) {
            for (int y = 0; y < 2; ++y)
                for (int x = 0; x < 2; ++x)
                    reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(rect.pBits) + y * rect.Pitch)[x] = 0xFF80FFFFu;
            texture->UnlockRect(0);
        }
        return model;
    }
    D3DCOLOR Pixel(int x, int y) { return ReadBackBuffer()[y * kSize + x]; }

    std::unique_ptr<testsupport::LayerSession> m_Session;
    std::string m_Vs, m_Ps;
    std::unique_ptr<xwtest::ShaderTable> m_Table;
    std::unique_ptr<QmxQuimbelSortManager> m_Sorter;
    KaEnv* m_Env = nullptr;
    XwImage m_Image{testsupport::MakeCubeModel(0x1)};
    std::vector<KaContainer*> m_Release;
    XwTexture* m_Texel = nullptr;
    int32_t m_Culling = 0;
    uint64_t m_Flags = 0;
};

TEST_F(KaObject3DGl, QueuedCubeDrawsInTheEnvironmentPass) {
    if (IsSkipped()) return;
    KaModel* model = Cube();
    ASSERT_EQ(model->GetReadiness(), KA_CONTAINER_USABLE);
    auto* object = new KaObject3D(model);
    m_Release.push_back(object);
    // Node 1 (which carries the opaque group) sits at x 2: move it back to the middle, at half
    // size, with its depth inside 0..1.
    XwMatrix t, s;
    KaMatrix m;
    xwMatrixTranslation(&t, -1.0f, 0.0f, 0.5f);
    xwMatrixScaling(&s, 0.5f, 0.5f, 0.25f);
    xwMatrixMultiply(reinterpret_cast<XwMatrix*>(&m), &t, &s);
    object->DrawWithMatrix(&m);
    ASSERT_EQ(m_Env->GetEntryCount(), 1);
    ASSERT_EQ(m_Env->Draw(1), 1);

    // Diffuse (0.8, 0.6, 0.4) times the texel (0.5, 1, 1).
    const D3DCOLOR centre = Pixel(32, 32);
    EXPECT_NEAR(int((centre >> 16) & 0xFF), 102, 2) << std::hex << centre;
    EXPECT_NEAR(int((centre >> 8) & 0xFF), 153, 2) << std::hex << centre;
    EXPECT_NEAR(int(centre & 0xFF), 102, 2) << std::hex << centre;
    EXPECT_EQ(Pixel(2, 2) & 0xFFFFFF, 0x000080u) << "outside the cube the clear colour stays";
    EXPECT_EQ(Pixel(61, 61) & 0xFFFFFF, 0x000080u);
}

TEST_F(KaObject3DGl, HiddenNodeLeavesTheTargetClear) {
    if (IsSkipped()) return;
    auto* object = new KaObject3D(Cube());
    m_Release.push_back(object);
    object->SetNodeFlag4(1, 1);
    XwMatrix t, s;
    KaMatrix m;
    xwMatrixTranslation(&t, -1.0f, 0.0f, 0.5f);
    xwMatrixScaling(&s, 0.5f, 0.5f, 0.25f);
    xwMatrixMultiply(reinterpret_cast<XwMatrix*>(&m), &t, &s);
    object->DrawWithMatrix(&m);
    ASSERT_EQ(m_Env->Draw(1), 1);
    EXPECT_EQ(Pixel(32, 32) & 0xFFFFFF, 0x000080u);
}

TEST_F(KaObject3DGl, MorphTargetsVisiblyDeformTheCube) {
    if (IsSkipped()) return;
    KaModel* model = Cube();
    XwImage targetsImage(testsupport::MakeCubeMorphTargets());
    auto* targets = new KaMorphTarget(targetsImage.data(), size_t(targetsImage.size()));
    auto* morph = new KaMorph();
    auto* object = new KaObject3D(model);
    m_Release.insert(m_Release.end(), {object, morph, targets});
    object->SetMorph(morph);
    ASSERT_EQ(morph->SetTarget(targets), 1);
    XwMatrix t, s;
    KaMatrix m;
    xwMatrixTranslation(&t, -1.0f, 0.0f, 0.5f);
    xwMatrixScaling(&s, 0.5f, 0.5f, 0.25f);
    xwMatrixMultiply(reinterpret_cast<XwMatrix*>(&m), &t, &s);
    const uint32_t clear = 0x000080u;

    // At weight 0 the cube covers the middle half of the target.
    object->DrawWithMatrix(&m);
    ASSERT_EQ(m_Env->Draw(1), 1);
    EXPECT_NE(Pixel(20, 32) & 0xFFFFFF, clear);
    EXPECT_EQ(Pixel(56, 32) & 0xFFFFFF, clear);

    // At weight 1 every vertex moves by the target's delta: a quarter of the target to the right.
    m_Env->ResetFrame();
    m_Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000080, 1.0f, 0);
    morph->SetWeight(0, 1.0f);
    object->DrawWithMatrix(&m);
    ASSERT_EQ(m_Env->Draw(1), 1);
    EXPECT_EQ(Pixel(20, 32) & 0xFFFFFF, clear) << "the left part is left behind";
    EXPECT_NE(Pixel(56, 32) & 0xFFFFFF, clear) << "the cube reaches the right quarter";
    EXPECT_NE(Pixel(40, 32) & 0xFFFFFF, clear);
}

}  // namespace
