// The great-shot and vehicle counters (a two-digit count and a bonus with a plus sign) and the
// object bonus total of a player's HUD. States: 0 hidden, 1 appearing, 2 holding, 3 leaving.
#pragma once

#include <cstdint>

#include "ui/hud/hud_digits.h"

// What the great-shot and vehicle counters share: the numbers and the timer.
class UICountBonusCounter {
public:
    virtual ~UICountBonusCounter();

    // The bonus comes clamped to 0 to 99999 from the player task.
    void Set(int32_t count, int32_t bonus);
    virtual void Update() = 0;
    virtual void Draw() = 0;

    int32_t GetState() const { return m_State; }

protected:
    struct Layout {
        int32_t firstSlot, lastSlot, countSlotBase, bonusSlotBase;
        uint32_t countSprites[2];
        uint32_t bonusFirstSprite;  // descending by position
        bool zeroAllBlank;
    };
    UICountBonusCounter(int32_t player, const Layout& layout);
    void SetState(int32_t state);
    // The numbers' images, with every blank slot playing frames 0 to 0.
    void ShowNumbers();
    virtual void PlayIn() = 0;
    virtual void PlayOut() = 0;
    void CountDown();

    int32_t m_Player;
    int32_t m_State = 0;
    int32_t m_Count = 0;
    int32_t m_Bonus = 0;
    float m_Timer = 60.0f;
    int32_t m_Digits[8] = {-1, -1, -1, -1, -1, -1, -1, -1};  // 2 count, 6 bonus
    ui::HudCell m_Cells[8] = {};
    Layout m_Layout;
};

class UIGreatShotCounter final : public UICountBonusCounter {
public:
    explicit UIGreatShotCounter(int32_t player);
    void Update() override;
    void Draw() override;

private:
    void PlayIn() override;
    void PlayOut() override;
};

class UIVehicleBonusCounter final : public UICountBonusCounter {
public:
    explicit UIVehicleBonusCounter(int32_t player);
    void Update() override;
    void Draw() override;

private:
    void PlayIn() override;
    void PlayOut() override;
};

class UIObjectBonusCounter {
public:
    explicit UIObjectBonusCounter(int32_t player);
    ~UIObjectBonusCounter();

    void Add(int32_t points);
    void Update();
    void Draw();

    int32_t GetState() const { return m_State; }
    int32_t GetTotal() const { return m_Total; }

private:
    void SetState(int32_t state);

    int32_t m_Player;
    int32_t m_State = 0;
    int32_t m_Total = 0;
    float m_Timer = 60.0f;
    int32_t m_Digits[6] = {-1, -1, -1, -1, -1, -1};
    ui::HudCell m_Cells[6] = {};
    int32_t m_SlotBase;
    uint32_t m_FirstSprite;
};
