/*
 * Turns a script's id into enemies and its plain numbers into engine values. Act and Ask go
 * through CheckedOut first, and when it lets them pass, Select or First looks the id up in
 * g_EnemyMgr. The angle and motion helpers keep no state of their own.
 */
#include "enemy/script/enemy_script_targets.h"

#include "enemy/enemy.h"
#include "enemy/enemy_mgr.h"
#include "framework/base/vo_debug.h"
#include "game/data_mgr.h"
#include "scene/entity/entity_obj.h"
#include "scene/node/scene_node.h"
#include "scenegfx/container/ka_container.h"
#include "scenegfx/model/ka_model.h"
#include "script/api/script_types.h"
#include "script/check/check_stage_script_mgr.h"

namespace enemy_script {

std::vector<Enemy*> Select(int32_t id, Target target) {
    if (g_EnemyMgr == nullptr) return {};
    switch (target) {
        case Target::First:
            if (Enemy* enemy = g_EnemyMgr->Find(id)) return {enemy};
            return {};
        case Target::All:
            return g_EnemyMgr->FindAllLive(id);
        case Target::AllActive:
            return g_EnemyMgr->FindAllActive(id);
        case Target::FirstActive:
            if (Enemy* enemy = g_EnemyMgr->FindFirstActive(id)) return {enemy};
            return {};
    }
    return {};
}

Enemy* First(int32_t id) {
    return g_EnemyMgr != nullptr ? g_EnemyMgr->Find(id) : nullptr;
}

bool CheckedOut(int32_t id, Check check) {
    if (check == Check::None || !CheckStageScriptMgr_IsEnabled()) return false;
    // ReportAndAct also looks the id up, but the result below is then false, so the entry carries
    // on.
    CheckStageScriptMgr_FindEntity(id, check == Check::ReportQuiet);
    return check != Check::ReportAndAct;
}

EntityObj* MainEntity(const Enemy& enemy) {
    return enemy.GetEntity(0);
}

int32_t DegreesToAngle(float degrees) {
    // Truncation drops the fraction: 90 degrees gives about 16383.999 and so 16383 units.
    return ScriptNumberTruncateToInt(degrees * 182.04443f);
}

SceneNodeRotation DegreesToRotation(float rx, float ry, float rz) {
    return SceneNodeRotation{DegreesToAngle(rx), DegreesToAngle(ry), DegreesToAngle(rz)};
}

float AngleToDegrees(int32_t units) {
    return static_cast<float>(units) * 0.005493164f;
}

KaMotion* BankMotion(const char* entry, int32_t bank, int32_t index) {
    // -1 asks for no motion, so it returns ahead of the lookup and prints nothing, even with an
    // entry.
    if (bank == -1 || index == -1) return nullptr;
    if (KaMotion* found = DataMgr_GetNodeMotion(bank, index)) return found;
    if (entry != nullptr) VoPrintf("error: [%s] Motion(%d,%d) is NULL.\n", entry, bank, index);
    return nullptr;
}

}  // namespace enemy_script
