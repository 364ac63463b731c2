/*
 * Checks how the text of a settings file becomes the numbers and flags the game reads, in three
 * conditions: no settings object, a file that does not exist, and a file with values. The fixture
 * writes a temporary ini file and loads it into the shared settings object behind the free
 * getters. The table test also loads that file into a local object and reads it by entry index.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "game/game_setting.h"

namespace {

class GameSettingTest : public testing::Test {
protected:
    // The shared object would otherwise carry its values into a later test that expects none. A
    // test may have unloaded already or never written the file, so both calls also run with
    // nothing to do.
    void TearDown() override {
        GameSetting_Unload();
        std::filesystem::remove(m_Path);
    }
    void LoadText(const std::string& text) {
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the load opens the file.
        std::ofstream(m_Path) << text;
        GameSetting_LoadFrom(m_Path.c_str());
    }
    // The process id keeps test processes that run at the same time from overwriting each other's
    // file.
    std::string m_Path = (std::filesystem::temp_directory_path() /
                          ("game_settings_" + std::to_string(::getpid()) + ".ini"))
                             .string();
};

}  // namespace

// These answers are not the file defaults: without an object, revival, both reactions and stage
// selection are off and the first play setting is 0, while a missing file gives on and 1.
TEST(GameSettingAbsent, AnswersWithoutSettingsObject) {
    EXPECT_EQ(GameSetting_GetLanguage(), 0);
    EXPECT_EQ(GameSetting_GetDifficulty(), 2);
    EXPECT_EQ(GameSetting_GetAdvertiseSound(), 0);
    EXPECT_FALSE(GameSetting_IsRevivalOn());
    EXPECT_FALSE(GameSetting_IsPlayer1ReactionOn());
    EXPECT_FALSE(GameSetting_IsPlayer2ReactionOn());
    EXPECT_EQ(GameSetting_GetContinueCountdown(), 0);
    EXPECT_EQ(GameSetting_GetEnemyBoost(), 0);
    EXPECT_EQ(GameSetting_GetFirstMinPlay(), 0);
    EXPECT_FALSE(GameSetting_IsKidsModeOn());
    EXPECT_FALSE(GameSetting_IsSelectStageOn());
    EXPECT_TRUE(GameSetting_IsEnglishSubtitlesOn());
    EXPECT_FALSE(GameSetting_IsSwipeCardOn());
}

TEST_F(GameSettingTest, MissingFileGivesEveryDefault) {
    GameSetting_LoadFrom("/nonexistent/GameSettings.ini");
    EXPECT_EQ(GameSetting_GetLanguage(), 0);
    EXPECT_EQ(GameSetting_GetDifficulty(), 2);
    EXPECT_EQ(GameSetting_GetAdvertiseSound(), 0);
    EXPECT_TRUE(GameSetting_IsRevivalOn());
    EXPECT_TRUE(GameSetting_IsPlayer1ReactionOn());
    EXPECT_TRUE(GameSetting_IsPlayer2ReactionOn());
    EXPECT_EQ(GameSetting_GetContinueCountdown(), 0);
    EXPECT_EQ(GameSetting_GetEnemyBoost(), 0);
    EXPECT_EQ(GameSetting_GetFirstMinPlay(), 1);
    EXPECT_FALSE(GameSetting_IsKidsModeOn());
    EXPECT_TRUE(GameSetting_IsSelectStageOn());
    EXPECT_TRUE(GameSetting_IsEnglishSubtitlesOn());
    EXPECT_FALSE(GameSetting_IsSwipeCardOn());
}

TEST_F(GameSettingTest, EveryListedTextGivesItsValueAndOthersTheDefault) {
    for (int32_t i = 0; i < GAME_SETTING_COUNT; ++i) {
        const GameSettingEntry* entry = GameSetting_GetEntry(i);
        // Keys, texts and values come from the entry table itself, so a new entry or choice is
        // covered without a change here.
        for (int32_t c = 0; c < entry->choiceCount; ++c) {
            LoadText(std::string("[GameSettings]\n") + entry->key + "=" + entry->choices[c].text + "\n");
            GameSetting object;
            object.Load(m_Path.c_str());
            EXPECT_EQ(object.Get(i), entry->choices[c].value) << entry->key << " " << entry->choices[c].text;
        }
        // Matching is case-sensitive: "on" for KIDS MODE gives its default, off, where "ON"
        // switches it on.
        for (const char* bad : {"", "nonsense", "on", "english"}) {
            LoadText(std::string("[GameSettings]\n") + entry->key + "=" + bad + "\n");
            GameSetting object;
            object.Load(m_Path.c_str());
            EXPECT_EQ(object.Get(i), entry->defaultValue) << entry->key << " '" << bad << "'";
        }
    }
}

TEST_F(GameSettingTest, FileValuesReachTheGetters) {
    // Each value given differs from its default, so a getter that missed its key would fail.
    // Getters return the coded value and not the number in the text: 30 reads as 2 and 180s as 3.
    LoadText(
        "[GameSettings]\n"
        "LANGUAGE=PORTUGUESE\n"
        "GAME DIFFICULTY=VERY HARD\n"
        "ADVERTISE SOUND=OFF\n"
        "REVIVAL=OFF\n"
        "CONTINUE COUNTDOWN=30\n"
        "ENEMY BOOST=HIGH\n"
        "1ST MIN GAME PLAY=180s\n"
        "KIDS MODE=ON\n"
        "SELECT STAGE=OFF\n"
        "ENGLISH SUBTITLES=OFF\n"
        "SWIPE CARD TO PLAY=ON\n");
    EXPECT_EQ(GameSetting_GetLanguage(), 6);
    EXPECT_EQ(GameSetting_GetDifficulty(), 4);
    EXPECT_EQ(GameSetting_GetAdvertiseSound(), 4);
    EXPECT_FALSE(GameSetting_IsRevivalOn());
    EXPECT_TRUE(GameSetting_IsPlayer1ReactionOn());  // key missing: default ON
    EXPECT_EQ(GameSetting_GetContinueCountdown(), 2);
    EXPECT_EQ(GameSetting_GetEnemyBoost(), 2);
    EXPECT_EQ(GameSetting_GetFirstMinPlay(), 3);
    EXPECT_TRUE(GameSetting_IsKidsModeOn());
    EXPECT_FALSE(GameSetting_IsSelectStageOn());
    EXPECT_FALSE(GameSetting_IsEnglishSubtitlesOn());
    EXPECT_TRUE(GameSetting_IsSwipeCardOn());
    GameSetting_Unload();
    EXPECT_TRUE(GameSetting_IsEnglishSubtitlesOn());
    EXPECT_EQ(GameSetting_GetDifficulty(), 2);
}
