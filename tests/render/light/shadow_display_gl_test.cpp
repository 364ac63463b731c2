// The shadow manager's display shaders on the GL device: the thumbnail program reads a cleared
// (D24S8) map as white and a map nearer than depth 1.0 as black; the depth program shows a
// readable (INTZ) map's depth as grey.
#include <memory>

#include "../../xw/prim/xw_gl_library_fixture.h"
#include "framework/task/ml_task.h"
#include "framework/task/ml_task_system.h"
#include "render/light/shadow_mgr_task.h"

namespace {

// Builds a shadow manager on top of the GL library fixture. ClearedMap makes a depth texture of a
// known depth, and DrawnGrey draws it through a display program and reads one pixel back.
class ShadowDisplayGl : public xwtest::GlLibraryTest {
protected:
    void SetUp() override {
        GlLibraryTest::SetUp();
        // A skip in the base set-up only ends that function, so this one has to stop by itself
        // when there is no device.
        if (IsSkipped() || !m_Device) return;
        m_Tasks = std::make_unique<MlTaskSystem>();
        m_Root = new MlTask(m_Tasks.get());
        m_Shadow = new CShadowMgr(m_Root);
    }
    void TearDown() override {
        // The shadow manager was created under this root and is not deleted separately. The root
        // goes first, while the task system it was created on still exists.
        delete m_Root;
        m_Tasks.reset();
        GlLibraryTest::TearDown();
    }
    // The caller owns the returned texture and must release it. A null result has already been
    // reported as a failure.
    IDirect3DTexture9* ClearedMap(D3DFORMAT format, float depth) {
        IDirect3DTexture9* map = nullptr;
        EXPECT_EQ(m_Device->CreateTexture(kSize, kSize, 1, D3DUSAGE_DEPTHSTENCIL, format, D3DPOOL_DEFAULT, &map,
                                          nullptr),
                  D3D_OK);
        if (map == nullptr) return nullptr;
        IDirect3DSurface9* level = nullptr;
        map->GetSurfaceLevel(0, &level);
        m_Device->SetDepthStencilSurface(level);
        m_Device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, depth, 0);
        // Unbinds the map as depth target before it is sampled as a texture.
        m_Device->SetDepthStencilSurface(nullptr);
        level->Release();
        return map;
    }
    // The grey level drawn over the back buffer with a display program and the map.
    int DrawnGrey(int32_t program, IDirect3DTexture9* map) {
        const float s = static_cast<float>(kSize);
        const d3d9test::ScreenVertex quad[4] = {{0, 0, 0, 1, 0xFFFFFFFF, 0, 0},
                                                {s, 0, 0, 1, 0xFFFFFFFF, 1, 0},
                                                {0, s, 0, 1, 0xFFFFFFFF, 0, 1},
                                                {s, s, 0, 1, 0xFFFFFFFF, 1, 1}};
        m_Device->SetRenderState(D3DRS_ZENABLE, FALSE);
        m_Device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        m_Device->SetVertexShader(nullptr);
        m_Device->SetFVF(d3d9test::kScreenVertexFvf);
        const KaPostShader& shaders = m_Shadow->GetDisplayProgram(program);
        m_Device->SetPixelShader(shaders.pixelShader);
        // What the batch's shader program sets: the slots' values.
        if (shaders.pixelHandles[0] != nullptr) {
            // A program without this constant has a null handle and skips the call.
            EXPECT_EQ(shaders.pixelConstants->SetFloat(m_Device, shaders.pixelHandles[0], shaders.pixelValues[0]), D3D_OK);
        }
        m_Device->SetTexture(0, map);
        // Clears to pure blue. If the quad draws nothing, red is 0 and blue 255, and the grey
        // check below fails instead of passing by chance.
        m_Device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FFu, 1.0f, 0);
        EXPECT_EQ(m_Device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof quad[0]), D3D_OK);
        m_Device->SetTexture(0, nullptr);
        m_Device->SetPixelShader(nullptr);
        // Reads column 17 of row 40, a point inside the quad, which covers the whole target.
        const D3DCOLOR c = ReadBackBuffer()[size_t(kSize) * 40 + 17];
        EXPECT_EQ((c >> 16) & 0xFF, c & 0xFF) << "grey";
        return int(c & 0xFF);
    }

    std::unique_ptr<MlTaskSystem> m_Tasks;
    MlTask* m_Root = nullptr;
    CShadowMgr* m_Shadow = nullptr;
};

TEST_F(ShadowDisplayGl, TheThumbnailOfAClearedMapReadsWhiteAndTheDepthViewShowsDepth) {
    if (IsSkipped()) return;
    ASSERT_EQ(m_Shadow->CreateDisplayShaders(), 0) << "both entries compile on the device";
    struct Case {
        const char* what;
        int32_t program;
        D3DFORMAT format;
        float depth;
        int grey;
    };
    // Program 1 gives white only for depth 1.0 and black for 0.5. Program 0 shows depth directly:
    // 0.25 * 255 = 63.75, about 64.
    const Case cases[] = {{"cleared shadow map", 1, D3DFMT_D24S8, 1.0f, 255},
                          {"shadow map nearer than 1.0", 1, D3DFMT_D24S8, 0.5f, 0},
                          {"readable depth", 0, D3DFMT_INTZ, 0.25f, 64}};
    for (const Case& c : cases) {
        IDirect3DTexture9* map = ClearedMap(c.format, c.depth);
        ASSERT_NE(map, nullptr);
        EXPECT_NEAR(DrawnGrey(c.program, map), c.grey, 2) << c.what;
        // Gives back the reference handed over by ClearedMap, once per case.
        map->Release();
    }
}

}  // namespace
