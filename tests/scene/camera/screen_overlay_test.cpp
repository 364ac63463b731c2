// The blur and cross-fade overlays over recording channels: how the blur level moves and times
// out, what each overlay queues (programs, blend mode, vertices, alpha byte), the sort word they
// hold around the queueing, and the targets they create and release.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "app/display_mode.h"
#include "app/frame_timer.h"
#include "framework/task/ml_task.h"
#include "framework/task/ml_task_system.h"
#include "scene/camera/blur_mgr.h"
#include "scene/camera/cam_screen_table_services.h"
#include "scene/camera/cross_fade_mgr.h"
#include "scene/camera/screen_overlay.h"
#include "scenegfx/camera/ka_camera.h"
#include "scenegfx/env/ka_env.h"
#include "scenegfx/env/ka_qmx_env_entry.h"
#include "scenegfx/screen/ka_screen.h"
#include "support/render/recording_render.h"
#include "support/scenegfx/layer_fixture.h"

namespace {

using testsupport::RecordingRenderChannels;

// Runs the overlays against recording channels, so that a test can read back the queued entries
// and the target calls. Channel 6 holds the blur's target, channel 10 the cross-fade's, and both
// overlays draw their final quad into channel 11.
class ScreenOverlayTest : public testsupport::LayerTest {
protected:
    void SetUp() override {
        LayerTest::SetUp();
        // The reset comes before the table is created, because the table takes its sizes from the
        // display mode.
        App_ResetDisplayModeForTest();
        CameraTable_Create();
        FrameTimer_Init(FrameTimerConfig{0, 1, 5, 20, 5});
        // With this rate and a game speed of 1, one call of Main counts as one game frame. The
        // level and timer sums below rely on that.
        FrameTimer_SetInvariableRate(60);
        GameSpeed = 1.0f;
        m_Channels = std::make_unique<RecordingRenderChannels>();
        for (int32_t channel : {6, 10, 11}) {
            // The fixture keeps this pointer and gives it up with Release in TearDown.
            m_Screens[channel] = new KaScreen();
            m_Channels->Env(channel)->SetScreen(m_Screens[channel]);
        }
        // The corner is away from the origin and the size differs from the display's, so the blur
        // test can tell that the quad follows this rectangle.
        m_Screens[11]->SetRect(10.0f, 20.0f, 330.0f, 260.0f);
        m_Tasks = std::make_unique<MlTaskSystem>();
        m_Root = new MlTask(m_Tasks.get());
    }
    void TearDown() override {
        // The tasks must go first: when they end, the overlays release their targets through the
        // channels, which therefore still have to exist.
        m_Tasks.reset();
        for (int32_t channel : {6, 10, 11}) {
            // Unhooked before the release, so the environment does not keep a pointer to a screen
            // that may be gone.
            m_Channels->Env(channel)->SetScreen(nullptr);
            m_Screens[channel]->Release();
        }
        m_Channels.reset();
        FrameTimer_Term();
        GameSpeed = 1.0f;
        CameraTable_Destroy();
        LayerTest::TearDown();
    }
    // Calls Main directly and not through the task system, so the blur advances by exactly n steps
    // and nothing else runs.
    static void Frames(CBlurMgr* blur, int32_t n) {
        for (int32_t i = 0; i < n; ++i) blur->Main();
    }
    KaEnv* Env(int32_t channel) const { return m_Channels->Env(channel); }
    // The cast is unchecked and holds for the batches the overlays queue. The entry must exist, so
    // the tests assert the entry count before calling this.
    const KaPrimBatchHeader* Batch(int32_t channel, int32_t entry) const {
        return static_cast<const KaPrimBatchHeader*>(Env(channel)->GetEntry(entry)->GetData());
    }
    static const KaPrimStoredPCT* Vertices(const KaPrimRun* run) {
        return static_cast<const KaPrimStoredPCT*>(run->vertices);
    }

    std::unique_ptr<RecordingRenderChannels> m_Channels;
    // Indexed by channel number, so it needs 12 places to reach channel 11; the places other than
    // 6, 10 and 11 stay null.
    KaScreen* m_Screens[12] = {};
    std::unique_ptr<MlTaskSystem> m_Tasks;
    MlTask* m_Root = nullptr;
};

TEST(ScreenOverlayAlpha, ByteIsTruncatedAndClamped) {
    struct Case {
        float x;
        uint32_t byte;
    };
    const Case cases[] = {{0.0f, 0},    {0.5f, 127},  {1.0f, 255},    {0.999f, 254},
                          {-0.5f, 0},   {2.0f, 255},  {1e30f, 255},   {-1e30f, 0},
                          {std::numeric_limits<float>::quiet_NaN(), 0}, {std::numeric_limits<float>::infinity(), 255}};
    for (const Case& c : cases) EXPECT_EQ(OverlayAlphaByte(c.x), c.byte) << c.x;
}

TEST_F(ScreenOverlayTest, BlurSetsUpItsChannelAndReleasesWhatExists) {
    uint32_t w = 0;
    uint32_t h = 0;
    App_GetRenderTargetSize(&w, &h);
    // The height divides the width in the aspect check below.
    ASSERT_GT(h, 0u);
    BlurMgr_SetLevel(0.5f);
    EXPECT_EQ(BlurMgr_Get(), nullptr) << "setters without the task do nothing";
    BlurMgr_Create(m_Root);
    CBlurMgr* blur = BlurMgr_Get();
    ASSERT_NE(blur, nullptr);
    BlurMgr_Create(m_Root);
    EXPECT_EQ(BlurMgr_Get(), blur) << "one task at most";
    // One call after two creations: the second one did not create another target.
    ASSERT_EQ(m_Channels->targetCalls.size(), 1u);
    const auto& create = m_Channels->targetCalls[0];
    EXPECT_EQ(create.op, "create");
    EXPECT_EQ(create.channel, 6);
    EXPECT_EQ(create.width, int32_t(w));
    EXPECT_EQ(create.height, int32_t(h));
    EXPECT_EQ(create.format, 0);
    float left, top, right, bottom, ox, oy;
    // Creating the blur also fits channel 6's screen and the camera in slot 6 to the render
    // target, not just the target itself.
    m_Screens[6]->GetRect(&left, &top, &right, &bottom);
    m_Screens[6]->GetOffset(&ox, &oy);
    EXPECT_FLOAT_EQ(right, float(w));
    EXPECT_FLOAT_EQ(bottom, float(h));
    EXPECT_FLOAT_EQ(ox, float(w) * 0.5f);
    EXPECT_FLOAT_EQ(CameraTable_GetCamera(6)->GetAspect(), float(w) / float(h));
    // No "Blur" source here: the load fails and the record stays empty.
    EXPECT_EQ(blur->GetShaderProgram().vertexShader, nullptr);
    EXPECT_EQ(blur->GetShaderProgram().pixelConstants, nullptr);
    // Ending the tasks is what releases the target, so the record now holds one create and one
    // release.
    m_Tasks.reset();
    EXPECT_EQ(BlurMgr_Get(), nullptr);
    ASSERT_EQ(m_Channels->targetCalls.size(), 2u);
    EXPECT_EQ(m_Channels->targetCalls[1].op, "release");
    EXPECT_EQ(m_Channels->targetCalls[1].channel, 6);
}

TEST_F(ScreenOverlayTest, BlurLevelMovesTowardTheTargetPerGameFrame) {
    BlurMgr_Create(m_Root);
    CBlurMgr* blur = BlurMgr_Get();
    // Ten steps of 0.1 reach 1. The repeated float additions are not exact, hence the tolerance,
    // until the level is held at the target itself.
    BlurMgr_SetTarget(1.0f, 0.1f);
    Frames(blur, 9);
    EXPECT_LT(blur->GetLevel(), 1.0f);
    Frames(blur, 1);
    EXPECT_NEAR(blur->GetLevel(), 1.0f, 1e-5f) << "full blur after 10 frames";
    Frames(blur, 3);
    EXPECT_FLOAT_EQ(blur->GetLevel(), 1.0f) << "not past the target";
    // The step is given as a positive number although the level falls: 1.0, 0.7, 0.4, and then
    // 0.2, because the full step to 0.1 would pass the target.
    BlurMgr_SetTarget(0.2f, 0.3f);
    Frames(blur, 2);
    EXPECT_NEAR(blur->GetLevel(), 0.4f, 1e-5f);
    Frames(blur, 1);
    EXPECT_FLOAT_EQ(blur->GetLevel(), 0.2f) << "not below the target";
    BlurMgr_SetLevel(0.0f);
    BlurMgr_SetTarget(1.0f, 0.1f);
    // At half speed each frame moves the level by 0.05, so ten frames bring it to 0.5.
    GameSpeed = 0.5f;
    Frames(blur, 10);
    EXPECT_NEAR(blur->GetLevel(), 0.5f, 1e-5f) << "game time, not real time";
}

TEST_F(ScreenOverlayTest, TimedBlurDropsToZeroOnTheFirstFramePastTheDuration) {
    BlurMgr_Create(m_Root);
    CBlurMgr* blur = BlurMgr_Get();
    BlurMgr_SetLevel(0.8f);
    BlurMgr_SetTimer(3.0f);
    Frames(blur, 3);
    EXPECT_FLOAT_EQ(blur->GetLevel(), 0.8f) << "elapsed equal to the duration is not past it";
    EXPECT_EQ(blur->IsTimed(), 1);
    Frames(blur, 1);
    EXPECT_FLOAT_EQ(blur->GetLevel(), 0.0f);
    // The target drops together with the level; otherwise the level would start climbing back on
    // the next frame.
    EXPECT_FLOAT_EQ(blur->GetTargetLevel(), 0.0f);
    EXPECT_EQ(blur->IsTimed(), 0);
    // The timer starts over when set again.
    BlurMgr_SetLevel(0.5f);
    // With a duration of 1 the first frame is equal and the second is past it. Had the elapsed
    // time of the first timer remained, the blur would already be gone after one frame.
    BlurMgr_SetTimer(1.0f);
    Frames(blur, 1);
    EXPECT_FLOAT_EQ(blur->GetLevel(), 0.5f);
    Frames(blur, 1);
    EXPECT_FLOAT_EQ(blur->GetLevel(), 0.0f);
}

TEST_F(ScreenOverlayTest, BlurDrawsTwoBatchesOnlyAboveLevelZero) {
    BlurMgr_Create(m_Root);
    CBlurMgr* blur = BlurMgr_Get();
    blur->Draw();
    EXPECT_EQ(Env(6)->GetEntryCount(), 0);
    EXPECT_EQ(Env(11)->GetEntryCount(), 0);
    // A marker for the sort word of channel 11. Drawing changes the word for its own entry and
    // must put 77 back for whatever is queued next.
    Env(11)->CopyAttrOnWrite()->layer = 77;
    struct Case {
        float level;
        uint32_t alpha;
    };
    int32_t drawn = 0;
    for (const Case c : {Case{0.5f, 127}, Case{3.0f, 255}}) {
        BlurMgr_SetLevel(c.level);
        // Cleared so that the list checked at the end of the loop holds the queries of this one
        // draw.
        m_Channels->textureQueries.clear();
        blur->Draw();
        // Nothing empties the channels between passes, so entries pile up and the drawn count is
        // also the index of this pass's entry.
        ASSERT_EQ(Env(6)->GetEntryCount(), drawn + 1);
        ASSERT_EQ(Env(11)->GetEntryCount(), drawn + 1);
        const KaPrimRun* post = Batch(6, drawn)->firstRun;
        ASSERT_NE(post, nullptr);
        EXPECT_EQ(post->state.program, 21);
        EXPECT_EQ(post->state.translucent, 1);
        EXPECT_EQ(post->count, 4);
        EXPECT_EQ(post->perPrimitive, 4);
        // The batch in channel 6 stays opaque white at any level; the blur level goes into the
        // alpha of the quad in channel 11.
        EXPECT_EQ(Vertices(post)[3].color, 0xFFFFFFFFu);
        const KaPrimRun* overlay = Batch(11, drawn)->firstRun;
        ASSERT_NE(overlay, nullptr);
        EXPECT_EQ(overlay->state.program, 3);
        EXPECT_EQ(overlay->state.translucent, 1);
        EXPECT_EQ(overlay->state.blendMode, 6);
        const KaPrimStoredPCT* v = Vertices(overlay);
        // Stored colours are 0xRRGGBBAA.
        EXPECT_EQ(v[0].color, 0xFFFFFF00u | c.alpha) << c.level;
        // Vertex 0 is the top left corner, 1 the top right, 2 the bottom left and 3 the bottom
        // right of channel 11's screen rectangle.
        EXPECT_FLOAT_EQ(v[0].x, 10.0f);
        EXPECT_FLOAT_EQ(v[0].y, 20.0f);
        EXPECT_FLOAT_EQ(v[3].x, 330.0f);
        EXPECT_FLOAT_EQ(v[3].y, 260.0f);
        EXPECT_FLOAT_EQ(v[1].u, 1.0f);
        EXPECT_FLOAT_EQ(v[1].v, 0.0f);
        EXPECT_FLOAT_EQ(v[2].v, 1.0f);
        EXPECT_FLOAT_EQ(v[2].z, -1.0f);
        // The entry keeps the word that was in force when it was queued, although the
        // environment's own word is back at 77 by now.
        EXPECT_EQ(Env(11)->GetEntry(drawn)->GetAttr()->layer, 0xFFFF);
        EXPECT_EQ(Env(11)->GetAttr()->layer, 77) << "the word comes back";
        // The order counts: channel 11's texture is asked for first, then channel 6's.
        EXPECT_EQ(m_Channels->textureQueries, (std::vector<int32_t>{11, 6}));
        ++drawn;
    }
}

TEST_F(ScreenOverlayTest, CrossFadeLifecycleAndEntryPoints) {
    // Without the task the four entry points answer 0 and change nothing.
    EXPECT_EQ(CrossFadeMgr_Start(), 0);
    EXPECT_EQ(CrossFadeMgr_Stop(), 0);
    EXPECT_EQ(CrossFadeMgr_SetAlpha(0.5f), 0);
    EXPECT_EQ(CrossFadeMgr_IsActive(), 0);
    uint32_t w = 0;
    uint32_t h = 0;
    App_GetDisplayModeSize(&w, &h);
    CCrossFadeMgr* fade = CrossFadeMgr_Create(m_Root);
    ASSERT_NE(fade, nullptr);
    ASSERT_EQ(m_Channels->targetCalls.size(), 1u);
    EXPECT_EQ(m_Channels->targetCalls[0].channel, 10);
    // The target has a fixed size, while channel 10's screen takes the size of the display mode.
    // Texture coordinates therefore have to be scaled, as the drawing test checks.
    EXPECT_EQ(m_Channels->targetCalls[0].width, 2048);
    EXPECT_EQ(m_Channels->targetCalls[0].height, 1024);
    float left, top, right, bottom;
    m_Screens[10]->GetRect(&left, &top, &right, &bottom);
    EXPECT_FLOAT_EQ(right, float(w));
    EXPECT_FLOAT_EQ(bottom, float(h));
    EXPECT_EQ(CrossFadeMgr_IsActive(), 0);
    // The blur exists here to show that starting a fade sets its level to 0. Starting also works
    // with no blur task, as in the next test.
    BlurMgr_Create(m_Root);
    BlurMgr_SetLevel(0.7f);
    EXPECT_EQ(CrossFadeMgr_Start(), 1);
    EXPECT_EQ(CrossFadeMgr_IsActive(), 1);
    EXPECT_FLOAT_EQ(fade->GetAlpha(), 1.0f);
    EXPECT_FLOAT_EQ(BlurMgr_Get()->GetLevel(), 0.0f) << "start drops the blur at once";
    EXPECT_EQ(CrossFadeMgr_Stop(), 1);
    EXPECT_EQ(CrossFadeMgr_IsActive(), 0);
    m_Tasks.reset();
    EXPECT_EQ(CrossFadeMgr_IsActive(), 0);
    ASSERT_FALSE(m_Channels->targetCalls.empty());
    EXPECT_EQ(m_Channels->targetCalls.back().op, "release");
    // Both overlays release a target when the tasks end. The search accepts either order and asks
    // just that channel 10 is among them.
    bool released10 = false;
    for (const auto& call : m_Channels->targetCalls) released10 = released10 || (call.op == "release" && call.channel == 10);
    EXPECT_TRUE(released10);
}

TEST_F(ScreenOverlayTest, CrossFadeDrawsTheUpsideDownCornerOnlyWhileActive) {
    uint32_t w = 0;
    uint32_t h = 0;
    App_GetDisplayModeSize(&w, &h);
    CCrossFadeMgr* fade = CrossFadeMgr_Create(m_Root);
    fade->Draw();
    EXPECT_EQ(Env(11)->GetEntryCount(), 0) << "inactive draws nothing";
    Env(11)->CopyAttrOnWrite()->layer = 300;
    CrossFadeMgr_Start();
    struct Case {
        float alpha;
        uint32_t byte;
    };
    int32_t drawn = 0;
    // An alpha of 0.25 gives 63.75 and is cut to 63; -2 is clamped to 0. Neither 0 nor a negative
    // value ends the fade, so a batch is queued each time.
    for (const Case c : {Case{1.0f, 255}, Case{0.0f, 0}, Case{-2.0f, 0}, Case{0.25f, 63}}) {
        CrossFadeMgr_SetAlpha(c.alpha);
        fade->Draw();
        ASSERT_EQ(Env(11)->GetEntryCount(), drawn + 1) << "active even when invisible";
        const KaPrimRun* run = Batch(11, drawn)->firstRun;
        ASSERT_NE(run, nullptr);
        EXPECT_EQ(run->state.program, 3);
        EXPECT_EQ(run->state.translucent, 1);
        const KaPrimStoredPCT* v = Vertices(run);
        EXPECT_EQ(v[0].color & 0xFFu, c.byte) << c.alpha;
        EXPECT_FLOAT_EQ(v[0].x, 0.0f);
        // The top edge reads the texture at height / 1024 and the bottom edge at 0, which turns
        // the picture upside down. Across, the coordinate ends at width / 2048 and not at 1, for
        // example 0.9375 for a width of 1920.
        EXPECT_FLOAT_EQ(v[0].v, float(h) / 1024.0f);
        EXPECT_FLOAT_EQ(v[1].x, float(w));
        EXPECT_FLOAT_EQ(v[1].u, float(w) / 2048.0f);
        EXPECT_FLOAT_EQ(v[2].y, float(h));
        EXPECT_FLOAT_EQ(v[2].v, 0.0f);
        EXPECT_FLOAT_EQ(v[3].u, float(w) / 2048.0f);
        EXPECT_EQ(Env(11)->GetEntry(drawn)->GetAttr()->layer, 0xFFFF);
        EXPECT_EQ(Env(11)->GetAttr()->layer, 300);
        ++drawn;
    }
}

}  // namespace
