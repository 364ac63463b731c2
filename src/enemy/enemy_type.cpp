/*
 * Maps an enemy type id to its name, its default hit points and the cue it plays on transforming
 * out. The name ties an id to the scripts, because the hit point lookup builds its global's key
 * from it. An id outside the table is tolerated throughout: it is named NONE, looks for hit points
 * under that name and has no cue.
 */
#include "enemy/enemy_type.h"

#include <string>

#include "game/script_globals.h"
#include "script/api/checked_number.h"
#include "game/two_player_hp_factor.h"
#include "player/player_mgr_services.h"
#include "scenegfx/math/ka_random.h"

namespace {

// Indexed by type id, so inserting or moving an entry makes the types after it read each other's
// globals.
const char* const kEnemyTypeNames[ENEMY_FORM_TYPE_COUNT] = {
    "COMMON", "E01", "E02", "E03", "E05", "E06", "E07", "E08", "E09", "E09_SPECIAL",  // 0
    "VOIDSHRIEK", "VOIDSHRIEK_CHAINSAW", "THUDD", "THUDD_TANK", "SANDTYRANNUS",       // 10
    "MOTHERSHIP", "TYRANTOR", "TYRANTOR_ROBOT", "TOWER", "ECHOPULSE",                 // 15
    "JOLTCREST", "AEROLIS", "AEROLIS_CHAINSAW", "TUSKFANG", "EVILZEPHYRKIN",          // 20
    "EVILZEPHYRKIN_DECOY", "EVILCRAGWHEEL", "EVILCRAGWHEEL_CHAIN", "EVILVALORIN",     // 25
    "B2R", "ELEVATORDOOR", "OFFICEDOOR", "CONTAINER", "TRANSPORTER",                  // 29
    "TEMPESTCRASHER", "TEMPESTCRASHER_CHAINSAW", "E08P", "PTERANODON", "SOLDIER",     // 34
    "ZEPHYRKIN", "CRAGWHEEL", "VALORIN", "MARK", "C01",                               // 39
    "C02", "C03", "C04", "F04", "C11",                                                // 44
    "CAR_ECHOPULSE", "CAR_VASK", "CAR_ZEPHYRKIN", "CAR_VALORIN", "CAR_CRAGWHEEL",     // 49
    "CAR_EVILZEPHYRKIN", "CAR_EVILCRAGWHEEL", "B2C",                                  // 54
};

}  // namespace

const char* EnemyTypeName(int32_t type) {
    return type >= 0 && type < ENEMY_FORM_TYPE_COUNT ? kEnemyTypeNames[type] : "NONE";
}

float GetEnemyTypeHp(int32_t type) {
    constexpr float kDefaultHp = 100.0f;
    const std::string key = std::string("ENEMY_") + EnemyTypeName(type) + "_HP";
    if (IsScriptGlobalNil(key.c_str())) return kDefaultHp;
    double raw = 0.0;
    GetScriptGlobalNumberRaw(key.c_str(), &raw);
    const float hp = CheckedFloat(raw, 0.0, kEnemyHpMax, kDefaultHp, {key.c_str()});
    if (PlayerMgr_GetPlayingSide(0, 0) != 2) return hp;
    // A factor that is itself sane can still carry the product past the range.
    const double scaled = static_cast<double>(hp) * TwoPlayerHpFactor();
    // The fallback here is hp, not the default: 10,000,000 with a factor of 2 gives 20,000,000,
    // past 16,777,216, so 10,000,000 is returned.
    return CheckedFloat(scaled, 0.0, kEnemyHpMax, hp, {key.c_str(), "times ENEMY_HP_FACTOR_TWO_PLAYER"});
}

int32_t GetTransformSoundId(int32_t type) {
    constexpr int32_t kPackage = 11 << 16;
    switch (type) {
    case 1:
    case 3:
        return kPackage + 3;
    case 2:
        return kPackage + 6;
    case 43:
    case 45: {
        // The first draw alone settles cue 0 and only otherwise does a second choose 1 or 2, so
        // with even draws cue 0 comes half the time and the others a quarter each.
        if (KaMathRandInt(2) == 0) return kPackage + 0;
        return kPackage + (KaMathRandInt(2) == 0 ? 1 : 2);
    }
    case 44:
        return kPackage + (KaMathRandInt(2) == 0 ? 4 : 5);
    default:
        return -1;
    }
}
