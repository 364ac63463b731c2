#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "script/check/check_stage_script_mgr.h"
#include "sound/sound_mgr.h"
#include "sound/sound_mgr_script.h"
#include "sound_mgr_fixture.h"

using Lines = std::vector<std::string>;

namespace {

class SoundScriptTest : public soundtest::SoundMgrTest {
protected:
    void SetUp() override {
        SoundMgrTest::SetUp();
        SoundMgr_Update();
        m_Ports.Take();
    }
    void TearDown() override {
        CheckStageScriptMgr_SetEnabled(false);
        SoundMgrTest::TearDown();
    }
};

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

    CheckStageScriptMgr_SetEnabled(false);
    EXPECT_TRUE(SoundMgr_ScriptIsSEPortUsing(held));
    for (int32_t port : {-1, 16}) EXPECT_FALSE(SoundMgr_ScriptIsSEPortUsing(port));
}

TEST_F(SoundScriptTest, DefaultsOfTheEntries) {
    SoundMgr_ScriptPlaySE(0x60005);
    SoundMgr_ScriptPlayVoice(0xC0001);
    const int32_t handle = SoundMgr_ScriptPlaySEWithHandle(0x60005);
    EXPECT_EQ(handle, 1);
    EXPECT_EQ(TakePlays(), (Lines{"13:5@0.325", "12:1@0.722", "1:5@0.325"})) << "volume 1 by default";
    SoundMgr_ScriptStopSE(handle);
    EXPECT_EQ(SoundMgr_IsSEPortUsed(handle), 0);
    EXPECT_EQ(m_Package.stops, (std::vector<int32_t>{1}));
    SoundMgr_ScriptStopSE(-1);
    EXPECT_EQ(m_Package.stops.size(), 1u) << "nothing for -1";

    SoundMgr_ScriptWeakenSEUnless(3, 0.5f);
    SoundMgr_ScriptWeakenSEUnless(3);
    EXPECT_FLOAT_EQ(SoundMgr_GetPackageVolume(0), 0.42f) << "factor 1 restores";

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
    SoundMgr_Update();
    EXPECT_EQ(m_Ports.Take().front(), "vol 1 0.65") << "the ramp starts at the current level";
}

}  // namespace
