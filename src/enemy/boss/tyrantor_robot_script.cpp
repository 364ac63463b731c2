/*
 * Passes script calls on to the robot or the broken robot through two global form pointers. A null
 * pointer means that robot does not exist, so each entry tests it on every call and keeps no state
 * of its own. The reactions, the gauge and the decoy effects are the forms' work.
 */
#include "enemy/boss/tyrantor_robot_script.h"

#include "enemy/boss/tyrantor_robot_form.h"

void TyrantorRobotForm_Injured(int32_t code, int32_t part) {
    if (g_TyrantorRobotForm != nullptr) g_TyrantorRobotForm->Injured(code, part);
}

bool TyrantorRobotForm_IsInjuring() {
    return g_TyrantorRobotForm != nullptr && g_TyrantorRobotForm->IsInjuring();
}

void TyrantorRobotForm_ResetInjure() {
    if (g_TyrantorRobotForm != nullptr) g_TyrantorRobotForm->ResetInjure();
}

void TyrantorRobotForm_CreateHpGauge() {
    if (g_TyrantorRobotForm != nullptr) g_TyrantorRobotForm->CreateHpGauge();
}

void TyrantorRobotForm_DestroyHpGauge() {
    if (g_TyrantorRobotForm != nullptr) g_TyrantorRobotForm->DestroyHpGauge();
}

// The two pointers are tested independently, not as alternatives, so the call reaches whichever
// robots exist, even both at once.
void TyrantorRobotForm_SetDecoyFlash() {
    if (g_TyrantorRobotForm != nullptr) g_TyrantorRobotForm->SetDecoyFlash();
    if (g_TyrantorRobotBrokenForm != nullptr) g_TyrantorRobotBrokenForm->SetDecoyFlash();
}

void TyrantorRobotForm_SetDecoyLoom() {
    if (g_TyrantorRobotForm != nullptr) g_TyrantorRobotForm->SetDecoyLoom();
    if (g_TyrantorRobotBrokenForm != nullptr) g_TyrantorRobotBrokenForm->SetDecoyLoom();
}

void TyrantorRobotBrokenForm_Injured(int32_t code, int32_t part) {
    if (g_TyrantorRobotBrokenForm != nullptr) g_TyrantorRobotBrokenForm->Injured(code, part);
}

bool TyrantorRobotBrokenForm_IsInjuring() {
    return g_TyrantorRobotBrokenForm != nullptr && g_TyrantorRobotBrokenForm->IsInjuring();
}

void TyrantorRobotBrokenForm_ResetInjure() {
    if (g_TyrantorRobotBrokenForm != nullptr) g_TyrantorRobotBrokenForm->ResetInjure();
}
