// The four intro panels: the energy weapon, the lever game, the snap event and the combo event.
#pragma once

#include <cstdint>

#include "ui/intro/ui_intro_base.h"

class UIComboEventIntro final : public UIIntroBase {
public:
    UIComboEventIntro();
    ~UIComboEventIntro() override;
    void Draw() override;

private:
    bool m_NumberLooping = false;
};

class UIEnergyIntro final : public UIIntroBase {
public:
    // mode 0: the energy weapon's intro (long form once, then short); mode 1: the shock-wave form
    // after a boss damaged the arm.
    UIEnergyIntro(float duration, int32_t mode);
    ~UIEnergyIntro() override;
    void Draw() override;

private:
    void StartLongForm();
    void StartShortForm();

    int32_t m_HoldDone = 0;
};

class UILeverGameIntro final : public UIIntroBase {
public:
    // The first of a game runs longer with one more cue; the requested time is not used.
    explicit UILeverGameIntro(float duration);
    ~UILeverGameIntro() override;
    void Draw() override;

private:
    int32_t m_CueCount = 0;
};

class UISnapIntro final : public UIIntroBase {
public:
    explicit UISnapIntro(float duration);
    ~UISnapIntro() override;
    void Draw() override;
};
