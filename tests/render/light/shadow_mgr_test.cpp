// The shadow manager over 74 real channel environments and the real camera table (slot 9 the
// game camera, slots 2-5 the shadow cameras): lookups, receive flags, the texture matrix, the
// camera placement and publishing, light set-up, targets and the debug display.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "app/display_mode.h"
#include "framework/task/ml_task.h"
#include "platform/d3d9/d3d9_defaults.h"
#include "platform/d3d9/d3d9_device.h"
#include "platform/d3d9/d3d9_resources.h"
#include "framework/task/ml_task_system.h"
#include "render/light/shadow_mgr.h"
#include "render/light/shadow_mgr_task.h"
#include "render/render_channel_services.h"
#include "scene/camera/cam_screen_table_services.h"
#include "scenegfx/camera/ka_camera.h"
#include "scenegfx/env/ka_env.h"
#include "scenegfx/env/ka_shadow_stage.h"
#include "scenegfx/prim/ka_prim_batch.h"
#include "scenegfx/screen/ka_screen.h"
#include "support/render/recording_render.h"
#include "support/scenegfx/layer_fixture.h"
#include "xw/device/xw_device.h"
#include "xw/device/xw_state_cache.h"
#include "xw/math/xw_matrix.h"

namespace {

// Map by map, then cascade by cascade: entry i belongs to map i / 2 and cascade i % 2, so map 1
// with cascade 0 is channel 4.
constexpr int32_t kShadowChannels[4] = {2, 3, 4, 5};

// A row vector through a matrix in the library's layout: x, y, z, w.
void Transform(const XwMatrix& m, const float p[4], float out[4]) {
    // Elements 12 to 14 hold the translation, which is why p[3] has to be 1 for a point to be
    // moved.
    for (int j = 0; j < 4; ++j) out[j] = p[0] * m.m[j] + p[1] * m.m[4 + j] + p[2] * m.m[8 + j] + p[3] * m.m[12 + j];
}

void ExpectMatrixNear(const XwMatrix& a, const XwMatrix& b, const char* what) {
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(a.m[i], b.m[i], 1e-5f) << what << " element " << i;
}

// Channel environments whose depth surfaces are markers to follow.
class ShadowTestChannels : public testsupport::RecordingRenderChannels {
public:
    // Hands out whatever a test stored for the channel. Entries left null stand for a channel
    // without a depth surface.
    KaTextureSurface* GetDepthTexture(int32_t channel) override { return depthTextures[channel]; }
    KaTextureSurface* depthTextures[kRenderChannelCount] = {};
};

// Sets up channels, cameras, tasks and manager in that order and takes them down in reverse.
// Without further set-up the game camera stands at the origin and looks along +Z, which the
// expected focus points rely on.
class ShadowMgrTest : public testsupport::LayerTest {
protected:
    void SetUp() override {
        LayerTest::SetUp();
        m_Channels = std::make_unique<ShadowTestChannels>();
        CameraTable_Create();
        ASSERT_TRUE(CameraTable_Exists());
        for (int32_t channel : kShadowChannels) CameraTable_FillEnv(Env(channel), channel);
        // The receiving channel 11 uses table slot 9, so slot and channel numbers differ here,
        // unlike for the shadow cameras.
        CameraTable_FillEnv(Env(11), 9);
        KaCamera* game = CameraTable_GetCamera(9);
        game->SetPositionXYZ(0.0f, 0.0f, 0.0f);
        game->SetTargetXYZ(0.0f, 0.0f, 1.0f);
        game->SetUpVectorXYZ(0.0f, 1.0f, 0.0f);
        m_Tasks = new MlTaskSystem();
        m_Root = new MlTask(m_Tasks);
        // Comes last because the constructor writes the cascade windows into the screens of the
        // shadow channels, which have to be attached by then.
        m_Shadow = new CShadowMgr(m_Root);
    }
    void TearDown() override {
        // Deletes the manager with its root while the channels still exist, because its destructor
        // clears shadow stages and releases targets through them.
        delete m_Root;
        delete m_Tasks;
        DropCameraTable();
        m_Channels.reset();
        // The depth offset outlives the manager, so it is put back for the tests that follow.
        ShadowMgr_SetShadowDepthOffset(-0.00025f);
        LayerTest::TearDown();
    }
    KaEnv* Env(int32_t channel) const { return m_Channels->Env(channel); }
    // Detaches the cameras and screens from the environments before the table goes, so that none
    // keeps a pointer into it. One test calls this early and TearDown calls it again, so a second
    // run must do no harm.
    void DropCameraTable() {
        for (int32_t channel = 0; channel < kRenderChannelCount; ++channel) {
            Env(channel)->SetCamera(nullptr);
            Env(channel)->SetScreen(nullptr);
        }
        CameraTable_Destroy();
    }
    int32_t Creates() const {
        int32_t n = 0;
        for (const auto& call : m_Channels->targetCalls) n += call.op == "create" ? 1 : 0;
        return n;
    }
    // Makes a distinct non-null address that is compared but must not be dereferenced. Adding 1
    // keeps marker 0 from being null; marker 2 is 0x3000.
    static KaTextureSurface* Marker(int32_t n) { return reinterpret_cast<KaTextureSurface*>(0x1000 * (n + 1)); }

    std::unique_ptr<ShadowTestChannels> m_Channels;
    MlTaskSystem* m_Tasks = nullptr;
    MlTask* m_Root = nullptr;
    CShadowMgr* m_Shadow = nullptr;
};

TEST(ShadowMgrLookups, ChannelsSizesAndTheAnswersWithoutAManager) {
    struct Case {
        int32_t map, cascade, channel;
    };
    // The last three rows have no such map. They fall back to channel 2 whatever the cascade, so
    // {7, 1} gives 2 and not 3.
    const Case cases[] = {{0, 0, 2}, {0, 1, 3}, {1, 0, 4}, {1, 1, 5}, {2, 0, 2}, {-1, 1, 2}, {7, 1, 2}};
    for (const Case& c : cases) EXPECT_EQ(ShadowMgr_GetChannel(c.map, c.cascade), c.channel) << c.map << " " << c.cascade;
    // An unknown map number gets the size of map 0.
    EXPECT_EQ(ShadowMgr_GetMapSize(5), ShadowMgr_GetMapSize(0));
    EXPECT_EQ(ShadowMgr_GetMapSize(0), 2048);
    EXPECT_EQ(ShadowMgr_GetMapSize(1), 1024);

    ASSERT_EQ(ShadowMgr_GetTarget(), nullptr);
    EXPECT_EQ(ShadowMgr_EnableMapC(0, 1), 0);
    EXPECT_EQ(ShadowMgr_IsMapEnabled(0), 0);
    EXPECT_EQ(ShadowMgr_GetCascadeCount(0), 0);
    EXPECT_EQ(ShadowMgr_GetCasterEnv(0, 0), nullptr);
    const ShadowLightRecord light{};
    // These three calls return nothing. Getting through them without a manager, and the last one
    // with a null environment as well, is the whole check.
    ShadowMgr_SetupFromLight(&light, 0, 0);
    ShadowMgr_SetOrthoProjectionParams(128.0f, 30.0f);
    ShadowMgr_BeginReceive(nullptr);
}

TEST(ShadowMgrTextureMatrix, TakesAViewSpacePointToMapCoordinatesInTheStatedOrder) {
    // The game view matrix goes in as it is, and the function has to invert it: a shift of -5 in Z
    // takes view Z 5 back to world Z 10.
    XwMatrix gameView, lightView, projection, extra, m;
    xwMatrixTranslation(&gameView, 0.0f, 0.0f, -5.0f);
    xwMatrixTranslation(&lightView, 1.0f, 0.0f, 0.0f);
    xwMatrixScaling(&projection, 0.5f, 0.25f, 0.1f);
    xwMatrixScaling(&extra, 2.0f, 2.0f, 2.0f);
    // View point (2, 4, 5): world (2, 4, 10), light (3, 4, 10), projected (1.5, 1, 1).
    const float point[4] = {2.0f, 4.0f, 5.0f, 1.0f};
    struct Case {
        const XwMatrix* extra;
        float offset;
        float u, v, z;
    };
    // The projected point (1.5, 1, 1) maps to u = 1.5 * 0.5 + 0.5 = 1.25 and v = 0.5 - 1 * 0.5 =
    // 0. The extra matrix doubles it to (3, 2, 2), giving u = 2 and v = -0.5. The depth offset is
    // added afterwards and is not doubled.
    const Case cases[] = {{nullptr, -0.00025f, 1.25f, 0.0f, 1.0f - 0.00025f},
                          {&extra, -0.00025f, 2.0f, -0.5f, 2.0f - 0.00025f},
                          {nullptr, 0.01f, 1.25f, 0.0f, 1.01f}};
    for (const Case& c : cases) {
        // The offset is read while the matrix is built, so it has to be set before the call below.
        ShadowMgr_SetShadowDepthOffset(c.offset);
        ShadowMgr_BuildTextureMatrix(&m, &gameView, &lightView, &projection, c.extra);
        float out[4];
        Transform(m, point, out);
        EXPECT_NEAR(out[0], c.u, 1e-5f);
        EXPECT_NEAR(out[1], c.v, 1e-5f);
        EXPECT_NEAR(out[2], c.z, 1e-5f);
        // No step here is a perspective one, so w stays 1 and no division is needed before
        // comparing.
        EXPECT_NEAR(out[3], 1.0f, 1e-6f);
    }
    ShadowMgr_SetShadowDepthOffset(-0.00025f);
    EXPECT_EQ(ShadowMgr_GetShadowDepthOffset(), -0.00025f);
}

TEST_F(ShadowMgrTest, ConstructionSetsTheCascadeWindowsAndStaysDisabledWithoutTargets) {
    EXPECT_EQ(ShadowMgr_Get(), m_Shadow);
    EXPECT_TRUE(m_Shadow->IsDisabled());
    EXPECT_FALSE(m_Shadow->TargetsReady());
    EXPECT_EQ(m_Shadow->GetReceiveFlags(), 0u);
    for (int32_t map = 0; map < 2; ++map) {
        EXPECT_EQ(ShadowMgr_GetCascadeCount(map), 1);
        EXPECT_EQ(ShadowMgr_IsMapEnabled(map), 0);
        for (int32_t cascade = 0; cascade < 2; ++cascade) {
            // The near cascade covers 64 units and the far one 256, for both maps, although their
            // target sizes differ.
            const float window = cascade == 0 ? 64.0f : 256.0f;
            const float size = float(ShadowMgr_GetMapSize(map));
            const KaScreen* screen = Env(ShadowMgr_GetChannel(map, cascade))->GetScreen();
            float l, t, r, b, ox, oy;
            screen->GetRect(&l, &t, &r, &b);
            screen->GetOffset(&ox, &oy);
            EXPECT_EQ(r - l, window) << map << " " << cascade;
            EXPECT_EQ(b - t, window);
            // An offset of half the window puts the projection centre in the middle of the map.
            EXPECT_EQ(ox, window / 2.0f);
            EXPECT_EQ(oy, window / 2.0f);
            EXPECT_EQ(screen->GetViewportRect()[2], size) << "the target stays fully used";
            EXPECT_EQ(ShadowMgr_GetCasterEnv(map, cascade), Env(ShadowMgr_GetChannel(map, cascade)));
        }
    }
    // Unlike the channel lookup, this one does not fall back to map 0: an unknown map or cascade
    // gives null.
    EXPECT_EQ(ShadowMgr_GetCasterEnv(2, 0), nullptr);
    EXPECT_EQ(ShadowMgr_GetCasterEnv(0, 2), nullptr);
    m_Shadow->Main();
    EXPECT_TRUE(m_Channels->targetCalls.empty()) << "no map enabled yet: no targets";
}

TEST_F(ShadowMgrTest, ReceiveFlagsFollowTheLastMapChangedWhileAnyMapIsEnabled) {
    struct Step {
        // A count of 0 is a real step, so unused entries of the array look just like a reset. The
        // step count of each case is what tells them apart.
        int32_t map, count;  // count 0: ResetMap
    };
    struct Case {
        const char* what;
        Step steps[4];
        int32_t stepCount;
        uint32_t flags;
    };
    // Map 0 is 0x20000 and map 1 is 0x40000. A second cascade adds 0x80000 for map 0 and 0x100000
    // for map 1, hence 0xA0000 and 0x140000. Each change replaces the whole value, so two enabled
    // maps do not combine their bits.
    const Case cases[] = {
        {"map 0", {{0, 1}}, 1, 0x20000u},
        {"map 0, two cascades", {{0, 2}}, 1, 0xA0000u},
        {"map 1", {{1, 1}}, 1, 0x40000u},
        {"map 1, two cascades", {{1, 2}}, 1, 0x140000u},
        {"a receiver of both maps", {{0, 0}, {1, 0}, {0, 1}, {1, 1}}, 4, 0x40000u},
        {"map 1 then map 0", {{1, 1}, {0, 1}}, 2, 0x20000u},
        {"map 1 reset while map 0 is on", {{0, 1}, {1, 0}}, 2, 0x40000u},
        {"the only map reset", {{0, 1}, {0, 0}}, 2, 0u},
    };
    for (const Case& c : cases) {
        // The cases share one manager, so each starts from two reset maps.
        ShadowMgr_ResetMapC(0);
        ShadowMgr_ResetMapC(1);
        for (int32_t i = 0; i < c.stepCount; ++i) {
            if (c.steps[i].count == 0) {
                ShadowMgr_ResetMapC(c.steps[i].map);
            } else {
                EXPECT_EQ(ShadowMgr_EnableMapC(c.steps[i].map, c.steps[i].count), 1);
            }
        }
        EXPECT_EQ(m_Shadow->GetReceiveFlags(), c.flags) << c.what;
    }
}

TEST_F(ShadowMgrTest, ReceiveAndCasterPassesRewriteOnlyTheirBitsAndClearTheSecondWord) {
    KaEnv* env = Env(11);
    KaAttr* attr = env->CopyAttrOnWrite();
    // Mixes an unrelated bit, 0x1, with a receive bit, 0x100000. The first has to survive the
    // passes and the second has to be replaced.
    attr->flags0 = 0x1u | 0x100000u;
    attr->flags1 = 0x3u;
    ShadowMgr_BeginReceive(env);
    EXPECT_EQ(env->GetAttr()->flags0, 0x100001u) << "disabled: nothing changes";
    EXPECT_EQ(env->GetAttr()->flags1, 0x3u);

    ShadowMgr_EnableMapC(0, 2);
    ShadowMgr_BeginReceive(env);
    // The old 0x100000 is gone and 0xA0000 has come in, so the receive bits are cleared before the
    // new ones are set.
    EXPECT_EQ(env->GetAttr()->flags0, 0x1u | 0xA0000u);
    EXPECT_EQ(env->GetAttr()->flags1, 0u);
    // Set again, because BeginReceive has already cleared this word and EndReceive could not show
    // its own clearing otherwise.
    env->CopyAttrOnWrite()->flags1 = 0x2u;
    ShadowMgr_EndReceive(env);
    EXPECT_EQ(env->GetAttr()->flags0, 0x1u);
    EXPECT_EQ(env->GetAttr()->flags1, 0u);

    env->CopyAttrOnWrite()->flags1 = 0x1u;
    ShadowMgr_BeginCasterPass(env);
    EXPECT_EQ(env->GetAttr()->flags0, 0x1u | kShadowCasterBit);
    EXPECT_EQ(env->GetAttr()->flags1, 0u);
    ShadowMgr_EndCasterPass(env);
    EXPECT_EQ(env->GetAttr()->flags0, 0x1u);
}

TEST_F(ShadowMgrTest, TheFirstActiveMainCreatesTheCasterTargetsOnce) {
    // Only map 1 is enabled, yet the next Main creates the targets of both maps.
    ShadowMgr_EnableMapC(1, 1);
    m_Shadow->Main();
    ASSERT_EQ(m_Channels->targetCalls.size(), 4u);
    for (int32_t i = 0; i < 4; ++i) {
        const auto& call = m_Channels->targetCalls[size_t(i)];
        EXPECT_EQ(call.op, "create");
        EXPECT_EQ(call.channel, kShadowChannels[i]);
        // Channels 2 and 3 belong to map 0 and are 2048 wide, channels 4 and 5 to map 1 and are
        // 1024 wide.
        EXPECT_EQ(call.width, ShadowMgr_GetMapSize(i / 2));
        EXPECT_EQ(call.height, call.width);
        const KaAttr* attr = Env(call.channel)->GetAttr();
        EXPECT_EQ(attr->unusedFloats[0], -15.0f);
        EXPECT_EQ(attr->unusedFloats[1], 0.0f);
        EXPECT_EQ(Env(call.channel)->GetEntryCount(), 1) << "the covering quad";
    }
    EXPECT_TRUE(m_Shadow->TargetsReady());
    // Further frames must find the targets ready. A manager that created them again would leave 8
    // or 12 calls instead of 4.
    m_Shadow->Main();
    m_Shadow->Main();
    EXPECT_EQ(Creates(), 4);
}

TEST_F(ShadowMgrTest, MainFollowsTheGameCameraAlongTheLightAndPublishesMapMajor) {
    // Each channel gets its own marker, so a surface published later shows which channel it came
    // from.
    for (int32_t channel : kShadowChannels) m_Channels->depthTextures[channel] = Marker(channel);
    ShadowMgr_SetColor(0.5f, 0.25f, 0.75f);
    KaCamera* game = CameraTable_GetCamera(9);
    // From (10, 5, 0) looking along +Z, 30 units ahead is (10, 5, 30). The light travels along -Y,
    // so going back 300 puts the eye at (10, 305, 30).
    game->SetPositionXYZ(10.0f, 5.0f, 0.0f);
    game->SetTargetXYZ(10.0f, 5.0f, 4.0f);
    ShadowMgr_EnableMapC(0, 1);
    m_Shadow->Main();

    // No parallel light: the light travels straight down. Focus 30 in front of the camera,
    // the eye 300 back along the light.
    for (int32_t map = 0; map < 2; ++map) {
        EXPECT_EQ(ShadowMgr_IsMapEnabled(map), 1) << "Main enables both maps";
        KaCamera* shadow = CameraTable_GetCamera(ShadowMgr_GetChannel(map, 0));
        KaVector eye, target, up;
        shadow->GetPosition(&eye);
        shadow->GetTarget(&target);
        shadow->GetUpVector(&up);
        EXPECT_NEAR(eye.x, 10.0f, 1e-4f);
        EXPECT_NEAR(eye.y, 305.0f, 1e-4f);
        EXPECT_NEAR(eye.z, 30.0f, 1e-4f);
        EXPECT_NEAR(target.y, 5.0f, 1e-4f);
        EXPECT_NEAR(target.z, 30.0f, 1e-4f);
        EXPECT_NEAR(up.z, 1.0f, 1e-6f) << "an up vector across the light";
        // A zero field of view goes with the orthographic projection checked below.
        EXPECT_EQ(shadow->GetFovy(), 0);
        EXPECT_EQ(shadow->GetNear(), 1.0f);
        EXPECT_EQ(shadow->GetFar(), 350.0f);

        const ShadowMapRecord& record = m_Shadow->GetMap(map);
        XwMatrix ortho, texture;
        // The 64 unit window of cascade 0 reaches 32 to each side. Depth runs from 1 to 350, so
        // the focus at distance 300 lies inside it.
        xwMatrixOrthoOffCenter(&ortho, -32.0f, 32.0f, -32.0f, 32.0f, 1.0f, 350.0f);
        ExpectMatrixNear(record.lightProjection, ortho, "projection");
        ExpectMatrixNear(record.lightView, *reinterpret_cast<const XwMatrix*>(shadow->GetViewMatrixPtr()), "view");
        // Rebuilds the matrix from the recorded parts, which ties the stored texture matrix to
        // this frame's game camera and light view.
        ShadowMgr_BuildTextureMatrix(&texture, reinterpret_cast<const XwMatrix*>(game->GetViewMatrixPtr()),
                                     &record.lightView, &record.lightProjection, nullptr);
        ExpectMatrixNear(record.textureMatrix[0], texture, "texture matrix");

        // With one cascade for each map, the stage number on the receiving channel equals the map
        // number.
        const KaShadowStageRecord* stage = Env(11)->GetShadowStage(map);
        EXPECT_EQ(stage->surface, Marker(ShadowMgr_GetChannel(map, 0)));
        ExpectMatrixNear(*reinterpret_cast<const XwMatrix*>(&stage->matrix), record.textureMatrix[0], "record");
        EXPECT_EQ(stage->colour[0], 0.5f);
        EXPECT_EQ(stage->colour[1], 0.25f);
        EXPECT_EQ(stage->colour[2], 0.75f);
    }
    EXPECT_EQ(Env(11)->GetShadowStage(2)->surface, nullptr) << "one cascade each";
    EXPECT_EQ(Env(11)->GetShadowStage(3)->surface, nullptr);

    // A frame without game camera keeps what the last one computed.
    const XwMatrix kept = m_Shadow->GetMap(0).textureMatrix[0];
    // The copy above was taken by value, so it still holds the old matrix after the next Main.
    // Main has to do without a camera here and must not clear the published stages.
    DropCameraTable();
    m_Shadow->Main();
    ExpectMatrixNear(m_Shadow->GetMap(0).textureMatrix[0], kept, "kept");
    EXPECT_EQ(Env(11)->GetShadowStage(0)->surface, Marker(2));
}

TEST_F(ShadowMgrTest, TheOrthoWindowWidensACascadeAndMovesItsFocus) {
    // The first value is the window and the second the distance of the focus in front of the game
    // camera. Only cascade 0 is changed, but on both maps, so channels 2 and 4 widen and channels
    // 3 and 5 stay at 256.
    ShadowMgr_SetOrthoProjectionParams(128.0f, 50.0f);
    for (int32_t channel : kShadowChannels) {
        float l, t, r, b, ox, oy;
        Env(channel)->GetScreen()->GetRect(&l, &t, &r, &b);
        Env(channel)->GetScreen()->GetOffset(&ox, &oy);
        const float window = channel == 2 || channel == 4 ? 128.0f : 256.0f;
        EXPECT_EQ(r - l, window) << channel;
        EXPECT_EQ(ox, window / 2.0f) << channel;
    }
    ShadowMgr_EnableMapC(0, 1);
    m_Shadow->Main();
    KaVector target;
    CameraTable_GetCamera(2)->GetTarget(&target);
    // The game camera is at the origin looking along +Z, so the focus distance can be read
    // straight from the target's Z.
    EXPECT_NEAR(target.z, 50.0f, 1e-4f);
    XwMatrix ortho;
    // The window of 128 gives 64 to each side. Map 1 is checked although only map 0 was enabled,
    // because Main works on both.
    xwMatrixOrthoOffCenter(&ortho, -64.0f, 64.0f, -64.0f, 64.0f, 1.0f, 350.0f);
    ExpectMatrixNear(m_Shadow->GetMap(1).lightProjection, ortho, "cascade 0 of map 1");

    // Takes map, window, distance and cascade. Only the far window of map 1 changes.
    ShadowMgr_SetOrthoWindowOfMap(1, 96.0f, 30.0f, 1);
    EXPECT_EQ(m_Shadow->GetWindow(1, 1), 96.0f);
    EXPECT_EQ(m_Shadow->GetWindow(0, 1), 256.0f) << "one map only";
    // Changes cascade 0 of map 0 alone, so map 1 keeps the 128 given to both maps above.
    ShadowMgr_SetMapProjection(0, 80.0f, 30.0f);
    EXPECT_EQ(m_Shadow->GetWindow(0, 0), 80.0f);
    EXPECT_EQ(m_Shadow->GetWindow(1, 0), 128.0f);
    // 64 and 256 are the windows that cascades 0 and 1 have after construction.
    ShadowMgr_SetOrthoProjection(64.0f, 30.0f, 0);
    ShadowMgr_SetOrthoProjection(256.0f, 30.0f, 1);
}

TEST_F(ShadowMgrTest, SetupFromASpotLightAndFromAParallelLight) {
    ShadowLightRecord spot{};
    // Type 1 takes the camera straight from the record's position and direction; type 0 places it
    // from the game camera and uses only the light's direction.
    spot.type = 1;
    const float spotPosition[4] = {10.0f, 20.0f, 30.0f, 1.0f}, spotDirection[4] = {0.0f, 0.0f, 1.0f, 0.0f};
    std::memcpy(spot.position, spotPosition, sizeof spotPosition);
    std::memcpy(spot.direction, spotDirection, sizeof spotDirection);
    spot.fieldOfView = 4096;
    spot.nearZ = 2.0f;
    spot.farZ = 400.0f;
    spot.colour[0] = 0.1f, spot.colour[1] = 0.2f, spot.colour[2] = 0.3f;
    // Map 1 with cascade 0 is channel 4, which is why camera 4 is read next.
    ShadowMgr_SetupFromLight(&spot, 1, 0);
    KaCamera* camera = CameraTable_GetCamera(4);
    KaVector p, t, up;
    camera->GetPosition(&p);
    camera->GetTarget(&t);
    camera->GetUpVector(&up);
    EXPECT_EQ(p.x, 10.0f);
    // The target lies one direction vector away from the position: 30 + 1 = 31.
    EXPECT_EQ(t.z, 31.0f);
    // position x direction = (20, -10, 0), normalised.
    EXPECT_NEAR(up.x, 20.0f / std::sqrt(500.0f), 1e-5f);
    EXPECT_NEAR(up.y, -10.0f / std::sqrt(500.0f), 1e-5f);
    EXPECT_EQ(camera->GetFovy(), 4096);
    EXPECT_EQ(camera->GetAspect(), 1.0f);
    XwMatrix perspective;
    xwMatrixPerspectiveFov(&perspective, 4096, 1.0f, 2.0f, 400.0f);
    const ShadowMapRecord& map1 = m_Shadow->GetMap(1);
    ExpectMatrixNear(map1.lightProjection, perspective, "spot projection");
    EXPECT_EQ(map1.colour[2], 0.3f);
    // Colours start at 1, and setting up map 1 must not write to map 0.
    EXPECT_EQ(m_Shadow->GetMap(0).colour[2], 1.0f) << "the other map keeps its colour";

    // A copy of the spot record, so its field of view of 4096 is still there. The parallel set-up
    // ignores it and uses 8191, while the near and far distances of 2 and 400 do carry over.
    ShadowLightRecord parallel = spot;
    parallel.type = 0;
    const float down[4] = {0.0f, -1.0f, 0.0f, 0.0f};
    std::memcpy(parallel.direction, down, sizeof down);
    // Map 0 with cascade 1 is channel 3.
    ShadowMgr_SetupFromLight(&parallel, 0, 1);
    camera = CameraTable_GetCamera(3);
    camera->GetPosition(&p);
    camera->GetTarget(&t);
    // The focus is (0, 0, 30), ahead of the game camera at the origin. Going back 70 against a
    // light that travels down gives a Y of 70.
    EXPECT_NEAR(p.y, 70.0f, 1e-4f) << "the second cascade backs off 70";
    EXPECT_NEAR(t.z, 30.0f, 1e-4f);
    EXPECT_EQ(camera->GetFovy(), 8191);
    EXPECT_EQ(camera->GetFar(), 400.0f);
    xwMatrixPerspectiveFov(&perspective, 8191, 1.0f, 2.0f, 400.0f);
    ExpectMatrixNear(m_Shadow->GetMap(0).lightProjection, perspective, "parallel projection");
    EXPECT_EQ(m_Shadow->GetMap(0).direction[1], -1.0f);
    EXPECT_EQ(m_Shadow->GetMap(0).farZ, 400.0f);
}

TEST_F(ShadowMgrTest, TheDestructorClearsTheReceiversAndReleasesTheTargets) {
    for (int32_t channel : kShadowChannels) m_Channels->depthTextures[channel] = Marker(channel);
    ShadowMgr_EnableMapC(0, 1);
    m_Shadow->Main();
    ASSERT_NE(Env(11)->GetShadowStage(0)->surface, nullptr);
    // Drops the calls that created the targets, so the count below covers only what the destructor
    // does.
    m_Channels->targetCalls.clear();
    // Deletes the manager on its own while its parent task lives on. TearDown deletes the parent
    // later, so the manager has to leave it here or it would be deleted twice.
    delete m_Shadow;
    EXPECT_EQ(ShadowMgr_Get(), nullptr);
    EXPECT_EQ(ShadowMgr_GetTarget(), nullptr);
    // Runs over all stages, including those no map was published to, since a leftover pointer
    // would refer to a released target.
    for (int32_t i = 0; i < KA_ENV_SHADOW_STAGES; ++i) EXPECT_EQ(Env(11)->GetShadowStage(i)->surface, nullptr);
    ASSERT_EQ(m_Channels->targetCalls.size(), 4u);
    for (int32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(m_Channels->targetCalls[size_t(i)].op, "release");
        EXPECT_EQ(m_Channels->targetCalls[size_t(i)].channel, kShadowChannels[i]);
    }
}

TEST_F(ShadowMgrTest, TheDisplayThumbnailSitsOnTheBottomRowsOfTheDisplayOnChannel73) {
    uint32_t width = 0, height = 0;
    App_GetDisplayModeSize(&width, &height);
    ASSERT_GT(height, 0u);
    // Selects a channel other than 73, so that a display call that fails to restore the selection
    // is noticed.
    RenderChannel_Select(11);
    KaTextureSurface* texture = nullptr;  // the batch is read back, never drawn
    struct Case {
        int32_t row, column;
        float left, top;
    };
    const float h = float(height);
    // A thumbnail is 256 pixels wide and high with a gap of 1, so left is column * 257 and top is
    // height - 256 - row * 257. Row 2 with column 3 gives 771 and height - 770.
    const Case cases[] = {{0, 1, 257.0f, h - 256.0f}, {1, 0, 0.0f, h - 513.0f}, {2, 3, 771.0f, h - 770.0f}};
    for (const Case& c : cases) {
        // The new entry is appended, so the count taken before the call is also its index.
        const int32_t before = Env(73)->GetEntryCount();
        EXPECT_EQ(m_Shadow->DisplayMap(c.row, c.column, texture), 1);
        EXPECT_EQ(RenderChannel_GetCurrentIndex(), 11) << "drawing goes on where it was";
        ASSERT_EQ(Env(73)->GetEntryCount(), before + 1);
        const auto* header = static_cast<const KaPrimBatchHeader*>(Env(73)->GetEntry(before)->GetData());
        ASSERT_NE(header, nullptr);
        ASSERT_NE(header->firstRun, nullptr);
        const KaPrimRun* run = header->firstRun;
        EXPECT_EQ(run->state.program, 21);
        EXPECT_EQ(run->count, 4);
        const auto* v = static_cast<const KaPrimStoredPCT*>(run->vertices);
        // Each row holds the x and y offsets followed by u and v. The order is top left, top
        // right, bottom left, bottom right, as a triangle strip needs it.
        const float corners[4][4] = {{0, 0, 0, 0}, {256, 0, 1, 0}, {0, 256, 0, 1}, {256, 256, 1, 1}};
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(v[i].x, c.left + corners[i][0]) << c.row << " " << c.column << " " << i;
            EXPECT_EQ(v[i].y, c.top + corners[i][1]);
            EXPECT_EQ(v[i].u, corners[i][2]);
            EXPECT_EQ(v[i].v, corners[i][3]);
        }
    }
}

TEST_F(ShadowMgrTest, DisplayShadersNeedADeviceAndAreReleasedWithTheManager) {
    // Without a device the call reports -3 and leaves both programs empty, so the lookup still
    // works and gives null shaders.
    EXPECT_EQ(m_Shadow->CreateDisplayShaders(), -3) << "no device to create them on";
    EXPECT_EQ(m_Shadow->GetDisplayProgram(0).pixelShader, nullptr);

    D3DPRESENT_PARAMETERS pp{};
    pp.BackBufferWidth = 64;
    pp.BackBufferHeight = 64;
    const D3DCAPS9 caps = d3d9::DefaultCaps();
    IDirect3DDevice9* device = nullptr;
    // The device has to exist and be registered by XwDeviceInit before the shaders can be created;
    // the same call then returns 0.
    ASSERT_EQ(d3d9::CreateRecordingDevice(pp, &caps, &device), D3D_OK);
    xwResetSaveSet();
    XwDeviceInit(device, &pp, 4, 4);
    EXPECT_EQ(m_Shadow->CreateDisplayShaders(), 0);
    for (int32_t k = 0; k < 2; ++k) {
        EXPECT_NE(m_Shadow->GetDisplayProgram(k).pixelShader, nullptr) << k;
        // Both programs consist of a pixel shader only.
        EXPECT_EQ(m_Shadow->GetDisplayProgram(k).vertexShader, nullptr) << k;
    }
    m_Shadow->ReleaseDisplayShaders();
    EXPECT_EQ(m_Shadow->GetDisplayProgram(1).pixelShader, nullptr);
    // Created again and left to the destructor, which releases its references.
    EXPECT_EQ(m_Shadow->CreateDisplayShaders(), 0);
    // Taken before the manager is deleted, because the programs cannot be asked for afterwards.
    IDirect3DPixelShader9* shaders[2] = {m_Shadow->GetDisplayProgram(0).pixelShader,
                                         m_Shadow->GetDisplayProgram(1).pixelShader};
    // The extra reference keeps each shader alive past the destructor. Release returns the
    // remaining count, so 0 shows that the manager had given up its own.
    for (IDirect3DPixelShader9* shader : shaders) shader->AddRef();
    delete m_Shadow;
    for (IDirect3DPixelShader9* shader : shaders) EXPECT_EQ(shader->Release(), 0u) << "ours was the last reference";
    xwResetSaveSet();
    // Lets go of the device on the library side before the test drops its own reference to it.
    xwDeviceRelease();
    device->Release();
}

}  // namespace
