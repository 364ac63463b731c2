/*
 * Forwards script calls to the living Cragwheel forms through the two global pointers. Each call
 * reads its pointer afresh and keeps no state, so it may come before a form exists or after it is
 * destroyed. Injured starts a hurt overlay and records its end time, IsInjuring compares that time
 * with the clock, and ResetInjure stops the overlays.
 */
#include "enemy/named/evil_cragwheel_script.h"

#include "enemy/named/evil_cragwheel_form.h"

void EvilCragwheelAForm_Injured(int32_t code, int32_t part) {
    if (g_EvilCragwheelFormA != nullptr) g_EvilCragwheelFormA->Injured(code, part);
}

bool EvilCragwheelAForm_IsInjuring() {
    return g_EvilCragwheelFormA != nullptr && g_EvilCragwheelFormA->IsInjuring();
}

void EvilCragwheelAForm_ResetInjure() {
    if (g_EvilCragwheelFormA != nullptr) g_EvilCragwheelFormA->ResetInjure();
}

void EvilCragwheelBForm_Injured(int32_t code, int32_t part) {
    if (g_EvilCragwheelFormB != nullptr) g_EvilCragwheelFormB->Injured(code, part);
}

bool EvilCragwheelBForm_IsInjuring() {
    return g_EvilCragwheelFormB != nullptr && g_EvilCragwheelFormB->IsInjuring();
}

void EvilCragwheelBForm_ResetInjure() {
    if (g_EvilCragwheelFormB != nullptr) g_EvilCragwheelFormB->ResetInjure();
}

void EvilCragwheelForm_CreateHpGauge() {
    if (g_EvilCragwheelFormA != nullptr) g_EvilCragwheelFormA->CreateHpGauge();
}

void EvilCragwheelForm_DestroyHpGauge() {
    if (g_EvilCragwheelFormA != nullptr) g_EvilCragwheelFormA->DestroyHpGauge();
}
