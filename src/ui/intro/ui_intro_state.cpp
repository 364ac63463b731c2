#include "ui/intro/ui_intro_state.h"

namespace {
UIIntroState g_State;
constexpr uint32_t kSpriteSetSize = 131072;
constexpr uint32_t kLanguageSets[6] = {13, 16, 15, 18, 19, 17};
}  // namespace

UIIntroState& UIIntro_State() { return g_State; }

void UIIntro_ResetValues() { g_State = UIIntroState{}; }

void UI_RequestShockWaveIntro() {
    if (g_State.shockWaveState == 0) g_State.shockWaveState = 1;
}

uint32_t UIIntro_LocalisedImage(uint32_t language1Image, int32_t language) {
    if (language < 1 || language > 6) return 0;
    const uint32_t index = language1Image - kLanguageSets[0] * kSpriteSetSize;
    return kLanguageSets[language - 1] * kSpriteSetSize + index;
}
