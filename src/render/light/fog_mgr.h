// The fog manager: switches distance fog on and off in the fog channels (11, 10, 13 and 15, in
// that order; 11 decides) and writes its colour and values, at once or as a timed change. Fog
// lives in the channel environments' attribute blocks; the manager only holds the change.
#pragma once

#include <cstdint>

#include "framework/task/ml_task.h"

inline constexpr int32_t kFogChannelCount = 4;
inline constexpr int32_t kFogChannels[kFogChannelCount] = {11, 10, 13, 15};

class CFogMgr : public MlTask {
public:
    explicit CFogMgr(MlTask* parent);
    ~CFogMgr() override;

    void Main() override;
    void Draw() override {}

    // Virtual so that a test can stand in for the manager in its global pointer.
    virtual void SetEnable(int32_t flag);
    // 0 without channel 11's environment, else 1.
    int32_t SetParam(float r, float g, float b, float p1, float p2, float p3, float p4, bool smooth, float frames);
    bool IsTransitionActive() const { return m_TransitionActive != 0; }

private:
    int32_t m_TransitionActive = 0;
    float m_Remaining = 0.0f;
    float m_Total = 0.0f;
    float m_Target[5] = {};  // r, g, b, value 1, value 2
    float m_Start[5] = {};
    float m_Value3 = 1.0f;
    float m_Value4 = 0.0f;
};

// Null while no manager exists.
CFogMgr* FogMgr_Get();
MlTask* FogMgr_Create(MlTask* parent);
// Switching on sets only the switch bit: colour and values stay as they were. Nothing without a
// manager; stops at the first channel without environment when that is channel 11.
void FogMgr_SetEnable(int32_t flag);
// 1 when the manager exists and the channel's environment has fog on.
int32_t FogMgr_IsEnabled(int32_t channel);
// 0 without manager or without channel 11's environment, else 1. The stage scripts' operation:
// nothing (0) while the stage-script checker runs.
int32_t FogMgr_SetParam(float r, float g, float b, float p1, float p2, float p3, float p4, bool smooth,
                        float frames);
// The game manager's name of the switch.
inline void FogMgr_SetEnabled(int32_t flag) { FogMgr_SetEnable(flag); }
// The stage scripts' switch: nothing while the stage-script checker runs.
void FogMgr_Enable();
void FogMgr_Disable();
