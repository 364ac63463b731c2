/*
 * Checks how the program starts and finishes: some tests call single helpers for the arguments,
 * title, folder and port, and one runs a whole start and finish against a temporary folder tree.
 * The working folder and the exit request belong to the whole process, so the tests that change
 * them leave the folder at / and clear the request before later tests run.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/app_exit.h"
#include "app/display_mode.h"
#include "app/exec_options.h"
#include "cabinet/shell/shell_mgr.h"
#include "cabinet/sysdata/sys_data.h"
#include "entry/app_entry.h"
#include "game/game_setting.h"
#include "support/platform/win32/temp_dir.h"

using testsupport::TempDir;

TEST(AppEntry, JoinsTheArgumentsWithBlanks) {
    std::vector<char*> argv = {const_cast<char*>("/opt/game/game"), const_cast<char*>("-xga"),
                               const_cast<char*>("-rsw800"), const_cast<char*>("two words")};
    EXPECT_EQ(AppEntry_JoinArguments(static_cast<int>(argv.size()), argv.data()), "-xga -rsw800 two words");
    EXPECT_EQ(AppEntry_JoinArguments(1, argv.data()), "");
    char title[64];
    AppEntry_BuildWindowTitle(title, sizeof(title));
    EXPECT_STREQ(title, "RI2_Dir | Release");
}

TEST(AppEntry, StartsFromAnyFolderAndReadsTheSettingsBesideTheProgram) {
    TempDir root;
    std::string program = root.Write("prog/game", "");
    // Without a settings object the subtitles read as on, as the end of this test shows, so
    // reading them as off proves that this file was used.
    root.Write("ShellData/GameSettings.ini", "[GameSettings]\nENGLISH SUBTITLES=OFF\nGAME DIFFICULTY=EASY\n");
    // With / as the starting point, the later check of the current folder can pass only if the
    // start itself moved to the program's folder.
    ASSERT_EQ(chdir("/"), 0);

    std::vector<char*> argv = {program.data(), const_cast<char*>("-RESOLUTION_XGA"),
                               const_cast<char*>("-DIFFICULTY_HARD"), const_cast<char*>("\"quoted"),
                               const_cast<char*>("arg\"")};
    AppEntryState state;
    testing::internal::CaptureStderr();
    ASSERT_TRUE(AppEntry_Start(program.c_str(), static_cast<int>(argv.size()), argv.data(), &state));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "ExecOpt:DIFFICULTY_HARD\nExecOpt:RESOLUTION_XGA\n");

    EXPECT_EQ(std::filesystem::current_path(), std::filesystem::path(root.Path()) / "prog");
    // The count is the program name plus four arguments; the quoted text that arrives split over
    // two entries stays split.
    ASSERT_EQ(state.argc, 5);
    EXPECT_STREQ(state.argv[0], "RI2_Dir");
    EXPECT_STREQ(state.argv[3], "\"quoted");
    EXPECT_EQ(App_GetDisplayMode(), 10);
    EXPECT_EQ(state.windowWidth, 1024u);
    EXPECT_EQ(state.windowHeight, 768u);
    EXPECT_STREQ(state.title, "RI2_Dir | Release");
    EXPECT_TRUE(SysData_Exists());
    EXPECT_FALSE(GameSetting_IsEnglishSubtitlesOn());
    EXPECT_EQ(GameSetting_GetDifficulty(), 1);

    AppEntry_Finish();
    ShellMgr_Destroy();
    EXPECT_FALSE(SysData_Exists());
    EXPECT_TRUE(GameSetting_IsEnglishSubtitlesOn());  // settings object gone
    EXPECT_TRUE(App_IsExitRequested());
    App_ClearExitRequestForTest();  // a later application in this process runs its loop
    ASSERT_EQ(chdir("/"), 0);
}

TEST(AppEntry, ProgramNamedWithoutAFolderStaysInTheCurrentOne) {
    TempDir root;
    ASSERT_EQ(chdir(root.Path().c_str()), 0);
    EXPECT_TRUE(AppEntry_ChangeToProgramFolder("game"));
    EXPECT_EQ(std::filesystem::current_path(), std::filesystem::path(root.Path()));
    EXPECT_FALSE(AppEntry_ChangeToProgramFolder((root.Path() + "/missing/game").c_str()));
    ASSERT_EQ(chdir("/"), 0);
}

TEST(AppEntry, ShellPortComesFromTheEnvironmentOnlyWhenItIsAPortNumber) {
    struct Case {
        const char* text;
        uint16_t port;
    };
    // Only plain decimal digits from 1 to 65535 are taken. A sign, a leading blank or trailing
    // letters give the default port, as do 65536, one above the uint16_t range, and the
    // twenty-digit number, which no 64-bit integer holds.
    const Case cases[] = {
        {nullptr, kShellPort}, {"", kShellPort},    {"40001", 40001},    {"1", 1},
        {"65535", 65535},      {"0", kShellPort},   {"65536", kShellPort}, {"-5", kShellPort},
        {"+5", kShellPort},    {" 5", kShellPort},  {"12x", kShellPort}, {"99999999999999999999", kShellPort},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AppEntry_ShellPort(c.text), c.port) << (c.text != nullptr ? c.text : "(unset)");
    }
}
