/*
 * Turns the stage scripts' calls into calls on the live tank form, its attack phases, the boss
 * gauge or the enemy behind a form type. Most entries test g_TyrantorForm first, since a script
 * may call them while no tank exists. Floats that would feed a running calculation are
 * range-checked before they reach the form. Nothing is stored here; the state lives in the form,
 * the gauge and the enemies.
 */
#include "enemy/boss/tyrantor_script.h"

#include <cfloat>

#include "enemy/boss/tyrantor_boss_gauge.h"
#include "enemy/boss/tyrantor_form.h"
#include "enemy/enemy.h"
#include "enemy/enemy_type.h"
#include "script/api/checked_number.h"

namespace {

// Null covers both a type without a form and a form without an enemy, so callers need only one
// test.
Enemy* EnemyOfType(int32_t type) {
    EnemyForm_Humanoid* form = TyrantorFormOfType(type);
    return form != nullptr ? form->GetEnemy() : nullptr;
}

}  // namespace

void TyrantorForm_AddPath(int32_t bank, int32_t index, float speed) {
    // A path speed that is no number would carry the boss to NaN; past a thousand frames a frame
    // the path ends in its first frame anyway.
    if (!AcceptNumber(speed, -1000.0, 1000.0, {"Tyrantor_AddPath", "speed"})) return;
    if (g_TyrantorForm != nullptr) g_TyrantorForm->AddPath(bank, index, speed);
}

// The number is checked before the tank is looked for, so a bad pathFrame is rejected even when no
// tank exists.
void TyrantorForm_AddStone(float pathFrame) {
    if (!AcceptNumber(pathFrame, -kCheckedFramesMax, kCheckedFramesMax, {"Tyrantor_AddStone", "pathFrame"})) return;
    if (g_TyrantorForm != nullptr) g_TyrantorForm->AddStone(pathFrame);
}

void TyrantorForm_CreateHpGauge(int32_t type) {
    if (g_TyrantorForm != nullptr) TyrantorBossGauge_Create(type);
}

void TyrantorForm_DestroyHpGauge() {
    if (g_TyrantorForm != nullptr) TyrantorBossGauge_Destroy();
}

// Gauge state 0 shows the gauge and state 1, set by the next entry, hides it.
void TyrantorForm_ShowHpGauge() {
    if (g_TyrantorForm != nullptr) TyrantorBossGauge_SetState(0);
}

void TyrantorForm_HideHpGauge() {
    if (g_TyrantorForm != nullptr) TyrantorBossGauge_SetState(1);
}

void TyrantorForm_SetHpUpdater(int32_t type) {
    if (g_TyrantorForm != nullptr) TyrantorBossGauge_SetOwner(type);
}

// A result of 0 is ambiguous: no tank, no enemy of this type, or an enemy whose hit points are 0.
float TyrantorForm_GetHp(int32_t type) {
    if (g_TyrantorForm == nullptr) return 0.0f;
    const Enemy* enemy = EnemyOfType(type);
    return enemy != nullptr ? enemy->GetHitPoints() : 0.0f;
}

void TyrantorForm_SetHp(int32_t type, float hp) {
    if (g_TyrantorForm == nullptr) return;
    // The current hit points are handed over as the fallback, so a rejected hp leaves the enemy as
    // it was. The accepted range reaches below zero.
    if (Enemy* enemy = EnemyOfType(type))
        enemy->SetHitPoints(CheckedFloat(hp, -kEnemyHpMax, kEnemyHpMax, enemy->GetHitPoints(), {"Tyrantor_SetHp", "hp"}));
}

void TyrantorForm_EnableCannonRotationByCalcNode(bool enable, float rate, bool reset) {
    if (g_TyrantorForm == nullptr) return;
    // The rate moves the aim blend every frame; a NaN one would keep it NaN for good.
    rate = CheckedFloat(rate, -FLT_MAX, FLT_MAX, g_TyrantorForm->GetAimRate(),
                        {"Tyrantor_EnableCannonRotationByCalcNode", "rate"});
    // The form is tested before the rate is checked because the fallback rate is read from the
    // form itself.
    g_TyrantorForm->EnableCannonRotation(enable, rate, reset);
}

int32_t TyrantorForm_GetAttackPhase() {
    return g_TyrantorForm != nullptr ? g_TyrantorForm->Phases().GetPhase() : 0;
}

int32_t TyrantorForm_GetAttackPhaseReq() {
    return g_TyrantorForm != nullptr ? g_TyrantorForm->Phases().GetRequest() : 0;
}

void TyrantorForm_SetAttackPhaseReq(int32_t phase) {
    if (g_TyrantorForm != nullptr) g_TyrantorForm->Phases().SetRequest(phase);
}

void TyrantorForm_SetAttackPhaseLink(int32_t phase, int32_t next) {
    if (g_TyrantorForm != nullptr) g_TyrantorForm->Phases().SetLink(phase, next);
}

void TyrantorForm_SetAttackPhaseMotionInfo(int32_t phase, bool interrupt, int32_t bank, int32_t index, bool loop,
                                           float startFrame, float speed) {
    if (g_TyrantorForm == nullptr) return;
    // The braces fill the slot by position, so their order must follow the fields of
    // AttackPhaseSlot. Swapping bank and index would still compile, as both are int32_t.
    g_TyrantorForm->Phases().SetMotionInfo(phase, enemy::AttackPhaseSlot{interrupt, bank, index, loop, startFrame, speed});
}

void TyrantorForm_SetMotionBlendInfo(int32_t part, int32_t bank, int32_t index, float fadeIn, float fadeOut) {
    if (g_TyrantorForm != nullptr) g_TyrantorForm->AddHurtMotion(part, bank, index, fadeIn, fadeOut);
}

void TyrantorForm_SetPhaseState(int32_t state) {
    if (g_TyrantorForm != nullptr) g_TyrantorForm->SetPhaseState(state);
}

// Reads a global flag rather than the form, so the answer does not depend on a live tank.
bool TyrantorForm_ObjectBroken() {
    return g_TyrantorObjectBroken;
}
