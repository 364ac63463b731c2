/*
 * Passes script calls on to the mothership form. The pointer is tested in each call because it is
 * null before a form is built and after one is destroyed, when the script may still run.
 */
#include "enemy/boss/mothership_script.h"

#include "enemy/boss/mothership_form.h"

void MotherShipForm_Show() {
    if (g_MotherShipForm != nullptr) g_MotherShipForm->Show();
}

void MotherShipForm_Hide() {
    if (g_MotherShipForm != nullptr) g_MotherShipForm->Hide();
}

void MotherShipForm_CreateHpGauge() {
    if (g_MotherShipForm != nullptr) g_MotherShipForm->CreateHpGauge();
}

void MotherShipForm_DestroyHpGauge() {
    if (g_MotherShipForm != nullptr) g_MotherShipForm->DestroyHpGauge();
}

void MotherShipForm_ShowHpGauge() {
    if (g_MotherShipForm != nullptr) g_MotherShipForm->ShowHpGauge();
}

void MotherShipForm_HideHpGauge() {
    if (g_MotherShipForm != nullptr) g_MotherShipForm->HideHpGauge();
}
