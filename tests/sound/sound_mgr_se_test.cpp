/*
 * Drives the sound manager's effect side through its SoundMgr_ functions and checks what arrives
 * at two fakes. Effect plays and stops collect in m_Package, while stream and player commands come
 * out of m_Ports as text lines, and Take empties that list, so a step's output has to be taken
 * before the next step is judged. The plain fixture runs without a mode controller; the derived
 * ones add an operator settings file and then a mode controller, which together decide the attract
 * factor in each volume. One test uses no fixture, because it needs the manager to be absent at
 * first.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "framework/task/ml_task_system.h"
#include "game/game_setting.h"
#include "game/mode_ctrl.h"
#include "sound/sound_mgr.h"
#include "sound/sound_mgr_services.h"
#include "sound_mgr_fixture.h"
#include "support/game/bank_fixture.h"

using soundtest::SoundMgrTest;
using Lines = std::vector<std::string>;

namespace {

// Package 6 at its default 0.45, master 0.86, attract factor 1.0 x trim 0.84.
constexpr float kSeScale = 0.86f * 0.84f;

// An id holds the package above bit 16 and the cue below it, so 0x60005 is package 6, cue 5. Plays
// that name no port take turns on 13, 14 and 15, which puts the fourth back on 13. Each volume is
// 0.45 x 0.86 x 0.84 = 0.325.
TEST_F(SoundMgrTest, SharedPortsRotateAndRequestsCarryTheSheetAndCue) {
    for (int i = 0; i < 4; ++i) SoundMgr_PlaySE(0x60005, 1.0f);
    ASSERT_EQ(m_Package.plays.size(), 4u);
    const int32_t expected[] = {13, 14, 15, 13};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(m_Package.plays[i].port, expected[i]) << i;
        EXPECT_EQ(m_Package.plays[i].cueNumber, 5);
        EXPECT_EQ(m_Package.plays[i].cueSheetId, 0) << "package 6 has no sheet";
        EXPECT_EQ(m_Package.plays[i].pitch, 0);
        EXPECT_FLOAT_EQ(m_Package.plays[i].volume, 0.45f * kSeScale);
    }
    SoundMgr_PlaySE(-1, 1.0f);
    EXPECT_EQ(m_Package.plays.size(), 4u) << "cue -1 plays nothing";
}

// Ports 1 to 10 are handed out lowest first. Ports 11 to 15 are never handed out, although the
// free count includes them, so a count above 0 does not promise that an allocation succeeds.
TEST_F(SoundMgrTest, AllocationUsedFlagsAndTheKeptPortsOfStopAll) {
    for (int32_t port = 1; port <= 10; ++port) EXPECT_EQ(SoundMgr_AllocSEPort(), port);
    EXPECT_EQ(SoundMgr_AllocSEPort(), -1);
    EXPECT_EQ(SoundMgr_CountFreeSEPorts(), 5) << "11..15 stay free";
    int32_t handle = -1;
    // With the ten ports taken the request is dropped: nothing plays and the handle reads -1.
    SoundMgr_PlaySEOnNewPort(&handle, 0x60005, 1.0f);
    EXPECT_EQ(handle, -1);
    EXPECT_TRUE(m_Package.plays.empty());

    SoundMgr_PlayVoice(0xC0001, 1.0f);
    EXPECT_EQ(SoundMgr_GetVoiceCount(), 1);
    // Ports 1 to 15 less port 11 make the 14 stops; port 0 is passed over too. The used flags of
    // all sixteen ports and the voice list are cleared all the same, so the next allocation starts
    // from 1 again.
    SoundMgr_StopAll(0);
    for (int32_t port = 1; port < 16; ++port) {
        if (port == 11) continue;
        EXPECT_EQ(std::count(m_Package.stops.begin(), m_Package.stops.end(), port), 1) << port;
    }
    EXPECT_EQ(std::count(m_Package.stops.begin(), m_Package.stops.end(), 0), 0);
    EXPECT_EQ(std::count(m_Package.stops.begin(), m_Package.stops.end(), 11), 0);
    EXPECT_EQ(m_Package.stops.size(), 14u);
    EXPECT_EQ(SoundMgr_GetVoiceCount(), 0);
    for (int32_t port = 0; port < 16; ++port) EXPECT_EQ(SoundMgr_IsSEPortUsed(port), 0) << port;
    EXPECT_EQ(SoundMgr_AllocSEPort(), 1);

    // Without the BGM flag only the jingle group is stopped; no mode controller: volume 0.
    EXPECT_EQ(m_Ports.Take(),
              (Lines{"stop 2", "vol 2 0.00", "stop 3", "vol 3 0.00", "stop 4", "vol 4 0.00"}));
    // Argument 1 takes in the music streams, and stream 0 is stopped before the others.
    SoundMgr_StopAll(1);
    EXPECT_EQ(m_Ports.Take().front(), "stop 0");

    // The release goes through a pointer so that the owner's copy becomes -1 and can't name a port
    // that may since have gone to someone else.
    int32_t owned = SoundMgr_AllocSEPort();
    SoundMgr_StopAndReleaseSEPort(&owned);
    EXPECT_EQ(owned, -1);
    // One stop-all request reaches the package manager instead of a stop for each port. The used
    // flags are cleared with it, leaving 1 to 15 free; port 0 is not part of that count.
    SoundMgr_StopAllSE();
    EXPECT_EQ(m_Package.stopAlls, 1);
    EXPECT_EQ(SoundMgr_CountFreeSEPorts(), 15);
}

// The answer needs two things: a port marked used and a request made on it. A playing port answers
// 2, not 1, so callers should test for nonzero.
TEST_F(SoundMgrTest, PortPlayingStatusComesFromTheLastRequestOfAUsedPort) {
    const int32_t port = SoundMgr_AllocSEPort();
    EXPECT_EQ(SoundMgr_IsSEPortPlaying(port), 0) << "never played";
    SoundMgr_PlaySEOnPort(port, 0x60005, 1.0f);
    m_Package.status[port] = ZO_SE_STATUS_PLAYING;
    EXPECT_EQ(SoundMgr_IsSEPortPlaying(port), 2);
    // The fake still reports the port as playing here; the cleared used flag alone turns the
    // answer into 0.
    SoundMgr_ReleaseSEPort(port);
    EXPECT_EQ(SoundMgr_IsSEPortPlaying(port), 0) << "a port not marked used";
    // Shared ports are not marked used, so 13 answers 0 whatever its status says.
    m_Package.status[13] = ZO_SE_STATUS_PLAYING;
    EXPECT_EQ(SoundMgr_IsSEPortPlaying(13), 0);
}

// Valid ports are 0 to 15, so 16 is the first one past the end. -1 is left out of the list because
// it is the manager's own value for no port.
TEST_F(SoundMgrTest, BadPortsAndPackagesAreRefusedOrIgnored) {
    for (int32_t port : {-2, 16, 255, -100}) {
        SoundMgr_PlaySEOnPort(port, 0x60005, 1.0f);
        EXPECT_NE(m_Print.Text().find("SE port " + std::to_string(port) + " does not exist"),
                  std::string::npos);
        SoundMgr_ReleaseSEPort(port);
        EXPECT_EQ(SoundMgr_IsSEPortUsed(port), 0);
        SoundMgr_SetPortVolume(port, 0x60005, 1.0f);
        SoundMgr_SetPortControl(port, 0x60005, 1.0f, 0.5f);
        SoundMgr_StopSEPort(port);
    }
    EXPECT_TRUE(m_Package.plays.empty());
    EXPECT_TRUE(m_Package.stops.empty());
    EXPECT_TRUE(m_Ports.Take().empty());

    // A package past 16 has no volume and no sheet.
    SoundMgr_PlaySE(0x110003, 1.0f);
    // Id 0x110003 names package 17. The play still goes out, but silent and with sheet 0, instead
    // of reading past the package tables.
    ASSERT_EQ(m_Package.plays.size(), 1u);
    EXPECT_EQ(m_Package.plays[0].cueSheetId, 0);
    EXPECT_EQ(m_Package.plays[0].volume, 0.0f);
    // Writes to packages outside the table are dropped, and reading one gives 0.
    SoundMgr_SetPackageVolume(17, 0.3f);
    SoundMgr_SetPackageVolume(-1, 0.3f);
    EXPECT_EQ(SoundMgr_GetPackageVolume(17), 0.0f);
}

// The control value passes unscaled, while the volume is multiplied by the package's: 2.0 x 0.36 =
// 0.72, then 1.0 x 0.36. An update closes each call, after its values are written.
TEST_F(SoundMgrTest, PortControlAndVolumeGoToThePortsPlayerScaledByThePackage) {
    SoundMgr_SetPortControl(4, 0x52328, 2.0f, 0.5f);
    SoundMgr_SetPortVolume(4, 0x52328, 1.0f);
    // Package 5 at 0.36; no master or attract factor here.
    EXPECT_EQ(m_Ports.Take(),
              (Lines{"control 4 PartControl 0.50", "pvol 4 0.72", "update 4", "pvol 4 0.36", "update 4"}));
}

// Weakening multiplies the base volume, not the current one, so repeated calls don't add up.
// Packages 12 to 15 are the voice packages and keep their volume along with the named one.
TEST_F(SoundMgrTest, WeakeningKeepsTheVoicePackagesAndTheKeptOne) {
    SoundMgr_WeakenPackagesExcept(3, 0.5f);
    for (int32_t package = 0; package < 17; ++package) {
        const bool kept = package == 3 || (package >= 12 && package <= 15);
        EXPECT_FLOAT_EQ(SoundMgr_GetPackageVolume(package),
                        SoundMgr_GetPackageBaseVolume(package) * (kept ? 1.0f : 0.5f))
            << package;
    }
    // Package 13 has base 0.8, giving 0.8 x 0.25 = 0.2. Package 16 still shows the 0.3 left by the
    // first weakening, half of its base 0.6.
    SoundMgr_WeakenVoicePackages(0.25f);
    EXPECT_FLOAT_EQ(SoundMgr_GetPackageVolume(12), 0.25f);
    EXPECT_FLOAT_EQ(SoundMgr_GetPackageVolume(13), 0.2f);
    EXPECT_FLOAT_EQ(SoundMgr_GetPackageVolume(16), 0.3f) << "package 16 is no voice package";
    SoundMgr_RestoreVoicePackages();
    EXPECT_FLOAT_EQ(SoundMgr_GetPackageVolume(12), 1.0f);
    SoundMgr_SetPackageVolume(12, 0.1f);
    EXPECT_FLOAT_EQ(SoundMgr_GetPackageBaseVolume(12), 1.0f) << "the base stays";
}

// Each group holds at most three plays. The first call is heard, the next two are refused by the
// sound filter yet counted, and the fourth finds the group full, so the count stays at 3.
TEST_F(SoundMgrTest, ThrottleGroupsCountEvenRefusedPlays) {
    // 0x60002 allows one play per 30 frames: the second play is refused but still counts.
    for (int i = 0; i < 4; ++i) SoundMgr_PlaySEThrottled(1, 0x60002, 1.0f);
    EXPECT_EQ(TakePlays().size(), 1u);
    EXPECT_EQ(SoundMgr_GetThrottleCount(1), 3);
    SoundMgr_PlaySEThrottled(1, 0x60005, 1.0f);
    EXPECT_TRUE(TakePlays().empty()) << "the group is full";
    SoundMgr_PlaySEThrottled(2, 0x60005, 1.0f);
    EXPECT_EQ(TakePlays().size(), 1u);
    // Valid groups are 0 to 3; others play nothing and report -1.
    for (int32_t group : {-1, 4}) {
        SoundMgr_PlaySEThrottled(group, 0x60005, 1.0f);
        EXPECT_EQ(SoundMgr_GetThrottleCount(group), -1);
    }
    EXPECT_TRUE(TakePlays().empty());

    // One call lowers all groups by one: group 1 goes from 3 to 2 and group 2 from 1 to 0.
    SoundMgr_LowerThrottleCounts();
    EXPECT_EQ(SoundMgr_GetThrottleCount(1), 2);
    EXPECT_EQ(SoundMgr_GetThrottleCount(2), 0);
    EXPECT_EQ(SoundMgr_GetThrottleCount(0), 0) << "never below 0";
    SoundMgr_PlaySEThrottled(1, 0x60005, 1.0f);
    EXPECT_EQ(TakePlays().size(), 1u) << "the full group takes one more";
}

// State 8 pauses and state 7 resumes, each acting on the change and not on every update; state 9
// leaves the pause as it is. The port with cue 5 is allocated but its cue is not listed, so it
// plays on.
TEST_F(SoundMgrTest, ContinuePausesOnlyAllocatedPortsWithListedCues) {
    const int32_t loop = SoundMgr_AllocSEPort();
    const int32_t other = SoundMgr_AllocSEPort();
    SoundMgr_PlaySEOnPort(loop, 0x60016, 1.0f);
    SoundMgr_PlaySEOnPort(other, 0x60005, 1.0f);
    SoundMgr_PlaySE(0x60017, 1.0f);  // shared port: keeps playing
    // This update writes the first stream volumes, which are dropped here so that the lists below
    // hold just pauses and resumes.
    SoundMgr_Update();
    m_Ports.Take();

    m_Game.state = 8;
    SoundMgr_Update();
    SoundMgr_Update();
    EXPECT_EQ(m_Ports.Take(), (Lines{"pause " + std::to_string(loop)})) << "paused once";
    m_Game.state = 9;
    SoundMgr_Update();
    EXPECT_TRUE(m_Ports.Take().empty());
    m_Game.state = 7;
    SoundMgr_Update();
    SoundMgr_Update();
    EXPECT_EQ(m_Ports.Take(), (Lines{"resume " + std::to_string(loop)}));
}

// The first six lines still use the old master 0.86, because the new one is applied in the last
// step, which rewrites all five streams. Moving that step forward would change the values of the
// earlier lines.
TEST_F(SoundMgrTest, UpdateRunsLevelJingleBgmAndMasterStepsInOrder) {
    SoundMgr_SetMasterVolume(0.5f);
    SoundMgr_Update();
    // 0.84 x 0.86 x 0.9 = 0.65 until the master step; then 0.84 x 0.5 x 0.9 = 0.38.
    EXPECT_EQ(m_Ports.Take(),
              (Lines{"vol 0 0.65", "vol 2 0.65", "vol 3 0.65", "vol 4 0.65", "vol 0 0.65", "vol 1 0.65",
                     "vol 0 0.38", "vol 1 0.38", "vol 2 0.38", "vol 3 0.38", "vol 4 0.38"}));
    SoundMgr_Update();
    EXPECT_TRUE(m_Ports.Take().empty()) << "nothing changed";
    // SE plays take the applied master at once.
    SoundMgr_PlaySE(0x60005, 1.0f);
    EXPECT_FLOAT_EQ(m_Package.plays.back().volume, 0.45f * 0.5f * 0.84f);
}

// Reset must undo both directions of a filter change: the added filter on 0x60005 goes and the
// removed default on 0x60000 returns.
TEST_F(SoundMgrTest, ResetInstallsFreshFiltersAndClearsTheInterruption) {
    SoundMgr_SetSoundFilter(0x60005, 100, 1);
    SoundMgr_ClearSoundFilter(0x60000);
    SoundMgr_InterruptBGM(0x3, -1.0f, -1.0f, -1.0f);
    ASSERT_EQ(SoundMgr_GetBGMState(), 2);
    SoundMgr_Reset();
    EXPECT_FALSE(SoundMgr_HasSoundFilter(0x60005));
    EXPECT_TRUE(SoundMgr_HasSoundFilter(0x60000));
    EXPECT_EQ(SoundMgr_GetBGMState(), 0);
}

// Uses plain TEST because the fixture would bring a manager with it. Without one, queries give
// fixed values, and Update and StopAll must simply return.
TEST(SoundMgrAbsent, AnswersTheNoManagerValuesAndHandsPlaysToTheCallHook) {
    EXPECT_EQ(SoundMgr_Exists(), 0.0f);
    EXPECT_EQ(SoundMgr_GetCurrentBGMStream(), -1);
    EXPECT_EQ(SoundMgr_AllocSEPort(), 0);
    EXPECT_EQ(SoundMgr_GetReservedSEPort(0), 0);
    EXPECT_EQ(SoundMgr_IsVoicePlaying(), 0);
    SoundMgr_Update();
    SoundMgr_StopAll(1);

    struct Calls : SoundMgrCalls {
        int32_t GetReservedSEPort(int32_t owner) override { return owner == 0 ? 7 : -1; }
        void PlaySEOnPort(int32_t port, int32_t id, float) override {
            // Packs port and cue into one number: port 7 with id 0xA0005 gives 7 x 1000 + 5 =
            // 7005.
            played.push_back(port * 1000 + (id & 0xFFF));
        }
        void PlayEntrySE() override { ++entries; }
        std::vector<int32_t> played;
        int32_t entries = 0;
    } calls;
    SoundMgr_SetCalls(&calls);
    EXPECT_EQ(SoundMgr_GetReservedSEPort(0), 7);
    SoundMgr_PlaySEOnPort(7, 0xA0005, 1.0f);
    SoundMgr_PlayEntrySE();
    EXPECT_EQ(calls.played, (std::vector<int32_t>{7005}));
    EXPECT_EQ(calls.entries, 1);

    // With a manager the hook is not asked.
    testsupport::FakePackageManager package;
    // Both fakes are built before SoundMgr_Init and outlive SoundMgr_Shutdown, so the manager has
    // them for its whole life.
    testsupport::RecordingPorts ports;
    SoundMgr_Init();
    EXPECT_EQ(SoundMgr_Exists(), 1.0f);
    EXPECT_EQ(SoundMgr_GetReservedSEPort(0), 0);
    EXPECT_EQ(SoundMgr_GetReservedSEPort(1), -1);
    SoundMgr_PlayEntrySE();
    ASSERT_EQ(package.plays.size(), 1u);
    EXPECT_EQ(package.plays[0].port, 0);
    EXPECT_EQ(package.plays[0].cueNumber, 0x2E);
    EXPECT_FLOAT_EQ(package.plays[0].volume, 0.45f * 0.86f) << "the entry sound skips the attract factor";
    SoundMgr_Shutdown();
    // The hook object is a local, so its pointer must be taken back before the test returns.
    SoundMgr_SetCalls(nullptr);
    EXPECT_EQ(calls.entries, 1);
}

// ADVERTISE SOUND outside the game modes, from the operator settings file.
class SoundMgrAttractTest : public SoundMgrTest,
                            public testing::WithParamInterface<std::pair<const char*, float>> {
protected:
    void SetUp() override {
        SoundMgrTest::SetUp();
        // One file per case: the cases run in parallel processes.
        m_Path = testing::TempDir() + "sound_attract_" +
                 std::to_string(static_cast<int>(GetParam().second * 100)) + ".ini";
        // The stream is a temporary that closes at the end of this statement, so the text is on
        // disk before the settings are loaded from it.
        std::ofstream(m_Path) << "[GameSettings]\nADVERTISE SOUND=" << GetParam().first << "\n";
        GameSetting_LoadFrom(m_Path.c_str());
    }
    void TearDown() override {
        GameSetting_Unload();
        std::remove(m_Path.c_str());
        SoundMgrTest::TearDown();
    }
    std::string m_Path;
};

// The three cues of package 10 skip both the attract factor and the 0.84 trim. At 1/2 the first
// play gets 0.45 x 0.86 x 0.5 x 0.84 = 0.163, the others 0.387.
TEST_P(SoundMgrAttractTest, SEVolumeTakesTheAttractFactorExceptTheSystemCues) {
    SoundMgr_PlaySE(0x60005, 1.0f);
    SoundMgr_PlaySE(0xA0005, 1.0f);
    SoundMgr_PlaySE(0xA0007, 1.0f);
    SoundMgr_PlaySEOnPort(0, 0xA002E, 1.0f);
    ASSERT_EQ(m_Package.plays.size(), 4u);
    EXPECT_FLOAT_EQ(m_Package.plays[0].volume, 0.45f * 0.86f * GetParam().second * 0.84f);
    for (int i = 1; i < 4; ++i) EXPECT_FLOAT_EQ(m_Package.plays[i].volume, 0.45f * 0.86f) << i;
}

INSTANTIATE_TEST_SUITE_P(Settings, SoundMgrAttractTest,
                         testing::Values(std::pair{"NORMAL", 1.0f}, std::pair{"3/4", 0.75f},
                                         std::pair{"1/2", 0.5f}, std::pair{"1/4", 0.25f},
                                         std::pair{"OFF", 0.0f}));

}  // namespace

namespace {

// A mode controller in a game mode, its modes started by nobody.
class SoundMgrGameModeTest : public SoundMgrAttractTest {
protected:
    // The rows are copied so that the start functions can be cleared: a mode can then be current
    // without running its start code.
    void SetUp() override {
        SoundMgrAttractTest::SetUp();
        for (int32_t mode = 0; mode < MODE_COUNT; ++mode) {
            m_Table[mode] = kModeTable[mode];
            m_Table[mode].start = nullptr;
        }
    }
    // The task system goes first, while the sound manager and the settings still exist.
    void TearDown() override {
        delete m_System;
        SoundMgrAttractTest::TearDown();
    }
    // Any earlier system is deleted first, so each case runs with one controller. Deleting the
    // initial null pointer does nothing.
    void Enter(int32_t mode) {
        delete m_System;
        m_System = new MlTaskSystem();
        new CModeCtrl(m_System, m_Table, mode);
    }

    testsupport::BankFolder m_Banks;
    ModeTableRow m_Table[MODE_COUNT];
    MlTaskSystem* m_System = nullptr;
};

// With the setting at OFF the factor is 0 outside the game modes and 1 inside them, so the logo
// mode is silent while both game modes give 0.84 x 0.9 = 0.76 for the jingle.
TEST_P(SoundMgrGameModeTest, GameModesIgnoreTheAttractSetting) {
    struct Case {
        int32_t mode;
        bool game;
        const char* jingleStart;  // after stop-all: trim 0.84 x jingle level 0.9 x the stream factor
    };
    for (const Case& c : {Case{MODE_GAME, true, "vol 2 0.76"}, Case{MODE_GAME_PRELOAD, true, "vol 2 0.76"},
                          Case{MODE_LOGO, false, "vol 2 0.00"}}) {
        Enter(c.mode);
        m_Package.plays.clear();
        SoundMgr_PlaySE(0x60005, 1.0f);
        ASSERT_EQ(m_Package.plays.size(), 1u);
        EXPECT_FLOAT_EQ(m_Package.plays[0].volume,
                        0.45f * 0.86f * (c.game ? 1.0f : GetParam().second) * 0.84f)
            << c.mode;
        // With a mode controller stop-all leaves each stream at its start volume.
        SoundMgr_Update();
        m_Ports.Take();
        SoundMgr_StopAll(0);
        EXPECT_EQ(m_Ports.Take()[1], c.jingleStart) << c.mode;
    }
}

// ADVERTISE SOUND OFF silences everything outside the game modes.
INSTANTIATE_TEST_SUITE_P(Settings, SoundMgrGameModeTest, testing::Values(std::pair{"OFF", 0.0f}));

}  // namespace
