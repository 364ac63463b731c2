// Operator settings: thirteen values read once at start-up from the operator program's INI file,
// each stored as the value of the first listed text equal to the file's text.
#pragma once

#include <cstdint>

inline constexpr const char* kGameSettingsIniPath = "../ShellData/GameSettings.ini";
inline constexpr const char* kGameSettingsSection = "GameSettings";

enum GameSettingIndex : int32_t {
    GAME_SETTING_LANGUAGE = 0,
    GAME_SETTING_DIFFICULTY,
    GAME_SETTING_ADVERTISE_SOUND,
    GAME_SETTING_REVIVAL,
    GAME_SETTING_PLAYER1_REACTION,
    GAME_SETTING_PLAYER2_REACTION,
    GAME_SETTING_CONTINUE_COUNTDOWN,
    GAME_SETTING_ENEMY_BOOST,
    GAME_SETTING_FIRST_MIN_PLAY,
    GAME_SETTING_KIDS_MODE,
    GAME_SETTING_SELECT_STAGE,
    GAME_SETTING_ENGLISH_SUBTITLES,
    GAME_SETTING_SWIPE_CARD,
    GAME_SETTING_COUNT,
};

struct GameSettingChoice {
    const char* text;
    uint8_t value;
};

struct GameSettingEntry {
    const char* key;
    const GameSettingChoice* choices;
    int32_t choiceCount;
    uint8_t defaultValue;
};

const GameSettingEntry* GameSetting_GetEntry(int32_t index);  // null outside 0..12

class GameSetting {
public:
    GameSetting();
    virtual ~GameSetting() = default;

    // Reads every entry from the file; a missing file, key or unlisted text gives the default.
    void Load(const char* iniPath);
    uint8_t Get(int32_t index) const { return m_Values[index]; }

private:
    uint8_t m_Values[GAME_SETTING_COUNT];
};

// Creates the settings object when missing, then reads "../ShellData/GameSettings.ini".
void GameSetting_Load();
// The same from another file (tests).
void GameSetting_LoadFrom(const char* iniPath);
void GameSetting_Unload();

int32_t GameSetting_GetLanguage();          // 0 without settings
int32_t GameSetting_GetDifficulty();        // 2 without settings
int32_t GameSetting_GetAdvertiseSound();    // 0 without settings
bool GameSetting_IsRevivalOn();             // false without settings
bool GameSetting_IsPlayer1ReactionOn();     // false without settings
bool GameSetting_IsPlayer2ReactionOn();     // false without settings
int32_t GameSetting_GetContinueCountdown(); // 0 without settings
int32_t GameSetting_GetEnemyBoost();        // 0 without settings
int32_t GameSetting_GetFirstMinPlay();      // 0 without settings
bool GameSetting_IsKidsModeOn();            // false without settings
bool GameSetting_IsSelectStageOn();         // false without settings
bool GameSetting_IsEnglishSubtitlesOn();    // true without settings
bool GameSetting_IsSwipeCardOn();           // false without settings
