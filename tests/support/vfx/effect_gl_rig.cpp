#include "support/vfx/effect_gl_rig.h"

#include <gtest/gtest.h>

#include <cmath>

#include "../../effect/core/draw/std_shader_setup.h"
#include "effect/core/draw/qmx_directx_device.h"
#include "effect/core/essence/qmx_essence_types.h"
#include "effect/scene/qdt_root.h"
#include "effect/scene/qmx_draw_services.h"
#include "effect/scene/qmx_quimbel_sort_manager.h"
#include "game/game_camera_matrix.h"
#include "platform/d3d9/d3d9_device.h"
#include "render/render_channel_services.h"
#include "scene/camera/cam_screen_table_services.h"
#include "scenegfx/camera/ka_camera.h"
#include "scenegfx/env/ka_env.h"
#include "scenegfx/fbo/ka_fbo_frame_buffer.h"
#include "scenegfx/screen/ka_screen.h"
#include "scenegfx/texture/ka_texture.h"
#include "support/platform/d3d9/gl_device_fixture.h"
#include "datakit/image_file_writer.h"
#include "datakit/sprite_effect_writer.h"
#include "vfx/effect/plixomen_forester.h"

namespace testsupport {

namespace {

constexpr int32_t kMainChannel = 11;
constexpr int32_t kGameCameraSlot = 9;

}  // namespace

std::vector<uint8_t> OneQuadEffectSet(float size, uint32_t colour) {
    SpriteEffect quad;
    quad.bursts = {SpriteBurst{.size = size, .colour = colour}};
    quad.finishes = false;
    return SpriteEffectSet(quad);
}

EffectGlRig::EffectGlRig(IDirect3DDevice9* device, int32_t size, int32_t shaderCapacity)
    : m_Device(device), m_Size(size) {
    m_Effects = std::make_unique<EffectRig>();
    drawtest::CompileVertexColourShaders(m_Device, &m_Shaders, shaderCapacity);
    if (::testing::Test::HasFatalFailure()) return;
    EXPECT_EQ(QmxCreateDirectXDevice(m_Device, uint32_t(size), uint32_t(size)), 1);
    EXPECT_TRUE(QmxQuimbelDrawManager_CreateGlobal(512));
    // The game registers the essence types with its node creators; the effect rig only the nodes.
    QmxRegisterEssenceTypes();
    m_Sorter = std::make_unique<QmxQuimbelSortManager>(16);
    KaEnvSetSortManager(m_Sorter.get());
    AddChannel(kMainChannel, kGameCameraSlot);
    m_Ready = QmxGetDirectXDevice() != nullptr && !::testing::Test::HasFailure();
}

void EffectGlRig::AddChannel(int32_t channel, int32_t slot) {
    KaEnv* env = RenderChannel_GetEnv(channel);
    KaScreen* screen = CameraTable_GetScreen(slot);
    if (env == nullptr || screen == nullptr) {
        ADD_FAILURE() << "no channel " << channel << " or screen " << slot;
        return;
    }
    screen->SetRect(0.0f, 0.0f, float(m_Size), float(m_Size));
    screen->SetOffset(float(m_Size) * 0.5f, float(m_Size) * 0.5f);
    PlaceSlotCamera(slot, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 10.0f);
    CameraTable_FillEnv(env, slot);
    EXPECT_EQ(RenderChannel_CreateTarget(channel, m_Size, m_Size, 0), 1);
    m_Channels.push_back(channel);
}

EffectGlRig::~EffectGlRig() {
    // Effects and their trees go with the scene, ahead of the device they draw with.
    m_Effects->ShutDownScene();
    for (int32_t channel : m_Channels) {
        if (KaEnv* env = RenderChannel_GetEnv(channel)) {
            env->SetCamera(nullptr);
            env->SetScreen(nullptr);
        }
    }
    KaEnvSetSortManager(nullptr);
    m_Sorter.reset();
    QmxQuimbelDrawManager_DestroyGlobal();
    QmxDestroyDirectXDevice();
    for (IDirect3DTexture9* texture : m_Textures) texture->Release();
    m_Effects.reset();
    m_Shaders.reset();
}

void EffectGlRig::PlaceCamera(float ex, float ey, float ez, float tx, float ty, float tz) {
    PlaceSlotCamera(kGameCameraSlot, ex, ey, ez, tx, ty, tz);
}

void EffectGlRig::PlaceSlotCamera(int32_t slot, float ex, float ey, float ez, float tx, float ty, float tz) {
    KaCamera* camera = CameraTable_GetCamera(slot);
    if (camera == nullptr) return;
    camera->SetPositionXYZ(ex, ey, ez);
    camera->SetTargetXYZ(tx, ty, tz);
    camera->SetUpVectorXYZ(0.0f, 1.0f, 0.0f);
    camera->SetFovy(16384);
    camera->SetAspect(1.0f);
    camera->SetNear(0.1f);
    camera->SetFar(100.0f);
}

void EffectGlRig::Frame() {
    for (int32_t channel : m_Channels) RenderChannel_SyncEffectCamera(channel);
    m_Effects->RunTaskPhases();
    for (int32_t channel : m_Channels) RenderChannel_Flush(channel);
    m_Effects->EndLayerFrame();
}

void EffectGlRig::GiveTexture(PlixomenForester* forester, uint32_t rgb) {
    std::vector<uint8_t> bgra;
    for (int i = 0; i < 4; ++i)
        bgra.insert(bgra.end(), {uint8_t(rgb), uint8_t(rgb >> 8), uint8_t(rgb >> 16), 0xFF});
    const std::vector<uint8_t> tga = imagefile::WriteTga(2, 2, 32, bgra);
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(QmxGetDirectXDevice()->CreateTextureFromMemory(&texture, tga.data(), uint32_t(tga.size())), 1);
    m_Textures.push_back(texture);
    ASSERT_NE(forester, nullptr);
    // Every node made so far: the forester's root, its trees and their children.
    if (forester->GetRoot() != nullptr) forester->GetRoot()->SetTextureListTree(texture, 1);
}

std::vector<D3DCOLOR> EffectGlRig::ChannelPixels(int32_t channel) const {
    IDirect3DSurface9* level = KaTextureSurfaceLevelZero(RenderChannel_GetTexture(channel, 0));
    if (level == nullptr) return {};
    std::vector<D3DCOLOR> pixels = d3d9test::ReadTargetColours(m_Device, level);
    level->Release();
    return pixels;
}

D3DCOLOR EffectGlRig::ChannelPixel(int x, int y) const {
    const std::vector<D3DCOLOR> pixels = ChannelPixels();
    const size_t at = size_t(y) * size_t(m_Size) + size_t(x);
    return at < pixels.size() ? pixels[at] : 0xDEADBEEFu;
}

int32_t EffectGlRig::CountPixels(uint32_t rgb, const std::vector<D3DCOLOR>& pixels) {
    int32_t n = 0;
    for (D3DCOLOR c : pixels) n += (c & 0xFFFFFFu) == rgb ? 1 : 0;
    return n;
}

void EffectGlRig::PixelOf(int32_t slot, float x, float y, float z, int* px, int* py) const {
    KaCamera* camera = CameraTable_GetCamera(slot);
    D3DXMATRIX view, projection, viewProjection;
    GetCameraViewMatrix(&view, camera);
    MakeCameraProjectionMatrix(&projection, camera);
    D3DXMatrixMultiply(&viewProjection, &view, &projection);
    const D3DXVECTOR3 world{x, y, z};
    D3DXVECTOR3 ndc;
    D3DXVec3TransformCoord(&ndc, &world, &viewProjection);
    *px = int((ndc.x + 1.0f) * 0.5f * float(m_Size));
    *py = int((1.0f - ndc.y) * 0.5f * float(m_Size));
}

}  // namespace testsupport
