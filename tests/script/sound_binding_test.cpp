// The sound functions as a stage script calls them, over the sound manager on the recording
// package manager and stream ports: ports, the -1 id, repeat filters, volumes, music switching
// and stop fades, and nothing at all while the checking mode is on.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "script/api/script_caps.h"
#include "script/check/check_stage_script_mgr.h"
#include "sound/sound_mgr.h"
#include "sound/sound_mgr_ports.h"
#include "sound/sound_mgr_script.h"
#include "support/framework/print_capture.h"
#include "sound/sound_mgr_fixture.h"
#include "support/script/script_test_state.h"

namespace {

using Lines = std::vector<std::string>;
using testsupport::ScriptRun;
using testsupport::ScriptTestState;

// Each test runs script text in m_Lua against the sound manager that the base fixture sets up,
// then looks at what reached the recorders: m_Package for play and stop requests, m_Ports for
// stream commands, m_Print for messages. The records grow until something clears them, so a count
// covers everything since the last clear and not just the last call.
class SoundBindingTest : public soundtest::SoundMgrTest {
protected:
    void SetUp() override {
        SoundMgrTest::SetUp();
        // This first update, with the Take after it, drains the lines that starting up sends to
        // the stream ports. Without the pair, a test's first Take would mix them with the lines of
        // its own calls.
        SoundMgr_Update();
        m_Ports.Take();
    }
    void TearDown() override {
        // The checking mode is set through a free function and does not belong to the fixture.
        // Switching it off here keeps a test that stops at a failed assertion from leaving it on
        // for the tests after it.
        CheckStageScriptMgr_SetEnabled(false);
        SoundMgrTest::TearDown();
    }
    // A failed ASSERT returns from this helper alone, so the calling test records the failure and
    // carries on. ASSERT also needs a void function, which is why Eval goes through here instead
    // of checking the run itself.
    void Call(const std::string& code) {
        const ScriptRun run = m_Lua.Run(code);
        ASSERT_EQ(run.status, 0) << code << ": " << run.message;
    }
    // The value travels through the global SOUND_RESULT, with booleans turned into 1 or 0 first so
    // that one numeric read serves both kinds. If the script fails, the global keeps what an
    // earlier Eval stored there.
    double Eval(const std::string& expression) {
        Call("local v = " + expression + "\nif type(v) == 'boolean' then v = v and 1 or 0 end\nSOUND_RESULT = v");
        return m_Lua.GlobalNumber("SOUND_RESULT");
    }
    // Hands back the ports in the order of the requests and empties the record, so a second call
    // reports just the plays made in between. Tests that compare m_Package.plays.size() across
    // several steps must not call it midway.
    std::vector<int32_t> PlayedPorts() {
        std::vector<int32_t> ports;
        for (const ZoSePlayRequest& play : m_Package.plays) ports.push_back(play.port);
        m_Package.plays.clear();
        return ports;
    }
    ScriptTestState m_Lua;
};

TEST_F(SoundBindingTest, HandlePortsAreHandedOutAndFreed) {
    std::vector<double> handles;
    // No port is released inside the loop, so ten calls use up handles 1 to 10 and the eleventh
    // gets -1. Stopping port 4 further down makes exactly that number available again.
    for (int i = 0; i < 11; ++i) handles.push_back(Eval("SoundPlaySEWithGetPlayHandle(0x60005)"));
    EXPECT_EQ(handles, (std::vector<double>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, -1}));
    EXPECT_EQ(PlayedPorts(), (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10})) << "nothing for the eleventh";

    Call("SoundStopSE(4)");
    EXPECT_EQ(m_Package.stops, (std::vector<int32_t>{4}));
    EXPECT_EQ(Eval("SoundPlaySEWithGetPlayHandle(0x60005, 0.5)"), 4);
    Call("SoundStopSE(-1)");
    EXPECT_EQ(m_Package.stops.size(), 1u) << "-1: nothing";

    Call("SoundStopAllSE()");
    EXPECT_EQ(Eval("SoundPlaySEWithGetPlayHandle(0x60005)"), 1) << "every port free again";
}

TEST_F(SoundBindingTest, StopSEOutsideThePortsIsRefusedWithAMessage) {
    EXPECT_EQ(Eval("SoundPlaySEWithGetPlayHandle(0x60005)"), 1);
    // 16 is the first number past the ports and -2 the first below the ignored -1. The other two
    // are the limits of a signed 32-bit integer, which must come through the conversion from a Lua
    // number and appear unchanged in the message.
    for (const char* port : {"16", "-2", "2147483647", "-2147483648"}) {
        m_Print.Clear();
        Call(std::string("SoundStopSE(") + port + ")");
        EXPECT_EQ(m_Print.Text(), std::string("[SoundMgr]SoundStopSE: no port ") + port + "\n");
    }
    EXPECT_TRUE(m_Package.stops.empty());
    EXPECT_EQ(SoundMgr_IsSEPortUsed(1), 1);
}

TEST_F(SoundBindingTest, SharedPortsInTurnAndTheDummyId) {
    // Plain effects take turns on ports 13, 14 and 15, so the fourth play returns to 13, while
    // voices use 12. The three calls with -1 raise no error and add no request.
    Call("for i = 1, 4 do SoundPlaySE(0x60005) end\nSoundPlaySE(-1)\nSoundPlayVoice(-1)\n"
         "SOUND_NONE = SoundPlaySEWithGetPlayHandle(-1)");
    EXPECT_EQ(PlayedPorts(), (std::vector<int32_t>{13, 14, 15, 13}));
    Call("SoundPlayVoice(0xC0001)");
    EXPECT_EQ(PlayedPorts(), (std::vector<int32_t>{12}));
    EXPECT_EQ(Eval("SoundIsSEPortUsing(16)"), 0);
}

// A flood of sounds in one frame: the frame's cap of them plays, the rest are refused with one line.
TEST_F(SoundBindingTest, AFrameOfScriptsStartsAtMostItsCapOfSounds) {
    m_Print.Clear();
    // The loop asks for 1000 sounds, two a pass, so the 64 accepted ones fill the first 32 passes.
    // The first refusal therefore falls on the SoundPlaySE of pass 33, which is why the expected
    // line names that function. The handle request comes last, well past the cap.
    Call("for i = 1, 500 do SoundPlaySE(0x60005) SoundPlayVoice(0xC0001) end\n"
         "HANDLE = SoundPlaySEWithGetPlayHandle(0x60005)");
    EXPECT_EQ(m_Package.plays.size(), 64u);
    EXPECT_EQ(Eval("HANDLE"), -1) << "no port handed out past the cap";
    const std::string text = m_Print.Text();
    EXPECT_NE(text.find("SoundPlaySE: refused, 64 sounds created this frame (the most a frame); further refusals "
                        "this frame not shown\n"),
              std::string::npos)
        << text;
    // The first and last places of the word agree just when it occurs once. The expected line says
    // "refusals" in its second half, which does not match.
    EXPECT_EQ(text.find("refused"), text.rfind("refused")) << "one line: " << text;
    ScriptCaps_NewFrame();
    Call("SoundPlaySE(0x60005)");
    EXPECT_EQ(m_Package.plays.size(), 65u) << "the next frame has its own cap";
}

TEST_F(SoundBindingTest, RepeatFiltersSetAndCleared) {
    int played = 0;
    for (uint64_t frame = 1000; frame < 1060; ++frame) {
        if (frame == 1000) Call("SoundSetSoundFilter(0x70005, 30, 1)");
        m_Game.frames = frame;
        // The record is not emptied between frames, so a play shows up as growth. Frames 1000 to
        // 1059 hold two spans of 30 with one play allowed in each, which gives 2.
        const size_t before = m_Package.plays.size();
        Call("SoundPlaySE(0x70005)");
        played += m_Package.plays.size() > before ? 1 : 0;
    }
    EXPECT_EQ(played, 2) << "one play per 30 frames";
    Call("SoundSetSoundFilter(0x70005, 30, 0)");
    EXPECT_FALSE(SoundMgr_HasSoundFilter(0x70005)) << "count 0 removes it";
    // Cue 0x70006 was given no filter here, so the last call also shows that clearing a missing
    // filter is no script error.
    Call("SoundSetSoundFilter(0x70005, 30, 2)\nSoundClearSoundFilter(0x70005)\nSoundClearSoundFilter(0x70006)");
    EXPECT_FALSE(SoundMgr_HasSoundFilter(0x70005));
}

TEST_F(SoundBindingTest, VolumeIsTheProductAndThreeCuesSkipTheSoundEffectLevel) {
    Call("SoundSetSEBankVolume(10, 0.5)\nSoundSetSEBankVolume(17, 0.1)\nSoundSetEntireVolume(0.8)");
    EXPECT_FLOAT_EQ(SoundMgr_GetPackageVolume(10), 0.5f);
    SoundMgr_Update();  // applies the overall volume
    // The upper 16 bits of a cue id select the package: 0xA0005 lies in package 0xA, which is 10,
    // so the 0.5 set above applies. With 0.5 given and 0.8 overall, the first cue comes to 0.2.
    // The last two cues leave the volume out, which counts as 1, and come to 0.4.
    Call("SoundPlaySE(0xA0005, 0.5)\nSoundPlaySE(0xA0006, 0.5)\nSoundPlaySE(0xA0007)\nSoundPlaySE(0xA002E)");
    ASSERT_EQ(m_Package.plays.size(), 4u);
    const float exempt = m_Package.plays[0].volume;
    EXPECT_FLOAT_EQ(exempt, 0.5f * 0.5f * 0.8f) << "package x given x overall";
    EXPECT_LT(m_Package.plays[1].volume, exempt) << "the level and attract factors apply to other cues";
    EXPECT_FLOAT_EQ(m_Package.plays[2].volume, 0.5f * 0.8f);
    EXPECT_FLOAT_EQ(m_Package.plays[3].volume, 0.5f * 0.8f);

    Call("SoundWeakenSEUnless(10, 0.5)");
    EXPECT_FLOAT_EQ(SoundMgr_GetPackageVolume(10), 0.5f) << "the given package keeps its volume";
    EXPECT_FLOAT_EQ(SoundMgr_GetPackageVolume(0), SoundMgr_GetPackageBaseVolume(0) * 0.5f);
    EXPECT_FLOAT_EQ(SoundMgr_GetPackageVolume(12), SoundMgr_GetPackageBaseVolume(12)) << "12 to 15 exempt";
    // Leaving out the factor puts the weakened packages back to their base volume, so a script can
    // undo the call without knowing the old levels.
    Call("SoundWeakenSEUnless(10)");
    EXPECT_FLOAT_EQ(SoundMgr_GetPackageVolume(0), SoundMgr_GetPackageBaseVolume(0));
}

TEST_F(SoundBindingTest, MusicSwitchesStreamsAndStopsByFrameCount) {
    // The third argument is kept with the track and shows up when the next track replaces it, as
    // the 30 in the fade line. Tracks alternate between two streams: this one is on 1, the next on
    // 0 and the third on 1 again, which explains the stream numbers in the stop lines.
    Call("SoundPlayBGM(0x4, -1, 30)");
    const Lines first = m_Ports.Take();
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first.back(), "start 1 0:4");
    Call("SoundPlayBGM(0x5, 20)");
    const Lines second = m_Ports.Take();
    EXPECT_NE(std::find(second.begin(), second.end(), "fade 1 30 0.00 stop"), second.end())
        << "the old track leaves with its stored fade-out";
    EXPECT_NE(std::find(second.begin(), second.end(), "start 0 0:5"), second.end());
    Call("SoundStopBGM(60)");
    EXPECT_EQ(m_Ports.Take(), (Lines{"fade 0 60 0.00 stop"}));

    Call("SoundPlayBGM(0x6)");
    m_Ports.Take();
    Call("SoundStopBGM(0)");
    EXPECT_EQ(m_Ports.Take(), (Lines{"stop 1"})) << "0 frames: at once";
    Call("SoundPlayBGM(-1)");
    const Lines none = m_Ports.Take();
    for (const std::string& line : none) EXPECT_EQ(line.find("start"), std::string::npos) << line;

    Call("SoundPlayJingle(0x20001)");
    m_Ports.Take();
    Call("SoundStopJingle(0)");
    const Lines jingle = m_Ports.Take();
    ASSERT_EQ(jingle.size(), 1u);
    EXPECT_EQ(jingle[0].rfind("stop ", 0), 0u) << jingle[0];
}

TEST_F(SoundBindingTest, EverythingIsInertWhileTheCheckerRuns) {
    EXPECT_EQ(Eval("SoundPlaySEWithGetPlayHandle(0x60005)"), 1);
    // Port 1 is marked as playing before the checking mode goes on, so the false answer for
    // SOUND_USING comes from the mode and not from an idle port. The last line of the test
    // confirms it by asking again with the mode off.
    m_Package.status[1] = ZO_SE_STATUS_PLAYING;
    m_Package.plays.clear();
    CheckStageScriptMgr_SetEnabled(true);
    Call("SOUND_HANDLE = SoundPlaySEWithGetPlayHandle(0x60005)\nSOUND_USING = SoundIsSEPortUsing(1)\n"
         "SoundPlaySE(0x60005)\nSoundPlayVoice(0xC0001)\nSoundStopSE(1)\nSoundStopSE(99)\nSoundStopAllSE()\n"
         "SoundSetSEBankVolume(3, 0.1)\nSoundWeakenSEUnless(3, 0.1)\nSoundSetEntireVolume(0.1)\n"
         "SoundSetNeedWeakenSound(true, 1, 1, 100)\nSoundPlayBGM(0x1)\nSoundStopBGM()\n"
         "SoundSetBGMVolumeByLinear(0.1, 0)\nSoundStreamAutoFadeStart(10, 0.1)\nSoundPlayJingle(0x20000)\n"
         "SoundStopJingle()\nSoundSetSoundFilter(0x60005, 10, 1)\nSoundClearSoundFilter(0x60000)\n"
         "SoundPlayEngineSE(3)\nSoundStopEngineSE(3)");
    // Some settings, such as the overall volume, take effect at the update and not in the call.
    // Running one gives a setting that slipped through the chance to reach the recorders.
    SoundMgr_Update();
    EXPECT_EQ(m_Lua.GlobalNumber("SOUND_HANDLE"), -1);
    EXPECT_FALSE(m_Lua.GlobalBool("SOUND_USING"));
    EXPECT_TRUE(m_Package.plays.empty());
    EXPECT_TRUE(m_Package.stops.empty());
    EXPECT_EQ(m_Package.stopAlls, 0);
    EXPECT_TRUE(m_Ports.Take().empty());
    EXPECT_EQ(m_Print.Text(), "") << "nothing reported";
    EXPECT_FALSE(SoundMgr_HasSoundFilter(0x60005));
    // No call in this test sets a filter on 0x60000, so it was there beforehand, and it survives
    // because the clear above was ignored.
    EXPECT_TRUE(SoundMgr_HasSoundFilter(0x60000));
    CheckStageScriptMgr_SetEnabled(false);
    EXPECT_EQ(Eval("SoundIsSEPortUsing(1)"), 1);
}

TEST_F(SoundBindingTest, ArgumentErrorsNameTheFunction) {
    // The run is expected to fail, so it goes to Run directly; Call would report the script error
    // as a test failure.
    const ScriptRun run = m_Lua.Run("SoundPlaySE('loud')");
    EXPECT_NE(run.message.find("error in function 'SoundPlaySE'."), std::string::npos) << run.message;
    EXPECT_TRUE(m_Package.plays.empty());
}

}  // namespace
