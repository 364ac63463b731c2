// Creation, removal, identity, state, hit points and damage of the scripts' enemies.
#include <cmath>

#include "enemy/enemy.h"
#include "enemy/enemy_form.h"
#include "enemy/enemy_form_factory.h"
#include "enemy/enemy_mgr.h"
#include "enemy/enemy_mgr_services.h"
#include "enemy/enemy_type.h"
#include "enemy/script/enemy_script.h"
#include "enemy/script/enemy_script_targets.h"
#include "framework/base/vo_debug.h"
#include "game/data_mgr.h"
#include "platform/d3d9/d3dx_math.h"
#include "script/api/checked_number.h"
#include "script/api/script_caps.h"
#include "script/check/check_stage_script_mgr.h"

using enemy_script::Act;
using enemy_script::Ask;
using enemy_script::Check;
using enemy_script::Target;

namespace {

// Impact passes its angles to D3DX, which takes radians, so the 90 degrees of a script become
// about 1.5708.
constexpr float kDegreesToRadians = 0.017453292f;

// In checking mode a creation registers the id with the type's bank (and the path's bank).
void ReportCreation(int32_t id, int32_t type, const int32_t* pathBank) {
    // Slot 0 takes the bank of the type and slot 1 that of the path; a null pathBank leaves slot 1
    // unset, as for a creation without a path.
    CheckStageScriptMgr_AddEntity(id, false);
    CheckStageScriptMgr_SetEntityBank(id, CheckStageScriptMgr_GetEnemyTypeBank(type), 0);
    if (pathBank != nullptr) CheckStageScriptMgr_SetEntityBank(id, *pathBank, 1);
}

}  // namespace

void EnemyMgr_CreateEnemyWithoutPath(int32_t id, int32_t type, int32_t specialId) {
    // Checking mode records the creation and leaves before the cap and the spawn, so no enemy
    // comes into being.
    if (CheckStageScriptMgr_IsEnabled()) {
        ReportCreation(id, type, nullptr);
        return;
    }
    // The live count is taken before this enemy is added; when the cap does not admit one more,
    // nothing is spawned and the script gets no result to tell it so.
    if (!ScriptCaps_Admit(ScriptCreation::Enemy, "EnemyCreate", Enemy::GetLiveCount())) return;
    EnemyMgr_SpawnEnemy(id, type, nullptr, 0, 0, 0, 1, 0, 0, 0, 0, specialId);
}

void EnemyMgr_CreateEnemyNoPath(double scriptId, int32_t type, int32_t specialId) {
    int32_t id = 0;
    if (AcceptScriptId(scriptId, "EnemyCreate", &id))
        EnemyMgr_CreateEnemyWithoutPath(id, type, specialId);
}

void EnemyMgr_CreateEnemy(double scriptId, int32_t type, int32_t bank, int32_t index, int32_t specialId) {
    int32_t id = 0;
    // Tested ahead of the checking mode, so that a number which is refused as an id is neither
    // registered nor spawned.
    if (!AcceptScriptId(scriptId, "EnemyCreate", &id)) return;
    if (CheckStageScriptMgr_IsEnabled()) {
        ReportCreation(id, type, &bank);
        return;
    }
    if (!ScriptCaps_Admit(ScriptCreation::Enemy, "EnemyCreate", Enemy::GetLiveCount())) return;
    // The null entry keeps BankMotion quiet about a missing motion, because the warning below
    // reports it with the enemy's id and type.
    KaMotion* path = enemy_script::BankMotion(nullptr, bank, index);
    // -1 names no path; any other pair that names no motion leaves the enemy without one, said once.
    if (path == nullptr && bank != -1 && index != -1) {
        // For example, a loaded bank 3 without motion 7 reads "bank 3 holds no path motion 7". The
        // spawn below still runs, with a null path.
        VoPrintWarning("EnemyCreate: enemy %d (type %s): bank %d %s path motion %d; created without a path", id,
                       EnemyTypeName(type), bank, DataMgr_IsBankLoaded(bank) ? "holds no" : "is not loaded, so it has no",
                       index);
    }
    EnemyMgr_SpawnEnemy(id, type, path, 0, 0, 0, 1, 0, 0, 0, 0, specialId);
}

void EnemyMgr_RemoveEnemy(int32_t id) {
    if (CheckStageScriptMgr_IsEnabled()) {
        CheckStageScriptMgr_RemoveEntity(id);
        return;
    }
    if (g_EnemyMgr != nullptr) g_EnemyMgr->RemoveById(id);
}

bool EnemyMgr_IsCreated(int32_t id) {
    return Ask(id, false, [](Enemy&) { return true; }, Check::ReportQuiet);
}

bool EnemyMgr_IsDead(int32_t id) {
    // The fallback is true, so an id whose enemy has been removed, or was never created, counts as
    // dead, and a script loop waiting for the death can end in checking mode too.
    return Ask(id, true, [](Enemy& e) { return EnemyMgr::IsDeadState(e.GetState()); }, Check::ReportQuiet);
}

bool EnemyMgr_IsDefeated(int32_t id) {
    // Goes by hit points where IsDead goes by the form state, so the two can differ for an enemy
    // at 0 hit points whose state is not a dead one.
    return Ask(id, true, [](Enemy& e) { return e.GetHitPoints() <= 0.0f; }, Check::ReportQuiet);
}

void EnemyMgr_ForceDie(int32_t id) {
    if (CheckStageScriptMgr_IsEnabled()) CheckStageScriptMgr_MarkEntityDead(id);
}

int32_t EnemyMgr_GetType(int32_t id) {
    return Ask(id, -1, [](Enemy& e) { return e.GetTypeId(); });
}

const char* EnemyMgr_GetFormName(int32_t id) {
    return Ask(id, static_cast<const char*>("NONE"), [](Enemy& e) { return EnemyMgr_GetTypeName(e.GetTypeId()); });
}

int32_t EnemyMgr_GetSpecialId(int32_t id) {
    // Has its own gate because two different defaults are needed: 0 in checking mode and -1 for a
    // missing enemy, while Ask has one fallback for both.
    if (CheckStageScriptMgr_IsEnabled()) {
        CheckStageScriptMgr_FindEntity(id, false);
        return 0;
    }
    return Ask(id, -1, [](Enemy& e) { return e.GetSpecialId(); });
}

int32_t EnemyMgr_GetState(int32_t id) {
    return Ask(id, 0, [](Enemy& e) { return e.GetState(); });
}

void EnemyMgr_SetState(int32_t id, int32_t state) {
    // Enemies already in a dead state are left out, so a script cannot pull them back out of it by
    // setting another state here.
    Act(id, Target::AllActive, [state](Enemy& e) { e.SetState(state); });
}

bool EnemyMgr_IsHumanoid(int32_t id) {
    return Ask(id, false, [](Enemy& e) { return e.IsHumanoid(); });
}

float EnemyMgr_GetHP(int32_t id) {
    return Ask(id, 0.0f, [](Enemy& e) { return e.GetHitPoints(); });
}

float EnemyMgr_GetMaxHP(int32_t id) {
    return Ask(id, 0.0f, [](Enemy& e) { return e.GetMaxHitPoints(); });
}

bool EnemyMgr_IsHurt(int32_t id) {
    return Ask(id, false, [](Enemy& e) { return e.GetMaxHitPoints() > e.GetHitPoints(); });
}

bool EnemyMgr_IsHurtPlayEnded(int32_t id) {
    return Ask(id, false, [](Enemy& e) { return e.IsHurtPlayEnded(); });
}

int32_t EnemyMgr_GetPose(int32_t id) {
    return Ask(id, -1, [](Enemy& e) { return e.GetPose(); });
}

void EnemyMgr_SetPose(int32_t id, int32_t pose) {
    Act(id, Target::First, [pose](Enemy& e) { e.SetPose(pose); });
}

void EnemyMgr_EnableNewStandPose(int32_t id, bool enable) {
    Act(id, Target::First, [enable](Enemy& e) { e.SetNewStandPose(enable ? 1 : 0); }, Check::None);
}

bool EnemyMgr_E09GetIsAttachedToCamera(int32_t id) {
    return Ask(id, false, [](Enemy& e) { return e.IsAttachedToCamera(); });
}

void EnemyMgr_SetDamage(int32_t id, float damage) {
    // Past the hit points' range a damage (or, negative, a heal) would carry the life out of it.
    if (!AcceptNumber(damage, -kEnemyHpMax, kEnemyHpMax, {"EnemySetDamage", "damage"})) return;
    Act(id, Target::First, [damage](Enemy& e) { e.ApplyDamage(damage); });
}

void EnemyMgr_SetDamagePercent(int32_t id, float percent, float floorPercent) {
    Act(id, Target::First, [=](Enemy& e) { e.ApplyDamagePercent(percent, floorPercent); });
}

void EnemyMgr_ForceReduceHpToPercent(int32_t id, float percent) {
    Act(id, Target::First, [percent](Enemy& e) { e.ForceReduceHpToPercent(percent); });
}

void EnemyMgr_SetEnableDamage(int32_t id, bool enable) {
    Act(id, Target::First, [enable](Enemy& e) { e.SetKillable(enable ? 1 : 0); });
}

void EnemyMgr_Explode(int32_t id, int32_t kind) {
    // Asked once here so that the id is reported a single time; both Act calls below then pass
    // Check::None.
    if (enemy_script::CheckedOut(id, Check::Report)) return;
    // Full damage with a floor of 0 comes before the explosion, since the selection below depends
    // on the state this leaves.
    Act(id, Target::First, [](Enemy& e) { e.ApplyDamagePercent(100.0f, 0.0f); }, Check::None);
    // The damage may have sent the form into a dead state: such a form is not exploded.
    Act(id, Target::FirstActive, [kind](Enemy& e) { e.Explode(kind); }, Check::None);
}

void EnemyMgr_BreakEnemy(int32_t id) {
    Act(id, Target::First, [](Enemy& e) {
        if (EnemyForm* form = e.GetForm()) form->BreakEnemy();
    });
}

void EnemyMgr_Transform(int32_t id, int32_t type, int32_t pose) {
    if (CheckStageScriptMgr_IsEnabled()) {
        CheckStageScriptMgr_SetEntityBank(id, CheckStageScriptMgr_GetEnemyTypeBank(type), 0);
        return;
    }
    // The range tests stand first so that IsRegistered is asked only about ids from 0 to
    // ENEMY_FORM_TYPE_COUNT - 1.
    if (type < 0 || type >= ENEMY_FORM_TYPE_COUNT || !EnemyFormFactory::GetInstance()->IsRegistered(type)) {
        VoPrintError("EnemyTransform: no form for type id %d (enemy id %d); not transformed\n", type, id);
        return;
    }
    Act(id, Target::First, [=](Enemy& e) { e.Transform(type, pose); }, Check::None);
}

void EnemyMgr_Impact(int32_t id, float rx, float ry, float rz, float strength, float value) {
    // The push starts as a vector of length strength along +Z and is turned by the angles. With ry
    // = 90, the other angles 0 and strength 2 it becomes about (2, 0, 0). rz has no effect on it,
    // since the roll is applied first and turns about the Z axis on which the vector lies.
    Act(id, Target::First, [=](Enemy& e) {
        D3DXMATRIX rotation;
        // D3DX takes yaw, pitch and roll, hence the order y, x, z.
        D3DXMatrixRotationYawPitchRoll(&rotation, ry * kDegreesToRadians, rx * kDegreesToRadians,
                                       rz * kDegreesToRadians);
        const D3DXVECTOR3 forward(0.0f, 0.0f, strength);
        D3DXVECTOR3 push;
        D3DXVec3TransformNormal(&push, &forward, &rotation);
        e.Impact(push.x, push.y, push.z, value);
    }, Check::None);
}

void EnemyMgr_BindImpactor(int32_t id, float sx, float sy, float sz, float ox, float oy, float oz) {
    const float extents[3] = {sx, sy, sz};
    const float offset[3] = {ox, oy, oz};
    // Capturing the local arrays by reference works because Act finishes its calls before this
    // function returns.
    Act(id, Target::First, [&](Enemy& e) { e.BindImpactor(extents, offset); }, Check::None);
}

void EnemyMgr_RemoveImpactor(int32_t id) {
    Act(id, Target::First, [](Enemy& e) { e.RemoveImpactor(); }, Check::None);
}

void EnemyMgr_SetDamageByEnergyWaveEnable(int32_t id, bool enable) {
    Act(id, Target::First, [enable](Enemy& e) { e.SetEnergyWaveDamage(enable ? 1 : 0); }, Check::None);
}

void EnemyMgr_SetDamageBodyPartByEnergyWaveEnable(int32_t id, bool enable) {
    Act(id, Target::First, [enable](Enemy& e) { e.SetBodyPartWaveDamage(enable ? 1 : 0); }, Check::None);
}

void EnemyMgr_SetDamageAttackMarkByEnergyWaveEnable(int32_t id, bool enable) {
    Act(id, Target::First, [enable](Enemy& e) { e.SetAttackMarkWaveDamage(enable ? 1 : 0); }, Check::None);
}

void EnemyMgr_SetUseSpecialExplosionEffect(int32_t id, bool enable) {
    Act(id, Target::First, [enable](Enemy& e) { e.SetUseSpecialExplosionEffect(enable ? 1 : 0); }, Check::None);
}

void EnemyMgr_SetSpecialWeaponTag(int32_t id, int32_t kind, float a, float b) {
    // Unlike the wave damage switches above, this goes to all enemies of the id that are not in a
    // dead state.
    Act(id, Target::AllActive, [=](Enemy& e) { e.SetSpecialWeaponTag(kind, a, b); });
}

void EnemyMgr_SetFocusFall(bool enable) {
    // The setting belongs to the manager and not to an enemy, so there is no Act to test the mode
    // and the pointer; both tests are made here.
    if (CheckStageScriptMgr_IsEnabled() || g_EnemyMgr == nullptr) return;
    g_EnemyMgr->SetFocusFall(enable);
}
