// The water surfaces on the GL device: the reflection image of channel 0 and its use by the
// ocean surface on channel 11, the infinite ocean's wave targets, and the distortion pass.
#include <unistd.h>

#include <climits>

#include <cstring>

#include "game/game_camera_matrix.h"
#include "platform/d3d9/d3d9_resources.h"
#include "platform/d3d9/d3dx_effect.h"
#include "render/water/ocean_distortion.h"
#include "scenegfx/math/ka_matrix.h"
#include "scenegfx/prim/ka_prim_batch.h"
#include "support/render/post_gl_fixture.h"
#include "water_fixture.h"

namespace watertest {
namespace {

using testsupport::kPostGlHeight;
using testsupport::kPostGlWidth;

// Renders the water surfaces on a real device and judges them by the pixels read back. The fixture
// writes the water files to a temporary folder, makes it the current one, gives channel 11 a
// target and fixes the game camera and the clock. Frame then runs the task phases and flushes
// channels 0, 1 and 11 in that order, so the ocean on channel 11 can use the reflection just
// drawn. Pure red marks the test wall, which is queued into channel 0 only, so red on channel 11
// must have come through the reflection.
constexpr uint32_t kRed = 0xFFFF0000u;

// The limits are wide so that filtered or slightly tinted wall pixels still count: 0xFFC02010 has
// r = 192, g = 32 and b = 16 and passes.
bool IsRed(D3DCOLOR c) {
    const testsupport::PostRgba p = testsupport::ToRgba(c);
    return p.r > 100 && p.g < 60 && p.b < 60;
}

int32_t CountRed(const std::vector<D3DCOLOR>& pixels) {
    int32_t n = 0;
    for (D3DCOLOR c : pixels) n += IsRed(c) ? 1 : 0;
    return n;
}

// Holds the folder, the clock and the wall effect for the tests. The clock, the current folder and
// the static members outlive a single test, so TearDown has to put each of them back.
class WaterGlTest : public testsupport::ChannelGlTest {
protected:
    std::vector<const char*> ShaderFiles() const override { return {}; }
    void SetUp() override {
        ChannelGlTest::SetUp();
        // When the base did not start, nothing here is set up; the tests ask the same question and
        // return early.
        if (!Started()) return;
        char folder[PATH_MAX] = {};
        // The old folder has to be read before the chdir below, or TearDown could not return to
        // it.
        if (getcwd(folder, sizeof folder) != nullptr) m_SavedFolder = folder;
        // A Fresnel value of 255 makes the surface reflect only, so the wall's colour is not mixed
        // with a refraction.
        WriteWaterData(m_Data, 255);
        ASSERT_EQ(chdir(m_Data.Path().c_str()), 0);
        ASSERT_EQ(RenderChannel_CreateTarget(11, kPostGlWidth, kPostGlHeight, 0), 1);
        win32::SetPerformanceCounterOverride(0);
        KaCamera* camera = CameraTable_GetCamera(9);
        const KaVector eye{0.0f, 2.0f, 12.0f, 1.0f}, target{0.0f, 1.0f, 0.0f, 1.0f};
        camera->SetPositionTarget(&eye, &target);
        camera->SetUpVectorXYZ(0.0f, 1.0f, 0.0f);
        camera->SetNear(0.5f);
        camera->SetFar(300.0f);
        camera->SetAspect(float(kPostGlWidth) / float(kPostGlHeight));
    }
    void TearDown() override {
        win32::SetPerformanceCounterOverride(std::nullopt);
        // The effect belongs to the device, so it goes before the base takes the device down.
        // Clearing the static pointer keeps a later test from using a released effect.
        if (s_WallEffect != nullptr) s_WallEffect->Release();
        s_WallEffect = nullptr;
        if (m_Session) {
            // The surfaces are tasks below the root, so they are killed and cleaned up before the
            // reflection controller goes. Destroying the controller is also fine in tests that
            // never created one.
            m_Tasks.KillRoots();
            m_Tasks.RunCleanUp();
            WaterReflection_Destroy();
        }
        // The name is empty when SetUp returned early, and then the folder was never changed.
        if (!m_SavedFolder.empty()) {
            EXPECT_EQ(chdir(m_SavedFolder.c_str()), 0);
        }
        ChannelGlTest::TearDown();
    }
    // A red wall standing on the water at z = -10, drawn like an entity of the channel: through
    // its camera's view and the channel's projection (the override when there is one).
    static void DrawWall() {
        // The callback has no parameters, so channel and effect come from the static members. It
        // runs during the flush and sees the channel that was queued last.
        KaEnv* env = RenderChannel_GetEnv(s_WallChannel);
        IDirect3DDevice9* device = xwGetDevice();
        if (env == nullptr || env->GetCamera() == nullptr || s_WallEffect == nullptr) return;
        KaMatrix view;
        env->GetCamera()->GetViewMatrix(&view);
        D3DXMATRIX projection;
        if (env->GetProjectionOverride() != nullptr)
            std::memcpy(&projection, env->GetProjectionOverride(), sizeof projection);
        else
            MakeCameraProjectionMatrix(&projection, env->GetCamera());
        // Vectors are rows here, so the view comes first, and the shader multiplies the position
        // from the left to match.
        const D3DXMATRIX wvp = *reinterpret_cast<const D3DXMATRIX*>(&view) * projection;
        // Each vertex is a position followed by a texture coordinate, five floats or 20 bytes; the
        // wall shader reads just the position. The quad spans x from -4 to 4 and y from 1 to 7.
        const float wall[4][5] = {{-4, 1, -10, 0, 0}, {4, 1, -10, 0, 0}, {-4, 7, -10, 0, 0}, {4, 7, -10, 0, 0}};
        IDirect3DVertexDeclaration9* saved = nullptr;
        // GetVertexDeclaration adds a reference, which is why the saved one is released after it
        // has been set back.
        device->GetVertexDeclaration(&saved);
        device->SetVertexDeclaration(OceanVertexDeclaration());
        UINT passes = 0;
        s_WallEffect->Begin(&passes, 0);
        s_WallEffect->BeginPass(0);
        s_WallEffect->SetMatrix("gWVP", &wvp);
        device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, wall, sizeof wall[0]);
        s_WallEffect->EndPass();
        s_WallEffect->End();
        device->SetVertexDeclaration(saved);
        if (saved != nullptr) saved->Release();
    }
    static void QueueWall(int32_t channel) {
        // There is one static channel for all queued walls, so queueing a second channel before
        // the flush would redirect the first wall too.
        s_WallChannel = channel;
        RenderChannel_QueueCallbackBatch(channel, 0, &DrawWall);
    }
    void LoadWallEffect() {
        static const char kWall[] =
            "float4x4 gWVP;\n"
            "float4 WallVS(float3 position : POSITION) : POSITION { return mul(float4(position, 1.0), gWVP); }\n"
            "float4 WallPS() : COLOR0 { return float4(1.0, 0.0, 0.0, 1.0); }\n"
            "technique Wall { pass P0 { VertexShader = compile vs_3_0 WallVS();\n"
            "    PixelShader = compile ps_3_0 WallPS(); CullMode = NONE; } }\n";
        ID3DXBuffer* errors = nullptr;
        // The length leaves out the closing zero of the string. CullMode NONE in the source makes
        // the winding of the strip irrelevant.
        ASSERT_EQ(D3DXCreateEffect(m_Device, kWall, UINT(sizeof kWall - 1), nullptr, nullptr, 0, nullptr,
                                   &s_WallEffect, &errors),
                  D3D_OK)
            << (errors != nullptr ? static_cast<const char*>(errors->GetBufferPointer()) : "");
    }

    static inline ID3DXEffect* s_WallEffect = nullptr;
    static inline int32_t s_WallChannel = 0;

    // Runs one whole frame at a given time. The clock is set before the tasks run because they
    // read it, and the wall is queued after them but before the flush that draws it.
    void Frame(bool wall, double seconds) {
        KaEnvResetAllFrames();
        SetClock(seconds);
        m_Tasks.RunPre();
        m_Tasks.RunMain();
        m_Tasks.RunDraw();
        if (wall) QueueWall(0);
        for (int32_t channel : {0, 1, 11}) RenderChannel_Flush(channel);
    }
    static void SetClock(double seconds) {
        // Turns seconds into counter ticks, so 1.02 and 1.0 lie a fiftieth of the counter's
        // frequency apart.
        win32::SetPerformanceCounterOverride(LONGLONG(seconds * double(win32::kPerformanceFrequency)));
    }

    testsupport::TempDir m_Data;
    std::string m_SavedFolder;
};

TEST_F(WaterGlTest, AnObjectAboveTheWaterShowsInTheReflectionAndOnTheOcean) {
    if (!Started()) return;
    // The controller has to exist before the frames run, since it supplies the mirrored camera and
    // the image of channel 0.
    WaterReflection_Create(nullptr);
    Ocean* ocean = static_cast<Ocean*>(Ocean_Create(m_Root));
    ASSERT_NE(ocean, nullptr);
    ASSERT_NE(ocean->GetEffect(), nullptr) << "Ocean.fx compiles";
    LoadWallEffect();
    // The reflection image's own background shows where the ocean reflects only empty sky.
    const float green[4] = {0.0f, 0.6f, 0.0f, 1.0f};
    RenderChannel_GetEnv(0)->SetClearColorOverride(1, green);
    OceanCreateOceanMesh(1.0f, 1.0f, 101, 101);
    OceanWaterColorSet(0.0f, 0.0f, 0.5f, 1.0f);
    OceanSetEnable(true);
    OceanSetEnableDraw(true);
    Frame(true, 1.0);
    Frame(true, 1.02);
    const int32_t reflected = CountRed(Pixels(0));
    const int32_t onWater = CountRed(Pixels(11));
    EXPECT_GT(reflected, 100) << "the wall in the reflection image";
    EXPECT_GT(onWater, 20) << "the wall's reflection on the ocean surface";
    // The surface covers the lower part of channel 11 and reflects the green background there.
    const std::vector<D3DCOLOR> surface = Pixels(11);
    // This pixel is near the lower left corner, away from the wall's image. The background's green
    // of 0.6 is about 153 of 255, so 100 leaves room for shading.
    const testsupport::PostRgba bottom = testsupport::ToRgba(Pixel(surface, 8, kPostGlHeight - 4));
    EXPECT_GT(bottom.g, 100) << "the water below";
    EXPECT_NE(Pixel(surface, 8, 2), Pixel(surface, 8, kPostGlHeight - 4)) << "the cleared sky above";

    // The control frame has the same scene without the wall. It also shows that channel 0 is
    // cleared between frames, or the old red would remain.
    Frame(false, 1.04);
    EXPECT_EQ(CountRed(Pixels(0)), 0);
    EXPECT_EQ(CountRed(Pixels(11)), 0) << "the red came from the reflection only";
}

TEST_F(WaterGlTest, HeightAndNormalPassesWriteVaryingTargetsAndChannel11IsRestored) {
    if (!Started()) return;
    InfiniteOcean* ocean = static_cast<InfiniteOcean*>(InfiniteOcean_Create(m_Root));
    ASSERT_NE(ocean, nullptr);
    ASSERT_NE(ocean->GetEffect(), nullptr) << "InfiniteOcean.fx compiles";
    ASSERT_NE(ocean->GetEnvironmentMap(), nullptr);
    // The height map has to vary even with an amplitude of 0.
    InfiniteOceanAmplitudeSet(0.0f);
    InfiniteOceanSetEnable(true);
    // The channel starts black and its clear is switched off, so a coloured pixel at the end must
    // have been drawn by the surface.
    Fill(11, 0xFF000000u);
    RenderChannel_GetEnv(11)->SetClearTarget(0);
    Frame(false, 1.0);

    IDirect3DSurface9* height = nullptr;
    ASSERT_EQ(ocean->GetHeightMap()->GetSurfaceLevel(0, &height), D3D_OK);
    const std::vector<HalfTexel> heights = ReadHalfTexels(height);
    // GetSurfaceLevel hands out a reference of its own, so the surface is released once its texels
    // are copied.
    height->Release();
    ASSERT_EQ(heights.size(), 64u * 64u);
    float low = heights[0][0], high = heights[0][0];
    for (const HalfTexel& t : heights) low = std::min(low, t[0]), high = std::max(high, t[0]);
    EXPECT_GT(high - low, 0.05f) << "heights vary";

    IDirect3DSurface9* normal = nullptr;
    ASSERT_EQ(ocean->GetNormalMap()->GetSurfaceLevel(0, &normal), D3D_OK);
    const std::vector<D3DCOLOR> normals = ReadPixels(normal);
    normal->Release();
    ASSERT_EQ(normals.size(), 64u * 64u);
    int32_t differing = 0;
    for (D3DCOLOR c : normals) differing += c != normals[0] ? 1 : 0;
    // The limit of 64 is one row of the 64 x 64 map, so a single odd row or column is not enough.
    EXPECT_GT(differing, 64) << "normals vary";

    // The surface landed in channel 11 (restored after the two wave targets), below the horizon.
    const std::vector<D3DCOLOR> scene = Pixels(11);
    // The mask drops alpha, because the opaque black fill 0xFF000000 would otherwise count as
    // different from zero.
    EXPECT_NE(Pixel(scene, kPostGlWidth / 2, kPostGlHeight - 4) & 0xFFFFFFu, 0u);
}

TEST_F(WaterGlTest, DistortionWithFactorZeroCopiesTheFinalChannel) {
    if (!Started()) return;
    OceanDistortion distortion;
    ASSERT_NE(distortion.GetEffect(), nullptr) << "WaterDistort.fx compiles";
    // The halves get different colours, so a pass that shifts or flips the image changes pixels
    // and is caught.
    const RECT left{0, 0, kPostGlWidth / 2, kPostGlHeight};
    Fill(11, 0xFF2040C0u);
    Fill(11, D3DCLEAR_TARGET, 0xFFC02010u, 1.0f, &left);
    const std::vector<D3DCOLOR> before = Pixels(11);
    distortion.SetFactor(0.0f);
    KaFBOFrameBuffer* frameBuffer = RenderChannel_GetFrameBuffer(11);
    // The channel's target is bound first, so the pass has a known render target 0 that it must
    // put back.
    ASSERT_EQ(frameBuffer->Bind(), 1);
    IDirect3DSurface9* bound = nullptr;
    m_Device->GetRenderTarget(0, &bound);
    distortion.Draw(11);
    IDirect3DSurface9* after = nullptr;
    m_Device->GetRenderTarget(0, &after);
    EXPECT_EQ(after, bound) << "render target 0 restored";
    // Each GetRenderTarget call added a reference, so both are released even when they are the
    // same surface.
    if (bound) bound->Release();
    if (after) after->Release();
    frameBuffer->Unbind();
    const std::vector<D3DCOLOR> result = Pixels(11);
    ASSERT_EQ(result.size(), before.size());
    int32_t off = 0;
    for (size_t i = 0; i < result.size(); ++i) {
        const testsupport::PostRgba a = testsupport::ToRgba(before[i]), b = testsupport::ToRgba(result[i]);
        // A difference of up to 2 per colour is accepted as rounding from the trip through the
        // shader.
        off += std::abs(a.r - b.r) > 2 || std::abs(a.g - b.g) > 2 || std::abs(a.b - b.b) > 2 ? 1 : 0;
    }
    EXPECT_EQ(off, 0) << "factor 0 passes the image through";
    // The point (10, 10) lies in the left half, which was filled with red 192.
    EXPECT_TRUE(IsRed(Pixel(result, 10, 10)) || testsupport::ToRgba(Pixel(result, 10, 10)).r > 150);
}

}  // namespace
}  // namespace watertest
