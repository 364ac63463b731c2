/*
 * Checks the channel table that RenderChannels_Create builds: the layout and environment of each
 * channel, which channel is current, and the calls that act on a channel's targets, camera and
 * screen. The fixture builds a new table for each test and destroys it afterwards, so every test
 * starts with channel 11 current. Tests borrow environments from the table through
 * RenderChannel_GetEnv, attach their own cameras or screens, and detach them before giving up
 * their references. The shadow map size test at the end needs no table.
 */
#include <gtest/gtest.h>

#include <vector>

#include "effect/core/qmx_camera.h"
#include "effect/core/qmx_env.h"
#include "render/channels/render_channel_layout.h"
#include "render/channels/render_channel_table.h"
#include "render/light/shadow_map_size.h"
#include "render/render_channel_services.h"
#include "scenegfx/camera/ka_camera.h"
#include "scenegfx/env/ka_env.h"
#include "scenegfx/screen/ka_screen.h"
#include "support/scenegfx/layer_fixture.h"

namespace {

class RenderChannelTableTest : public testsupport::LayerTest {
protected:
    RenderChannelTableTest() { m_LayerHeapScale = 16; }  // 74 environments, some of 2048 entries
    void SetUp() override {
        LayerTest::SetUp();
        // The environments take their memory from the layer heap, so the base fixture has to be up
        // first; TearDown goes the other way round.
        ASSERT_TRUE(RenderChannels_Create());
    }
    void TearDown() override {
        // Also runs after tests that destroyed the table themselves, which is fine because a
        // second destroy does nothing.
        RenderChannels_Destroy();
        LayerTest::TearDown();
    }
};

// A range of neighbouring channels, both ends included, that share one capacity and one pair of
// surface kinds. A single channel has first equal to last.
struct ChannelRun {
    int32_t first, last;
    int32_t capacity;
    uint32_t colour, depth;
};

// Every channel, run by run.
const ChannelRun kChannelRuns[] = {
    {0, 1, 2048, kChannelColourA8R8G8B8, kChannelDepthReadable},
    {2, 5, 2048, kChannelColourA8R8G8B8, kChannelDepthD24S8},
    {6, 10, 2048, kChannelColourA8R8G8B8, kChannelDepthReadable},
    {11, 11, 2048, kChannelColourA16B16G16R16F, kChannelDepthReadable},
    {12, 14, 2048, kChannelColourA8R8G8B8, kChannelDepthReadable},
    {15, 15, 2048, kChannelColourA16B16G16R16F, kChannelDepthReadable},
    {16, 16, 2048, kChannelColourA8R8G8B8, kChannelDepthReadable},
    {17, 37, 16, kChannelColourA8R8G8B8, kChannelDepthReadable},
    {38, 38, 2048, kChannelColourA8R8G8B8, kChannelDepthReadable},
    {39, 42, 16, kChannelColourA8R8G8B8, kChannelDepthReadable},
    {43, 54, 16, kChannelColourA16B16G16R16F, kChannelDepthReadable},
    {55, 55, 2048, kChannelColourA8R8G8B8, kChannelDepthReadable},
    {56, 60, 16, kChannelColourA8R8G8B8, kChannelDepthReadable},
    {61, 61, 2048, kChannelColourA8R8G8B8, kChannelDepthReadable},
    {62, 65, 16, kChannelColourA8R8G8B8, kChannelDepthReadable},
    {66, 71, 2048, kChannelColourA8R8G8B8, kChannelDepthReadable},
    {72, 73, 1024, kChannelColourA8R8G8B8, kChannelDepthReadable},
};

TEST_F(RenderChannelTableTest, EveryChannelHasItsCapacityAndSurfacePair) {
    int32_t covered = 0;
    for (const ChannelRun& run : kChannelRuns) {
        for (int32_t channel = run.first; channel <= run.last; ++channel, ++covered) {
            // The counter runs on across the runs, so a gap, an overlap or a wrong order shows at
            // the first bad channel. After {0, 1} it stands at 2, which must be the first channel
            // of the next run.
            ASSERT_EQ(covered, channel) << "the runs cover the channels in order";
            const RenderChannelLayout* layout = RenderChannel_GetLayout(channel);
            ASSERT_NE(layout, nullptr) << channel;
            EXPECT_EQ(layout->capacity, run.capacity) << channel;
            EXPECT_EQ(layout->colourKind, run.colour) << channel;
            EXPECT_EQ(layout->depthKind, run.depth) << channel;
            KaEnv* env = RenderChannel_GetEnv(channel);
            ASSERT_NE(env, nullptr) << channel;
            EXPECT_EQ(env->GetEntryCapacity(), run.capacity) << channel;
            EXPECT_EQ(RenderChannel_FindIndex(env), channel);
        }
    }
    // The check inside the loop cannot notice a list that ends too early, so the total is compared
    // as well.
    EXPECT_EQ(covered, kRenderChannelCount);
    // Here -1 is simply out of range; it does not mean the current channel as it does for
    // RenderChannel_GetEnv.
    EXPECT_EQ(RenderChannel_GetLayout(-1), nullptr);
    EXPECT_EQ(RenderChannel_GetLayout(kRenderChannelCount), nullptr);
}

TEST_F(RenderChannelTableTest, CameraSlotsFollowTheChannelGraph) {
    // The slot is not a plain function of the channel number: 11, 14, 16 and 55 share slot 9, 7
    // and 71 share slot 62, and 72 and 73 have no slot.
    const struct {
        int32_t channel, slot;
    } cases[] = {{0, 0}, {5, 5}, {7, 62}, {9, 65}, {10, 8}, {11, 9}, {13, 11}, {14, 9}, {16, 9},
                 {17, 12}, {23, 18}, {38, 33}, {54, 49}, {55, 9}, {56, 51}, {61, 56}, {65, 60},
                 {66, 61}, {69, 64}, {71, 62}, {72, kChannelNoSlot}, {73, kChannelNoSlot}};
    for (const auto& c : cases) EXPECT_EQ(RenderChannel_GetLayout(c.channel)->cameraSlot, c.slot) << c.channel;
}

TEST_F(RenderChannelTableTest, FreshTableHasChannel11CurrentAndSelectChecksItsIndex) {
    KaEnv* main = RenderChannel_GetEnv(11);
    EXPECT_EQ(RenderChannel_GetCurrentIndex(), 11);
    EXPECT_EQ(RenderChannel_GetEnv(-1), main);
    EXPECT_EQ(KaGetCurrentEnv(), main);
    EXPECT_EQ(g_QmxEnv, main->GetRuntimeEnv());
    RenderChannelTable* table = RenderChannels_Get();
    ASSERT_TRUE(RenderChannels_Create()) << "a second creation keeps the table";
    EXPECT_EQ(RenderChannels_Get(), table);

    // Select refuses -1 too, although RenderChannel_GetEnv takes it as the current channel. After
    // each refusal channel 11 must still be current.
    for (int32_t outside : {74, -1, 1000}) {
        EXPECT_EQ(RenderChannel_Select(outside), nullptr) << outside;
        EXPECT_EQ(RenderChannel_GetCurrentIndex(), 11) << outside;
        EXPECT_EQ(KaGetCurrentEnv(), main) << outside;
    }
    EXPECT_EQ(RenderChannel_GetEnv(74), nullptr);
    EXPECT_EQ(RenderChannel_Select(68), RenderChannel_GetEnv(68));
    EXPECT_EQ(RenderChannel_GetCurrentIndex(), 68);
    // A select also moves g_QmxEnv to the effect environment of the new channel, so code on the
    // effect side follows the same channel.
    EXPECT_EQ(g_QmxEnv, RenderChannel_GetEnv(68)->GetRuntimeEnv());
    EXPECT_EQ(RenderChannel_FindIndex(nullptr), -1);
    // A valid environment that no channel holds gives the same answer as null.
    KaEnv stranger(4);
    EXPECT_EQ(RenderChannel_FindIndex(&stranger), -1);
}

TEST_F(RenderChannelTableTest, DestroyLeavesNoChannelsAndNoCurrentIndex) {
    RenderChannels_Destroy();
    EXPECT_EQ(RenderChannels_Get(), nullptr);
    EXPECT_EQ(RenderChannel_GetCurrentIndex(), -1);
    EXPECT_EQ(RenderChannel_GetEnv(-1), nullptr);
    EXPECT_EQ(RenderChannel_GetEnv(11), nullptr);
    // Destroying the table also clears the current environment, which would otherwise point at a
    // destroyed one.
    EXPECT_EQ(KaGetCurrentEnv(), nullptr);
    RenderChannels_Destroy();  // nothing left: nothing happens
    // The fixture serves only as a pointer that is not null: without a table, channel 11 stays not
    // ready even with an override given.
    RenderChannel_SetSceneOverride(this);
    EXPECT_EQ(RenderChannel_IsReady(11), false);
}

// Without a table, and for any channel outside 0..73, the accessors answer null, false or 0.
TEST_F(RenderChannelTableTest, TargetAccessorsRefuseMissingTablesAndOutsideChannels) {
    // The pass with the table has to come first, because the second pass destroys it and nothing
    // builds it again.
    for (bool withTable : {true, false}) {
        if (!withTable) RenderChannels_Destroy();
        SCOPED_TRACE(withTable ? "table" : "no table");
        for (int32_t outside : {-1, 74, 1 << 30}) {
            EXPECT_EQ(RenderChannel_CreateTarget(outside, 16, 16, 0), 0) << outside;
            EXPECT_EQ(RenderChannel_DestroyTarget(outside), 0) << outside;
            EXPECT_EQ(RenderChannel_GetDepthTexture(outside), nullptr) << outside;
            EXPECT_EQ(RenderChannel_GetFrameBuffer(outside), nullptr) << outside;
            EXPECT_FALSE(RenderChannel_IsReady(outside)) << outside;
        }
        // index + offset picks the channel; the sum is checked, not the index alone.
        EXPECT_EQ(RenderChannel_GetTexture(70, 4), nullptr);
        // This sum does not fit in int32_t and must still be refused. The next pair adds up to -2,
        // below the first channel.
        EXPECT_EQ(RenderChannel_GetTexture(2147483647, 1), nullptr);
        EXPECT_EQ(RenderChannel_GetTexture(-5, 3), nullptr);
        EXPECT_EQ(RenderChannel_GetTexture(11, 0), nullptr) << "no target yet";
        EXPECT_EQ(RenderChannel_SyncEffectCamera(74), 0);
        EXPECT_EQ(RenderChannel_Flush(74), 0);
    }
    // The loop has left no table behind, so even channel 11, a valid number, is refused from here
    // on.
    EXPECT_EQ(RenderChannel_CreateTarget(11, 16, 16, 0), 0);
    EXPECT_EQ(RenderChannel_DestroyTarget(11), 0);
}

TEST_F(RenderChannelTableTest, ReadyNeedsBothCameraAndScreen) {
    KaEnv* env = RenderChannel_GetEnv(20);
    auto* camera = new KaCamera();
    auto* screen = new KaScreen();
    EXPECT_FALSE(RenderChannel_IsReady(20));
    env->SetCamera(camera);
    EXPECT_FALSE(RenderChannel_IsReady(20));
    env->SetScreen(screen);
    EXPECT_TRUE(RenderChannel_IsReady(20));
    // Taking one part away makes the channel not ready again, so readiness follows what is
    // attached now and is not remembered.
    env->SetCamera(nullptr);
    EXPECT_FALSE(RenderChannel_IsReady(20));
    // Both objects are detached before the test releases its own references, so the environment is
    // not left holding them.
    env->SetScreen(nullptr);
    camera->Release();
    screen->Release();
}

TEST_F(RenderChannelTableTest, SyncHandsEachCameraToItsEffectEnvironment) {
    auto* camera = new KaCamera();
    camera->SetPositionXYZ(1.0f, 2.0f, 3.0f);
    camera->SetTargetXYZ(4.0f, 5.0f, 6.0f);
    // Two channels share one camera, so a single move can be followed in both effect environments.
    KaEnv* synced[] = {RenderChannel_GetEnv(3), RenderChannel_GetEnv(73)};
    for (KaEnv* env : synced) env->SetCamera(camera);

    EXPECT_EQ(RenderChannel_SyncEffectCamera(3), 1);
    // An assertion that stops the test, because the next lines read through this pointer.
    ASSERT_NE(synced[0]->GetRuntimeEnv()->GetCamera(), nullptr);
    QmxVector position{};
    synced[0]->GetRuntimeEnv()->GetCamera()->GetPosition(&position);
    EXPECT_EQ(position.x, 1.0f);
    EXPECT_EQ(position.z, 3.0f);

    camera->SetPositionXYZ(-7.0f, 0.0f, 0.0f);
    // Here -1 reaches beyond the current channel: channel 11 is current, yet channels 3 and 73
    // both receive x = -7.
    EXPECT_EQ(RenderChannel_SyncEffectCamera(-1), 1);
    for (KaEnv* env : synced) {
        env->GetRuntimeEnv()->GetCamera()->GetPosition(&position);
        EXPECT_EQ(position.x, -7.0f);
        env->SetCamera(nullptr);
    }
    camera->Release();
}

TEST_F(RenderChannelTableTest, OffsetScreenMovesChannel72sViewportOnly) {
    EXPECT_EQ(RenderChannel_OffsetScreen(5.0f, 6.0f), 0) << "no screen on channel 72";
    auto* screen = new KaScreen();
    screen->SetRect(10.0f, 20.0f, 110.0f, 220.0f);
    RenderChannel_GetEnv(72)->SetScreen(screen);
    // The x offset goes to left and right and the y offset to top and bottom: 10 + 5 = 15, 20 - 6
    // = 14, 110 + 5 = 115, 220 - 6 = 214.
    EXPECT_EQ(RenderChannel_OffsetScreen(5.0f, -6.0f), 1);
    // This pointer is read again after the second offset, so it has to show the screen's present
    // viewport and not a snapshot.
    const float* viewport = screen->GetViewportRect();
    EXPECT_EQ(std::vector<float>(viewport, viewport + 4), (std::vector<float>{15.0f, 14.0f, 115.0f, 214.0f}));
    float left, top, right, bottom;
    // The rectangle set at first must stay unchanged, since later offsets are measured from it.
    screen->GetRect(&left, &top, &right, &bottom);
    EXPECT_EQ(std::vector<float>({left, top, right, bottom}), (std::vector<float>{10.0f, 20.0f, 110.0f, 220.0f}));
    // The offset starts from the first rectangle each time: it does not add up.
    EXPECT_EQ(RenderChannel_OffsetScreen(1.0f, 1.0f), 1);
    // 10 + 1 gives 11; adding to the earlier offset would have given 16.
    EXPECT_EQ(viewport[0], 11.0f);
    RenderChannel_GetEnv(72)->SetScreen(nullptr);
    screen->Release();
}

}  // namespace

namespace {

// The development keys are read with no file, so their defaults hold.
TEST(ShadowMapSize, KeysKeepTheirDefaultsAndOtherMapsTakeMap0s) {
    const struct {
        int32_t map, size;
    } cases[] = {{0, 2048}, {1, 1024}, {5, 2048}, {-1, 2048}};
    // Map 1 has a size of its own, while 5 and -1 have none and fall back to the 2048 of map 0.
    for (const auto& c : cases) EXPECT_EQ(ShadowMgr_GetMapSize(c.map), c.size) << c.map;
    EXPECT_EQ(ShaderMgr_GetShadowMap0Size(), ShadowMgr_GetMapSize(0));
}

}  // namespace
