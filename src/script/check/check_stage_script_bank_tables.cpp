#include "script/check/check_stage_script_bank_tables.h"

#include "game/script_globals.h"
#include "script/constants/script_ex_param.h"

namespace {

// Index = enemy type; entry 0 (the common form) is decided at run time.
constexpr int32_t kEnemyTypeBanks[CHECK_STAGE_SCRIPT_ENEMY_TYPE_COUNT] = {
    0,                                                   // COMMON
    16,  17,  18,  19,  20,  21,  22,  23,  23,          // E01 .. E09_SPECIAL
    46,  46,                                             // VOIDSHRIEK, _CHAINSAW
    95,  95,                                             // THUDD, THUDD_TANK
    96,  100, 101, 101, 102,                             // SANDTYRANNUS .. TOWER
    97,  98,                                             // ECHOPULSE, JOLTCREST
    51,  51,                                             // AEROLIS, _CHAINSAW
    144, 145, 145, 147, 147, 146,                        // TUSKFANG .. EVILVALORIN
    95,                                                  // B2R
    69,  69,  77,  143,                                  // ELEVATORDOOR .. TRANSPORTER
    48,  48,                                             // TEMPESTCRASHER, _CHAINSAW
    22,  38,  103, 5,   6,   7,                          // E08P .. VALORIN
    -1,                                                  // MARK
    28,  29,  30,  31,  25,  33,                         // C01 .. C11
    97,  8,   5,   7,   6,   145, 147,                   // CAR_ECHOPULSE .. CAR_EVILCRAGWHEEL
    95,                                                  // B2C
};

constexpr int32_t kArticleTypeBanks[CHECK_STAGE_SCRIPT_ARTICLE_TYPE_COUNT] = {
    14, 14, 14, 14, 14, 5, 5, 14, 14, 14, 14, 14, 93, 25, 121, 121, 27, 100, 100, 142, 121, 121, 6, 128, 128,
};

}  // namespace

int32_t CheckStageScript_EnemyTypeBank(int32_t type) {
    if (type < 0 || type >= CHECK_STAGE_SCRIPT_ENEMY_TYPE_COUNT) return 0;
    if (type == 0) return GetScriptExParamNum() >= 2 ? GetScriptExParam(1) : 0;
    return kEnemyTypeBanks[type];
}

int32_t CheckStageScript_ArticleTypeBank(int32_t type) {
    if (type < 0 || type >= CHECK_STAGE_SCRIPT_ARTICLE_TYPE_COUNT) return 0;
    return kArticleTypeBanks[type];
}
