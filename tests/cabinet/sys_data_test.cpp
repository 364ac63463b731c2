/*
 * Drives the global play-data object through whole sessions and checks the packets it sends, the
 * statistics it keeps and the ranking file it writes. Tests set a manual clock and a fake player
 * source, call the start, continue and end functions, then read the resulting packet from a fake
 * shell at the other end of the link. Create must come before Init, and tick work starts after
 * Init. Exec options, player queries and the shell link are process-wide, so the fixture sets them
 * up afresh and takes the last two down again.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/exec_options.h"
#include "cabinet/shell/shell_messages.h"
#include "cabinet/shell/shell_mgr.h"
#include "cabinet/sysdata/sys_data.h"
#include "player/player_mgr_services.h"
#include "support/cabinet/cabinet_folder.h"
#include "support/cabinet/fake_shell.h"
#include "support/cabinet/manual_clock.h"
#include "support/framework/print_capture.h"
#include "support/cabinet/steady_shell_link.h"

using testsupport::FakeShell;
using testsupport::ShellPacket;
using Bytes = std::vector<uint8_t>;

namespace {

// Stands in for the player manager with two switches. Player 2 means both sides, so it counts as
// playing just when both switches are on; the playing side is 0, 1, 2 for both, or -1 for nobody.
struct FakePlayers : PlayerMgrQueries {
    bool playing[2] = {false, false};
    int32_t IsPlaying(int32_t player, int32_t) override {
        if (player == 2) return playing[0] && playing[1];
        return player >= 0 && player < 2 && playing[player];
    }
    int32_t GetPlayingSide(int32_t, int32_t) override {
        if (playing[0] && playing[1]) return 2;
        if (playing[0]) return 0;
        return playing[1] ? 1 : -1;
    }
};

void ParseOptions(std::vector<const char*> args) {
    testing::internal::CaptureStderr();
    ParseExecOptions(static_cast<int32_t>(args.size()), args.data());
    testing::internal::GetCapturedStderr();
}

class SysData : public testing::Test {
protected:
    // The order matters: the link has to be connected before play data can report through it, and
    // its launch message is read here so that the first packet a test sees is one it caused
    // itself.
    void SetUp() override {
        ParseOptions({"RI2_Dir"});
        PlayerMgr_SetQueries(&m_Players);
        testsupport::CreateSteadyShellLink(m_Shell.Port());
        ASSERT_TRUE(m_Shell.Accept());
        ShellPacket launched;
        ASSERT_TRUE(m_Shell.Read(&launched));
        SysData_Create(1920, 1080);
        SysData_Init();
    }
    void TearDown() override {
        // The play data goes before the shell link it reports through, and the queries pointer is
        // cleared last because m_Players dies with the fixture.
        SysData_Destroy();
        ShellMgr_Destroy();
        PlayerMgr_SetQueries(nullptr);
    }
    ShellPacket Next() {
        // The code of -1 remains if no packet arrives, so a later comparison of the code fails too
        // instead of matching by chance.
        ShellPacket packet{-1, {}};
        EXPECT_TRUE(m_Shell.Read(&packet));
        return packet;
    }

    testsupport::CabinetFolder m_Folder;
    testsupport::ManualClock m_Clock;
    FakeShell m_Shell;
    FakePlayers m_Players;
};

}  // namespace

// Classes rise with the width-to-height ratio: 5:4 is 0, 4:3 is 1 and 16:9 is 5. 1360x768 is
// slightly narrower than 16:9 and has its own class, 4. Ratios outside the list, such as 16:10 and
// 1:1, give -1.
TEST(SysDataAspect, Classes) {
    struct Case {
        uint32_t w, h;
        int32_t aspect;
    } cases[] = {{1024, 768, 1}, {1920, 1080, 5}, {1280, 1024, 0}, {1600, 900, 5}, {1280, 800, -1},
                 {1280, 768, 2}, {1024, 600, 3},  {1360, 768, 4},  {640, 480, 1},   {1000, 1000, -1}};
    for (const Case& c : cases) EXPECT_EQ(SysData_AspectClass(c.w, c.h), c.aspect) << c.w << "x" << c.h;
}

TEST(SysDataCalibration, FromTheCabinetSettingsFile) {
    struct Case {
        const char* ini;  // null: no file
        // Order is 255 - Xmax, 255 - Xmin, 255 - Ymax, 255 - Ymin, so the axes are mirrored and
        // the file's maximum yields the first byte. Xmax=230 gives 25 and Xmin=20 gives 235.
        // Xmax=300 gives -45, stored as 211. A missing key falls back to its own default, and
        // section and key names ignore case.
        uint8_t expected[2][4];
    } cases[] = {
        {nullptr, {{55, 155, 55, 155}, {55, 155, 55, 155}}},
        {"[Player1Gun]\nXmax=230\nXmin=20\nYmax=240\nYmin=10\n", {{25, 235, 15, 245}, {55, 155, 55, 155}}},
        {"[player2gun]\nXMIN=200\nXMAX=100\n", {{55, 155, 55, 155}, {155, 55, 55, 155}}},  // reversed, as read
        {"[Player1Gun]\nXmax=300\nXmin=-1\n", {{211, 0, 55, 155}, {55, 155, 55, 155}}},    // wraps modulo 256
    };
    for (const Case& c : cases) {
        // A fresh folder per case keeps one case's ini file from being read by the next.
        testsupport::CabinetFolder folder;
        if (c.ini != nullptr) folder.WriteShellDataIni(c.ini);
        uint8_t calibration[2][4];
        LoadGunCalibration(kShellDataIniPath, calibration);
        for (int p = 0; p < 2; ++p) {
            for (int k = 0; k < 4; ++k) {
                EXPECT_EQ(calibration[p][k], c.expected[p][k]) << (c.ini ? c.ini : "no file") << " p" << p << " " << k;
            }
        }
    }
}

TEST(SysDataRegion, FromTheExecOptions) {
    struct Case {
        std::vector<const char*> args;
        int32_t region;
        int32_t voice;
    } cases[] = {
        {{"RI2_Dir"}, 2, 0},
        {{"RI2_Dir", "-REGION_EXP"}, 2, 0},
        {{"RI2_Dir", "-REGION_USA"}, 1, 0},
        {{"RI2_Dir", "-REGION_USA", "-REGION_CHN"}, 3, 1},
    };
    for (const Case& c : cases) {
        ParseOptions(c.args);
        EXPECT_EQ(SysData_GetRegion(), c.region);
        EXPECT_EQ(SysData_GetModeRegion(), c.region);
        EXPECT_EQ(SysData_GetVoiceLanguage(), c.voice);
    }
    // Options outlive the test, so the plain command line is restored for whatever runs next.
    ParseOptions({"RI2_Dir"});
}

TEST(SysDataLifecycle, NothingWithoutTheObjectAndNoTickWorkBeforeInit) {
    testsupport::CabinetFolder folder;
    testsupport::ManualClock clock;
    EXPECT_FALSE(SysData_Exists());
    EXPECT_EQ(SysData_GetAspect(), -1);
    EXPECT_EQ(SysData_GetStatistics(), nullptr);
    EXPECT_EQ(SysData_GetGunCalibration(0), nullptr);
    // Without the object these calls must simply return; there is no shell link or player source
    // here either.
    SysData_Tick();
    SysData_EndPlay(0);

    SysData_Create(1024, 768);
    EXPECT_EQ(SysData_GetAspect(), 1);
    EXPECT_EQ(SysData_GetFinalSides(), -1);
    uint32_t w = 0, h = 0;
    SysData_GetDisplaySize(&w, &h);
    EXPECT_EQ(w, 1024u);
    EXPECT_EQ(h, 768u);
    // The save request made before Init is kept, while the swing at 1000 ms is not counted. The
    // two checks after Init show that difference.
    SysData_RequestRankSave();
    clock.SetMs(1000);
    SysData_OnSwing(0);
    SysData_Tick();
    EXPECT_FALSE(std::filesystem::exists(folder.RankFile())) << "no save before init";
    SysData_Init();
    EXPECT_EQ(SysData_GetStatistics()->swingEvents[0], 0);
    SysData_Tick();
    EXPECT_TRUE(std::filesystem::exists(folder.RankFile())) << "the request is served by the first tick after init";
    // The folder held no ranking file, so Init filled the table with the defaults, whose top score
    // is 1000000.
    EXPECT_EQ(SysData_GetRankData()[0].score, 1000000);
    SysData_Destroy();
}

TEST_F(SysData, PlayEndReportsAndClearsThePlayFlags) {
    m_Players.playing[0] = true;
    m_Clock.SetMs(10000);
    // The play runs from 10000 to 90500 ms, 80500 in total. Taking off the 5000 ms non-play span
    // leaves 75500 net.
    SysData_StartPlay(0);
    m_Clock.AdvanceMs(65000);
    SysData_StartNonPlayTime(1, 0, 0);
    m_Clock.AdvanceMs(5000);
    SysData_StopNonPlayTime(1, 0, 0);
    m_Clock.AdvanceMs(10500);
    SysData_EndPlay(0);

    ShellPacket end = Next();
    EXPECT_EQ(end.code, GAME_MSG_PLAY_END);
    // Player plus one, four flags (the second is solo), then net and total time as whole seconds:
    // 75500 ms is sent as 75 and 80500 ms as 80.
    EXPECT_EQ(end.payload, (Bytes{1, 1, 1, 1, 0, 0, 75, 0, 80}));
    const SysDataStatistics* s = SysData_GetStatistics();
    EXPECT_EQ(s->totalPlayCount, 1);
    EXPECT_EQ(s->firstPlayCount, 1);
    EXPECT_EQ(s->soloPlayCount, 1);
    EXPECT_EQ(s->continuePlayCount, 0);
    EXPECT_EQ(s->totalPlayTime, 80500u);
    EXPECT_EQ(s->totalNetPlayTime, 75500u);
    EXPECT_EQ(s->totalNonPlayTime, 5000u);
    EXPECT_EQ(s->playHistogram[2], 1);
    EXPECT_EQ(s->longestPlay, 80500u);
    EXPECT_EQ(s->shortestPlay, 80500u);

    // The flags were cleared by the first end; the times still run from the same start.
    SysData_EndPlay(0);
    EXPECT_EQ(Next().payload, (Bytes{1, 0, 0, 0, 0, 0, 75, 0, 80}));
    EXPECT_EQ(s->totalPlayCount, 1);
    // The play count follows the flags and stays at 1, but the histogram counts each end, so the
    // same bucket rises to 2.
    EXPECT_EQ(s->playHistogram[2], 2);
}

TEST_F(SysData, SoloFlagClearsForBothWhenBothPlay) {
    m_Players.playing[0] = true;
    SysData_StartPlay(0);
    m_Players.playing[1] = true;
    // Player 0 started alone and had the solo flag; this start, with both playing, must take it
    // from player 0 as well as withhold it from player 1.
    SysData_StartPlay(1);
    SysData_EndPlay(0);
    EXPECT_EQ(Next().payload[2], 0);
    SysData_EndPlay(1);
    EXPECT_EQ(Next().payload[2], 0);

    m_Players.playing[0] = false;
    SysData_StartPlay(1);
    SysData_EndPlay(1);
    EXPECT_EQ(Next().payload, (Bytes{2, 1, 1, 1, 0, 0, 0, 0, 0}));
}

TEST_F(SysData, ContinueSecondsWrapAndRestampTheGameTime) {
    m_Players.playing[1] = true;
    SysData_StartGame();
    m_Clock.AdvanceMs(70000ull * 1000);
    SysData_ContinuePlay(1);
    ShellPacket chosen = Next();
    EXPECT_EQ(chosen.code, GAME_MSG_CONTINUE_CHOSEN);
    EXPECT_EQ(chosen.payload, (Bytes{2, 1, 0x11, 0x70}));  // 70000 modulo 65536 = 4464
    // Only the packet field is 16 bits wide; the statistics keep the full time in milliseconds.
    EXPECT_EQ(SysData_GetStatistics()->totalGameTime, 70000000u);

    m_Clock.AdvanceMs(3000);
    SysData_ContinuePlay(1);
    // Three seconds, not 70003: the first continue moved the start of the game time to its own
    // moment.
    EXPECT_EQ(Next().payload, (Bytes{2, 1, 0, 3}));
    m_Clock.AdvanceMs(2000);
    SysData_EndPlay(1);
    // The continue flag is set and the first-play flag is not. Both times are 2 seconds, so the
    // second continue also restarted the play time.
    EXPECT_EQ(Next().payload, (Bytes{2, 1, 1, 0, 1, 0, 2, 0, 2}));
    EXPECT_EQ(SysData_GetStatistics()->firstContinueCount, 1);
    EXPECT_EQ(SysData_GetStatistics()->continuePlayCount, 1);
}

TEST_F(SysData, GameEndSecondsWrapAndResetThePerGameData) {
    m_Players.playing[0] = true;
    SysData_StartPlay(0);
    SysData_StartGame();
    // 65537999 ms is cut to 65537 whole seconds, which modulo 65536 is 1.
    m_Clock.AdvanceMs(65537ull * 1000 + 999);
    SysData_EndGame();
    ShellPacket end = Next();
    EXPECT_EQ(end.code, GAME_MSG_GAME_END);
    EXPECT_EQ(end.payload, (Bytes{0, 1}));
    SysData_EndPlay(0);
    Bytes flags = Next().payload;
    // Ending the game cleared the flags StartPlay had set. The four time bytes are left out of the
    // comparison.
    EXPECT_EQ(Bytes(flags.begin(), flags.begin() + 5), (Bytes{1, 0, 0, 0, 0}));
}

TEST_F(SysData, TwoNonPlayStartsWithoutAStop) {
    m_Players.playing[0] = true;
    SysData_StartPlay(0);
    m_Clock.SetMs(1000);
    SysData_StartNonPlayTime(2, 0, 0);
    m_Clock.SetMs(4000);
    SysData_StartNonPlayTime(2, 0, 0);
    m_Clock.SetMs(6000);
    SysData_StopNonPlayTime(2, 0, 0);
    testsupport::PrintCapture capture;
    SysData_PrintDebug(7);
    std::string text = capture.Text();
    // 6000 - 1000: the second start neither loses the time since the first nor counts it twice,
    // and a single stop brings the open request count back to 0.
    EXPECT_NE(text.find("m_NonPlayTimeSum[0] = 5000\n"), std::string::npos) << text;
    EXPECT_NE(text.find("m_NonPlayReqNum [0] = 0\n"), std::string::npos) << text;
    EXPECT_NE(text.find("m_scnTypeStart       = 2\n"), std::string::npos) << text;
    EXPECT_NE(text.find("pid                  = 7\n"), std::string::npos) << text;
    EXPECT_NE(text.find("GmMgr_GetChapterNo() = -1\n"), std::string::npos) << text;
}

TEST_F(SysData, NonPlaySpansFollowTypeAndSideRules) {
    // Only the first player plays. Type 1 for both sides starts only the playing player's span;
    // type 6 starts both; -1 resolves to the playing side.
    m_Players.playing[0] = true;
    SysData_StartPlay(0);
    SysData_StartPlay(1);
    m_Clock.SetMs(1000);
    // Player 0 is started twice, by types 1 and 6, and player 1 once, by type 6. The one stop at
    // 3000 ms closes both sides, so each gets 3000 - 1000 = 2000.
    SysData_StartNonPlayTime(1, 2, 0);
    SysData_StartNonPlayTime(6, 2, 0);
    m_Clock.SetMs(3000);
    SysData_StopNonPlayTime(6, 2, 0);
    SysData_StartNonPlayTime(9, -1, 0);  // above 7: only recorded
    SysData_StartNonPlayTime(0, 0, 0);   // nothing
    testsupport::PrintCapture capture;
    SysData_PrintDebug(0);
    std::string text = capture.Text();
    EXPECT_NE(text.find("m_NonPlayTimeSum[0] = 2000\n"), std::string::npos) << text;
    EXPECT_NE(text.find("m_NonPlayReqNum [0] = 0\n"), std::string::npos) << text;
    EXPECT_NE(text.find("m_NonPlayTimeSum[1] = 2000\n"), std::string::npos) << text;
    EXPECT_NE(text.find("m_NonPlayReqNum [1] = 0\n"), std::string::npos) << text;
    // Type 9 moved the earlier 6 into the old slot. Had type 0 been recorded too, these would read
    // 9 and 0.
    EXPECT_NE(text.find("m_scnTypeStartOld    = 6\n"), std::string::npos) << text;
    EXPECT_NE(text.find("m_scnTypeStart       = 9\n"), std::string::npos) << text;
    EXPECT_NE(text.find("m_scnTypeEnd         = 6\n"), std::string::npos) << text;
}

TEST_F(SysData, SwingEventsOnRisingEdgesPast200Ms) {
    struct Step {
        uint64_t ms;
        bool swing;
        int32_t events;
    } steps[] = {
        {1000, true, 1},   // rising edge
        {1008, true, 1},   // held: no edge
        {1016, false, 1},
        {1100, true, 1},   // edge, but within 200 ms of the last counted swing
        {1108, false, 1},
        {1300, true, 2},   // edge past the gate
    };
    for (const Step& step : steps) {
        m_Clock.SetMs(step.ms);
        // OnSwing marks a swing for the coming tick, and the tick compares it with the tick
        // before. A step without the call therefore acts as the release that the next rising edge
        // needs. The edge at 1300 is 300 ms after the swing counted at 1000, so it passes the
        // gate.
        if (step.swing) SysData_OnSwing(0);
        SysData_Tick();
        EXPECT_EQ(SysData_GetStatistics()->swingEvents[0], step.events) << step.ms;
    }
    EXPECT_EQ(SysData_GetStatistics()->swingEvents[1], 0);
}

TEST_F(SysData, TriggerHoldTime) {
    m_Clock.SetMs(100);
    SysData_OnTriggerDown(1);
    m_Clock.SetMs(300);
    SysData_OnTriggerDown(1);  // already held: the hold start stays
    m_Clock.SetMs(600);
    SysData_OnTriggerUp(1);
    SysData_OnTriggerUp(1);
    SysData_OnSwingEnd(1);
    // 600 - 100. The repeated press counts as a press without moving the hold start, and the
    // second release adds no time.
    EXPECT_EQ(SysData_GetStatistics()->triggerHoldTime[1], 500u);
    EXPECT_EQ(SysData_GetStatistics()->triggerPresses[1], 2);
    EXPECT_EQ(SysData_GetStatistics()->swingReleases[1], 1);
}

TEST_F(SysData, ShellResetClearsThePerGameData) {
    m_Players.playing[0] = true;
    SysData_StartPlay(0);
    FakeShell shell;
    // A second link, used just to deliver the command. Its default handler acts on the global play
    // data, while the play-end packet still leaves through the fixture's own link.
    CShellMgr link(shell.Port());  // the default command handler
    ASSERT_TRUE(shell.Accept());
    shell.SendPacket(SHELL_MSG_RESET);
    // The packet travels over a real connection, so several updates give it time to arrive and be
    // handled.
    for (int i = 0; i < 20; ++i) link.Update();
    SysData_EndPlay(0);
    Bytes flags = Next().payload;
    EXPECT_EQ(Bytes(flags.begin(), flags.begin() + 5), (Bytes{1, 0, 0, 0, 0}));
}

TEST_F(SysData, RankSaveIsWrittenByTheNextTick) {
    SysData_GetRankData()[0].score = 2000000;
    SysData_MarkRankDirty();
    // Marking the table dirty writes nothing by itself; the file appears with the next 8 ms step.
    EXPECT_FALSE(std::filesystem::exists(m_Folder.RankFile()));
    SysData_Step8ms();
    ASSERT_TRUE(std::filesystem::exists(m_Folder.RankFile()));
    RankData loaded{};
    ASSERT_TRUE(LoadRankData(&loaded, RankData_GetDefaults()));
    EXPECT_EQ(loaded.m_RankData[0].score, 2000000);
}

// A ranking file damaged between runs: the next start reads the table of the backup the last save
// kept, with one warning, and the next save writes that table with the new entry.
TEST_F(SysData, ADamagedRankingIsReadFromItsBackupAtTheNextStart) {
    SysData_GetRankData()[0].score = 1234567;
    SysData_MarkRankDirty();
    SysData_Step8ms();
    SysData_GetRankData()[0].score = 1300000;
    SysData_MarkRankDirty();
    {
        testsupport::PrintCapture capture;
        // The second save keeps the first one's file, with 1234567, as the backup and puts 1300000
        // in the main file.
        SysData_Step8ms();
        EXPECT_NE(capture.Text().find("ranking: saved to ../GameData/RankData.json"), std::string::npos)
            << capture.Text();
    }
    // Cutting the JSON off inside its array makes the main file unparsable, so 1300000 is lost and
    // the backup has to serve.
    std::ofstream(m_Folder.RankFile(), std::ios::binary | std::ios::trunc) << "{\"m_RankData\": [";

    // Destroying and creating the object again plays the part of a program restart; the ranking is
    // read in Init, inside the capture.
    SysData_Destroy();
    SysData_Create(1920, 1080);
    testsupport::PrintCapture capture;
    SysData_Init();
    const std::string printed = capture.Text();
    const size_t warning = printed.find("[RankData]");
    ASSERT_NE(warning, std::string::npos) << printed;
    EXPECT_EQ(printed.find("[RankData]", warning + 1), std::string::npos) << "one warning: " << printed;
    EXPECT_NE(printed.find("its backup"), std::string::npos) << printed;
    EXPECT_EQ(SysData_GetRankData()[0].score, 1234567) << "the table of the save before the last";

    // Changing the last entry leaves the top score as it came from the backup, so the reload can
    // show that both reached the main file.
    SysData_GetRankData()[9].score = 777;
    SysData_MarkRankDirty();
    SysData_Step8ms();
    RankData saved{};
    ASSERT_TRUE(LoadRankData(&saved, RankData_GetDefaults()));
    EXPECT_EQ(saved.m_RankData[0].score, 1234567) << "the backup's entries are kept";
    EXPECT_EQ(saved.m_RankData[9].score, 777);
}
