/*
 * Keeps the difficulty points of the running game and turns them into a level and enemy
 * parameters. Game events raise or lower the points by amounts from a script table, and the points
 * are then held between two limits from the same table. The level is worked out from the points at
 * each request and, with the number of players, picks the entry of a stage's enemy table. Script
 * values are read by running a generated assignment to a global, which is cleared beforehand, and
 * reading that global back. Without a manager, the free functions fall back to fixed answers.
 */
#include "game/diff_mgr.h"

#include <cfloat>
#include <cstring>
#include <string>

#include "app/display_mode.h"
#include "app/frame_timer.h"
#include "enemy/enemy_type.h"
#include "framework/base/vo_debug.h"
#include "game/game_mgr_services.h"
#include "game/game_setting.h"
#include "game/script_globals.h"
#include "game/script_mgr.h"
#include "game/script_statement.h"
#include "platform/win32/ini.h"
#include "script/api/checked_number.h"
#include "player/player_mgr_services.h"

namespace {

CDiffMgr* g_DiffMgr = nullptr;

constexpr float kTimeStepFrames = 600.0f;

// Runs a generated assignment to `result` and reads it back as a number. The result is cleared
// first, so a failed statement reads 0 rather than the previous read's value; so does a number
// that is not finite, which would stay in the points for good.
float EvalNumber(const char* result, const char (&statement)[SCRIPT_STATEMENT_SIZE]) {
    SetScriptGlobalNil(result);
    RunScriptString(statement);
    return GetTuningNumber(result);
}

// The result is used directly as the second index of the stage tables, which is why it is 1 or 2
// and not a flag.
int32_t Players() {
    return DiffMgr_IsTwoPlayers() ? 2 : 1;
}

float PlayerParam(int32_t onePlayer, int32_t twoPlayers) {
    return DiffMgr_GetSystemParam(DiffMgr_IsTwoPlayers() ? twoPlayers : onePlayer);
}

bool UsesOwnDamageKey(int32_t type) {
    return (type >= 1 && type <= 9) || type == 25 || type == 45;
}

float DefaultEnemyParam(const char* name, int32_t type) {
    if (std::strcmp(name, "Hp") == 0) return GetEnemyTypeHp(type);
    if (std::strcmp(name, "Pow") == 0) {
        // These types have a damage key built from their type name; the others share
        // ENEMY_DAMAGE_DEFAULT.
        const std::string key =
            UsesOwnDamageKey(type) ? std::string("ENEMY_") + EnemyTypeName(type) + "_DAMAGE" : "ENEMY_DAMAGE_DEFAULT";
        return static_cast<float>(GetTuningInt(key.c_str()));
    }
    struct Default {
        const char* name;
        float value;
    };
    static const Default kDefaults[] = {
        {"AtkTiming", 130.0f},   {"AtkInterval", 130.0f},  {"AtkTimingMin", 30.0f},
        {"AtkTimingMax", 50.0f}, {"AtkClawTiming", 45.0f},
    };
    for (const Default& entry : kDefaults) {
        if (std::strcmp(name, entry.name) == 0) return entry.value;
    }
    // Any name not handled above gets this value.
    return 60.0f;
}

// The value of table.name[level][players] when the current stage's table has the field.
bool StageTableParam(const char* name, int32_t sp, int32_t type, float* value) {
    // Returning false sends the caller to the default for the name, which happens when the table
    // or field does not exist. Once the field is known to exist, the function returns true, even
    // for a value of 0.
    const int32_t stage = GmMgr_GetStageNo();
    if (stage < 0 || stage > 3) return false;
    char table[SCRIPT_STATEMENT_SIZE];
    // A negative sp selects the table of the enemy type; otherwise the table is numbered with at
    // least two digits, so sp 7 ends in "SP07".
    const bool named = sp < 0 ? ScriptStatement_Format(table, "ENEMY_ST%s_%s", GetStageNumberString(stage), EnemyTypeName(type))
                              : ScriptStatement_Format(table, "ENEMY_ST%s_SP%02d", GetStageNumberString(stage), sp);
    // The table has to be known to exist before the next statement indexes it, as indexing nil is
    // a script error.
    if (!named || IsScriptGlobalNil(table)) return false;

    char statement[SCRIPT_STATEMENT_SIZE];
    if (!ScriptStatement_Format(statement, "CHECK_FIELD_EXIST = (%s.%s ~= nil)", table, name)) return false;
    // Cleared first, so that a failed statement reads as a missing field and not as the answer of
    // an earlier check.
    SetScriptGlobalNil("CHECK_FIELD_EXIST");
    RunScriptString(statement);
    if (!GetScriptGlobalBool("CHECK_FIELD_EXIST")) return false;

    char result[SCRIPT_STATEMENT_SIZE];
    if (!ScriptStatement_Format(result, "%s_RETURN_VALUE", table)) return false;
    if (!ScriptStatement_Format(statement, "%s = %s.%s[%d][%d]", result, table, name, DiffMgr_GetStartLevel(), Players()))
        return false;
    SetScriptGlobalNil(result);
    RunScriptString(statement);
    // A missing entry reads 0, as any tuning number; a hostile one the name's default.
    double raw = 0.0;
    if (!GetScriptGlobalNumberRaw(result, &raw)) {
        *value = 0.0f;
        return true;
    }
    // Hit points within [0, kEnemyHpMax]; every other parameter (attack power among them, which
    // forms truncate to an int) within +-kEnemyParamMax.
    const bool hp = std::strcmp(name, "Hp") == 0;
    const double lower = hp ? 0.0 : -kEnemyParamMax, upper = hp ? kEnemyHpMax : kEnemyParamMax;
    if (raw >= lower && raw <= upper) {
        *value = static_cast<float>(raw);
        return true;
    }
    // The default is read only for a refused entry: its own key may warn, which a good entry
    // should not cause.
    *value = CheckedFloat(raw, lower, upper, DefaultEnemyParam(name, type), {table, name});
    return true;
}

}  // namespace

CDiffMgr::CDiffMgr(MlTask* parent) : MlTask(parent) {
    g_DiffMgr = this;
}

CDiffMgr::~CDiffMgr() {
    // The pointer is cleared only if it still names this object, so destroying an older manager
    // leaves a newer one registered.
    if (g_DiffMgr == this) g_DiffMgr = nullptr;
}

void CDiffMgr::Clamp() {
    // Column 3 is the lower limit and column 2 the upper. Both are read anew on each call, so a
    // changed difficulty setting applies at the next clamp.
    const float lower = DiffMgr_GetSystemParam(3);
    const float upper = DiffMgr_GetSystemParam(2);
    if (m_Points < lower) m_Points = lower;
    if (m_Points > upper) m_Points = upper;
}

void CDiffMgr::SetPoints(float points) {
    m_Points = points;
    Clamp();
}

// Event 0 starts the points and the timer, event 1 is the timer tick, and the others move the
// points. Events 3, 4 and 5 lower the points and also restart the timer, so the next timed rise is
// a full 600 away.
void CDiffMgr::Update(int32_t event) {
    switch (event) {
    case 0:
        m_Points = DiffMgr_GetSystemParam(1);
        m_Timer = kTimeStepFrames;
        break;
    case 1:
        m_Timer -= FrameTimer_GetDeltaNOGS();
        // The points are unchanged until the timer runs out, so the clamp and its script reads are
        // skipped. A timer at 0.5 with a delta of 1 reaches -0.5, adds the step and restarts at
        // 600; the overshoot is not carried over.
        if (m_Timer > 0.0f) return;
        m_Points += PlayerParam(4, 5);
        m_Timer = kTimeStepFrames;
        break;
    case 2:
        m_Points += PlayerParam(6, 7);
        break;
    case 3:
        m_Points -= PlayerParam(8, 9);
        m_Timer = kTimeStepFrames;
        break;
    case 4:
        m_Points -= DiffMgr_GetSystemParam(10);
        m_Timer = kTimeStepFrames;
        break;
    case 5:
        m_Points -= DiffMgr_GetSystemParam(11);
        m_Timer = kTimeStepFrames;
        break;
    case 6:
        m_Points += DiffMgr_GetSystemParam(12);
        break;
    case 7:
        m_Points += DiffMgr_GetSystemParam(13);
        break;
    case 8:
        m_Points += 1.0f;
        break;
    case 9:
        m_Points -= 1.0f;
        break;
    default:
        // An unknown event changes nothing and needs no clamp.
        return;
    }
    Clamp();
}

CDiffMgr* DiffMgr_Create(MlTask* parent) {
    return new CDiffMgr(parent);
}

CDiffMgr* DiffMgr_Get() {
    return g_DiffMgr;
}

void DiffMgr_Update(int32_t event) {
    if (g_DiffMgr != nullptr) g_DiffMgr->Update(event);
}

float DiffMgr_GetSystemParam(int32_t column) {
    char statement[SCRIPT_STATEMENT_SIZE];
    if (!ScriptStatement_Format(statement,
                                "SYSTEM_DIFFICULTY_PARAM_RETURN_VALUE = SYSTEM_DIFFICULTY_PARAM[%d][%d]",
                                GameSetting_GetDifficulty() + 1, column))
        return 0.0f;
    return EvalNumber("SYSTEM_DIFFICULTY_PARAM_RETURN_VALUE", statement);
}

int32_t DiffMgr_GetStartLevel() {
    if (g_DiffMgr == nullptr) return 3;
    const UINT fixed = GetPrivateProfileIntA("Difficulty", "INVARIABLE_DIFFICULTY_LEVEL", 0, App_GetSettingsIniPath());
    // Any setting other than 0 fixes the level and leaves the points out of it.
    if (fixed != 0) return static_cast<int32_t>(fixed);
    const float points = g_DiffMgr->GetPoints();
    // Searched from the top, so the highest level whose start the points have reached wins. With
    // starts of 0, 20, 40, 60 and 80, 50 points fail levels 5 and 4 and give level 3.
    for (int32_t level = 5; level >= 1; --level) {
        char statement[SCRIPT_STATEMENT_SIZE];
        if (!ScriptStatement_Format(statement,
                                    "DIFFICULTY_LEVEL_START_DP_RETURN_VALUE = DIFFICULTY_LEVEL_START_DP_TABLE[%d]", level))
            continue;
        if (EvalNumber("DIFFICULTY_LEVEL_START_DP_RETURN_VALUE", statement) <= points) return level;
    }
    return 3;
}

bool DiffMgr_IsTwoPlayers() {
    return PlayerMgr_GetPlayingSide(0, 0) == 2;
}

float DiffMgr_GetPoints() {
    return g_DiffMgr != nullptr ? g_DiffMgr->GetPoints() : 0.0f;
}

void DiffMgr_SetPoints(float points) {
    if (g_DiffMgr != nullptr) g_DiffMgr->SetPoints(points);
}

float DiffMgr_GetEnemyParam(const char* name, int32_t sp, int32_t type) {
    if (type == ENEMY_FORM_TYPE_NONE) return 0.0f;
    if (type < 0 || type >= ENEMY_FORM_TYPE_COUNT) {
        VoPrintf("[DiffMgr]Enemy type %d out of range\n", type);
        return 0.0f;
    }
    // The name is pasted into a script statement, so anything but a plain identifier is turned
    // away before it gets there.
    if (!ScriptStatement_IsIdentifier(name)) {
        VoPrintf("[DiffMgr]Parameter name \"%s\" is not a name; default used\n", name != nullptr ? name : "(null)");
        return DefaultEnemyParam(name != nullptr ? name : "", type);
    }
    float value = 0.0f;
    if (StageTableParam(name, sp, type, &value)) return value;
    return DefaultEnemyParam(name, type);
}
