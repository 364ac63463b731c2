// The once-per-game state of the intro panels: which have been shown and the boss-damage request
// for the energy intro's shock-wave form. The game flow resets it with the other screen values.
#pragma once

#include <cstdint>

struct UIIntroState {
    int32_t energyIntroActive = 0;
    int32_t energyIntroCount = 0;
    int32_t energyLongFormShown = 0;
    int32_t leverIntroCount = 0;
    int32_t snapIntroShown = 0;
    // 0 none, 1 requested, 2 shown.
    int32_t shockWaveState = 0;
};

UIIntroState& UIIntro_State();
void UIIntro_ResetValues();

// Arms the shock-wave intro (state 1) unless it was armed or shown already.
void UI_RequestShockWaveIntro();
inline void EnergyIntro_ArmDamagedByBoss() { UI_RequestShockWaveIntro(); }

// The image of a localised sprite for the operator language: the language-1 image moved to the
// language's sprite set; 0 for language 0 or one outside 1-6.
uint32_t UIIntro_LocalisedImage(uint32_t language1Image, int32_t language);
