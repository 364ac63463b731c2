// CCrossFadeMgr: lays the picture held in channel 10's target over channel 11's picture with a
// given alpha, for a cross-fade between two scenes.
#pragma once

#include <cstdint>

#include "framework/task/ml_task.h"

class CCrossFadeMgr : public MlTask {
public:
    explicit CCrossFadeMgr(MlTask* parent);
    ~CCrossFadeMgr() override;

    void Main() override {}
    void Draw() override;

    void Start();
    void Stop() { m_Active = 0; }
    int32_t IsActive() const { return m_Active; }
    void SetAlpha(float alpha) { m_Alpha = alpha; }
    float GetAlpha() const { return m_Alpha; }

private:
    int32_t m_Active = 0;
    float m_Alpha = 0.0f;
};

CCrossFadeMgr* CrossFadeMgr_Create(MlTask* parent);
// 1, or 0 without the task. Start also drops any blur to level 0.
int32_t CrossFadeMgr_Start();
int32_t CrossFadeMgr_Stop();
int32_t CrossFadeMgr_IsActive();
int32_t CrossFadeMgr_SetAlpha(float alpha);
