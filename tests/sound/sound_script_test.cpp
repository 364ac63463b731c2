/*
 * Checks the entry points that scripts use, which sit in front of the sound manager and add three
 * things: they do nothing while the stage script checker runs, they supply default arguments, and
 * they refuse unusable numbers. Tests call an entry and then look for its effect, or for the lack
 * of one, in the manager's state and in the commands recorded by the fakes. Printed refusals are
 * read through a capture opened for a single call, so a message can't come from an earlier one.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "script/check/check_stage_script_mgr.h"
#include "sound/sound_mgr.h"
#include "sound/sound_mgr_script.h"
#include "sound_mgr_fixture.h"
#include "support/framework/print_capture.h"

using Lines = std::vector<std::string>;

namespace {

class SoundScriptTest : public soundtest::SoundMgrTest {
protected:
    void SetUp() override {
        SoundMgrTest::SetUp();
        SoundMgr_Update();
        m_Ports.Take();
    }
    // The checker is switched off here as well, so a test that ends early can't leave the entries
    // dead for the next one.
    void TearDown() override {
        CheckStageScriptMgr_SetEnabled(false);
        SoundMgrTest::TearDown();
    }
};

// The port is set up as used and playing beforehand, so a stop or query that got through would
// show. Its own play is cleared from the record for the same reason.
TEST_F(SoundScriptTest, EveryEntryDoesNothingWhileTheCheckerRuns) {
    const int32_t held = SoundMgr_AllocSEPort();
    SoundMgr_PlaySEOnPort(held, 0x60005, 1.0f);
    m_Package.status[held] = ZO_SE_STATUS_PLAYING;
    m_Package.plays.clear();
    CheckStageScriptMgr_SetEnabled(true);

    SoundMgr_ScriptPlaySE(0x60005);
    EXPECT_EQ(SoundMgr_ScriptPlaySEWithHandle(0x60005), -1);
    SoundMgr_ScriptStopSE(held);
    EXPECT_FALSE(SoundMgr_ScriptIsSEPortUsing(held));
    SoundMgr_ScriptStopAllSE();
    SoundMgr_ScriptSetSEBankVolume(3, 0.1f);
    SoundMgr_ScriptWeakenSEUnless(3, 0.1f);
    SoundMgr_ScriptSetEntireVolume(0.1f);
    SoundMgr_ScriptSetNeedWeakenSound(true, 1, 1, 100);
    SoundMgr_ScriptPlayVoice(0xC0001);
    SoundMgr_ScriptPlayBGM(0x1);
    SoundMgr_ScriptStopBGM();
    SoundMgr_ScriptSetBGMVolumeByLinear(0.1f, 0);
    SoundMgr_ScriptStreamAutoFade(10, 0.1f);
    SoundMgr_ScriptPlayJingle(0x20000);
    SoundMgr_ScriptStopJingle();
    SoundMgr_ScriptSetSoundFilter(0x60005, 10, 1);
    SoundMgr_ScriptClearSoundFilter(0x60000);
    // Volume and level changes reach the streams in an update, so without this call a leaked one
    // would go unnoticed.
    SoundMgr_Update();

    EXPECT_TRUE(m_Package.plays.empty());
    EXPECT_TRUE(m_Package.stops.empty());
    EXPECT_EQ(m_Package.stopAlls, 0);
    EXPECT_TRUE(m_Ports.Take().empty());
    EXPECT_EQ(SoundMgr_IsSEPortUsed(held), 1);
    EXPECT_FLOAT_EQ(SoundMgr_GetPackageVolume(3), 0.32f);
    EXPECT_FLOAT_EQ(SoundMgr_GetPackageVolume(0), 0.42f);
    EXPECT_FALSE(SoundMgr_HasSoundFilter(0x60005));
    EXPECT_TRUE(SoundMgr_HasSoundFilter(0x60000));

    // With the checker off the same port answers true, which shows that the false above came from
    // the checker and not from the port.
    CheckStageScriptMgr_SetEnabled(false);
    EXPECT_TRUE(SoundMgr_ScriptIsSEPortUsing(held));
    for (int32_t port : {-1, 16}) EXPECT_FALSE(SoundMgr_ScriptIsSEPortUsing(port));
}

// Recorded plays read port:cue@volume. The voice's 0.722 is 1.0 x 0.86 x 0.84, and the handle is
// simply the first allocatable port, 1.
TEST_F(SoundScriptTest, DefaultsOfTheEntries) {
    SoundMgr_ScriptPlaySE(0x60005);
    SoundMgr_ScriptPlayVoice(0xC0001);
    const int32_t handle = SoundMgr_ScriptPlaySEWithHandle(0x60005);
    EXPECT_EQ(handle, 1);
    EXPECT_EQ(TakePlays(), (Lines{"13:5@0.325", "12:1@0.722", "1:5@0.325"})) << "volume 1 by default";
    // A script stop also releases the port; without that, ten handles would use up the supply.
    SoundMgr_ScriptStopSE(handle);
    EXPECT_EQ(SoundMgr_IsSEPortUsed(handle), 0);
    EXPECT_EQ(m_Package.stops, (std::vector<int32_t>{1}));
    SoundMgr_ScriptStopSE(-1);
    EXPECT_EQ(m_Package.stops.size(), 1u) << "nothing for -1";

    SoundMgr_ScriptWeakenSEUnless(3, 0.5f);
    SoundMgr_ScriptWeakenSEUnless(3);
    EXPECT_FLOAT_EQ(SoundMgr_GetPackageVolume(0), 0.42f) << "factor 1 restores";

    // The voice from above is marked as playing, so the weakening does have a trigger and it is
    // the default percentage that leaves 0.42 alone.
    SoundMgr_ScriptSetNeedWeakenSound(true);
    m_Package.cueStatus[1] = ZO_SE_STATUS_PLAYING;
    for (int i = 0; i < 5; ++i) SoundMgr_Update();
    EXPECT_FLOAT_EQ(SoundMgr_GetPackageVolume(0), 0.42f) << "percent 0 weakens nothing";

    // Fade-in and fade-out -1: an instant change; a single-frame stop; a 3000 ms level ramp.
    SoundMgr_ScriptPlayBGM(0x4);
    SoundMgr_ScriptStopBGM();
    EXPECT_EQ(m_Ports.Take(), (Lines{"stop 0", "vol 1 0.76", "start 1 0:4", "fade 1 1 0.00 stop"}));
    SoundMgr_ScriptSetBGMVolumeByLinear(0.5f);
    SoundMgr_ScriptSetEntireVolume(0.5f);
    // The front line is written before the new master is applied, so it still holds 0.84 x 0.86 x
    // 0.9 = 0.65.
    SoundMgr_Update();
    EXPECT_EQ(m_Ports.Take().front(), "vol 1 0.65") << "the ramp starts at the current level";
}

// Hostile numbers from a script: a volume keeps the previous one (or the default 1 for a play), a
// frame count its default, a stream id that names no file of an archive changes nothing; each
// refusal prints one line naming the function and parameter.
TEST_F(SoundScriptTest, HostileNumbersKeepThePreviousVolumesAndIdsNamingNoFileAreRefused) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    SoundMgr_ScriptSetEntireVolume(0.5f);
    for (float volume : {nan, inf, -inf, 1e30f, -0.5f}) {
        testsupport::PrintCapture capture;
        SoundMgr_ScriptSetEntireVolume(volume);
        EXPECT_FLOAT_EQ(SoundMgr_GetMasterVolume(), 0.5f) << volume;
        EXPECT_NE(capture.Text().find("SoundSetEntireVolume volume: "), std::string::npos) << capture.Text();
    }
    SoundMgr_ScriptSetSEBankVolume(3, nan);
    EXPECT_FLOAT_EQ(SoundMgr_GetPackageVolume(3), 0.32f);
    SoundMgr_ScriptWeakenSEUnless(3, nan);
    EXPECT_FLOAT_EQ(SoundMgr_GetPackageVolume(0), 0.42f);
    // The new master waits for an update, so the next play still uses 0.86: 0.45 x 0.86 x 0.84 =
    // 0.325.
    SoundMgr_ScriptSetEntireVolume(1.0f);
    SoundMgr_ScriptPlaySE(0x60005, nan);
    EXPECT_EQ(TakePlays(), (Lines{"13:5@0.325"})) << "a play keeps the default volume 1";

    struct IdCase {
        int32_t id;
        const char* line;
    };
    // The archive is the part above bit 16 and the entry the part below: 99999 is 0x1869F, archive
    // 1 and entry 0x869F = 34463. A negative id is refused without being split; -1 is not listed
    // because it means stop.
    const IdCase ids[] = {
        {99999, "SoundPlayBGM id: 99999 refused (archive 1 has no entry 34463)"},
        {0x19, "SoundPlayBGM id: 25 refused (archive 0 has no entry 25)"},
        {0x70000, "SoundPlayBGM id: 458752 refused (archive 7 has no entry 0)"},
        {-5, "SoundPlayBGM id: -5 refused"},
    };
    m_Ports.Take();
    for (const IdCase& c : ids) {
        testsupport::PrintCapture capture;
        SoundMgr_ScriptPlayBGM(c.id, nan, inf);
        EXPECT_NE(capture.Text().find(c.line), std::string::npos) << capture.Text();
        // Not even a stop is sent, so the id is checked before the current music is touched.
        EXPECT_TRUE(m_Ports.Take().empty()) << "the music playing goes on";
    }
    {
        testsupport::PrintCapture capture;
        SoundMgr_ScriptPlayJingle(0x20004);
        EXPECT_NE(capture.Text().find("SoundPlayJingle id: 131076 refused"), std::string::npos) << capture.Text();
        EXPECT_TRUE(m_Ports.Take().empty());
    }
    // Hostile fade lengths fall back to the defaults: no fade-in, a single-frame stop.
    SoundMgr_ScriptPlayBGM(0x4, nan, 1e30f);
    SoundMgr_ScriptStopBGM(nan);
    EXPECT_EQ(m_Ports.Take(), (Lines{"stop 0", "vol 1 0.76", "start 1 0:4", "fade 1 1 0.00 stop"}));
    SoundMgr_ScriptStreamAutoFade(nan, 0.5f);
    SoundMgr_ScriptStreamAutoFade(10, nan);
    // This stop concerns the jingle on stream 2, so the count below, which looks for lines
    // beginning with "fade 1", does not include it.
    SoundMgr_ScriptStopJingle(inf);
    const Lines after = m_Ports.Take();
    EXPECT_EQ(std::count_if(after.begin(), after.end(), [](const std::string& l) { return l.rfind("fade 1", 0) == 0; }), 0)
        << "a refused auto fade is not started";
    SoundMgr_ScriptSetBGMVolumeByLinear(nan);
    SoundMgr_ScriptSetNeedWeakenSound(true, nan, inf, nan);
    // Gives a wrongly accepted value the chance to reach the applied levels before they are read.
    for (int i = 0; i < 3; ++i) SoundMgr_Update();
    EXPECT_FLOAT_EQ(SoundMgr_GetBGMLevel(), 0.9f);
    EXPECT_FLOAT_EQ(SoundMgr_GetMasterVolume(), 1.0f);
}

}  // namespace
