/*
 * Turns texts from an INI file into small numeric settings through one table, where each entry
 * pairs a key with its listed texts and a default value. Loading creates the single settings
 * object if needed and fills its value array in table order; the query functions then read that
 * array by index. Before loading and after unloading, the queries answer with fixed fallbacks of
 * their own, which need not equal the table's defaults.
 */
#include "game/game_setting.h"

#include <cstring>
#include <iterator>
#include <new>

#include "platform/win32/ini.h"

namespace {

// The stored value is the second member, not the place in the list: "SPANISH" stands at position 2
// but is stored as 3.
constexpr GameSettingChoice kLanguage[] = {{"ENGLISH", 0}, {"CHINESE", 1}, {"SPANISH", 3}, {"PORTUGUESE", 6},
                                           {"ITALIAN", 2}, {"TURKISH", 5}, {"RUSSIAN", 4}};
constexpr GameSettingChoice kDifficulty[] = {
    {"VERY EASY", 0}, {"EASY", 1}, {"NORMAL", 2}, {"HARD", 3}, {"VERY HARD", 4}};
// Here 0 is "NORMAL" and 4 is "OFF", unlike the other lists with an "OFF", where it is 0.
constexpr GameSettingChoice kAdvertiseSound[] = {{"OFF", 4}, {"NORMAL", 0}, {"3/4", 1}, {"1/2", 2}, {"1/4", 3}};
constexpr GameSettingChoice kOffOn[] = {{"OFF", 0}, {"ON", 1}};
constexpr GameSettingChoice kCountdown[] = {{"10", 0}, {"20", 1}, {"30", 2}};
constexpr GameSettingChoice kEnemyBoost[] = {{"OFF", 0}, {"MID", 1}, {"HIGH", 2}};
constexpr GameSettingChoice kFirstMinPlay[] = {{"OFF", 0}, {"90s", 1}, {"120s", 2}, {"180s", 3}};

#define CHOICES(list) list, static_cast<int32_t>(std::size(list))
// Rows must keep the order of GameSettingIndex, since the enum value is used as the row number.
// The last member is a choice's value, not its position.
constexpr GameSettingEntry kEntries[GAME_SETTING_COUNT] = {
    {"LANGUAGE", CHOICES(kLanguage), 0},
    {"GAME DIFFICULTY", CHOICES(kDifficulty), 2},
    {"ADVERTISE SOUND", CHOICES(kAdvertiseSound), 0},
    {"REVIVAL", CHOICES(kOffOn), 1},
    {"PLAYER1 CONTROLLER REACTION", CHOICES(kOffOn), 1},
    {"PLAYER2 CONTROLLER REACTION", CHOICES(kOffOn), 1},
    {"CONTINUE COUNTDOWN", CHOICES(kCountdown), 0},
    {"ENEMY BOOST", CHOICES(kEnemyBoost), 0},
    {"1ST MIN GAME PLAY", CHOICES(kFirstMinPlay), 1},
    {"KIDS MODE", CHOICES(kOffOn), 0},
    {"SELECT STAGE", CHOICES(kOffOn), 1},
    {"ENGLISH SUBTITLES", CHOICES(kOffOn), 1},
    {"SWIPE CARD TO PLAY", CHOICES(kOffOn), 0},
};
#undef CHOICES

GameSetting* g_gameSetting = nullptr;

// Turns the default value back into text, because the INI read falls back on a string. For GAME
// DIFFICULTY, 2 gives "NORMAL".
const char* DefaultText(const GameSettingEntry& entry) {
    for (int32_t i = 0; i < entry.choiceCount; ++i) {
        if (entry.choices[i].value == entry.defaultValue) return entry.choices[i].text;
    }
    return "";
}

// The match is exact and case-sensitive, so "Easy" is unlisted and yields the default.
uint8_t ValueOf(const GameSettingEntry& entry, const char* text) {
    for (int32_t i = 0; i < entry.choiceCount; ++i) {
        if (strcmp(entry.choices[i].text, text) == 0) return entry.choices[i].value;
    }
    return entry.defaultValue;
}

int32_t ValueOr(int32_t index, int32_t absent) {
    return g_gameSetting != nullptr ? g_gameSetting->Get(index) : absent;
}

bool IsOn(int32_t index, bool absent) {
    return g_gameSetting != nullptr ? g_gameSetting->Get(index) == 1 : absent;
}

}  // namespace

const GameSettingEntry* GameSetting_GetEntry(int32_t index) {
    return index >= 0 && index < GAME_SETTING_COUNT ? &kEntries[index] : nullptr;
}

GameSetting::GameSetting() {
    for (int32_t i = 0; i < GAME_SETTING_COUNT; ++i) m_Values[i] = kEntries[i].defaultValue;
}

void GameSetting::Load(const char* iniPath) {
    for (int32_t i = 0; i < GAME_SETTING_COUNT; ++i) {
        char text[128] = {};
        // An absent file, section or key puts the default's text in the buffer, so the lookup
        // below needs no separate case for it.
        GetPrivateProfileStringA(kGameSettingsSection, kEntries[i].key, DefaultText(kEntries[i]), text, sizeof(text),
                                 iniPath);
        m_Values[i] = ValueOf(kEntries[i], text);
    }
}

void GameSetting_Load() {
    GameSetting_LoadFrom(kGameSettingsIniPath);
}

void GameSetting_LoadFrom(const char* iniPath) {
    // A repeated load keeps the object and overwrites its values. If the allocation fails, the
    // pointer stays null and the queries keep their fallbacks.
    if (g_gameSetting == nullptr) g_gameSetting = new (std::nothrow) GameSetting();
    if (g_gameSetting != nullptr) g_gameSetting->Load(iniPath);
}

void GameSetting_Unload() {
    delete g_gameSetting;
    g_gameSetting = nullptr;
}

int32_t GameSetting_GetLanguage() { return ValueOr(GAME_SETTING_LANGUAGE, 0); }
int32_t GameSetting_GetDifficulty() { return ValueOr(GAME_SETTING_DIFFICULTY, 2); }
int32_t GameSetting_GetAdvertiseSound() { return ValueOr(GAME_SETTING_ADVERTISE_SOUND, 0); }
// Off without settings, although the table's default is on.
bool GameSetting_IsRevivalOn() { return IsOn(GAME_SETTING_REVIVAL, false); }
bool GameSetting_IsPlayer1ReactionOn() { return IsOn(GAME_SETTING_PLAYER1_REACTION, false); }
bool GameSetting_IsPlayer2ReactionOn() { return IsOn(GAME_SETTING_PLAYER2_REACTION, false); }
int32_t GameSetting_GetContinueCountdown() { return ValueOr(GAME_SETTING_CONTINUE_COUNTDOWN, 0); }
int32_t GameSetting_GetEnemyBoost() { return ValueOr(GAME_SETTING_ENEMY_BOOST, 0); }
// The fallback 0 is "OFF", while the table's default 1 is "90s".
int32_t GameSetting_GetFirstMinPlay() { return ValueOr(GAME_SETTING_FIRST_MIN_PLAY, 0); }
bool GameSetting_IsKidsModeOn() { return IsOn(GAME_SETTING_KIDS_MODE, false); }
bool GameSetting_IsSelectStageOn() { return IsOn(GAME_SETTING_SELECT_STAGE, false); }
bool GameSetting_IsEnglishSubtitlesOn() { return IsOn(GAME_SETTING_ENGLISH_SUBTITLES, true); }
bool GameSetting_IsSwipeCardOn() { return IsOn(GAME_SETTING_SWIPE_CARD, false); }
