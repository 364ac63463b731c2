// Smoke and track marks on the GL device: the batch each queues on channel 11 is drawn as the
// channel's translucent pass draws it, over a known background.
#include <gtest/gtest.h>

#include <cstring>

#include "game/game_camera_matrix.h"
#include "game/script_globals.h"
#include "scenegfx/camera/ka_camera.h"
#include "scenegfx/env/ka_env.h"
#include "scenegfx/env/ka_qmx_env_entry.h"
#include "support/platform/d3d9/gl_device_fixture.h"
#include "support/vfx/vfx_rig.h"
#include "vfx/marks/track_mgr.h"
#include "vfx/marks/track_renderer.h"
#include "vfx/smoke/smoke_mgr.h"
#include "vfx/smoke/smoke_renderer.h"
#include "vfx/smoke/smoke_weapon.h"
#include "vfx/vfx_mgr_services.h"

namespace {

constexpr int32_t kTranslucentPass = 2;
constexpr D3DCOLOR kBackground = 0xFF0000FFu;

class VfxGlDraw : public d3d9test::GlDeviceTest {
protected:
    // The pixel of a world point under the game camera.
    static void PixelOf(KaCamera* camera, const D3DXVECTOR3& world, int* x, int* y) {
        D3DXMATRIX view, projection, viewProjection;
        GetCameraViewMatrix(&view, camera);
        MakeCameraProjectionMatrix(&projection, camera);
        D3DXMatrixMultiply(&viewProjection, &view, &projection);
        D3DXVECTOR3 ndc;
        D3DXVec3TransformCoord(&ndc, &world, &viewProjection);
        *x = int((ndc.x + 1.0f) * 0.5f * float(kSize));
        *y = int((1.0f - ndc.y) * 0.5f * float(kSize));
    }
    static int Channel(D3DCOLOR c, int shift) { return int((c >> shift) & 0xff); }
};

TEST_F(VfxGlDraw, APuffBlendsAndATrackStripShowsInChannelElevensTranslucentPass) {
    testsupport::VfxRig rig(m_Device);
    rig.WriteSmokeData();
    rig.WriteTrackData();
    ASSERT_NE(SmokeMgr_Create(rig.Root()), nullptr);
    ASSERT_NE(TrackMgr_Create(rig.Root()), nullptr);
    ASSERT_NE(g_SmokeMgr->GetRenderer()->GetEffect(), nullptr);
    ASSERT_NE(g_TrackMgr->GetRenderer()->GetEffect(), nullptr);
    SetScriptGlobalNumber("TRACK_LIFE_TIME", 100.0);
    KaCamera* camera = rig.GameCamera();
    KaVector eye{0.0f, 0.0f, 0.0f, 1.0f}, at{0.0f, 0.0f, 10.0f, 1.0f};
    camera->SetPositionTarget(&eye, &at);
    camera->SetAspect(1.0f);
    KaMatrix view;
    camera->GetViewMatrix(&view);
    SmokeMgr_SetViewMatrix(&view);

    // A puff of half alpha at (-1, 0, 5), size 1; a strip standing from (1, -0.5, 5) to (2, 0.5, 5).
    SmokeMgr_AddWeaponSmoke(-1, 0, 5, 0, 0, 0, 1000, 0, 1, 0, 1, 0.5f, 1, 0);
    const float bottomLeft[3] = {1.0f, -0.5f, 5.0f}, bottomRight[3] = {2.0f, -0.5f, 5.0f};
    const float topLeft[3] = {1.0f, 0.5f, 5.0f}, topRight[3] = {2.0f, 0.5f, 5.0f};
    TrackMgr_AddTrackPoint(1, 1, 0, bottomLeft, bottomRight, 1.0f);
    TrackMgr_AddTrackPoint(1, 1, 0, bottomLeft, bottomRight, 1.0f);
    TrackMgr_AddTrackPoint(1, 1, 0, topLeft, topRight, 1.0f);
    g_SmokeMgr->Draw();
    g_TrackMgr->Draw();
    KaEnv* env = rig.Channel(11);
    ASSERT_EQ(env->GetEntryCount(), 2);

    m_Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBackground, 1.0f, 0);
    for (int32_t i = 0; i < env->GetEntryCount(); ++i) {
        KaQmxEnvEntry* entry = env->GetEntry(i);
        ASSERT_NE(entry->GetCallback(), nullptr);
        entry->GetCallback()(entry, env, kTranslucentPass);
    }
    // A probe behind the puff and the strip: it shows through where they drew only if neither
    // wrote depth.
    m_Device->SetRenderState(D3DRS_ZENABLE, TRUE);
    m_Device->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
    m_Device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);

    const std::vector<D3DCOLOR> pixels = ReadBackBuffer();
    ASSERT_EQ(pixels.size(), size_t(kSize) * kSize);
    int px = 0, py = 0, tx = 0, ty = 0;
    PixelOf(camera, {-1.0f, 0.0f, 5.0f}, &px, &py);
    PixelOf(camera, {1.5f, 0.0f, 5.0f}, &tx, &ty);
    ASSERT_TRUE(px > 2 && px < int(kSize) - 2 && py > 2 && py < int(kSize) - 2) << px << " " << py;
    const D3DCOLOR puff = pixels[size_t(py) * kSize + size_t(px)];
    // White at half alpha over blue.
    EXPECT_NEAR(Channel(puff, 16), 128, 6) << std::hex << puff;
    EXPECT_NEAR(Channel(puff, 8), 128, 6) << std::hex << puff;
    EXPECT_NEAR(Channel(puff, 0), 255, 3) << std::hex << puff;
    const D3DCOLOR strip = pixels[size_t(ty) * kSize + size_t(tx)];
    EXPECT_NEAR(Channel(strip, 16), 255, 3) << std::hex << strip;
    EXPECT_NEAR(Channel(strip, 8), 255, 3) << std::hex << strip;
    // Between them and in the corners the background is untouched.
    EXPECT_EQ(pixels[size_t(py) * kSize + size_t((px + tx) / 2)], kBackground);
    EXPECT_EQ(pixels[0], kBackground);
    EXPECT_EQ(pixels[size_t(kSize) * kSize - 1], kBackground);

    // Depth unwritten: a red quad drawn afterwards at the far plane with LESSEQUAL covers both.
    const d3d9test::ScreenVertex probe[4] = {{0, 0, 1.0f, 1, 0xFFFF0000u, 0, 0},
                                             {float(kSize), 0, 1.0f, 1, 0xFFFF0000u, 1, 0},
                                             {0, float(kSize), 1.0f, 1, 0xFFFF0000u, 0, 1},
                                             {float(kSize), float(kSize), 1.0f, 1, 0xFFFF0000u, 1, 1}};
    m_Device->SetTexture(0, nullptr);
    m_Device->SetVertexShader(nullptr);
    m_Device->SetPixelShader(nullptr);
    m_Device->SetFVF(d3d9test::kScreenVertexFvf);
    m_Device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    ASSERT_EQ(m_Device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, probe, sizeof probe[0]), D3D_OK);
    const std::vector<D3DCOLOR> after = ReadBackBuffer();
    EXPECT_EQ(after[size_t(py) * kSize + size_t(px)], 0xFFFF0000u) << "the puff wrote no depth";
    EXPECT_EQ(after[size_t(ty) * kSize + size_t(tx)], 0xFFFF0000u) << "the strip wrote no depth";
}

}  // namespace
