/*
 * Holds the intro panels' single shared state and maps language-1 images to other languages.
 */
#include "ui/intro/ui_intro_state.h"

namespace {
UIIntroState g_IntroStateState;
constexpr uint32_t kIntroStateSpriteSetSize = 131072;
constexpr uint32_t kIntroStateLanguageSets[6] = {13, 16, 15, 18, 19, 17};
}  // namespace

UIIntroState& UIIntro_State() {
    return g_IntroStateState;
}

void UIIntro_ResetValues() {
    g_IntroStateState = UIIntroState{};
}

void UI_RequestShockWaveIntro() {
    if (g_IntroStateState.shockWaveState == 0) g_IntroStateState.shockWaveState = 1;
}

uint32_t UIIntro_LocalisedImage(uint32_t language1Image, int32_t language) {
    if (language < 1 || language > 6) return 0;
    // An image keeps its index across sets: for language 2, image 1707142 has index 3206 in set
    // 13, and set 16 gives 2100358.
    const uint32_t index = language1Image - kIntroStateLanguageSets[0] * kIntroStateSpriteSetSize;
    return kIntroStateLanguageSets[language - 1] * kIntroStateSpriteSetSize + index;
}
