/*
 * Exercises the lamp code in layers, from single instructions up to the bytes a board receives.
 * Hand-written programs run on a lone CLEDBase, while table patterns are started with PlayPattern,
 * advanced by CLEDManager::Update and read back from a group's m_Output, from the remembered
 * channel patterns or as shell messages. The last layer drives CPanelMgr inside a task tree, with
 * and without a board. A group holds a background and an interrupt program side by side, and
 * blinks read a timer kept in the manager, so the exact number of updates between two calls
 * decides the expected values.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "cabinet/led/led_manager.h"
#include "cabinet/led/led_patterns.h"
#include "cabinet/led/panel_mgr.h"
#include "cabinet/led/panel_mgr_services.h"
#include "cabinet/shell/shell_messages.h"
#include "cabinet/shell/shell_mgr.h"
#include "framework/task/ml_task_system.h"
#include "game/game_mgr_services.h"
#include "platform/serial/serial_port.h"
#include "support/cabinet/cabinet_fakes.h"
#include "support/cabinet/fake_shell.h"
#include "support/cabinet/led_rig.h"
#include "support/framework/print_capture.h"
#include "support/game/fake_managers.h"
#include "support/cabinet/steady_shell_link.h"

using testsupport::FakeGameMgr;
using testsupport::FakeModeView;
using testsupport::FakeShell;
using testsupport::LedCommands;
using testsupport::LedFrame;
using testsupport::LedRig;
using testsupport::PrintCapture;
using testsupport::ShellPacket;

namespace {

constexpr int32_t kSet = LED_OP_SET;
constexpr int32_t kWait = LED_OP_WAIT;
constexpr int32_t kLoop = LED_OP_LOOP;
constexpr int32_t kEnd = LED_OP_END;
constexpr int32_t kForever = LED_WAIT_FOREVER;

// Output values of a group over `frames` frames of one real-time frame each.
std::vector<int32_t> Outputs(CLEDBase& group, int frames) {
    // Steps one group on its own, so no manager update runs between the samples. The value is read
    // after each step because several instructions can run within one frame and only the last one
    // set is visible.
    std::vector<int32_t> values;
    for (int i = 0; i < frames; ++i) {
        group.RunProgram();
        values.push_back(group.m_Output);
    }
    return values;
}

// Unlike Outputs, this goes through the manager, so the shared blink timer advances by one per
// frame and a later call continues from where the previous one stopped. Expected values therefore
// depend on the frames already run in the same test.
std::vector<int32_t> RunFrames(CLEDManager& lamps, CLEDBase& group, int frames) {
    std::vector<int32_t> values;
    for (int i = 0; i < frames; ++i) {
        lamps.Update();
        values.push_back(group.m_Output);
    }
    return values;
}

// The parentheses matter: braces would build a two-element vector holding value and count instead
// of count copies of value.
std::vector<int32_t> Repeat(int32_t value, int count) {
    return std::vector<int32_t>(static_cast<size_t>(count), value);
}

std::vector<int32_t> Join(std::initializer_list<std::vector<int32_t>> parts) {
    std::vector<int32_t> all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// -1 stands for no background program. It cannot be confused with a pattern, since ids start at 0,
// which is INSERT_COIN.
int32_t BackgroundId(const CLEDBase& group) {
    return group.m_Background ? group.m_Background->m_PatternId : -1;
}

int32_t InterruptId(const CLEDBase& group) {
    return group.m_Interrupt ? group.m_Interrupt->m_PatternId : -1;
}

// Common state for tests that need no board: the rig is built with false, console text is captured
// and the mode starts at 1. A test that checks a message creates its own PrintCapture just before
// the step it watches.
class LedLamps : public testing::Test {
protected:
    LedRig m_Rig{false};
    PrintCapture m_Quiet;
    FakeModeView m_Mode{1};
};

}  // namespace

TEST_F(LedLamps, ProgramInstructions) {
    struct Case {
        const char* what;
        std::vector<int32_t> program;
        // Shared timer value while the program runs. A blink with period 180 shows its first value
        // for 0 to 89 and its second for 90 to 179, and 180 starts over. A cycle of 540 has five
        // spans of 108, so 107 still gives the first value and 108 the second.
        float timer;
        std::vector<int32_t> outputs;
    };
    // A wait counts the frame it starts in, and the next instruction runs in the frame it ends, so
    // a wait of n shows the value before it for n - 1 frames. In the second case 1 with a wait of
    // 3 shows twice and 2 with a wait of 2 once: 1, 1, 2. In the third case the 2 has a wait of 1,
    // so the loop overwrites it with 1 in the same frame and it is never seen.
    const std::vector<Case> cases = {
        {"set then wait for good", {kSet, 3, kWait, 2, kSet, 5, kWait, kForever}, 0, {3, 5, 5, 5}},
        {"a wait counts the frame it starts in",
         {kSet, 1, kWait, 3, kSet, 2, kWait, 2, kLoop},
         0,
         {1, 1, 2, 1, 1, 2, 1}},
        {"a one-frame wait ends in the frame it starts",
         {kSet, 1, kWait, 2, kSet, 2, kWait, 1, kLoop},
         0,
         {1, 1, 1, 1}},
        {"end keeps the last value", {kSet, 4, kEnd}, 0, {4, 4, 4}},
        {"a loop whose waits all end in one frame stops at its second pass",
         {kSet, 1, kWait, 1, kSet, 2, kWait, 1, kLoop},
         0,
         {2, 2, 2}},
        {"a loop without waits stops at its second pass", {kSet, 3, kLoop}, 0, {3, 3}},
        {"several steps in one frame", {kSet, 1, kSet, 2, kSet, 6, kWait, kForever}, 0, {6, 6}},
        {"blink: first half", {LED_OP_BLINK, 2, 1, 180}, 89, {2}},
        {"blink: second half", {LED_OP_BLINK, 2, 1, 180}, 90, {1}},
        {"blink codes 5 to 11 alike", {11, 2, 1, 180}, 179.5f, {1}},
        {"blink: next period", {7, 2, 1, 180}, 180, {2}},
        {"cycle: first fifth", {LED_OP_CYCLE, 1, 6, 2, 1, 7, 540}, 107, {1}},
        {"cycle: second fifth", {LED_OP_CYCLE, 1, 6, 2, 1, 7, 540}, 108, {6}},
        {"cycle: third fifth", {LED_OP_CYCLE, 1, 6, 2, 1, 7, 540}, 216, {2}},
        {"cycle: last fifth", {LED_OP_CYCLE, 1, 6, 2, 1, 7, 540}, 539, {7}},
    };
    for (const Case& c : cases) {
        // The group keeps a pointer to this timer and a request writes through it, so each case
        // works on a copy.
        float timer = c.timer;
        CLEDBase group(LED_GROUP_ID_LEVER, nullptr, &timer);
        group.Request(3, c.program.data(), false, "TEST");
        EXPECT_EQ(timer, 0.0f) << c.what << ": a background request restarts the shared timer";
        // The request has just zeroed the timer. Without putting the case's value back, every
        // blink and cycle row would show its first value.
        timer = c.timer;
        EXPECT_EQ(Outputs(group, static_cast<int>(c.outputs.size())), c.outputs) << c.what;
    }
    // 99 is no known instruction. The set before it still takes effect, then the program is
    // dropped: the output stays 2, the background is empty and the message carries the name given
    // to Request.
    const int32_t unknown[] = {kSet, 2, 99, 0};
    CLEDBase group(LED_GROUP_ID_OUTER_LIGHT, nullptr, nullptr);
    group.Request(3, unknown, false, "BROKEN");
    // Created after the request, so the text found below must come from running the program and
    // not from accepting it.
    PrintCapture capture;
    EXPECT_EQ(Outputs(group, 2), (std::vector<int32_t>{2, 2}));
    EXPECT_FALSE(group.m_Background.has_value());
    EXPECT_NE(capture.Text().find("BROKEN"), std::string::npos);
}

TEST_F(LedLamps, InterruptsRunBeforeTheBackgroundWhichThenRestarts) {
    // The background is interrupted after 3 of the 4 frames that a wait of 5 shows. A resumed
    // program would show 1 just once more, whereas four more frames of 1 prove that it starts from
    // its first instruction.
    const int32_t background[] = {kSet, 1, kWait, 5, kSet, 2, kWait, kForever};
    const int32_t interrupt[] = {kSet, 7, kWait, 3, kEnd};
    CLEDBase group(LED_GROUP_ID_OUTER_LIGHT, nullptr, nullptr);
    group.Request(3, background, false, "BG");
    EXPECT_EQ(Outputs(group, 3), (std::vector<int32_t>{1, 1, 1}));
    // The third argument puts the program in the interrupt slot. With false it would replace the
    // background, and nothing would be left to return to.
    group.Request(37, interrupt, true, "INT");
    // The interrupt ends on its third frame and the background starts over in the same frame.
    EXPECT_EQ(Outputs(group, 8), (std::vector<int32_t>{7, 7, 1, 1, 1, 1, 2, 2}));
    EXPECT_FALSE(group.m_Interrupt.has_value());
}

TEST_F(LedLamps, InsertCoinIsOnlyReplacedByItself) {
    CLEDManager lamps;
    lamps.PlayPattern(LED_PATTERN_INSERT_COIN);
    // Runs partway into the pattern so that m_Step is no longer 0. Otherwise a refused request
    // could not be told from a restart.
    RunFrames(lamps, lamps.m_GunBaseSupport, 15);
    // Both of these are interrupts with a gun-base program, so only the rule protecting a running
    // INSERT_COIN can keep them out.
    lamps.PlayPattern(LED_PATTERN_PUSH_START);
    lamps.PlayPattern(LED_PATTERN_PLAYER_DAMAGE);
    EXPECT_EQ(InterruptId(lamps.m_GunBaseSupport), LED_PATTERN_INSERT_COIN);
    EXPECT_EQ(lamps.m_GunBaseSupport.m_Interrupt->m_Step, 6) << "still running where it was";
    lamps.PlayPattern(LED_PATTERN_INSERT_COIN);
    EXPECT_EQ(lamps.m_GunBaseSupport.m_Interrupt->m_Step, 0) << "restarted";
    // Long enough for the interrupt to end by itself. The protection goes with it, so PUSH_START
    // is accepted afterwards, and PLAYER_DAMAGE can then replace PUSH_START.
    RunFrames(lamps, lamps.m_GunBaseSupport, 40);
    EXPECT_EQ(InterruptId(lamps.m_GunBaseSupport), -1);
    lamps.PlayPattern(LED_PATTERN_PUSH_START);
    EXPECT_EQ(InterruptId(lamps.m_GunBaseSupport), LED_PATTERN_PUSH_START);
    lamps.PlayPattern(LED_PATTERN_PLAYER_DAMAGE);
    EXPECT_EQ(InterruptId(lamps.m_GunBaseSupport), LED_PATTERN_PLAYER_DAMAGE);
}

TEST_F(LedLamps, DamageDuringStageOneFlashesThenTheBlinkGoesOn) {
    CLEDManager lamps;
    lamps.PlayPattern(LED_PATTERN_STAGE1);
    // STAGE1 blinks 2 and 1 with a period of 180, so 100 frames give 90 of the first value and 10
    // of the second, leaving the timer at 100.
    EXPECT_EQ(RunFrames(lamps, lamps.m_GunBaseSupport, 100), Join({Repeat(2, 90), Repeat(1, 10)}));
    lamps.PlayPattern(LED_PATTERN_PLAYER_DAMAGE);
    // Each wait ends in the frame where the next one starts, so every value shows for 9 frames.
    const std::vector<int32_t> flash = Join({Repeat(0, 9), Repeat(7, 9), Repeat(0, 9), Repeat(7, 9)});
    // 36 frames of flash and 14 of the returning blink. The flash takes the timer from 100 to 136,
    // which lies in the 90 to 179 half.
    std::vector<int32_t> seen = RunFrames(lamps, lamps.m_GunBaseSupport, 50);
    EXPECT_EQ(std::vector<int32_t>(seen.begin(), seen.begin() + 36), flash);
    // STAGE1 again from frame 136 of the shared timer, which the interrupt left running: the second
    // half of the blink.
    EXPECT_EQ(std::vector<int32_t>(seen.begin() + 36, seen.end()), Repeat(1, 14));
    // 100 + 50 updates: an interrupt neither stops nor resets the timer, unlike a new background.
    EXPECT_EQ(lamps.m_BlinkTimer, 150.0f);
    EXPECT_EQ(lamps.m_Remembered1, 1);
}

TEST_F(LedLamps, ANewBackgroundRestartsTheBlinkPeriod) {
    CLEDManager lamps;
    lamps.PlayPattern(LED_PATTERN_STAGE1);
    // Stops at 130, inside the second half of the blink, so that a missing reset would show.
    // STAGE2 would then begin with 50 frames of 7 instead of 90 of 2.
    RunFrames(lamps, lamps.m_GunBaseSupport, 130);
    lamps.PlayPattern(LED_PATTERN_STAGE2);
    EXPECT_EQ(lamps.m_BlinkTimer, 0.0f);
    // One frame more than the period of 180, to see the blink wrap back to its first value.
    EXPECT_EQ(RunFrames(lamps, lamps.m_GunBaseSupport, 181),
              Join({Repeat(2, 90), Repeat(7, 90), Repeat(2, 1)}));
    EXPECT_EQ(lamps.m_Lever.m_Output, 7);
}

// STAGE is a request to choose: the group ends up holding the id of the chosen pattern, not that
// of STAGE. Stage 3 is the one shown to depend on the scene, with scene 3 giving STAGE4 and scene
// 4 STAGE4_BOSS. Without a game, or with a stage such as -1 or 7, the result is STAGE1.
TEST_F(LedLamps, StagePatternFollowsTheStageAndScene) {
    struct Case {
        bool game;
        int32_t stage;
        int32_t scene;
        int32_t pattern;
    };
    const Case cases[] = {
        {false, 0, 0, LED_PATTERN_STAGE1}, {true, 0, 9, LED_PATTERN_STAGE1},
        {true, 1, 0, LED_PATTERN_STAGE2},  {true, 2, 7, LED_PATTERN_STAGE3},
        {true, 3, 3, LED_PATTERN_STAGE4},  {true, 3, 4, LED_PATTERN_STAGE4_BOSS},
        {true, -1, 4, LED_PATTERN_STAGE1}, {true, 7, 0, LED_PATTERN_STAGE1},
    };
    for (const Case& c : cases) {
        CLEDManager lamps;
        // Constructed only for the cases that want a game, so the first case runs with no game
        // manager at all. It goes away at the end of each round, which keeps the cases
        // independent.
        std::optional<FakeGameMgr> game;
        if (c.game) {
            game.emplace();
            game->stage = c.stage;
            game->scene = c.scene;
        }
        lamps.PlayPattern(LED_PATTERN_STAGE);
        EXPECT_EQ(BackgroundId(lamps.m_GunBaseSupport), c.pattern) << c.stage << "/" << c.scene;
        EXPECT_EQ(BackgroundId(lamps.m_Lever), c.pattern) << c.stage << "/" << c.scene;
    }
}

TEST_F(LedLamps, PatternsWithoutProgramsChangeNothing) {
    CLEDManager lamps;
    // STAGE3 has a program for all three groups, so a change to any of them would be noticed.
    lamps.PlayPattern(LED_PATTERN_STAGE3);
    RunFrames(lamps, lamps.m_GunBaseSupport, 5);
    PrintCapture capture;
    // 1, 3, 29 and 31 are real patterns whose table rows have no program. 39 is the first id past
    // the table, and the last value is -1 seen as unsigned, which a signed range check could let
    // through.
    for (uint32_t id : {1u, 3u, 29u, 31u, 39u, 1000u, 0xFFFFFFFFu}) {
        lamps.PlayPattern(id);
        EXPECT_EQ(BackgroundId(lamps.m_GunBaseSupport), LED_PATTERN_STAGE3) << id;
        EXPECT_EQ(BackgroundId(lamps.m_Lever), LED_PATTERN_STAGE3) << id;
        EXPECT_EQ(BackgroundId(lamps.m_OuterLight), LED_PATTERN_STAGE3) << id;
        EXPECT_EQ(InterruptId(lamps.m_GunBaseSupport), -1) << id;
    }
    EXPECT_NE(capture.Text().find("no lamp pattern 39"), std::string::npos);
    // A pattern leaves the groups it has no program for alone.
    lamps.PlayPattern(LED_PATTERN_LEVER_NO_ITEM);
    EXPECT_EQ(InterruptId(lamps.m_Lever), LED_PATTERN_LEVER_NO_ITEM);
    EXPECT_EQ(InterruptId(lamps.m_GunBaseSupport), -1);
    EXPECT_EQ(InterruptId(lamps.m_OuterLight), -1);
}

TEST_F(LedLamps, PatternsThatHoldTheirLastValue) {
    CLEDManager lamps;
    lamps.PlayPattern(LED_PATTERN_BOSS_MARKER_ALL_DESTROYED);
    EXPECT_EQ(RunFrames(lamps, lamps.m_OuterLight, 200), Repeat(2, 200));
    // m_Step counts program words, not instructions. A set and a wait take two words each, so
    // after set, wait and set it stands at 6, on the final wait.
    EXPECT_EQ(lamps.m_OuterLight.m_Background->m_Step, 6) << "set red again, then wait for good";
    lamps.PlayPattern(LED_PATTERN_STAGE_RESULT_DECIDED);
    const auto outer = RunFrames(lamps, lamps.m_OuterLight, 60);
    // The pattern flashes in spans of 9 frames and then ends on 7, which fills the remaining 60 -
    // 27 = 33 frames. Ending removes the program but leaves m_Output alone, so the lamp stays lit
    // with no background.
    EXPECT_EQ(outer, Join({Repeat(0, 9), Repeat(7, 9), Repeat(0, 9), Repeat(7, 33)}));
    EXPECT_EQ(outer.back(), 7);
    EXPECT_FALSE(lamps.m_OuterLight.m_Background.has_value());
    EXPECT_EQ(lamps.m_GunBaseSupport.m_Output, 2) << "left alone by a pattern without a gun-base program";
}

TEST_F(LedLamps, LampValuesOnTheBoardAndTheOuterLights) {
    struct Case {
        int32_t value;
        int32_t boardPattern;  // -1: no change
        int64_t outerMask;     // -1: no change
    };
    // The outer mask is built from the low three bits of the value: 1 gives 0x800, 2 gives 0x2000
    // and 4 gives 0x1000, so 3 gives 0x2800. Value 9 shares the mask of 3 but has its own board
    // pattern. Values 11 and 12 map to board patterns 10 and 11 and have no outer mask.
    const Case cases[] = {
        {0, 0, 0},      {1, 1, 0x800},  {2, 2, 0x2000}, {3, 3, 0x2800}, {4, 4, 0x1000},
        {5, 5, 0x1800}, {6, 6, 0x3000}, {7, 7, 0x3800}, {8, -1, -1},    {9, 9, 0x2800},
        {10, -1, -1},   {11, 10, -1},   {12, 11, -1},   {13, -1, -1},   {-1, -1, -1},
    };
    CLEDManager lamps;
    for (const Case& c : cases) {
        EXPECT_EQ(LedBoardPatternOfValue(c.value), c.boardPattern) << c.value;
        EXPECT_EQ(LedOuterMaskOfValue(c.value), c.outerMask) << c.value;
        // 23 is not a result of any row, so finding it afterwards proves that the channel was not
        // written. The gun base feeds channel 1 and the lever channel 2.
        lamps.SetChannel1Pattern(23);
        lamps.SetChannel2Pattern(23);
        lamps.m_GunBaseSupport.m_Output = c.value;
        lamps.m_Lever.m_Output = c.value;
        lamps.m_GunBaseSupport.ApplyOutput();
        lamps.m_Lever.ApplyOutput();
        const int32_t expected = c.boardPattern >= 0 ? c.boardPattern : 23;
        EXPECT_EQ(lamps.m_Remembered1, expected) << c.value;
        EXPECT_EQ(lamps.m_Remembered2, expected) << c.value;
    }
}

TEST_F(LedLamps, StartLampsFollowTriggersModeAndPlayState) {
    FakeGameMgr game;
    CLEDManager lamps;
    struct Case {
        int32_t mode;
        int32_t state;
        int32_t lamps;
    };
    // In mode 6 the play state decides: 14 lights both lamps, while 5, 7 and 16 leave them dark.
    // Modes 1 and 2 are checked with state 0 only.
    for (const Case& c :
         {Case{1, 0, 0}, Case{2, 0, 1}, Case{6, 5, 0}, Case{6, 16, 0}, Case{6, 14, 1}, Case{6, 7, 0}}) {
        m_Mode.mode = c.mode;
        game.state = c.state;
        lamps.UpdateStartLamps();
        EXPECT_EQ(lamps.m_StartLamps[0], c.lamps) << c.mode << "/" << c.state;
        EXPECT_EQ(lamps.m_StartLamps[1], c.lamps) << c.mode << "/" << c.state;
    }
    m_Mode.mode = 6;
    game.state = 8;
    // A leftover value, to show that state 8 clears the timer. The blink in state 9 starts with a
    // full dark span only because it begins from 0.
    lamps.m_StartLampTimer = 33.0f;
    lamps.UpdateStartLamps();
    EXPECT_EQ(lamps.m_StartLampTimer, 0.0f);
    game.state = 9;
    std::vector<int32_t> blink;
    // State 9 alternates 10 frames off and 10 on, so 40 calls cover two periods.
    for (int i = 0; i < 40; ++i) {
        lamps.UpdateStartLamps();
        blink.push_back(lamps.m_StartLamps[0]);
    }
    EXPECT_EQ(blink, Join({Repeat(0, 10), Repeat(1, 10), Repeat(0, 10), Repeat(1, 10)}));
}

// The outer lights reach the shell as colour messages, one per change.
TEST(LedOuterLights, OneShellMessagePerColourChange) {
    LedRig rig(false);
    PrintCapture quiet;
    FakeModeView mode(1);
    FakeShell shell;
    testsupport::CreateSteadyShellLink(shell.Port());
    ASSERT_TRUE(shell.Accept());
    ShellPacket packet;
    ASSERT_TRUE(shell.Read(&packet));  // launched
    std::vector<int32_t> codes;
    // Runs the shell manager once, then reads until nothing more arrives in time. Other messages
    // are skipped, so only the colour codes are compared, in the order they came.
    auto collect = [&] {
        ShellMgr_Update();
        while (shell.Read(&packet, 20)) {
            if (packet.code == GAME_MSG_OUTER_LIGHT_COLOR && packet.payload.size() == 1)
                codes.push_back(packet.payload[0]);
        }
    };
    {
        // The inner scope destroys the lamp manager before the last collect, so a message sent
        // during its teardown would still be counted.
        CLEDManager lamps;
        for (int i = 0; i < 5; ++i) lamps.Update();
        collect();
        EXPECT_EQ(codes, (std::vector<int32_t>{0})) << "the first colour always goes out";
        lamps.PlayPattern(LED_PATTERN_STAGE3);  // red for good
        for (int i = 0; i < 30; ++i) lamps.Update();
        lamps.PlayPattern(LED_PATTERN_STAGE4_BOSS);  // purple shows as magenta
        for (int i = 0; i < 30; ++i) lamps.Update();
        lamps.PlayPattern(LED_PATTERN_ADV_LOGO);  // off and blue, 10 frames each
        // Each wait of 10 shows for 9 frames, so 36 frames hold off, blue, off, blue and the last
        // 4 are off again. That makes five messages, and the lamps are already off at teardown.
        for (int i = 0; i < 40; ++i) lamps.Update();
        // The colours of 100 updates are read in one go, so each change has to arrive as its own
        // message and not be merged into the latest colour.
        collect();
    }
    collect();
    // Red 1, magenta 5, then off 0 / blue 2 alternating; off at teardown is no change.
    EXPECT_EQ(codes, (std::vector<int32_t>{0, 1, 5, 0, 2, 0, 2, 0}));
    ShellMgr_Destroy();
}

// Callers need not check whether the panel manager exists: the calls made here, Kill included,
// return without effect, and Get gives null.
TEST(LedPanelMgr, EntryPointsDoNothingWithoutTheManager) {
    LedRig rig(false);
    ASSERT_FALSE(PanelMgr_Exists());
    PanelMgr_PlayLedPattern(LED_PATTERN_STAGE);
    PanelMgr_StartStage();
    PanelMgr_ActionEventFailed();
    PanelMgr_Kill();
    EXPECT_EQ(PanelMgr_Get(), nullptr);
}

TEST(LedPanelMgr, RunsTheLampsInTheTaskTreeAndSwitchesThemOffWhenKilled) {
    LedRig rig;
    ASSERT_TRUE(rig.Board().Ok());
    FakeModeView mode(1);
    MlTaskSystem tasks;
    MlTask* root = new MlTask(&tasks);
    PanelMgr_Create(root);
    ASSERT_TRUE(PanelMgr_Exists());
    CPanelMgr* panel = PanelMgr_Get();
    ASSERT_TRUE(panel->m_LedManager->m_Port->IsOpen());

    struct EntryCase {
        void (*entry)();
        int32_t pattern;
    };
    // No game manager is set up here, so starting a stage falls back to STAGE1. All five patterns
    // are backgrounds with a gun-base program, which lets one group serve for every check.
    const EntryCase entries[] = {
        {PanelMgr_StartStage, LED_PATTERN_STAGE1},
        {PanelMgr_StartBossMarker, LED_PATTERN_BOSS_MARKER_START},
        {PanelMgr_EndBossMarker, LED_PATTERN_BOSS_MARKER_ALL_DESTROYED},
        {PanelMgr_ActionEventFailed, LED_PATTERN_ACT_EVENT_FAILED},
        {PanelMgr_ActionEventSucceeded, LED_PATTERN_ACT_EVENT_SUCCEEDED},
    };
    for (const EntryCase& c : entries) {
        c.entry();
        EXPECT_EQ(BackgroundId(panel->m_LedManager->m_GunBaseSupport), c.pattern);
    }
    PanelMgr_PlayLedPattern(LED_PATTERN_STAGE2);
    // Eight updates make one round of a colour frame (63) and a periodic frame (A6), after the
    // single start-up frame (A0). The ninth starts the next round and gives the second colour
    // frame.
    for (int i = 0; i < 9; ++i) panel->Main();
    const auto running = rig.Frames();
    ASSERT_EQ(LedCommands(running), "A0 63 A6 63");
    // The first three bytes belong to channel 1 and the last three to channel 2: STAGE2 starts the
    // gun base at 2, sent as 255, 0, 0, and holds the lever at 7, sent as three times 255.
    EXPECT_EQ(running[3].data, (std::vector<uint8_t>{255, 0, 0, 255, 255, 255}));

    // The manager is checked as gone only after RunCleanUp, the step that carries out the kill.
    // Its frames can then be read from the board.
    PanelMgr_Kill();
    tasks.RunCleanUp();
    EXPECT_FALSE(PanelMgr_Exists());
    // Both all-off frames (the lamp manager's and the board's) reach the board before the close.
    const auto closing = rig.Frames();
    ASSERT_EQ(LedCommands(closing), "63 63");
    for (const LedFrame& frame : closing) EXPECT_EQ(frame.data, std::vector<uint8_t>(6, 0));
    PanelMgr_PlayLedPattern(LED_PATTERN_STAGE);  // after the kill: nothing
    tasks.KillRoots();
    tasks.RunCleanUp();
}

TEST(LedPanelMgr, WithoutABoardTheGameGoesOn) {
    // The cast gives both list elements the type const char*. A bare nullptr beside a string
    // literal would leave the list without a common element type, and the loop would not compile.
    for (const char* path : {static_cast<const char*>(nullptr), "/nonexistent/ttyLED"}) {
        LedRig rig(false);
        PrintCapture capture;
        FakeModeView mode(1);
        serialport::SetComPortPath(1, path);
        MlTaskSystem tasks;
        MlTask* root = new MlTask(&tasks);
        PanelMgr_Create(root);
        CPanelMgr* panel = PanelMgr_Get();
        ASSERT_NE(panel, nullptr);
        EXPECT_FALSE(panel->m_LedManager->m_Port->IsOpen());
        EXPECT_EQ(panel->m_LedManager->m_Port->Open(1), LED_SERIAL_ERROR_OPEN);
        PanelMgr_PlayLedPattern(LED_PATTERN_ADV_MOVIE);
        for (int i = 0; i < 50; ++i) panel->Main();
        // ADV_MOVIE starts the gun base at lamp value 12, which is board pattern 11. The pattern
        // logic runs as usual, and the output buffer is still emptied, so frames do not pile up
        // behind a closed port.
        EXPECT_EQ(panel->m_LedManager->m_Remembered1, 11);
        EXPECT_EQ(panel->m_LedManager->m_Port->m_OutputLength, 0u);
        EXPECT_NE(capture.Text().find("cannot open COM1"), std::string::npos);
        tasks.KillRoots();
        tasks.RunCleanUp();
        EXPECT_FALSE(PanelMgr_Exists());
        // The port mapping is set through a free function and outlives the rig's users in this
        // round, so it is cleared before the next one.
        serialport::SetComPortPath(1, nullptr);
    }
}

// Every named pattern: its name, its kind, the groups it has a program for, and what each of
// them shows in its first frame (-1: no program).
TEST(LedPatternTable, NamesKindsAndFirstValues) {
    struct Row {
        const char* name;
        bool interrupt;
        // In the order gun base, lever, outer light.
        int32_t first[3];
    };
    // The row index is the pattern id, so the order must match the ids. A surplus row does not
    // compile, and a missing one leaves a null name that fails the comparison.
    const Row rows[LED_PATTERN_COUNT] = {
        {"INSERT_COIN", true, {0, -1, 0}},
        {"START_CREDIT", true, {-1, -1, -1}},
        {"PUSH_START", true, {0, -1, 0}},
        {"ADV_GAME", false, {-1, -1, -1}},
        {"ADV_LOGO", false, {2, -1, 0}},
        {"ADV_TITLE", false, {0, -1, 0}},
        {"ADV_MOVIE", false, {12, -1, 0}},
        {"LOADING", false, {11, -1, 0}},
        {"STAGE", false, {-1, -1, -1}},
        {"STAGE1", false, {2, 1, -1}},
        {"STAGE2", false, {2, 7, -1}},
        {"STAGE3", false, {0, 6, 2}},
        {"STAGE4", false, {1, 9, 1}},
        {"STAGE4_BOSS", false, {11, 9, 9}},
        {"STAGE_SELECT", false, {11, -1, 2}},
        {"STAGE_SELECT_DECIDED", false, {0, -1, 0}},
        {"STAGE_RESULT", false, {11, -1, 2}},
        {"STAGE_RESULT_DECIDED", false, {-1, -1, 0}},
        {"STAGE_RESULT_AFFINITY", false, {-1, -1, 2}},
        {"CONTINUE", false, {2, -1, 2}},
        {"CONTINUE_FINISHED", false, {2, -1, 9}},
        {"BOSS_MARKER_START", false, {0, -1, 3}},
        {"BOSS_MARKER_ALL_DESTROYED", false, {2, -1, 2}},
        {"ACT_START", false, {9, -1, 9}},
        {"ACT_ICON", false, {9, -1, 9}},
        {"ACT_ICON_AFTER", false, {2, -1, -1}},
        {"ACT_EVENT_FAILED", false, {7, -1, 1}},
        {"ACT_EVENT_SUCCEEDED", false, {11, -1, 2}},
        {"LEVER_INTRODUCE", false, {9, 2, -1}},
        {"LEVER_INTRODUCE_ICON", false, {-1, -1, -1}},
        {"LEVER_ITEM_SHOCKWAVE", false, {11, -1, -1}},
        {"LEVER_ITEM_ENERGYSHIELD", false, {-1, -1, -1}},
        {"LEVER_NO_ITEM", true, {-1, 6, -1}},
        {"NAME_ENTRY", false, {11, -1, 2}},
        {"NAME_ENTRY_FINISHED", false, {0, -1, 7}},
        {"RANKING", false, {11, -1, 2}},
        {"GAMEOVER", false, {1, -1, 0}},
        {"PLAYER_DAMAGE", true, {0, -1, 0}},
        {"STAFF_ROLL", false, {0, -1, 0}},
    };
    LedRig rig(false);
    for (uint32_t id = 0; id < static_cast<uint32_t>(LED_PATTERN_COUNT); ++id) {
        const LedPattern* pattern = LedPattern_Find(id);
        ASSERT_NE(pattern, nullptr);
        EXPECT_STREQ(pattern->name, rows[id].name) << id;
        EXPECT_EQ(pattern->interrupt, rows[id].interrupt) << rows[id].name;
        for (int32_t group = 0; group < 3; ++group) {
            float timer = 0.0f;
            CLEDBase lamps(group + 1, nullptr, group == LED_GROUP_OUTER_LIGHT ? nullptr : &timer);
            // A preset that no program produces here. Starting from 0, a group without a program
            // would look the same as one that sets its lamps to off.
            lamps.m_Output = -1;
            // Interrupt patterns are requested as backgrounds too: the group is new and empty, so
            // the slot makes no difference to the first value. With the timer at 0, a blink shows
            // its first colour.
            if (pattern->programs[group] != nullptr)
                lamps.Request(static_cast<int32_t>(id), pattern->programs[group], false, pattern->name);
            lamps.RunProgram();
            EXPECT_EQ(lamps.m_Output, rows[id].first[group]) << rows[id].name << " group " << group;
        }
    }
    EXPECT_EQ(LedPattern_Find(LED_PATTERN_COUNT), nullptr);
}
