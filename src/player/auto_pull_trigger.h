// AutoPullTrigger: one per player, a child task of the player. During a test phase started by
// the stage script it waits for the player to take the gun in hand; when he does not, it holds
// the trigger for him (the gun input reads it through PlayerMgr_IsAutoPulling) and shows an
// indicator until the real trigger is held for half a second.
#pragma once

#include <cstdint>

#include "framework/task/ml_task.h"

class AutoPullTrigger final : public MlTask {
public:
    static constexpr float kTestFrames = 600.0f;
    static constexpr float kHoldFrames = 30.0f;

    AutoPullTrigger(MlTask* parent, int32_t player);
    ~AutoPullTrigger() override;

    void Main() override;
    void Draw() override;

    void StartTest();
    void StopTest();
    void SetPulling(int32_t on);

    bool IsTesting() const { return m_TestActive != 0; }
    bool IsPulling() const { return m_Pulling != 0; }
    float GetTestTime() const { return m_TestTime; }
    int32_t GetIndicatorState() const { return m_IndicatorState; }
    int32_t GetIndicatorSlot() const { return m_IndicatorSlot; }

private:
    // Passes once the real trigger was held for the hold time without a break.
    bool TakeOverCheck();
    void SetIndicator(int32_t state);
    bool IndicatorVisible() const;

    int32_t m_Player;
    int32_t m_TestActive = 0;
    float m_TestTime = 0.0f;
    int32_t m_Pulling = 0;
    float m_HoldTime = 0.0f;
    int32_t m_IndicatorState = -1;
    int32_t m_IndicatorSlot;
};
