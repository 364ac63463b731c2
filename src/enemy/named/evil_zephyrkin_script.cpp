/*
 * Passes script calls on to one form object through the global pointer g_EvilZephyrkinForm. The
 * functions keep no state of their own: each reads the pointer again and tests it, so a call made
 * while it is null falls through without effect.
 */
#include "enemy/named/evil_zephyrkin_script.h"

#include "enemy/named/evil_zephyrkin_form.h"

void EvilZephyrkinForm_BindMissileLauncher() {
    if (g_EvilZephyrkinForm != nullptr) g_EvilZephyrkinForm->BindMissileLauncher();
}

void EvilZephyrkinForm_UnbindMissileLauncher() {
    if (g_EvilZephyrkinForm != nullptr) g_EvilZephyrkinForm->UnbindMissileLauncher();
}

void EvilZephyrkinForm_CreateHpGauge() {
    if (g_EvilZephyrkinForm != nullptr) g_EvilZephyrkinForm->CreateHpGauge();
}

void EvilZephyrkinForm_DestroyHpGauge() {
    if (g_EvilZephyrkinForm != nullptr) g_EvilZephyrkinForm->DestroyHpGauge();
}

void EvilZephyrkinForm_Hide() {
    if (g_EvilZephyrkinForm != nullptr) g_EvilZephyrkinForm->Hide();
}

void EvilZephyrkinForm_Show() {
    if (g_EvilZephyrkinForm != nullptr) g_EvilZephyrkinForm->Show();
}

void EvilZephyrkinForm_Injured(int32_t code, int32_t /*part*/) {
    if (g_EvilZephyrkinForm != nullptr) g_EvilZephyrkinForm->Injured(code);
}

// The pointer test stands first in the && so that a null form gives false without being called.
bool EvilZephyrkinForm_IsInjuring() {
    return g_EvilZephyrkinForm != nullptr && g_EvilZephyrkinForm->IsInjuring();
}

void EvilZephyrkinForm_ResetInjure() {
    if (g_EvilZephyrkinForm != nullptr) g_EvilZephyrkinForm->ResetInjure();
}

void EvilZephyrkinForm_SetDecoyFade() {
    if (g_EvilZephyrkinForm != nullptr) g_EvilZephyrkinForm->SetDecoyFade();
}

void EvilZephyrkinForm_SetDecoyFlash() {
    if (g_EvilZephyrkinForm != nullptr) g_EvilZephyrkinForm->SetDecoyFlash();
}
