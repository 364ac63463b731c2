// Fixed tables of the player task: damage source kinds with their hurt cues, the death and hurt
// voices, the statistics array's index map, the statistic kinds and the command kinds.
#pragma once

#include <cstdint>

namespace player {

// Damage source kinds (the PDS_ constants of the scripts).
enum DamageSource : int32_t {
    PDS_NOUI = 0,
    PDS_BULLET,
    PDS_CUT,
    PDS_CUT_SMALL,
    PDS_CRACK_SUV,
    PDS_CRACK_HEAVY,
    PDS_CRACK_LIGHT,
    PDS_CRACK_MISSILE,
    PDS_BITE,
    PDS_SCRATCH,
    PDS_TANK,
    PDS_MACHINEGUN,
    PDS_METEOROLITE,
    PDS_COUNT,
};

inline constexpr const char* kDamageSourceNames[PDS_COUNT] = {
    "NOUI",         "BULLET",  "CUT",  "CUT_SMALL", "CRACK_SUV",  "CRACK_HEAVY", "CRACK_LIGHT",
    "CRACK_MISSILE", "BITE",   "SCRATCH", "TANK",   "MACHINEGUN", "METEOROLITE",
};

// The hurt cue of each source kind; -1 plays nothing.
inline constexpr int32_t kDamageSourceHurtCues[PDS_COUNT] = {
    -1, 0x90003, 0x90004, 0x90004, 0x6000E, 0x90001, 0x90002, 0x90005, 0x90000, 0x90006, 0x90003, 0x90003, 0x90005,
};

// "" and -1 for a kind outside the table.
constexpr const char* DamageSourceName(int32_t kind) {
    return kind >= 0 && kind < PDS_COUNT ? kDamageSourceNames[kind] : "";
}
constexpr int32_t DamageSourceHurtCue(int32_t kind) {
    return kind >= 0 && kind < PDS_COUNT ? kDamageSourceHurtCues[kind] : -1;
}

// Three voices per player, [player][sea scene][choice]; the sea scene is stage 2 scene 4.
inline constexpr int32_t kDeathVoices[2][2][3] = {
    {{0xE0061, 0xE0063, 0xE0065}, {0xE0062, 0xE0064, 0xE0066}},
    {{0xE0013, 0xE0015, 0xE0017}, {0xE0014, 0xE0016, 0xE0018}},
};
inline constexpr int32_t kHurtVoices[2][2][3] = {
    {{0xE005C, 0xE005E, 0xE008C}, {0xE005D, 0xE005F, 0xE008D}},
    {{0xE000D, 0xE000F, 0xE0011}, {0xE000E, 0xE0010, 0xE0012}},
};

inline constexpr int32_t kLowLifeAlarmCueFirst = 0x100005;
inline constexpr int32_t kLowLifeAlarmCueSecond = 0x100007;
inline constexpr int32_t kPowerUpWarningCue = 0x70028;

// Indices of the statistics array (GetStat kind 6 reads any of them).
namespace stat {
inline constexpr int32_t kChapterScore = 0;        // 0..3
inline constexpr int32_t kScore = 4;
inline constexpr int32_t kDisplayedScore = 5;
inline constexpr int32_t kDisplayStep = 6;
inline constexpr int32_t kEnemyPoints = 7;         // + enemy type 0..56
inline constexpr int32_t kEnemyCount = 64;         // + enemy type 0..56
inline constexpr int32_t kEnemyTypeCount = 57;
inline constexpr int32_t kType1 = 121;             // points, count
inline constexpr int32_t kType2 = 123;
inline constexpr int32_t kType6Slots = 125;        // ten amounts, then how many
inline constexpr int32_t kType6Stored = 135;
inline constexpr int32_t kType7Slots = 136;
inline constexpr int32_t kType7Stored = 146;
inline constexpr int32_t kSlotCount = 10;
inline constexpr int32_t kType9 = 148;
inline constexpr int32_t kType5 = 150;             // great-shot bonuses
inline constexpr int32_t kType4 = 152;             // vehicle bonuses
inline constexpr int32_t kType8 = 154;
inline constexpr int32_t kComboBonusPoints = 156;  // type 3
inline constexpr int32_t kLargestCombo = 157;
inline constexpr int32_t kType10 = 158;
inline constexpr int32_t kType11 = 160;
inline constexpr int32_t kGameClearFirst = 7;      // entries 7..161 are cleared with the game
inline constexpr int32_t kGameClearLast = 161;
inline constexpr int32_t kComboStep = 162;
inline constexpr int32_t kBonusComboGreatShot = 163;
inline constexpr int32_t kBonusCoBattle = 164;
inline constexpr int32_t kBonusQTE = 165;
inline constexpr int32_t kBonusCooperation = 166;
inline constexpr int32_t kComboCount = 167;
inline constexpr int32_t kComboTimer = 168;        // a float
inline constexpr int32_t kGreatShotCount = 171;    // + chapter
inline constexpr int32_t kVehicleBonusCount = 175; // + chapter
inline constexpr int32_t kStageShots = 179;        // + stage
inline constexpr int32_t kStageHits = 183;         // + stage
inline constexpr int32_t kStoredValues = 187;      // + command 6 index
// Command 6 writes at most this many values; the rest are dropped.
inline constexpr int32_t kStoredValueCount = 256;
inline constexpr int32_t kEntryCount = kStoredValues + kStoredValueCount;
}  // namespace stat

// Kinds of CPlayer::GetStat; every other kind answers 0.
enum StatKind : int32_t {
    STAT_STAGE_SHOTS = 3,   // shots of stage `index`
    STAT_CONTINUES = 5,
    STAT_ENTRY = 6,         // array entry `index`
    STAT_HITS_RECEIVED = 13,
};

// Kinds of CPlayer::Command.
enum CommandKind : int32_t {
    CMD_ADD_SCORE = 0,
    CMD_ADJUST_SCORE = 1,
    CMD_COUNT_HIT = 2,
    CMD_GREAT_SHOT = 3,
    CMD_RESTART_CONTINUE = 4,
    CMD_OFFER_CONTINUE_AGAIN = 5,
    CMD_STORE_VALUE = 6,
    CMD_VEHICLE_BONUS = 8,
    CMD_SHOW_BONUS = 9,
    CMD_LASER_SIGHT = 12,
    CMD_MACHINE_GUN = 13,
    CMD_COOPERATION_BONUS = 14,
};

// Power-up weapon kinds of a player.
inline constexpr int32_t kPowerUpNone = -1;
inline constexpr int32_t kPowerUpLaserSight = 4;
inline constexpr int32_t kPowerUpMachineGun = 5;

// The mode controller's play mode, and the states of the hit-point gauge the players set.
inline constexpr int32_t kPlayMode = 6;
inline constexpr int32_t kGaugeShown = 1;
inline constexpr int32_t kGaugeRefresh = 4;
inline constexpr int32_t kGaugeHidden = 5;

inline constexpr int32_t kScoreMax = 9999999;
inline constexpr int32_t kDisplayAmountMax = 99999;

}  // namespace player
