// The widget interfaces the UI manager drives: IUICommon for most screens and panels, and the
// four-operation interfaces of the intro panels and the co-operative battle widgets.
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

class UIIntroBase {
public:
    virtual ~UIIntroBase() = default;
    virtual void Update() = 0;
    virtual void Draw() = 0;
    virtual int32_t IsFinished() = 0;
    // Energy 0, lever game 1, snap 2, combo event 3.
    virtual int32_t GetIntroType() const = 0;
};

class UICoBattleBase {
public:
    virtual ~UICoBattleBase() = default;
    virtual void Update() = 0;
    virtual void Draw() = 0;
    virtual int32_t IsFinished() = 0;
};
