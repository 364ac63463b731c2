/*
 * Forwards script calls to whichever desert boss form is live at that moment. Each function
 * fetches the form through SandTyrannusLive, tests it for null and passes its arguments on, so
 * scripts may call in before the boss exists or after it is gone. Nothing is queued: a setting
 * made without a form is lost and must be made again. The hit point functions go one step further,
 * to the form's enemy.
 */
#include "enemy/boss/sand_tyrannus_script.h"

#include "enemy/boss/sand_tyrannus_form.h"
#include "enemy/enemy.h"
#include "enemy/enemy_type.h"
#include "script/api/checked_number.h"

namespace {

// Fetched anew on each call because constructing or destroying a form changes the global; a stored
// copy could dangle.
EnemyForm_SANDTYRANNUS* SandTyrannusLive() {
    return g_SandTyrannusForm;
}

}  // namespace

void SandTyrannus_AddDropPattern(int32_t key, int32_t bank, int32_t model, int32_t motion) {
    if (auto* form = SandTyrannusLive()) form->AddDropPattern(key, bank, model, motion);
}

void SandTyrannus_CreateHpGauge() {
    if (auto* form = SandTyrannusLive()) form->CreateHpGauge();
}

void SandTyrannus_DestroyHpGauge() {
    if (auto* form = SandTyrannusLive()) form->DestroyHpGauge();
}

void SandTyrannus_EnableCameraTrace(bool enable) {
    if (auto* form = SandTyrannusLive()) form->EnableCameraTrace(enable);
}

// An answer of 0 does not tell a missing form from a live one in phase 0.
int32_t SandTyrannus_GetAttackPhase() {
    auto* form = SandTyrannusLive();
    return form != nullptr ? form->GetAttackPhase() : 0;
}

int32_t SandTyrannus_GetAttackPhaseReq() {
    auto* form = SandTyrannusLive();
    return form != nullptr ? form->GetAttackPhaseReq() : 0;
}

float SandTyrannus_GetHp() {
    auto* form = SandTyrannusLive();
    // A form without an enemy also reads as 0.
    return form != nullptr && form->GetEnemy() != nullptr ? form->GetEnemy()->GetHitPoints() : 0.0f;
}

void SandTyrannus_HideHpGauge() {
    if (auto* form = SandTyrannusLive()) form->HideHpGauge();
}

void SandTyrannus_Injured(int32_t part) {
    if (auto* form = SandTyrannusLive()) form->Injured(part);
}

void SandTyrannus_SetAttackPhaseLink(int32_t phase, int32_t next) {
    if (auto* form = SandTyrannusLive()) form->SetAttackPhaseLink(phase, next);
}

void SandTyrannus_SetAttackPhaseMotionInfo(int32_t phase, bool interruptible, int32_t bank, int32_t motion, bool loop,
                                           float startFrame, float speed) {
    if (auto* form = SandTyrannusLive())
        form->SetAttackPhaseMotionInfo(phase, interruptible, bank, motion, loop, startFrame, speed);
}

// This stores a request and does not switch at once, so the attack phase read straight afterwards
// can still be the old one.
void SandTyrannus_SetAttackPhaseReq(int32_t phase) {
    if (auto* form = SandTyrannusLive()) form->SetAttackPhaseReq(phase);
}

// The mode is stored unchecked; a value the camera trace does not know leaves its target
// unchanged.
void SandTyrannus_SetCameraControlMode(int32_t mode) {
    if (auto* form = SandTyrannusLive()) form->SetCameraControlMode(mode);
}

void SandTyrannus_SetHp(float hp) {
    auto* form = SandTyrannusLive();
    if (form == nullptr || form->GetEnemy() == nullptr) return;
    Enemy* enemy = form->GetEnemy();
    // The bounds are symmetric, so negative hit points lie within the range. The current value and
    // the argument's name go along for the check.
    enemy->SetHitPoints(CheckedFloat(hp, -kEnemyHpMax, kEnemyHpMax, enemy->GetHitPoints(), {"SandTyrannus_SetHp", "hp"}));
}

void SandTyrannus_SetMotionBlendInfo(int32_t key, int32_t bank, int32_t motion, float fadeIn, float fadeOut) {
    if (auto* form = SandTyrannusLive()) form->SetMotionBlendInfo(key, bank, motion, fadeIn, fadeOut);
}

// The state is stored as given, and the ground probe reads it on its next run.
void SandTyrannus_SetPhaseState(int32_t state) {
    if (auto* form = SandTyrannusLive()) form->SetPhaseState(state);
}

void SandTyrannus_ShowHpGauge() {
    if (auto* form = SandTyrannusLive()) form->ShowHpGauge();
}

void SandTyrannus_Turn(int32_t degrees) {
    if (auto* form = SandTyrannusLive()) form->Turn(degrees);
}
