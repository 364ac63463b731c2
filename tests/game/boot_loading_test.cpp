/*
 * Drives the boot loading steps one state at a time and checks the printed progress lines, the
 * order of the resource requests and the handover to the logo. BootLoadingStep takes a state and
 * returns the next, so a test can begin in the middle, for example at 4 for the bank jobs or 6 for
 * the scenes. Shaders, scenes and sprite sets are answered by a fake set of hooks, while jobs,
 * settings and the shell link use the real managers. Step 0 also resets the screen's counters, so
 * a test of the dots or the held picture has to run it first.
 */
#include "game/boot_loading.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cabinet/shell/shell_messages.h"
#include "cabinet/shell/shell_mgr.h"
#include "cabinet/sysdata/sys_data.h"
#include "game/game_setting.h"
#include "framework/task/ml_task_system.h"
#include "game/job_mgr.h"
#include "game/mode_ctrl.h"
#include "scenegfx/font/ka_debug_text.h"
#include "support/cabinet/fake_shell.h"
#include "support/framework/print_capture.h"
#include "support/cabinet/steady_shell_link.h"

namespace {

struct PrintedLine {
    int32_t x, y;
    std::string text;
};
std::vector<PrintedLine> g_Printed;
void RecordPrint(int32_t x, int32_t y, const char* text) { g_Printed.push_back({x, y, text}); }

// Records what the boot asks for, in order, and lets a test choose how long each kind of loading
// takes. By default nothing has to be waited for.
class FakeBootHooks : public BootLoadingHooks {
public:
    // Gives the listed fractions one call at a time and reports completion on the call after the
    // last. With {0, 0.25, 0.999} the first three calls return false and the fourth returns 1.0
    // and true. The count may only go up in the return, since the fraction is chosen by its old
    // value.
    bool GetShaderProgress(float* fraction) override {
        *fraction = shaderCalls < static_cast<int>(fractions.size()) ? fractions[shaderCalls] : 1.0f;
        return shaderCalls++ >= static_cast<int>(fractions.size());
    }
    void PrepareShaderVariants() override { ++prepareCalls; }
    bool CompositorExists() override { return compositor; }
    void CreateCompositor(MlTask*) override { compositor = true; }
    void AddTechnique(int32_t technique) override { techniques.push_back(technique); }
    void ResetTechniques() override { ++resets; }
    void LoadScene(uint32_t scene) override { scenes.push_back(scene); }
    // One counter serves all scenes: it answers "loading" for that many calls, whichever scene is
    // asked about, and then goes on below zero, where the answer stays false.
    bool IsSceneLoading(uint32_t) override { return sceneWaits-- > 0; }
    void RequestSpriteSet(uint32_t set) override { sets.push_back(set); }
    bool IsSpriteSetLoading(uint32_t) override { return setWaits-- > 0; }
    void SwapSpriteImage(uint32_t target, uint32_t source) override { swaps.push_back({target, source}); }
    void HoldPicture() override { ++holds; }

    std::vector<float> fractions;
    int shaderCalls = 0;
    int prepareCalls = 0;
    bool compositor = false;
    std::vector<int32_t> techniques;
    int resets = 0;
    std::vector<uint32_t> scenes;
    int sceneWaits = 0;
    std::vector<uint32_t> sets;
    int setWaits = 0;
    std::vector<BootSpriteSwap> swaps;
    int holds = 0;
};

class BootLoadingTest : public testing::Test {
protected:
    void SetUp() override {
        g_Printed.clear();
        KaDebugTextSetObserver(RecordPrint);
        BootLoading_SetHooks(&m_Hooks);
        SysData_Create(1920, 1080);
    }
    // The hooks and the print observer are taken away while m_Hooks still exists, so the boot code
    // keeps no pointer to a destroyed fixture.
    void TearDown() override {
        BootLoading_SetHooks(nullptr);
        KaDebugTextSetObserver(nullptr);
        SysData_Destroy();
        GameSetting_Unload();
        JobMgr_Shutdown();
        std::filesystem::remove(m_SettingsPath);
    }
    void SetLanguage(const char* language) {
        // The stream is a temporary that closes at the end of this statement, so the text is on
        // disk before the next line loads it.
        std::ofstream(m_SettingsPath) << "[GameSettings]\nLANGUAGE=" << language << "\n";
        GameSetting_LoadFrom(m_SettingsPath.c_str());
    }
    // Runs steps until the boot ends (at most `limit`), recording each returned state.
    std::vector<int32_t> Run(int32_t state, int limit) {
        std::vector<int32_t> states;
        // BOOT_DONE is recorded as the last state when it is reached; a boot that gets stuck
        // returns `limit` states instead of looping forever.
        for (int i = 0; i < limit && state != BOOT_DONE; ++i) states.push_back(state = BootLoadingStep(state));
        return states;
    }
    // The second line printed by the last step.
    std::string LastStatus() const { return g_Printed.size() >= 2 ? g_Printed.back().text : ""; }

    FakeBootHooks m_Hooks;
    // The process id in the name keeps test processes that run at the same time from overwriting
    // each other's settings.
    std::string m_SettingsPath = (std::filesystem::temp_directory_path() /
                                  ("boot_settings_" + std::to_string(::getpid()) + ".ini"))
                                     .string();
};

}  // namespace

TEST_F(BootLoadingTest, ScreenTextsAndPositions) {
    EXPECT_EQ(BootLoadingStep(0), 1);
    // The title has 22 characters, so column (80 - 22) / 2 = 29 centres it on the 80-column
    // screen.
    ASSERT_EQ(g_Printed.size(), 2u);
    // 1920 x 1080 over 80 x 24 cells of 24 x 45: x = 29 cells, y = 10 cells, the status 2 rows lower.
    EXPECT_EQ(g_Printed[0].text, "SYSTEM INITIALIZING...");
    EXPECT_EQ(g_Printed[0].x, 29 * 24);
    EXPECT_EQ(g_Printed[0].y, 10 * 45);
    EXPECT_EQ(g_Printed[1].text, "PROGRESS...0/100");
    EXPECT_EQ(g_Printed[1].y, 12 * 45);
    EXPECT_EQ(KaDebugTextGetCharWidth(), 24);
    EXPECT_EQ(KaDebugTextGetCharHeight(), 45);
    EXPECT_EQ(KaDebugTextGetColor(), 0xFFFFFFFFu);
    EXPECT_EQ(BootLoading_GetTextRows(), 24);
    // State 2 is never returned here: the second step goes from 1 straight to 3, the shader state.
    EXPECT_EQ(BootLoadingStep(1), 3);

    // A 4:3 window gives 30 rows.
    SysData_Destroy();
    // The window size is read from the system data, so that has to be created again before step 0.
    // Cell sizes drop the fraction: 1024 / 80 = 12.8 becomes 12 and 768 / 30 = 25.6 becomes 25.
    SysData_Create(1024, 768);
    g_Printed.clear();
    BootLoadingStep(0);
    EXPECT_EQ(BootLoading_GetTextRows(), 30);
    EXPECT_EQ(g_Printed[0].x, 29 * 12);  // 1024 / 80 = 12
    EXPECT_EQ(g_Printed[0].y, 13 * 25);  // 768 / 30 = 25, 30 / 2 - 2 = 13
}

TEST_F(BootLoadingTest, ShaderVariantsAreRequestedPerFrameThenTheCompositorIsBuilt) {
    m_Hooks.fractions = {0.0f, 0.25f, 0.999f};
    BootLoadingStep(0);
    BootLoadingStep(1);
    std::vector<int32_t> progress;
    int32_t state = 3;
    int frames = 0;
    while (state == 3 && frames < 50) {
        state = BootLoadingStep(state);
        progress.push_back(BootLoading_GetProgress());
        if (state == 3) {
            EXPECT_EQ(LastStatus(), "PROGRESS..." + std::to_string(progress.back()) + "/100");
        }
        ++frames;
    }
    EXPECT_EQ(m_Hooks.prepareCalls, 3);  // one batch per frame while not done
    ASSERT_GE(progress.size(), 4u);
    // Percentages are cut, not rounded: 0.999 shows as 99, so 100 appears only when the shaders
    // are complete.
    EXPECT_EQ(std::vector<int32_t>(progress.begin(), progress.begin() + 4), (std::vector<int32_t>{0, 25, 99, 100}));
    // 100 shows until the tenth state-3 frame, which goes on with the compositor.
    EXPECT_EQ(frames, 10);
    EXPECT_TRUE(m_Hooks.techniques.empty() == false);
    EXPECT_EQ(m_Hooks.techniques, (std::vector<int32_t>{1, 2, 10, 9, 12, 13, 0, 11, 3, 4, 8, 7, 5, 14}));
    EXPECT_EQ(m_Hooks.resets, 1);
    // No jobs queued (no job manager): straight on to the scenes.
    EXPECT_EQ(state, 7);
    EXPECT_EQ(m_Hooks.scenes, (std::vector<uint32_t>{1, 2, 3, 6, 7, 8, 5, 0, 4, 9}));

    // An existing compositor keeps its techniques.
    FakeBootHooks second;
    second.compositor = true;
    BootLoading_SetHooks(&second);
    // The whole boot fits in 20 steps: 2 to start, 10 for the shaders and one each for the scenes
    // and the sprite sets.
    Run(0, 20);
    EXPECT_TRUE(second.techniques.empty());
}

// A frame whose loading screen shows what the last frame's showed keeps the picture on screen
// instead of presenting its own: only frames whose progress line changed present.
TEST_F(BootLoadingTest, OnlyFramesWhoseLineChangedPresentTheirPicture) {
    m_Hooks.fractions = {0.0f, 0.0f, 0.5f};
    JobMgr_Init();
    JobMgr_Request(JOB_KIND_GC, 1, 0, false);
    std::vector<std::string> presented;
    int32_t state = 0;
    for (int frame = 0; frame < 100 && state != 7; ++frame) {
        const int before = m_Hooks.holds;
        state = BootLoadingStep(state);
        // The wait starts at about frame 11 and the third dot comes with its 60th step, near frame
        // 70. Finishing the job after frame 80 therefore shows all three dot lines, but ends
        // before the 90th step would return to one dot and present a fourth.
        if (state == 5 && frame > 80) JobMgr_Step();
        if (m_Hooks.holds == before) presented.push_back(LastStatus());
        EXPECT_LE(m_Hooks.holds - before, 1);
    }
    EXPECT_EQ(state, 7);
    EXPECT_EQ(presented, (std::vector<std::string>{"PROGRESS...0/100", "PROGRESS...50/100", "PROGRESS...100/100",
                                                   "      LOADING.", "      LOADING..", "      LOADING..."}));
    // A new boot shows its first frame whatever the last one showed.
    const int before = m_Hooks.holds;
    BootLoadingStep(0);
    EXPECT_EQ(m_Hooks.holds, before);
}

TEST_F(BootLoadingTest, WaitsForTheBankJobsWithTheLoadingDots) {
    JobMgr_Init();
    for (int i = 0; i < 3; ++i) JobMgr_Request(JOB_KIND_GC, 1, 0, false);
    std::vector<std::string> status;
    BootLoadingStep(0);  // resets the dots counter
    int32_t state = 4;
    for (int i = 0; i < 95; ++i) {
        state = BootLoadingStep(state);
        ASSERT_EQ(state, 5);
        status.push_back(LastStatus());
    }
    // Entry i shows the counter at i + 1: one dot up to 29, two from 30, three from 60, and at 90
    // it returns to 0 and one dot.
    EXPECT_EQ(status[0], "      LOADING.");
    EXPECT_EQ(status[28], "      LOADING.");
    EXPECT_EQ(status[29], "      LOADING..");
    EXPECT_EQ(status[59], "      LOADING...");
    EXPECT_EQ(status[88], "      LOADING...");
    EXPECT_EQ(status[89], "      LOADING.");  // the counter wrapped to 0
    // No time-out: after a long wait the boot says once what it waits for, and keeps waiting.
    testsupport::PrintCapture capture;
    // Waiting twice the reporting time would bring out a second message if the report were
    // repeated.
    for (int i = 0; i < 2 * BOOT_WAIT_REPORT_FRAMES; ++i) ASSERT_EQ(BootLoadingStep(state), 5);
    const std::string text = capture.Text();
    const size_t first = text.find("boot: still waiting for bank jobs (3)");
    EXPECT_NE(first, std::string::npos);
    EXPECT_EQ(text.find("boot: still waiting", first + 1), std::string::npos);
    // Each step finishes one of the three queued jobs; the boot moves on only when none is left.
    JobMgr_Step();
    JobMgr_Step();
    JobMgr_Step();
    EXPECT_EQ(BootLoadingStep(state), 7);
}

TEST_F(BootLoadingTest, TheBootTaskHandsOverToTheLogo) {
    // Being local, the system and its tasks are destroyed when the test body ends, before TearDown
    // removes the hooks they use.
    MlTaskSystem system;
    new CModeCtrl(&system, kModeTable, MODE_BOOT);
    auto* boot = dynamic_cast<CJvsCon*>(g_ModeCtrl->GetModeTask());
    ASSERT_NE(boot, nullptr);
    int frames = 0;
    while (ModeCtrl_GetMode() == MODE_BOOT && frames < 100) {
        system.RunPre();
        system.RunMain();
        system.RunDraw();
        system.RunPost();
        system.RunCleanUp();
        ++frames;
    }
    EXPECT_EQ(ModeCtrl_GetMode(), MODE_LOGO);
    // 2 frames of start delay, 10 of shaders, then scenes and sets one frame each, then the change.
    EXPECT_LT(frames, 30);
}

TEST_F(BootLoadingTest, SpriteSetsByLanguageAndTheAssetsLoadedMessage) {
    testsupport::FakeShell shell;
    testsupport::CreateSteadyShellLink(shell.Port());
    ASSERT_TRUE(shell.Accept());
    testsupport::ShellPacket packet{};
    // The launch message has to be taken out first, or the first case would read it in place of
    // the assets message.
    ASSERT_TRUE(shell.Read(&packet));  // launched

    struct Case {
        const char* language;
        int32_t languageSet;  // -1: none
        size_t swaps;
    };
    const Case cases[] = {{"ENGLISH", -1, 0}, {"CHINESE", 13, BOOT_SPRITE_SWAP_COUNT}, {"PORTUGUESE", 17, 0}};
    for (const Case& c : cases) {
        FakeBootHooks hooks;
        hooks.sceneWaits = 2;
        hooks.setWaits = 3;
        BootLoading_SetHooks(&hooks);
        SetLanguage(c.language);
        // The first step requests the scenes and returns 7; two waits keep it there twice more.
        // The fourth requests the sprite sets and returns 8, and three waits repeat that three
        // times before the end.
        const std::vector<int32_t> states = Run(6, 20);
        EXPECT_EQ(states, (std::vector<int32_t>{7, 7, 7, 8, 8, 8, 8, BOOT_DONE})) << c.language;
        // The 14 common sets come first in a fixed order, and the language's own set, if it has
        // one, is requested last.
        std::vector<uint32_t> sets = {1, 2, 3, 6, 7, 8, 5, 0, 4, 9, 10, 11, 12, 14};
        if (c.languageSet >= 0) sets.push_back(static_cast<uint32_t>(c.languageSet));
        EXPECT_EQ(hooks.sets, sets) << c.language;
        ASSERT_EQ(hooks.swaps.size(), c.swaps) << c.language;
        ASSERT_TRUE(shell.Read(&packet)) << c.language;
        EXPECT_EQ(packet.code, GAME_MSG_ASSETS_LOADED);
        EXPECT_TRUE(packet.payload.empty());
        EXPECT_TRUE(shell.Quiet()) << c.language;  // sent once
        if (c.swaps == 0) continue;
        // In list order, the repeated pair included; every source is in set 13.
        EXPECT_EQ(hooks.swaps[0].target, 6u << 17 | 1874u);
        // An image number holds the set above bit 17 and the index below it, so shifting right by
        // 17 gives back the set, 13 here.
        EXPECT_EQ(hooks.swaps[0].source, 13u << 17 | 3176u);
        EXPECT_EQ(hooks.swaps[12].target, hooks.swaps[11].target);
        EXPECT_EQ(hooks.swaps[35].target, 1u << 17 | 3350u);
        EXPECT_EQ(hooks.swaps[35].source, 13u << 17 | 88u);
        EXPECT_EQ(hooks.swaps.back().target, 3u << 17 | 535u);
        for (const BootSpriteSwap& swap : hooks.swaps) EXPECT_EQ(swap.source >> 17, 13u);
    }
    // The final step still shows the progress line.
    EXPECT_EQ(LastStatus().rfind("PROGRESS...", 0), 0u);
    // The fixture does not end the shell link, so this test does, while the fake shell it is
    // connected to still exists.
    ShellMgr_Destroy();
}
