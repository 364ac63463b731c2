// Widgets whose screens come with later work: each has its interface here and a body that creates
// no slot and reports finished at once (the reticle and the points pop-up simply do nothing), so
// the manager's lists, phases and queries run over them unchanged.
#pragma once

#include <cstdint>

#include "ui/ui_common.h"
#include "ui/ui_slots.h"

class UIShootPoint {
public:
    struct Position {
        float value[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    };

    explicit UIShootPoint(int32_t player) : m_Player(player) {}
    void Update() {}
    void Draw() {}
    int32_t GetPlayer() const { return m_Player; }
    const Position& GetPosition() const { return m_Position; }
    void SetState(int32_t state) { m_State = state; }
    int32_t GetState() const { return m_State; }
    void SetType(int32_t type) { m_Type = type; }
    void SetFlag(int32_t value) { m_Flag = value; }
    void SetFrame(float frame) { m_Frame = frame; }
    void SetTimer(float time) { m_Timer = time; }
    void SetScale(float scale) { m_Scale = scale; }
    void SetLockOnFrame(int32_t, float) {}
    void SetLockOnPos(int32_t, float, float) {}
    void SetLockOnScale(int32_t, float) {}
    void SetSubCursorFrame(int32_t, float) {}
    void SetSubCursorPos(int32_t, float, float) {}
    void SetSubCursorScale(int32_t, float) {}

private:
    int32_t m_Player;
    Position m_Position;
    int32_t m_State = 0;
    int32_t m_Type = 0;
    int32_t m_Flag = 0;
    float m_Frame = 0.0f;
    float m_Timer = 0.0f;
    float m_Scale = 0.8f;
};

// The 3D attack mark's updater that feeds an attack-mark widget.
class AttackMarkUpdater;

class UIAttackMarkBase : public IUICommon {
public:
    explicit UIAttackMarkBase(AttackMarkUpdater* updater) : m_Updater(updater) {}
    void Update() override {}
    void Draw() override {}
    int32_t IsFinished() override { return 1; }
    virtual int32_t IsDefeated() const { return 0; }
    float GetSortKey() const { return m_SortKey; }
    void SetSortKey(float key) { m_SortKey = key; }
    float GetFrontWeight() const { return m_FrontWeight; }
    void SetFrontWeight(float weight) { m_FrontWeight = weight; }
    // Screen x, y, width and height.
    const float* GetScreenRecord() const { return m_Screen; }
    AttackMarkUpdater* GetUpdater() const { return m_Updater; }

protected:
    AttackMarkUpdater* m_Updater;
    float m_SortKey = 0.0f;
    float m_FrontWeight = 0.0f;
    float m_Screen[4] = {0.0f, 0.0f, 0.0f, 0.0f};
};

#define UI_PENDING_ATTACK_MARK(Name)                                                       \
    class Name : public UIAttackMarkBase {                                                 \
    public:                                                                                \
        explicit Name(AttackMarkUpdater* updater) : UIAttackMarkBase(updater) {}           \
    }
UI_PENDING_ATTACK_MARK(UIAttackMark_Flash_One);
UI_PENDING_ATTACK_MARK(UIAttackMark_Flash_Two);
UI_PENDING_ATTACK_MARK(UIAttackMark_Flash_Three);
UI_PENDING_ATTACK_MARK(UIAttackMark_Guage_One);
UI_PENDING_ATTACK_MARK(UIAttackMark_Guage_Two);
UI_PENDING_ATTACK_MARK(UIAttackMark_Guage_Three);
UI_PENDING_ATTACK_MARK(UIAttackMark_FadeIn_One);
#undef UI_PENDING_ATTACK_MARK

class UIPointsPopup {
public:
    ~UIPointsPopup() { ui::Slots().ReleaseSlot(189); }
    void Update() {}
    void Draw() {}
    void Show(int32_t /*points*/, float /*x*/, float /*y*/) {}
};
