// The widget interfaces the UI manager drives: IUICommon for most screens and panels, the intro
// panels' base (declared here, defined with the panels) and the co-operative battle widgets.
#pragma once

#include <cstdint>

class IUICommon {
public:
    virtual ~IUICommon() = default;
    // Called every Pre phase for some widgets; a widget does its start work once and ignores the rest.
    virtual void Start() {}
    virtual void Update() = 0;
    virtual void Draw() = 0;
    virtual int32_t IsFinished() = 0;
};

// The intro panels' base (ui/intro/ui_intro_base.h).
class UIIntroBase;

class UICoBattleBase {
public:
    virtual ~UICoBattleBase() = default;
    virtual void Update() = 0;
    virtual void Draw() = 0;
    virtual int32_t IsFinished() = 0;
};
