// A shadow map on the GL device end to end: a caster quad's depth is rasterised into a D24S8
// map, and the fixture cube drawn through the standard shader with that map in shadow slot 0
// comes out darker where the caster covers it and evenly lit everywhere else.
#include <vector>

#include "../../xw/mesh/xw_cube_gl_fixture.h"
#include "xw/material/xw_material.h"
#include "xw/material/xw_material_stages.h"
#include "xw/mesh/xw_mesh_draw.h"
#include "xw/texture/xw_texture_record.h"

namespace {

// Draw-mode bits asking for one shadow map.
constexpr uint32_t kShadowReceiveOneMap = 1u << 29;

class ShadowReceiveGl : public xwtest::CubeGlTest {
protected:
    void SetUp() override {
        CubeGlTest::SetUp();
        if (!Ready() || HasFatalFailure()) return;
        ASSERT_EQ(xwCreateTexture(&m_MapRecord, kSize, kSize, 1, D3DUSAGE_DEPTHSTENCIL, D3DFMT_D24S8,
                                  D3DPOOL_DEFAULT, 0, 0, 0, 0, 0),
                  1);
        m_Map = xwGetRecordTexture(&m_MapRecord);
        ASSERT_NE(m_Map, nullptr);
    }
    void TearDown() override {
        xwResetShadowStages();
        if (m_Map) xwReleaseTexture(&m_MapRecord);
        CubeGlTest::TearDown();
    }
    // The caster pass: the map cleared to the far plane, then (with a caster) a screen quad at
    // depth 0.2 over the left half of the map, depth only.
    void RenderMap(bool withCaster) {
        IDirect3DSurface9* level = nullptr;
        ASSERT_EQ(m_Map->GetSurfaceLevel(0, &level), D3D_OK);
        IDirect3DSurface9* sceneDepth = nullptr;
        m_Device->GetDepthStencilSurface(&sceneDepth);
        m_Device->SetDepthStencilSurface(level);
        m_Device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
        if (withCaster) {
            const float half = static_cast<float>(kSize) / 2, s = static_cast<float>(kSize);
            const d3d9test::ScreenVertex quad[4] = {{0, 0, 0.2f, 1, 0xFFFFFFFF, 0, 0},
                                                    {half, 0, 0.2f, 1, 0xFFFFFFFF, 1, 0},
                                                    {0, s, 0.2f, 1, 0xFFFFFFFF, 0, 1},
                                                    {half, s, 0.2f, 1, 0xFFFFFFFF, 1, 1}};
            m_Device->SetVertexShader(nullptr);
            m_Device->SetPixelShader(nullptr);
            m_Device->SetFVF(d3d9test::kScreenVertexFvf);
            m_Device->SetRenderState(D3DRS_ZENABLE, TRUE);
            m_Device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
            m_Device->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
            m_Device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
            m_Device->SetRenderState(D3DRS_COLORWRITEENABLE, 0);
            EXPECT_EQ(m_Device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof quad[0]), D3D_OK);
            m_Device->SetRenderState(D3DRS_COLORWRITEENABLE, 0xF);
        }
        m_Device->SetDepthStencilSurface(sceneDepth);
        if (sceneDepth) sceneDepth->Release();
        level->Release();
    }
    // The receiver: the cube (unlit: material colour times its texture) with the map in shadow
    // slot 0. The light's view is the identity, so the texture matrix only maps x, y to the map's
    // u, v and keeps the depth as the comparison reference.
    std::vector<D3DCOLOR> DrawReceiver() {
        const XwMatrix toMap = {{0.5f, 0, 0, 0, 0, -0.5f, 0, 0, 0, 0, 1, 0, 0.5f, 0.5f, 0, 1}};
        xwSetShadowStage(0, &m_MapRecord, &toMap, 0.25f, 0.25f, 0.25f, nullptr);
        xwSetShadowStageColor(0, 0.25f, 0.25f, 0.25f);
        xwResetMaterialCache();
        m_Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000080, 1.0f, 0);
        xwDrawObjectMeshes(m_Object, m_Palette, nullptr, 0x101, 0x80 | kShadowReceiveOneMap, 0);
        return ReadBackBuffer();
    }

    XwTexture m_MapRecord{};
    IDirect3DTexture9* m_Map = nullptr;
};

int Red(D3DCOLOR c) { return int((c >> 16) & 0xFF); }

TEST_F(ShadowReceiveGl, ACasterQuadDarkensTheReceivingPlaneOnlyWhereItCoversIt) {
    if (!Ready()) return;
    // Inside the cube's face (16..47), clear of the caster's edge at x = 32.
    const int shadowedX[] = {20, 26}, litX[] = {38, 44}, rows[] = {20, 32, 44};

    RenderMap(false);
    const std::vector<D3DCOLOR> open = DrawReceiver();
    ASSERT_EQ(open.size(), size_t(kSize) * kSize);
    const int reference = Red(open[32 * kSize + 40]);
    EXPECT_NEAR(reference, 102, 3) << "diffuse red 0.8 times the texel's 0.5, unshadowed";
    for (int y : rows) {
        for (int x : shadowedX) EXPECT_NEAR(Red(open[y * kSize + x]), reference, 2) << "no caster: x " << x;
        for (int x : litX) EXPECT_NEAR(Red(open[y * kSize + x]), reference, 2) << "no caster: x " << x;
    }

    RenderMap(true);
    const std::vector<D3DCOLOR> cast = DrawReceiver();
    ASSERT_EQ(cast.size(), size_t(kSize) * kSize);
    for (int y : rows) {
        for (int x : litX) EXPECT_NEAR(Red(cast[y * kSize + x]), reference, 2) << "beside the caster: x " << x;
        // The shadow colour a quarter of the lit colour.
        for (int x : shadowedX) {
            EXPECT_LT(Red(cast[y * kSize + x]), reference / 2) << "under the caster: x " << x;
            EXPECT_NEAR(Red(cast[y * kSize + x]), reference / 4, 3) << "under the caster: x " << x;
        }
    }
    EXPECT_EQ(cast[2 * kSize + 2] & 0xFFFFFF, 0x000080u) << "outside the cube the clear colour stays";
}

}  // namespace
