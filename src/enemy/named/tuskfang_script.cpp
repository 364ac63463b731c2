/*
 * Turns free function calls into method calls on the one form that the global pointer names.
 * Nothing is stored here and the pointer is tested anew in every call, so the functions can be
 * called before the boss exists and after it has gone.
 */
#include "enemy/named/tuskfang_script.h"

#include "enemy/named/tuskfang_form.h"

void TuskfangForm_ChangeEye() {
    if (g_TuskfangForm != nullptr) g_TuskfangForm->ChangeEye();
}

void TuskfangForm_CreateHpGauge() {
    if (g_TuskfangForm != nullptr) g_TuskfangForm->CreateHpGauge();
}

void TuskfangForm_DestroyHpGauge() {
    if (g_TuskfangForm != nullptr) g_TuskfangForm->DestroyHpGauge();
}

void TuskfangForm_Hide() {
    if (g_TuskfangForm != nullptr) g_TuskfangForm->Hide();
}

void TuskfangForm_Show() {
    if (g_TuskfangForm != nullptr) g_TuskfangForm->Show();
}

void TuskfangForm_CreateNoseEffect() {
    if (g_TuskfangForm != nullptr) g_TuskfangForm->CreateNoseEffect();
}

void TuskfangForm_CreateRandomBodySmokeEffect() {
    if (g_TuskfangForm != nullptr) g_TuskfangForm->CreateRandomBodySmokeEffect();
}

// Returns nothing, so the caller does not learn whether the form accepted the injury or was still
// busy with the last one.
void TuskfangForm_Injured(int32_t code, int32_t part) {
    if (g_TuskfangForm != nullptr) g_TuskfangForm->Injured(code, part);
}

bool TuskfangForm_IsInjuring() {
    return g_TuskfangForm != nullptr && g_TuskfangForm->IsInjuring();
}

void TuskfangForm_ResetInjure() {
    if (g_TuskfangForm != nullptr) g_TuskfangForm->ResetInjure();
}

void TuskfangForm_SetEnableAutoHideEye(bool enable) {
    if (g_TuskfangForm != nullptr) g_TuskfangForm->SetEnableAutoHideEye(enable);
}
