/*
 * Runs the tasks of the attract loop (logo, title, tutorial, demo, trailer, ranking) and the
 * ending screen frame by frame against fake movies, sound, LED panel and shell. Most tests build a
 * controller whose table starts no task, construct the task under test themselves, then set
 * animation frames or the fake movie's state and call Frame(). Results are read from the recorded
 * calls, the shell packets and the controller's pending mode change. Two tests use the real
 * attract rows instead, so that the controller starts the tasks itself. Demo and tutorial counters
 * outlive their tasks, so the fixture resets them before each test.
 */
#include "game/attract_tasks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "app/frame_timer.h"
#include "app/pause_mgr.h"
#include "cabinet/led/panel_mgr_services.h"
#include "cabinet/mode/cabinet_mode_view.h"
#include "cabinet/shell/shell_messages.h"
#include "cabinet/shell/shell_mgr.h"
#include "framework/task/ml_task_system.h"
#include "framework/timer/vo_timer.h"
#include "game/game_mgr_services.h"
#include "game/game_setting.h"
#include "game/mode_ctrl.h"
#include "game/ranking.h"
#include "game/sprite_image_swap.h"
#include "support/cabinet/cabinet_fakes.h"
#include "support/cabinet/fake_shell.h"
#include "support/framework/print_capture.h"
#include "support/game/fake_movies.h"
#include "support/platform/win32/temp_dir.h"
#include "ui2d/anim/a2d_slots.h"
#include "support/cabinet/steady_shell_link.h"

using testsupport::FakeMovies;
using testsupport::FakeShell;
using testsupport::FakeSound;
using testsupport::LedPatternRecorder;
using testsupport::ShellPacket;

namespace {

// Target and source of each image swap in call order. It is global because the observer is a plain
// function, and it has to be cleared before each test.
std::vector<std::pair<uint32_t, uint32_t>> g_AttractSwaps;
void RecordAttractSwap(uint32_t target, uint32_t source) { g_AttractSwaps.emplace_back(target, source); }

// With nothing started by the controller, a test can construct the task itself and keep a pointer
// to it.
void AttractStartNothing(CModeCtrl*) {}
// Every mode starts nothing; the demo row (4) has a frame limit of 100, the title's next mode is 4.
const ModeTableRow kAttractTable[MODE_COUNT] = {
    {AttractStartNothing, 0, {1, 1, 1, 1}},  {AttractStartNothing, 0, {2, 2, 2, 2}},
    {AttractStartNothing, 0, {4, 4, 4, 4}},  {AttractStartNothing, 0, {2, 2, 2, 2}},
    {AttractStartNothing, 100, {5, 5, 5, 5}}, {AttractStartNothing, 0, {1, 1, 1, 1}},
    {AttractStartNothing, 0, {7, 7, 7, 7}},  {AttractStartNothing, 0, {1, 1, 1, 1}},
    {AttractStartNothing, 0, {-1, -1, -1, -1}}, {AttractStartNothing, 0, {-1, -1, -1, -1}},
    {AttractStartNothing, 0, {-1, -1, -1, -1}},
};

void AttractLanguage(const testsupport::TempDir& dir, const char* language) {
    GameSetting_LoadFrom(dir.Write("GameSettings.ini", std::string("[GameSettings]\nLANGUAGE=") + language + "\n").c_str());
}

// Drops the mode requests made through the cabinet mode view, so they cannot change the mode in
// the middle of a test.
class IgnoreAttractCredits : public CabinetModeView {
public:
    void RequestMode(int32_t) override {}
};

constexpr float kAttractSceneFrames = testsupport::kSlotViewSceneFrames;

class AttractTasksTest : public testing::Test {
protected:
    // m_WithAnimations is read here, before the test body, so a fixture that wants empty slots has
    // to set it in its constructor. A frame delta and game speed of 1 make one Frame() count as
    // one frame of game time, which the frame counts in the tests rely on.
    void SetUp() override {
        if (!m_WithAnimations) m_Slots.UnloadAnimations();
        g_AttractSwaps.clear();
        SpriteImageSwap_SetObserver(RecordAttractSwap);
        CabinetMode_Install(&m_ModeView);
        Attract_ResetCounters();
        ASSERT_EQ(VoTimerInit(1), 1);
        FrameTimer_Init({0, 1, 5, 20, 5});
        FrameTimer_Get()->m_DeltaFrames = 1.0f;
        GameSpeed = 1.0f;
        g_CPauseMgr.SetLevel(0);
        testsupport::CreateSteadyShellLink(m_Shell.Port());
        ASSERT_TRUE(m_Shell.Accept());
    }
    // The task system goes first: tasks that are still alive make calls while they are destroyed,
    // such as closing their movie, and the shell link, mode view and swap observer are still in
    // place then.
    void TearDown() override {
        delete m_System;
        FrameTimer_Term();
        GameSpeed = 1.0f;
        ShellMgr_Destroy();
        CabinetMode_Install(nullptr);
        SpriteImageSwap_SetObserver(nullptr);
        GameSetting_Unload();
    }
    // Overwrites m_System without deleting the old one, so a test that calls this twice must
    // delete the first system in between.
    CModeCtrl* Controller(int32_t mode) {
        m_System = new MlTaskSystem();
        return new CModeCtrl(m_System, kAttractTable, mode);
    }
    // The order of the passes matters to the tests: the title, for example, leaves its movie state
    // in Pre and starts its hold in Main of the same frame.
    void Frame() {
        m_System->RunPre();
        m_System->RunMain();
        m_System->RunDraw();
        m_System->RunPost();
        m_System->RunCleanUp();
    }
    // The attract and stage messages the shell received so far: code and payload.
    std::vector<ShellPacket> Messages() {
        std::vector<ShellPacket> out;
        ShellPacket packet;
        // Reading takes the packets out of the link, so a second call returns only what has
        // arrived since. Codes outside the attract range are dropped here and cannot be checked
        // afterwards.
        while (m_Shell.Read(&packet, 100)) {
            if (packet.code >= GAME_MSG_ATTRACT_START && packet.code <= GAME_MSG_ATTRACT_VIDEO) out.push_back(packet);
        }
        return out;
    }
    // Writes each packet as its code, then a colon and the value for each payload byte, then a
    // space: code 4 with the single byte 1 becomes "4:1 ".
    static std::string Describe(const std::vector<ShellPacket>& packets) {
        std::string text;
        for (const ShellPacket& p : packets) {
            text += std::to_string(p.code);
            for (uint8_t b : p.payload) text += ":" + std::to_string(b);
            text += " ";
        }
        return text;
    }

    IgnoreAttractCredits m_ModeView;
    FakeShell m_Shell;
    FakeMovies m_Movies;
    FakeSound m_Sound;
    LedPatternRecorder m_Leds;
    testsupport::SlotView m_Slots;
    testsupport::TempDir m_Dir;
    MlTaskSystem* m_System = nullptr;
    bool m_WithAnimations = true;
};

// The attract rows of the game's mode table.
struct AttractLoopTable {
    // The whole test table is copied first and four rows are then replaced by the real ones, so
    // modes outside the loop still start nothing.
    AttractLoopTable() {
        std::copy(std::begin(kAttractTable), std::end(kAttractTable), rows);
        for (int32_t mode : {MODE_LOGO, MODE_TITLE, MODE_TUTORIAL_OR_DEMO, MODE_RANKING}) rows[mode] = kModeTable[mode];
    }
    ModeTableRow rows[MODE_COUNT];
};

struct ModeVisit {
    int32_t mode;
    int frames;
};

class AttractLoopWithoutAnimationsTest : public AttractTasksTest {
protected:
    // The base constructor has already set the flag to true; this runs after it and before SetUp
    // reads it.
    AttractLoopWithoutAnimationsTest() { m_WithAnimations = false; }
};

TEST_F(AttractTasksTest, LogoReportsItsFramesAndEndsWithItsAnimation) {
    CModeCtrl* ctrl = Controller(MODE_LOGO);
    auto* logo = new CLogo(ctrl);
    EXPECT_EQ(LedPatternRecorder::Patterns(), std::vector<int32_t>{LED_PATTERN_ADV_LOGO});
    ASSERT_TRUE(A2dMgr_IsSlotUsed(72));
    EXPECT_EQ(A2dMgr_GetPriority(72), 7);
    EXPECT_TRUE(g_AttractSwaps.empty());  // language 0 keeps the logo

    A2dMgr_SetFrame(72, 100);
    Frame();
    A2dMgr_SetFrame(72, 240);
    Frame();
    // Frame 240 brings step 1 and frame 450 step 2, with 449 tried just below the second mark. The
    // messages are read only at the end, so their text checks order and number, not the frame on
    // which each was sent.
    EXPECT_EQ(logo->GetStep(), 1);
    A2dMgr_SetFrame(72, 449);
    Frame();
    A2dMgr_SetFrame(72, 450);
    Frame();
    EXPECT_EQ(logo->GetStep(), 2);
    EXPECT_EQ(Describe(Messages()), "4:1 4:3 4:4 ");
    EXPECT_FALSE(ctrl->IsChangePending());

    // An empty slot counts as ended.
    A2dMgr_ReleaseSlot(72);
    // The main pass alone is enough for the task to notice the empty slot and ask for the next
    // mode.
    m_System->RunMain();
    EXPECT_TRUE(ctrl->IsChangePending());
    EXPECT_EQ(ctrl->GetTargetMode(), MODE_TITLE);
    logo->Kill();
    m_System->RunCleanUp();
}

TEST_F(AttractTasksTest, LogoWithItsSceneLoadedWaitsForTheAnimationsEnd) {
    AttractLoopTable table;
    m_System = new MlTaskSystem();
    // The controller's 2D animation manager steps the slot's entity every frame.
    CModeCtrl* ctrl = new CModeCtrl(m_System, table.rows, MODE_LOGO);
    ASSERT_TRUE(A2dMgr_IsSlotUsed(72));
    int frames = 0;
    // The limit of 4000 frames only keeps the test from running forever if the change never comes.
    while (!ctrl->IsChangePending() && frames < 4000) {
        Frame();
        ++frames;
    }
    EXPECT_GE(frames, static_cast<int>(kAttractSceneFrames) - 2);
    EXPECT_LE(frames, static_cast<int>(kAttractSceneFrames) + 2);
    EXPECT_EQ(ctrl->GetTargetMode(), MODE_TITLE);
}

TEST_F(AttractLoopWithoutAnimationsTest, ComesRoundFromLogoToLogo) {
    AttractLoopTable table;
    m_System = new MlTaskSystem();
    testsupport::PrintCapture capture;
    new CModeCtrl(m_System, table.rows, MODE_LOGO);
    EXPECT_FALSE(A2dMgr_IsSlotUsed(72));
    std::vector<ModeVisit> visits = {{MODE_LOGO, 0}};
    // Far more frames than one round takes: the three-minute movie limit dominates it.
    for (int frame = 0; frame < 20000 && visits.size() < 5; ++frame) {
        Frame();
        // The frame that brings a new mode adds a visit with a count of 0, so each count leaves
        // out the frame of entry.
        if (ModeCtrl_GetMode() != visits.back().mode) {
            visits.push_back({ModeCtrl_GetMode(), 0});
        } else {
            ++visits.back().frames;
        }
    }
    // The fifth visit is the logo again, which closes the round. The checks below index the
    // visits, so a shorter list has to stop the test here.
    ASSERT_EQ(visits.size(), 5u);
    const int32_t order[] = {MODE_LOGO, MODE_TITLE, MODE_TUTORIAL_OR_DEMO, MODE_RANKING, MODE_LOGO};
    for (size_t i = 0; i < visits.size(); ++i) EXPECT_EQ(visits[i].mode, order[i]) << i;
    // The logo ends at once, the title after its hold, the tutorial at its movie's time limit.
    EXPECT_LE(visits[0].frames, 3);
    EXPECT_GE(visits[1].frames, 600);
    EXPECT_LE(visits[1].frames, 610);
    EXPECT_GE(visits[2].frames, 10800);
    EXPECT_LE(visits[2].frames, 10810);
    // Each slot's missing scene is reported once.
    int reports72 = 0;
    // Each comparison adds 0 or 1. The run enters the logo mode twice, yet the line for slot 72
    // may appear only once.
    for (const std::string& piece : capture.Pieces()) reports72 += piece.find("slot 72:") != std::string::npos;
    EXPECT_EQ(reports72, 1) << capture.Text();
}

TEST_F(AttractTasksTest, LogoAndTutorialCaptionsFollowTheLanguage) {
    AttractLanguage(m_Dir, "SPANISH");
    ASSERT_EQ(GameSetting_GetLanguage(), 3);
    Controller(MODE_LOGO);
    // The swaps are made in the constructor, so the task can be deleted at once without running a
    // frame.
    delete new CLogo(g_ModeCtrl);
    ASSERT_EQ(g_AttractSwaps.size(), 1u);
    EXPECT_EQ(g_AttractSwaps[0], std::make_pair(0x2005Fu, 0x1E0C1Du));

    g_AttractSwaps.clear();
    // The first index is the language, the second the caption. Entries left at 0 cause no swap, so
    // of the three filled here captions 0 and 6 are swapped, while 7 is passed over because the
    // language is 3.
    Tutorial_CaptionImages()[3][0] = 0x1E0001;
    Tutorial_CaptionImages()[3][6] = 0x1E0006;
    Tutorial_CaptionImages()[3][7] = 0x1E0007;  // language 1 only
    delete new CTutorial(g_ModeCtrl);
    EXPECT_EQ(g_AttractSwaps, (std::vector<std::pair<uint32_t, uint32_t>>{{0x2005C, 0x1E0001}, {0x20065, 0x1E0006}}));
    // The table is shared by the whole program and has to go back to zeros, or later tests would
    // see these images.
    Tutorial_CaptionImages()[3][0] = Tutorial_CaptionImages()[3][6] = Tutorial_CaptionImages()[3][7] = 0;
}

TEST_F(AttractTasksTest, TutorialCaptionsOfLanguageOneTakeTheirFixedImages) {
    AttractLanguage(m_Dir, "CHINESE");
    ASSERT_EQ(GameSetting_GetLanguage(), 1);
    Controller(MODE_TUTORIAL_OR_DEMO);
    delete new CTutorial(g_ModeCtrl);
    EXPECT_EQ(g_AttractSwaps, (std::vector<std::pair<uint32_t, uint32_t>>{
                                  {0x2005B, 0x1A0C81}, {0x2005D, 0x1A0C83}, {0x2005E, 0x1A0C84}}));
}

TEST_F(AttractTasksTest, MovieTasksEndAtTheMovieEndOrAfterThreeMinutes) {
    CModeCtrl* ctrl = Controller(MODE_TRAILER);
    auto* trailer = new CTrailer(ctrl, 1);
    EXPECT_EQ(m_Movies.calls, (std::vector<std::string>{"close 0", "open 0 0"}));
    m_Movies.calls.clear();
    Frame();
    Frame();
    // The task asks for the start again on each frame until the movie reports that it is playing.
    // From then on, a movie that no longer plays means the end, which is why the fake is switched
    // on before it is switched off.
    EXPECT_EQ(m_Movies.calls, (std::vector<std::string>{"start 0", "start 0"}));
    m_Movies.playing = true;
    Frame();
    EXPECT_TRUE(trailer->HasMovieStarted());
    m_Movies.calls.clear();
    Frame();
    EXPECT_TRUE(m_Movies.calls.empty());  // a started movie is not asked again
    EXPECT_FALSE(ctrl->IsChangePending());
    m_Movies.playing = false;
    Frame();
    EXPECT_TRUE(ctrl->IsChangePending());
    EXPECT_EQ(ctrl->GetTargetMode(), MODE_TITLE);
    // Deleting the system destroys the trailer, which closes its movie; that is the last call
    // checked below. The pointer is cleared because Controller() is about to replace it.
    delete m_System;
    m_System = nullptr;
    EXPECT_EQ(m_Movies.calls.back(), "close 0");

    // A movie that never plays keeps the task until the limit, game speed included.
    ctrl = Controller(MODE_TRAILER);
    auto* stuck = new CTrailer(ctrl, 1);
    GameSpeed = 4.0f;
    // 2700 frames at speed 4 make exactly 10800, three minutes at 60 frames a second. Reaching the
    // limit does not end the task yet; the next frame does. Multiples of 4 of this size are exact
    // in a float, so the elapsed time can be compared with equality.
    for (int i = 0; i < 2700; ++i) Frame();
    EXPECT_EQ(stuck->GetElapsed(), 10800.0f);
    EXPECT_FALSE(ctrl->IsChangePending());
    Frame();
    EXPECT_TRUE(ctrl->IsChangePending());
    GameSpeed = 1.0f;
}

TEST_F(AttractTasksTest, DemosCycleTheirMoviesPatternsAndMessages) {
    CModeCtrl* ctrl = Controller(MODE_TUTORIAL_OR_DEMO);
    // Each task is deleted before the next is built, so the demo number has to be kept outside the
    // task. It runs from 1 to 6 and returns to 1 on the seventh visit, while the LED pattern
    // changes after every second demo: 9 for 1 and 2, 10 for 3 and 4, 11 for 5 and 6.
    for (int32_t visit = 0; visit < 7; ++visit) delete new CDemo(ctrl);
    std::vector<std::string> opens;
    for (const std::string& call : m_Movies.calls) {
        if (call.rfind("open", 0) == 0) opens.push_back(call);
    }
    EXPECT_EQ(opens, (std::vector<std::string>{"open 0 1", "open 0 2", "open 0 3", "open 0 4", "open 0 5", "open 0 6",
                                               "open 0 1"}));
    EXPECT_EQ(LedPatternRecorder::Patterns(), (std::vector<int32_t>{9, 9, 10, 10, 11, 11, 9}));
    EXPECT_EQ(Describe(Messages()), "5:1 5:2 5:3 5:4 5:5 5:6 5:1 ");
    EXPECT_EQ(Attract_GetDemoIndex(), 1);
}

TEST_F(AttractTasksTest, DemoEndsAtTheModeFrameLimit) {
    CModeCtrl* ctrl = Controller(MODE_TUTORIAL_OR_DEMO);
    new CDemo(ctrl);
    m_Movies.playing = true;
    // Game time counts twice as fast, so the demo reaches the limit before the controller's count.
    GameSpeed = 2.0f;
    // 50 frames at speed 2 bring the demo to 100, its row's limit, without ending it; the 51st
    // goes past. The controller has counted only 51 frames by then, so the change comes from the
    // demo.
    for (int i = 0; i < 50; ++i) Frame();
    EXPECT_FALSE(ctrl->IsChangePending());
    Frame();
    EXPECT_TRUE(ctrl->IsChangePending());
    GameSpeed = 1.0f;
    EXPECT_EQ(ctrl->GetTargetMode(), MODE_RANKING);
}

TEST_F(AttractTasksTest, TutorialVariantsAlternateAndTheHowToPlayMarksSoundOnceInOrder) {
    CModeCtrl* ctrl = Controller(MODE_TUTORIAL_OR_DEMO);
    delete new CTutorial(ctrl);
    // The counter already names the variant that the next tutorial will take: the first one ran as
    // variant 0, and the one built below is variant 1, which has the captions and sounds.
    EXPECT_EQ(Attract_GetTutorialVariant(), 1);
    m_Movies.calls.clear();
    auto* tutorial = new CTutorial(ctrl);
    EXPECT_EQ(m_Movies.calls, (std::vector<std::string>{"close 0", "open 0 7", "volume 0 -57"}));
    EXPECT_EQ(Describe(Messages()), "5:7 5:8 ");
    EXPECT_EQ(LedPatternRecorder::Patterns(), (std::vector<int32_t>{6, 6}));

    Frame();  // ready, asks to play and creates the caption slot
    ASSERT_TRUE(A2dMgr_IsSlotUsed(75));
    m_Movies.playing = true;
    Frame();  // started
    // A step over the first five marks plays them on the following frames, one a frame.
    A2dMgr_SetFrame(75, 400);
    // Five marks get seven frames, and the three further ones up to 2300 get five. The spare
    // frames would show a mark that sounded twice, so exactly 5 + 3 = 8 cues may be recorded.
    for (int i = 0; i < 7; ++i) Frame();
    A2dMgr_SetFrame(75, 2300);
    for (int i = 0; i < 5; ++i) Frame();
    std::vector<int32_t> cues;
    for (const auto& played : m_Sound.played) cues.push_back(played.id);
    EXPECT_EQ(cues, (std::vector<int32_t>{0xA005C, 0xA0047, 0xA0047, 0xA0047, 0xA005C, 0xA005C, 0xA005C, 0xA0046}));
    A2dMgr_SetFrame(75, 5000);
    for (int i = 0; i < 5; ++i) Frame();
    // One last mark lies after the step to 2300, which makes 8 + 1 = 9 sounds, again with frames
    // to spare.
    EXPECT_EQ(m_Sound.played.size(), 9u);
    (void)tutorial;
}

TEST_F(AttractTasksTest, TutorialWaitsForPendingJobsAndThePause) {
    CModeCtrl* ctrl = Controller(MODE_TUTORIAL_OR_DEMO);
    auto* tutorial = new CTutorial(ctrl);
    // The pause holds back only the request to play: the tutorial still becomes ready during the
    // paused frame, and asks for its movie on the first frame after the pause.
    g_CPauseMgr.SetLevel(3);
    m_Movies.calls.clear();
    Frame();
    EXPECT_TRUE(tutorial->IsReady());
    EXPECT_TRUE(m_Movies.calls.empty());
    g_CPauseMgr.SetLevel(0);
    Frame();
    EXPECT_EQ(m_Movies.calls, std::vector<std::string>{"start 0"});
    EXPECT_FALSE(A2dMgr_IsSlotUsed(75));  // variant 0 has no captions
}

TEST_F(AttractTasksTest, TitleShowsItsMovieHoldsAndLeaves) {
    CModeCtrl* ctrl = Controller(MODE_TITLE);
    m_Movies.playing = true;
    auto* title = new CTitle(ctrl);
    EXPECT_EQ(m_Movies.calls, (std::vector<std::string>{"open 0 8", "start 0"}));
    EXPECT_EQ(LedPatternRecorder::Patterns(), std::vector<int32_t>{LED_PATTERN_ADV_TITLE});
    Frame();
    EXPECT_EQ(title->GetState(), 0);  // waits while the movie plays
    EXPECT_FALSE(A2dMgr_IsSlotUsed(73));
    m_Movies.playing = false;
    Frame();  // Pre leaves state 0 and sets up; Main starts the hold
    EXPECT_EQ(title->GetState(), 2);
    EXPECT_EQ(title->GetHold(), 600.0f);
    for (int32_t slot : {73, 74, 625}) EXPECT_TRUE(A2dMgr_IsSlotUsed(slot)) << slot;
    EXPECT_EQ(A2dMgr_GetPriority(625), 28);
    EXPECT_EQ(A2dMgr_GetSpeed(625), 0.5f);
    ASSERT_EQ(m_Sound.played.size(), 1u);
    EXPECT_EQ(m_Sound.played[0].id, 0xA0000);
    EXPECT_FLOAT_EQ(m_Sound.played[0].volume, 1.9f);

    // The hold counts real time, not game time.
    GameSpeed = 0.25f;
    // The hold of 600 loses 1 per frame even at speed 0.25: it still runs after 599 frames and
    // ends on the 600th. Counted in game time, it would have lost only 150 by then.
    for (int i = 0; i < 599; ++i) Frame();
    EXPECT_EQ(title->GetState(), 2);
    Frame();
    EXPECT_EQ(title->GetState(), 3);
    GameSpeed = 1.0f;
    // From frame 30, and the frame's 2D step has played one frame of it.
    EXPECT_EQ(A2dMgr_GetFrame(73), 29.0f);
    EXPECT_TRUE(A2dMgr_IsReverse(74));
    Frame();
    EXPECT_FALSE(ctrl->IsChangePending());
    // The closing animation runs backwards, so it ends near frame 0. Starting from 0.5, one more
    // frame takes it to its end, and only then does the title ask for the next mode.
    A2dMgr_SetFrame(73, 0.5f);
    Frame();
    EXPECT_TRUE(ctrl->IsChangePending());
    EXPECT_EQ(ctrl->GetTargetMode(), MODE_TUTORIAL_OR_DEMO);
    EXPECT_EQ(Describe(Messages()), "5:9 4:2 ");
}

TEST_F(AttractTasksTest, TitleEnteredByACreditShowsNoMovieAndClearsTheFlag) {
    CModeCtrl* ctrl = Controller(MODE_TITLE);
    ctrl->SetCreditEntry(1);
    m_Movies.playing = true;
    auto* title = new CTitle(ctrl);
    EXPECT_TRUE(m_Movies.calls.empty());
    // With the credit flag set the constructor skips state 0, the wait for the movie, although the
    // fake reports one playing. The flag is still needed until the first frame has run, and is 0
    // after it.
    EXPECT_EQ(title->GetState(), 1);
    Frame();
    EXPECT_EQ(ctrl->GetCreditEntry(), 0);
    EXPECT_TRUE(A2dMgr_IsSlotUsed(73));
    EXPECT_EQ(m_Sound.played.size(), 1u);

    // A credit while the movie plays cuts it short.
    delete title;
    ctrl->SetCreditEntry(0);
    m_Movies.calls.clear();
    title = new CTitle(ctrl);
    Frame();
    EXPECT_EQ(title->GetState(), 0);
    // The fake movie keeps playing throughout, so only the credit can bring the title out of state
    // 0. The movie then has to be closed by the task, which gives the final "close 0".
    ctrl->SetCreditEntry(1);
    Frame();
    EXPECT_EQ(title->GetState(), 2);
    EXPECT_EQ(m_Movies.calls, (std::vector<std::string>{"open 0 8", "start 0", "close 0"}));
}

TEST_F(AttractTasksTest, RankingInTheAttractLoopEndsItsModeAfterItsTime) {
    CModeCtrl* ctrl = Controller(MODE_RANKING);
    auto* ranking = new CRanking(ctrl, 1, 1);
    EXPECT_EQ(LedPatternRecorder::Patterns(), std::vector<int32_t>{LED_PATTERN_ADV_LOGO});
    // The ranking stays for 660 frames: 659 leave it on screen and the next one ends it with 0
    // remaining.
    for (int i = 0; i < 659; ++i) Frame();
    EXPECT_FALSE(ctrl->IsChangePending());
    EXPECT_FALSE(A2dMgr_IsSlotUsed(685));  // no highlight in the attract loop
    Frame();
    EXPECT_TRUE(ctrl->IsChangePending());
    EXPECT_EQ(ctrl->GetTargetMode(), MODE_LOGO);
    EXPECT_EQ(ranking->GetRemaining(), 0.0f);
    // In the attract loop the ranking asks the controller for the next mode and does not tell the
    // game manager that it is done.
    EXPECT_FALSE(GmMgr_IsRankingDone());
}

TEST_F(AttractTasksTest, EndingScreenAsksTheGameManagerOnceFinished) {
    testsupport::FakeAutoPlayGame game;
    CModeCtrl* ctrl = Controller(MODE_GAME);
    auto* ending = new CEndingScreen(ctrl);
    Frame();
    EXPECT_TRUE(game.requests.empty());
    // A frame without this call requests nothing. After it the request is made once, and neither
    // another frame nor a second finish adds to it.
    EndingScreen_Finish();
    Frame();
    EXPECT_EQ(game.requests, std::vector<int32_t>{8});
    (void)ending;
    Frame();
    EndingScreen_Finish();  // gone: nothing happens
    EXPECT_EQ(game.requests.size(), 1u);
}

}  // namespace
