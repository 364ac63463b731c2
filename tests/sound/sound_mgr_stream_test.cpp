/*
 * Checks music, jingle and voice handling by comparing the exact order of commands sent to the
 * stream ports. Music alternates between streams 0 and 1, so a new piece can start while the old
 * one fades, and each stream remembers the fade-out time it was started with. Most expected lines
 * depend on which stream the preceding calls left current, so inserting a play shifts the stream
 * numbers after it. The last fixture adds a frame timer, because lowering the packages around a
 * voice is counted in frames.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/frame_timer.h"
#include "framework/timer/vo_timer.h"
#include "sound/sound_mgr.h"
#include "sound/sound_mgr_script.h"
#include "sound_mgr_fixture.h"
#include "support/framework/stepping_counter.h"

using soundtest::SoundMgrTest;
using Lines = std::vector<std::string>;

namespace {

// After the first update the applied levels hold: a BGM start volume is 0.84 x 0.9 = 0.76 and
// the level step writes 0.84 x 0.86 x level.
class SoundMgrStreamTest : public SoundMgrTest {
protected:
    void SetUp() override {
        SoundMgrTest::SetUp();
        SoundMgr_Update();
        m_Ports.Take();
    }
};

// Stream 0 is current at first, so the first piece lands on stream 1. In a start line such as 0:1
// the first number is the archive and the second the entry.
TEST_F(SoundMgrStreamTest, BgmPairAlternatesAndFadesOutOverTheStoredTime) {
    SoundMgr_ScriptPlayBGM(0x1);
    EXPECT_EQ(m_Ports.Take(), (Lines{"stop 0", "vol 1 0.76", "start 1 0:1"}));
    SoundMgr_ScriptPlayBGM(0x2);
    EXPECT_EQ(m_Ports.Take(), (Lines{"stop 1", "vol 0 0.76", "start 0 0:2"}));
    EXPECT_EQ(SoundMgr_GetCurrentBGMStream(), 0);

    // A fade-in starts the stream muted and then raises it. The 60 frames of fade-out are only
    // stored here; they are spent when the next piece replaces this one, after which the stored
    // time is back at -1.
    SoundMgr_ScriptPlayBGM(0x3, 60.0f, 60.0f);
    EXPECT_EQ(m_Ports.Take(), (Lines{"stop 0", "vol 1 0.76", "start 1 0:3", "vol 1 0.00", "fade 1 60 0.76"}));
    EXPECT_FLOAT_EQ(SoundMgr_GetStreamFadeOut(1), 60.0f);
    SoundMgr_ScriptPlayBGM(0x4);
    EXPECT_EQ(m_Ports.Take(), (Lines{"fade 1 60 0.00 stop", "vol 0 0.76", "start 0 0:4"}));
    EXPECT_FLOAT_EQ(SoundMgr_GetStreamFadeOut(1), -1.0f);

    SoundMgr_ScriptPlayBGM(-1);
    EXPECT_EQ(m_Ports.Take(), (Lines{"stop 0"})) << "id -1 starts nothing";
}

TEST_F(SoundMgrStreamTest, AFadeInLastsOnlyUntilTheNextLevelWrite) {
    SoundMgr_ScriptPlayBGM(0x3, 60.0f, -1.0f);
    m_Ports.Take();
    SoundMgr_Update();
    // The start marked the level dirty: the level volume lands on the stream, cancelling its fade.
    EXPECT_EQ(m_Ports.Take(), (Lines{"vol 1 0.65"}));
}

// The arguments after the id are the new music's fade-in and fade-out and the fade of the music it
// pushes aside. That music is faded to 0 without a stop, so it can come back later.
TEST_F(SoundMgrStreamTest, InterruptingBgmHoldsNewMusicUntilResume) {
    SoundMgr_ScriptPlayBGM(0x1);
    m_Ports.Take();
    SoundMgr_InterruptBGM(0x5, 30.0f, 45.0f, 20.0f);
    EXPECT_EQ(m_Ports.Take(),
              (Lines{"fade 1 20 0.00", "vol 0 0.76", "start 0 0:5", "vol 0 0.00", "fade 0 30 0.76"}));
    EXPECT_EQ(SoundMgr_GetBGMState(), 2);

    // Music requested during an interruption replaces the held piece on stream 1 and starts muted,
    // waiting for the resume. Its fade-out of 90 is stored for later use.
    SoundMgr_ScriptPlayBGM(0x6, -1.0f, 90.0f);
    EXPECT_EQ(m_Ports.Take(), (Lines{"stop 1", "vol 1 0.76", "start 1 0:6", "vol 1 0.00"}));
    EXPECT_EQ(SoundMgr_GetCurrentBGMStream(), 0) << "the interrupting music stays current";
    SoundMgr_InterruptBGM(0x7, 0.0f, 0.0f, -1.0f);
    EXPECT_TRUE(m_Ports.Take().empty()) << "one interruption at a time";

    // The interrupting music leaves over its own stored 45 frames, while 40 is the fade-in of the
    // held music. A second resume finds state 0 and does nothing.
    SoundMgr_ResumeBGM(40.0f);
    EXPECT_EQ(m_Ports.Take(), (Lines{"fade 0 45 0.00 stop", "fade 1 40 0.76"}));
    EXPECT_EQ(SoundMgr_GetBGMState(), 0);
    EXPECT_EQ(SoundMgr_GetCurrentBGMStream(), 1);
    EXPECT_FLOAT_EQ(SoundMgr_GetStreamFadeOut(1), 90.0f);
    SoundMgr_ResumeBGM(40.0f);
    EXPECT_TRUE(m_Ports.Take().empty());

    // Without a fade the old music is muted at once and the resumed one comes back at once.
    SoundMgr_InterruptBGM(0x5, -1.0f, -1.0f, -1.0f);
    EXPECT_EQ(m_Ports.Take().front(), "vol 1 0.00");
    SoundMgr_ResumeBGM(0.0f);
    EXPECT_EQ(m_Ports.Take(), (Lines{"stop 0", "vol 1 0.76"}));
}

// The level runs from 0.9 to 0.5 in 1000 ms. At 500 ms it is 0.7, written as 0.84 x 0.86 x 0.7 =
// 0.51; at 1100 ms it is held at the target, 0.36. An update whose level is unchanged writes
// nothing.
TEST_F(SoundMgrStreamTest, LevelFadeFollowsTheTimerOneUpdateBehind) {
    testsupport::SteppingCounter counter(0);
    ASSERT_EQ(VoTimer0Init(), 1);
    SoundMgr_SetBGMVolumeByLinear(0.5f, 1000);
    struct Step {
        int64_t advanceMs;
        const char* written;  // null: nothing written
    };
    // The level is taken from the elapsed time stored by the previous update.
    const Step steps[] = {{0, "vol 0 0.65"}, {500, nullptr},    {0, "vol 0 0.51"},
                          {600, nullptr},    {0, "vol 0 0.36"}, {0, nullptr}};
    for (const Step& step : steps) {
        counter.AdvanceUs(step.advanceMs * 1000);
        SoundMgr_Update();
        EXPECT_EQ(m_Ports.Take(), step.written != nullptr ? Lines{step.written} : Lines{}) << step.advanceMs;
    }
}

// A length of 0 stops at once, and fractions of a frame are cut off, so 12.7 becomes 12.
TEST_F(SoundMgrStreamTest, StopsOfBgmAndJingle) {
    SoundMgr_ScriptPlayBGM(0x1, -1.0f, 30.0f);
    SoundMgr_ScriptPlayJingle(0x20002);
    m_Ports.Take();
    SoundMgr_ScriptStopJingle();
    SoundMgr_ScriptStopJingle(0.0f);
    SoundMgr_ScriptStopJingle(12.7f);
    // The default single frame reaches the port, whose fade of 1 frame mutes without stopping.
    EXPECT_EQ(m_Ports.Take(), (Lines{"fade 2 1 0.00 stop", "stop 2", "fade 2 12 0.00 stop"}));

    // The auto fade's target goes to the port as given, without trim or level. The script stop
    // then uses its default single frame, not the 30 stored at the start, and clears the stored
    // time.
    SoundMgr_ScriptStreamAutoFade(20.5f, 0.3f);
    SoundMgr_ScriptStopBGM();
    EXPECT_EQ(m_Ports.Take(), (Lines{"fade 1 20 0.30", "fade 1 1 0.00 stop"}));
    EXPECT_FLOAT_EQ(SoundMgr_GetStreamFadeOut(1), -1.0f);
    SoundMgr_ScriptStopBGM(0.0f);
    EXPECT_EQ(m_Ports.Take(), (Lines{"stop 1"}));

    // The owning stop falls back on the stored fade-out time.
    SoundMgr_ScriptPlayBGM(0x2, -1.0f, 25.0f);
    m_Ports.Take();
    SoundMgr_StopBGM(0.0f);
    EXPECT_EQ(m_Ports.Take(), (Lines{"fade 0 25 0.00 stop"}));
}

// Asking whether a voice plays also shortens the list. Cue 1 is removed, cue 2 counts as live
// while preparing, and cue 3 stays behind it although it has stopped.
TEST_F(SoundMgrStreamTest, VoiceListIsPrunedFromTheOldest) {
    for (int32_t cue : {1, 2, 3}) SoundMgr_PlayVoice(0xC0000 + cue, 1.0f);
    ASSERT_EQ(SoundMgr_GetVoiceCount(), 3);
    EXPECT_EQ(m_Package.plays.back().port, 12);
    m_Package.cueStatus = {{1, ZO_SE_STATUS_STOPPED}, {2, ZO_SE_STATUS_PREPARING}, {3, ZO_SE_STATUS_STOPPED}};
    EXPECT_EQ(SoundMgr_IsVoicePlaying(), 1);
    EXPECT_EQ(SoundMgr_GetVoiceCount(), 2) << "the walk stops at the first live voice";
    m_Package.cueStatus[2] = ZO_SE_STATUS_STOPPED;
    EXPECT_EQ(SoundMgr_IsVoicePlaying(), 0);
    EXPECT_EQ(SoundMgr_GetVoiceCount(), 0);
}

class SoundMgrDuckingTest : public SoundMgrStreamTest {
protected:
    void SetUp() override {
        SoundMgrStreamTest::SetUp();
        // Sets the frame timer to one frame per update, so update counts below equal frame counts.
        FrameTimer_Init(FrameTimerConfig{0, 1, 5, 20, 5});
        FrameTimer_Get()->m_DeltaFrames = 1.0f;
    }
    void TearDown() override {
        FrameTimer_Term();
        SoundMgrStreamTest::TearDown();
    }
    void Updates(int count) {
        for (int i = 0; i < count; ++i) SoundMgr_Update();
    }
    // Package 7 and the voice packages must keep their volume during the lowering.
    void ExpectNeverDucked() {
        EXPECT_FLOAT_EQ(SoundMgr_GetPackageVolume(7), 0.45f);
        EXPECT_FLOAT_EQ(SoundMgr_GetPackageVolume(12), 1.0f);
        EXPECT_FLOAT_EQ(SoundMgr_GetPackageVolume(13), 0.8f);
    }
};

// The arguments are frames down, frames up and percent taken off. One update notices the voice,
// then ten steps of 0.42 x 0.5 / 10 = 0.021 lead to 0.21.
TEST_F(SoundMgrDuckingTest, PackagesFallHoldAndRiseAroundAVoice) {
    SoundMgr_ScriptSetNeedWeakenSound(true, 10.0f, 20.0f, 50.0f);
    m_Package.cueStatus[1] = ZO_SE_STATUS_PLAYING;
    SoundMgr_PlayVoice(0xC0001, 1.0f);
    Updates(1 + 9);
    EXPECT_NEAR(SoundMgr_GetPackageVolume(0), 0.42f - 9 * 0.021f, 1e-5f) << "down in equal steps";
    Updates(1);
    EXPECT_FLOAT_EQ(SoundMgr_GetPackageVolume(0), 0.21f);
    EXPECT_FLOAT_EQ(SoundMgr_GetPackageVolume(16), 0.3f);
    Updates(30);
    EXPECT_FLOAT_EQ(SoundMgr_GetPackageVolume(0), 0.21f) << "held while the voice plays";
    ExpectNeverDucked();

    m_Package.cueStatus[1] = ZO_SE_STATUS_STOPPED;
    // Again one update notices the change; the rise takes 20 steps of 0.0105, so ten of them give
    // 0.315.
    Updates(1 + 10);
    EXPECT_NEAR(SoundMgr_GetPackageVolume(0), 0.21f + 10 * 0.0105f, 1e-5f);
    Updates(10);
    EXPECT_FLOAT_EQ(SoundMgr_GetPackageVolume(0), 0.42f);
    ExpectNeverDucked();
}

// The percentage is held between 0 and 100: -5 takes nothing off and 150 takes everything. With 0
// frames the full change comes in the step after the voice is noticed, hence two updates.
TEST_F(SoundMgrDuckingTest, RatioIsClampedAndDisablingRestoresTheBase) {
    struct Case {
        float percent;
        float ofBase;
    };
    for (const Case& c : {Case{-5.0f, 1.0f}, Case{0.0f, 1.0f}, Case{50.0f, 0.5f}, Case{150.0f, 0.0f}}) {
        SoundMgr_ScriptSetNeedWeakenSound(true, 0.0f, 0.0f, c.percent);
        m_Package.cueStatus[1] = ZO_SE_STATUS_PLAYING;
        SoundMgr_PlayVoice(0xC0001, 1.0f);
        Updates(2);
        EXPECT_FLOAT_EQ(SoundMgr_GetPackageVolume(3), 0.32f * c.ofBase) << c.percent;
        ExpectNeverDucked();
        // Disabling restores the volumes at once, even with the voice still playing. The updates
        // and the reset after it keep one case from leaking into the next.
        SoundMgr_ScriptSetNeedWeakenSound(false);
        EXPECT_FLOAT_EQ(SoundMgr_GetPackageVolume(3), 0.32f) << "every base volume comes back";
        m_Package.cueStatus[1] = ZO_SE_STATUS_STOPPED;
        Updates(3);
        SoundMgr_Reset();
    }
    // Enabling takes the current volumes as the new base.
    SoundMgr_SetPackageVolume(3, 0.2f);
    SoundMgr_ScriptSetNeedWeakenSound(true, 5.0f, 5.0f, 50.0f);
    EXPECT_FLOAT_EQ(SoundMgr_GetPackageBaseVolume(3), 0.2f);
}

}  // namespace
