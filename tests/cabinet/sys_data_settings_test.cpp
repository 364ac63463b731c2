/*
 * Checks what the settings getters return when an operator's ini file and the command-line options
 * disagree. The ini file is loaded once, then each case parses its own option list and reads seven
 * getters together; options win where given and the file supplies the rest. The last two checks
 * repeat this with the settings unloaded.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/exec_options.h"
#include "cabinet/sysdata/sys_data_settings.h"
#include "game/game_setting.h"

namespace {

struct Getters {
    int32_t kids, stage, revival, swipe, campaign, continueCount, difficulty;
    bool operator==(const Getters&) const = default;
};

// Each parse replaces the options of the one before: a row without campaign options expects 0 even
// after a row that enabled it. The program name goes in front because the list stands in for argv.
Getters Read(std::vector<const char*> options) {
    options.insert(options.begin(), "RI2_Dir");
    testing::internal::CaptureStderr();
    ParseExecOptions(static_cast<int32_t>(options.size()), options.data());
    testing::internal::GetCapturedStderr();
    return {SysData_GetKidsMode(),  SysData_GetStageSelect(),   SysData_GetRevival(),   SysData_GetSwipeCard(),
            SysData_GetCampaign(),  SysData_GetContinueCount(), SysData_GetDifficulty()};
}

// Lets gtest print a mismatch in readable form, for example 10100 1 3 for the first row.
void PrintTo(const Getters& g, std::ostream* os) {
    *os << g.kids << g.stage << g.revival << g.swipe << g.campaign << " " << g.continueCount << " " << g.difficulty;
}

}  // namespace

TEST(SysDataSettings, ExecOptionsOverrideTheOperatorSettings) {
    std::string path =
        (std::filesystem::temp_directory_path() / ("sysdata_settings_" + std::to_string(::getpid()) + ".ini")).string();
    std::ofstream(path) << "[GameSettings]\nKIDS MODE=ON\nSELECT STAGE=OFF\nREVIVAL=ON\nSWIPE CARD TO PLAY=OFF\n"
                           "CONTINUE COUNTDOWN=20\nGAME DIFFICULTY=HARD\n";
    // The values stay in memory after loading, so the file can be deleted before the getters run.
    GameSetting_LoadFrom(path.c_str());
    std::filesystem::remove(path);

    struct Case {
        std::vector<const char*> options;
        Getters expected;
    };
    // From the file, a countdown of 20 reads as 1 and HARD as 3. Option names are case-sensitive:
    // the lower-case row expects the same values as the row without options.
    const Case cases[] = {
        {{}, {1, 0, 1, 0, 0, 1, 3}},
        {{"-DISABLE_KIDS_MODE", "-ENABLE_STAGE_SELECT", "-DISABLE_REVIVAL_SYSTEM", "-ENABLE_SWIPE_CARD",
          "-ENABLE_CAMPAIGN"},
         {0, 1, 0, 1, 1, 1, 3}},
        {{"-DISABLE_KIDS_MODE", "-ENABLE_KIDS_MODE", "-DISABLE_CAMPAIGN", "-ENABLE_CAMPAIGN"}, {1, 0, 1, 0, 1, 1, 3}},
        {{"-CONTINUE_COUNT_30"}, {1, 0, 1, 0, 0, 2, 3}},
        {{"-CONTINUE_COUNT_30", "-CONTINUE_COUNT_10"}, {1, 0, 1, 0, 0, 0, 3}},
        {{"-DIFFICULTY_HARDEST"}, {1, 0, 1, 0, 0, 1, 4}},
        {{"-DIFFICULTY_HARDEST", "-DIFFICULTY_EASY", "-DIFFICULTY_NORMAL"}, {1, 0, 1, 0, 0, 1, 1}},
        {{"-DIFFICULTY_EASIEST"}, {1, 0, 1, 0, 0, 1, 0}},
        {{"-difficulty_easiest", "-enable_campaign"}, {1, 0, 1, 0, 0, 1, 3}},
    };
    for (const Case& c : cases) EXPECT_EQ(Read(c.options), c.expected) << (c.options.empty() ? "" : c.options[0]);

    GameSetting_Unload();
    EXPECT_EQ(Read({}), (Getters{0, 0, 0, 0, 0, 0, 2}));  // no settings object
    EXPECT_EQ(Read({"-ENABLE_REVIVAL_SYSTEM", "-CONTINUE_COUNT_20"}), (Getters{0, 0, 1, 0, 0, 1, 2}));
}
