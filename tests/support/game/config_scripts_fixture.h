// A program folder holding our own configuration scripts (fs/script/*.lua) with the globals the
// game reads, made the current folder for the fixture's lifetime. Each script multiplies
// CONFIG_ORDER by ten and adds its place (1-6), so one run in order leaves 123456; config.lua
// also counts its runs in CONFIG_RUNS.
#pragma once

#include <string>

#include "support/platform/win32/temp_dir.h"

namespace testsupport {

// The operator rows of SYSTEM_DIFFICULTY_PARAM: row d + 1 starts at 50 + 10 (d - 2) points; the
// other columns are the same in every row.
inline constexpr float kDifficultyStart[5] = {30.0f, 40.0f, 50.0f, 60.0f, 70.0f};
inline constexpr float kDifficultyUpper = 100.0f;
inline constexpr float kDifficultyLower = 10.0f;
// Columns 4 to 13.
inline constexpr float kDifficultyColumns[10] = {2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f, 8.0f, 9.0f, 0.5f, 0.25f};
// Entries 1-5 of DIFFICULTY_LEVEL_START_DP_TABLE.
inline constexpr float kLevelStartPoints[5] = {20.0f, 35.0f, 45.0f, 60.0f, 80.0f};

class ConfigScriptsFixture {
public:
    ConfigScriptsFixture();
    ~ConfigScriptsFixture();
    ConfigScriptsFixture(const ConfigScriptsFixture&) = delete;
    ConfigScriptsFixture& operator=(const ConfigScriptsFixture&) = delete;

    // The text of one of the six scripts by file name ("difficulty.lua").
    static std::string Script(const std::string& fileName);
    // Replaces a file below the program folder; returns its full path.
    std::string Write(const std::string& relative, const std::string& content) const;
    const std::string& Path() const { return m_Dir.Path(); }

private:
    TempDir m_Dir;
    std::string m_PreviousFolder;
};

}  // namespace testsupport
