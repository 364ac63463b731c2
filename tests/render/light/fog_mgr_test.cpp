// The fog manager over 74 real channel environments: the write rules, timed changes on the
// frame timer's game-speed delta, the switch and the answers without a manager.
#include <gtest/gtest.h>

#include <memory>

#include "app/frame_timer.h"
#include "framework/task/ml_task.h"
#include "framework/task/ml_task_system.h"
#include "render/light/fog_mgr.h"
#include "render/render_channel_services.h"
#include "scenegfx/env/ka_env.h"
#include "support/render/recording_render.h"
#include "support/scenegfx/layer_fixture.h"

namespace {

// One manager hangs under m_Root. A running change moves only inside Main(), by the timer's
// current delta, so the tests measure time by counting calls.
class FogMgrTest : public testsupport::LayerTest {
protected:
    void SetUp() override {
        LayerTest::SetUp();
        m_Channels = std::make_unique<testsupport::RecordingRenderChannels>();
        FrameTimer_Init({0, 1, 5, 20, 5});
        // A delta of 1 at game speed 1 makes one Main() call worth one frame, so a change of 60
        // frames takes 60 calls.
        FrameTimer_Get()->m_DeltaFrames = 1.0f;
        GameSpeed = 1.0f;
        m_Tasks = new MlTaskSystem();
        m_Root = new MlTask(m_Tasks);
        m_Fog = new CFogMgr(m_Root);
    }
    void TearDown() override {
        // The manager was built under m_Root, so it is not deleted by name here. The root goes
        // before the task system it was made on, and the timer and the channels outlive both.
        delete m_Root;
        delete m_Tasks;
        FrameTimer_Term();
        m_Channels.reset();
        LayerTest::TearDown();
    }
    // Fetches the attribute anew on each use. Attributes are copied on write, so a pointer kept
    // across a write may still show old values. It reads the fixture's own channels rather than
    // the registry, so it also works for a channel that is unregistered.
    const KaAttr* Attr(int32_t channel) const { return m_Channels->Env(channel)->GetAttr(); }

    std::unique_ptr<testsupport::RecordingRenderChannels> m_Channels;
    MlTaskSystem* m_Tasks = nullptr;
    MlTask* m_Root = nullptr;
    CFogMgr* m_Fog = nullptr;
};

TEST_F(FogMgrTest, ImmediateWritesSwapTheRangeOnlyWhenItIsOneAndReachEveryFogChannel) {
    EXPECT_EQ(FogMgr_Get(), m_Fog);
    // The arguments run red, green, blue, start, end, and then the two fog values in reverse: 0.75
    // lands in fogValues[1] and 0.125 in fogValues[0]. The last two ask for a smooth change and
    // give its length in frames.
    EXPECT_EQ(FogMgr_SetParam(0.5f, 1.0f, 0.25f, 10.0f, 200.0f, 0.75f, 0.125f, false, 0.0f), 1);
    for (int32_t channel : kFogChannels) {
        const KaAttr* a = Attr(channel);
        EXPECT_NE(a->flags0 & KA_ATTR_FOG, 0u) << channel;
        EXPECT_EQ(a->fogEnd, 200.0f) << channel;
        EXPECT_EQ(a->fogStart, 10.0f) << channel;
        EXPECT_EQ(a->fogValues[0], 0.125f) << channel;
        EXPECT_EQ(a->fogValues[1], 0.75f) << channel;
        // 0.5 x 255 = 127.5 and 0.25 x 255 = 63.75 truncate; alpha stays 0.
        EXPECT_EQ(a->fogColour, 0x007FFF3Fu) << channel;
    }
    EXPECT_EQ(Attr(12)->flags0 & KA_ATTR_FOG, 0u) << "channel 12 carries no fog";

    // Equal start and end: only the colour changes (and fog stays on).
    EXPECT_EQ(FogMgr_SetParam(0.0f, 0.0f, 1.0f, 50.0f, 50.0f, 9.0f, 9.0f, false, 0.0f), 1);
    EXPECT_EQ(Attr(13)->fogStart, 10.0f);
    EXPECT_EQ(Attr(13)->fogEnd, 200.0f);
    // The fog values are skipped together with the range, so the 9 passed for this one does not
    // arrive.
    EXPECT_EQ(Attr(13)->fogValues[0], 0.125f);
    EXPECT_EQ(Attr(13)->fogColour, 0x000000FFu);

    struct ColourCase {
        float r, g, b;
        uint32_t word;
    };
    // Components past 1 keep their low 8 bits; negatives truncate toward zero first.
    const ColourCase colours[] = {{1.0f, 1.0f, 1.0f, 0x00FFFFFFu},
                                  {2.0f, 0.0f, 0.0f, 0x00FE0000u},
                                  {-0.5f, 0.1f, 0.0f, 0x00811900u}};
    // 2 x 255 = 510 = 0x1FE keeps 0xFE; -0.5 x 255 = -127.5 becomes -127, whose low byte is 0x81;
    // 0.1 x 255 = 25.5 becomes 25 = 0x19.
    for (const ColourCase& c : colours) {
        FogMgr_SetParam(c.r, c.g, c.b, 1.0f, 2.0f, 1.0f, 0.0f, false, 0.0f);
        EXPECT_EQ(Attr(11)->fogColour, c.word) << c.r << " " << c.g << " " << c.b;
    }
}

// The smooth flag and its 60 frames are ignored when the fog bit is clear: the target values are
// in the channel without a single call to Main().
TEST_F(FogMgrTest, ASmoothChangeWhileFogIsOffIsAppliedAtOnce) {
    EXPECT_EQ(FogMgr_SetParam(1.0f, 0.0f, 0.0f, 5.0f, 80.0f, 1.0f, 0.0f, true, 60.0f), 1);
    EXPECT_FALSE(m_Fog->IsTransitionActive());
    EXPECT_EQ(Attr(10)->fogColour, 0x00FF0000u);
    EXPECT_EQ(Attr(10)->fogEnd, 80.0f);
}

TEST_F(FogMgrTest, ATransitionMovesLinearlyLandsExactlyOnItsTargetAndThenStaysSilent) {
    // The immediate write has to come first. It turns fog on, without which the smooth call below
    // would be applied at once, and it fixes the values the change starts from.
    FogMgr_SetParam(0.0f, 0.0f, 0.0f, 0.0f, 100.0f, 1.0f, 0.0f, false, 0.0f);
    EXPECT_EQ(FogMgr_SetParam(1.0f, 1.0f, 1.0f, 60.0f, 160.0f, 0.5f, 0.25f, true, 60.0f), 1);
    EXPECT_TRUE(m_Fog->IsTransitionActive());
    EXPECT_EQ(Attr(11)->fogColour, 0u) << "nothing is written when the change starts";

    struct FrameCase {
        int32_t frame;
        uint32_t colour;
        float start, end;
    };
    // After n frames t = (60 - n) / 60: colour n x 255 / 60, start n, end 100 + n.
    const FrameCase frames[] = {{1, 0x00040404u, 1.0f, 101.0f},
                                {30, 0x007F7F7Fu, 30.0f, 130.0f},
                                {59, 0x00FAFAFAu, 59.0f, 159.0f},
                                {60, 0x00FFFFFFu, 60.0f, 160.0f}};
    // Counts Main() calls across all cases, so each case continues from the last one: 1 call, then
    // 29, 29 and 1. At frame 30 the colour is 30 x 255 / 60 = 127.5, cut to 0x7F.
    int32_t done = 0;
    for (const FrameCase& c : frames) {
        while (done < c.frame) {
            m_Fog->Main();
            ++done;
        }
        for (int32_t channel : kFogChannels) {
            EXPECT_EQ(Attr(channel)->fogColour, c.colour) << c.frame << " " << channel;
            EXPECT_NEAR(Attr(channel)->fogStart, c.start, 1e-3f) << c.frame;
            EXPECT_NEAR(Attr(channel)->fogEnd, c.end, 1e-3f) << c.frame;
            // These two do not blend: they already hold their final values on frame 1.
            EXPECT_EQ(Attr(channel)->fogValues[0], 0.25f) << "fog values 3 and 4 from the call";
            EXPECT_EQ(Attr(channel)->fogValues[1], 0.5f);
        }
    }
    EXPECT_EQ(Attr(11)->fogStart, 60.0f) << "the last frame is exact";
    EXPECT_FALSE(m_Fog->IsTransitionActive());

    // Later frames write nothing: a value put in by hand survives them.
    m_Channels->Env(11)->CopyAttrOnWrite()->fogColour = 0x00123456u;
    m_Fog->Main();
    m_Fog->Main();
    EXPECT_EQ(Attr(11)->fogColour, 0x00123456u);
}

TEST_F(FogMgrTest, ATransitionKeepsRunningSilentlyWhileFogIsOffAndStandsStillWhilePaused) {
    FogMgr_SetParam(0.0f, 0.0f, 0.0f, 0.0f, 100.0f, 1.0f, 0.0f, false, 0.0f);
    FogMgr_SetParam(1.0f, 1.0f, 1.0f, 60.0f, 160.0f, 1.0f, 0.0f, true, 60.0f);
    FrameTimer_Get()->m_DeltaFrames = 0.0f;
    for (int32_t i = 0; i < 5; ++i) m_Fog->Main();
    EXPECT_EQ(Attr(11)->fogColour, 0u) << "no time passed";
    EXPECT_TRUE(m_Fog->IsTransitionActive());

    FrameTimer_Get()->m_DeltaFrames = 1.0f;
    FogMgr_SetEnable(0);
    for (int32_t i = 0; i < 30; ++i) m_Fog->Main();
    EXPECT_EQ(Attr(11)->fogColour, 0u);
    EXPECT_TRUE(m_Fog->IsTransitionActive());
    FogMgr_SetEnable(1);
    m_Fog->Main();
    // The five calls with a zero delta add nothing, the 30 with fog off do, and this one makes 31:
    // 31 x 255 / 60 = 131.75, cut to 131 = 0x83.
    EXPECT_EQ(Attr(11)->fogColour, 0x00838383u) << "31 of 60 frames: the time off counted";
}

TEST_F(FogMgrTest, DisableClearsTheSwitchAndTheSecondFlagsWordAndEnableBringsBackTheValues) {
    FogMgr_SetParam(0.2f, 0.4f, 0.6f, 3.0f, 30.0f, 1.0f, 0.0f, false, 0.0f);
    // Plants a bit that has nothing to do with fog in flags0 and a non-zero flags1, so the checks
    // can tell clearing one bit from clearing the whole word.
    for (int32_t channel : kFogChannels) {
        KaAttr* a = m_Channels->Env(channel)->CopyAttrOnWrite();
        a->flags0 |= 0x1000u;
        a->flags1 = 0x3u;
    }
    const uint32_t colour = Attr(11)->fogColour;
    FogMgr_Disable();
    for (int32_t channel : kFogChannels) {
        EXPECT_EQ(Attr(channel)->flags0 & KA_ATTR_FOG, 0u) << channel;
        EXPECT_EQ(Attr(channel)->flags0 & 0x1000u, 0x1000u) << "other bits stay";
        EXPECT_EQ(Attr(channel)->flags1, 0u) << channel;
        EXPECT_EQ(FogMgr_IsEnabled(channel), 0) << channel;
    }
    // No new SetParam() is needed: switching off leaves colour and range in the attributes, and
    // switching on only has to set the bit again.
    FogMgr_Enable();
    for (int32_t channel : kFogChannels) {
        EXPECT_EQ(FogMgr_IsEnabled(channel), 1) << channel;
        EXPECT_EQ(Attr(channel)->fogColour, colour);
        EXPECT_EQ(Attr(channel)->fogStart, 3.0f);
        EXPECT_EQ(Attr(channel)->fogEnd, 30.0f);
    }
    EXPECT_EQ(FogMgr_IsEnabled(12), 0);
    EXPECT_EQ(FogMgr_IsEnabled(80), 0) << "past the last channel";
}

TEST_F(FogMgrTest, WithoutChannel11NothingIsWrittenAndWithoutTheManagerNothingAnswers) {
    // Takes channel 11 out of the registry while the fixture keeps the environment itself, so it
    // can be registered again below.
    RenderChannel_RegisterEnv(11, nullptr);
    EXPECT_EQ(FogMgr_SetParam(1.0f, 1.0f, 1.0f, 1.0f, 2.0f, 1.0f, 0.0f, false, 0.0f), 0);
    FogMgr_SetEnable(1);
    EXPECT_EQ(Attr(10)->flags0 & KA_ATTR_FOG, 0u) << "the walk stops at channel 11";
    RenderChannel_RegisterEnv(11, m_Channels->Env(11));

    // Fog must be on before the manager goes. Otherwise the 0 from FogMgr_IsEnabled() could come
    // from the switch and would prove nothing.
    FogMgr_SetEnable(1);
    // m_Fog dangles from here on; the rest of the test goes through the free functions.
    delete m_Fog;
    EXPECT_EQ(FogMgr_Get(), nullptr);
    EXPECT_EQ(FogMgr_IsEnabled(11), 0) << "no manager answers 0 even with fog on";
    EXPECT_EQ(FogMgr_SetParam(1.0f, 1.0f, 1.0f, 1.0f, 2.0f, 1.0f, 0.0f, false, 0.0f), 0);
    FogMgr_SetEnable(0);
    // The bit is still set, so the call to switch fog off without a manager left the channel
    // alone.
    EXPECT_NE(Attr(11)->flags0 & KA_ATTR_FOG, 0u);
}

}  // namespace
