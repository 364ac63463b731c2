/*
 * Routes script calls to the boss form that is live at that moment, through the global pointers
 * g_ThuddForm and g_ThuddTankForm. The pointers are read afresh on each call and not kept, because
 * a form can come or go between two calls. The two HP setters work across both forms: the
 * receiving form is looked up first and then given the other one's HP. The gauge calls go to the
 * ThuddHpGauge functions, which keep their own global.
 */
#include "enemy/boss/thudd_script.h"

#include <cmath>

#include "enemy/boss/thudd_form.h"
#include "enemy/boss/thudd_tank_form.h"
#include "enemy/enemy.h"

namespace {

// The other form's HP as a whole number, or the fallback without that form.
float TakenOverHp(const EnemyForm* other) {
    // A missing form and a form without an enemy both end in the fallback below.
    const Enemy* enemy = other != nullptr ? other->GetEnemy() : nullptr;
    if (enemy == nullptr) return kThuddFallbackHp;
    // Truncation goes towards zero: 734.8 is handed over as 734, and 0.6 as 0.
    return std::trunc(enemy->GetHitPoints());
}

Enemy* EnemyOf(EnemyForm* form) {
    return form != nullptr ? form->GetEnemy() : nullptr;
}

}  // namespace

void Thudd_BodyPartBreak(int32_t part, float vx, float vy, float vz) {
    if (g_ThuddForm != nullptr) g_ThuddForm->BodyPartBreak(part, vx, vy, vz);
}

void Thudd_CreateHpGauge() {
    // The enemy may be null here, since ThuddHpGauge_Create tests for that itself.
    if (g_ThuddForm != nullptr) ThuddHpGauge_Create(g_ThuddForm->GetEnemy());
}

void Thudd_DestroyHpGauge() {
    // Takes no form, because the gauge is held in its own global and may still need removing after
    // the robot is gone.
    ThuddHpGauge_Destroy();
}

float Thudd_GetDistanceToCamera() {
    return g_ThuddForm != nullptr ? g_ThuddForm->GetDistanceToCamera() : 0.0f;
}

float Thudd_GetTotalWalkedLength() {
    return g_ThuddForm != nullptr ? g_ThuddForm->GetTotalWalkedLength() : 0.0f;
}

float Thudd_GetWalkedLength() {
    return g_ThuddForm != nullptr ? g_ThuddForm->GetWalkedLength() : 0.0f;
}

void Thudd_Hide() {
    if (g_ThuddForm != nullptr) g_ThuddForm->Hide();
}

void Thudd_Show() {
    if (g_ThuddForm != nullptr) g_ThuddForm->Show();
}

void Thudd_HideLeftArm() {
    if (g_ThuddForm != nullptr) g_ThuddForm->HideLeftArm();
}

void Thudd_HideMissileLauncher(int32_t which) {
    if (g_ThuddForm != nullptr) g_ThuddForm->HideMissileLauncher(which);
}

void Thudd_Injured(int32_t /*code*/, int32_t /*part*/) {}

void Thudd_ResetInjure() {
    if (g_ThuddForm != nullptr) g_ThuddForm->ResetInjure();
}

void Thudd_IntelligentSetMotion(int32_t bank, int32_t motion) {
    if (g_ThuddForm != nullptr) g_ThuddForm->IntelligentSetMotion(bank, motion);
}

bool Thudd_IsCameraMoveToEnd() {
    // Counts as finished without a robot, so a script polling for the end does not wait on a form
    // that no longer exists.
    return g_ThuddForm == nullptr || g_ThuddForm->IsCameraMoveToEnd();
}

bool Thudd_IsFallEnd() {
    return g_ThuddForm == nullptr || g_ThuddForm->IsFallEnd();
}

void Thudd_RefreshPosition() {
    if (g_ThuddForm != nullptr) g_ThuddForm->RefreshPosition();
}

void Thudd_SetWorldTrans() {
    if (g_ThuddForm != nullptr) g_ThuddForm->SetWorldTrans();
}

void Thudd_SetRoundStartPos() {
    if (g_ThuddForm != nullptr) g_ThuddForm->SetRoundStartPos();
}

void Thudd_SetHumanoidHp() {
    // Writes the robot's HP only; the tank keeps the value that was read.
    if (Enemy* robot = EnemyOf(g_ThuddForm)) robot->SetHitPoints(TakenOverHp(g_ThuddTankForm));
}

void Thudd_SetTankHp() {
    if (Enemy* tank = EnemyOf(g_ThuddTankForm)) tank->SetHitPoints(TakenOverHp(g_ThuddForm));
}

void Thudd_StartCameraMoveTo(float distance, float frames) {
    if (g_ThuddForm != nullptr) g_ThuddForm->StartCameraMoveTo(distance, frames);
}

void Thudd_StartFall() {
    if (g_ThuddForm != nullptr) g_ThuddForm->StartFall();
}

void ThuddTank_Injured(int32_t /*code*/, int32_t /*part*/) {}

void ThuddTank_ResetInjure() {
    if (g_ThuddTankForm != nullptr) g_ThuddTankForm->ResetInjure();
}

void ThuddTank_StartCharge() {
    if (g_ThuddTankForm != nullptr) g_ThuddTankForm->StartCharge();
}

void ThuddTank_StopCharge() {
    if (g_ThuddTankForm != nullptr) g_ThuddTankForm->StopCharge();
}
