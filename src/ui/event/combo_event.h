// The combo event: the players mash their start buttons to fill a shared energy bar before the
// countdown runs out while the energy leaks away. One instance lives while the game runs, a task
// under the game manager; stage scripts start it and read its outcome.
#pragma once

#include <cstdint>

#include "framework/task/ml_task.h"

class ComboEvent : public MlTask {
public:
    explicit ComboEvent(MlTask* parent);
    ~ComboEvent() override;

    void Main() override;

    void Reset();
    // mode: 0 player 1 alone, 1 player 2 alone, 2 both, -1 not known (both); times in seconds.
    void Begin(int32_t mode, float maxTime, float displayTime, float maxEnergy, float energyStep, float decline1,
               float decline2);

    int32_t GetState() const { return m_State; }
    int32_t GetResult() const { return m_Result; }
    int32_t IsOver() const { return m_Over; }
    int32_t GetPlayerMode() const { return m_PlayerMode; }
    float GetEnergy(int32_t player) const { return m_Energy[player == 0 ? 0 : 1]; }
    float GetBar(int32_t player) const { return m_Bar[player == 0 ? 0 : 1]; }
    float GetRemaining() const { return m_Remaining; }
    // The countdown's seconds left; 0 while the maximum time is 0.
    float GetOverplusTime() const;

private:
    void UpdateStarting();
    void UpdateRunning(float delta);
    void UpdateResult(float delta);
    void EndRunning(int32_t result);
    void ShowCountdown();
    void Leak(float delta);
    bool IsPressed(int32_t player) const;
    void PressAlone(int32_t own, float step);
    void PressShared(int32_t own, float step);
    void StartPressEffect(int32_t firstSlot);
    // The bar slots a, b (and c, d when c is not 0) follow the bar; a drops the preview once caught up.
    void FollowBar(int32_t player, int32_t a, int32_t b, int32_t c, int32_t d);

    int32_t m_Active = 0;
    int32_t m_Over = 0;
    int32_t m_Result = 0;
    int32_t m_PlayerMode = -1;
    float m_MaxEnergy = 0.0f;
    float m_EnergyStep = 0.0f;
    float m_Decline1 = 0.0f;
    float m_Decline2 = 0.0f;
    float m_Energy[2] = {0.0f, 0.0f};
    float m_Bar[2] = {0.0f, 0.0f};
    float m_Overfull = 0.0f;
    float m_SpeedUp = 0.0f;
    float m_SpeedDown = 0.0f;
    float m_MaxTime = 0.0f;
    float m_DisplayTime = 0.0f;
    float m_Remaining = 0.0f;
    float m_ResultCountdown = 0.0f;
    int32_t m_SoundPort = -1;
    int32_t m_State = 0;
    bool m_TitleLooping = false;
};

extern ComboEvent* g_ComboEvent;

// Creates the instance under the parent unless one exists.
ComboEvent* ComboEvent_Create(MlTask* parent);

// Script functions; each does nothing, or answers 0, without the instance, except that IsOver
// answers true then.
void ComboEvent_Show(float maxTime, float displayTime, float maxEnergy, float energyStep, float decline1,
                     float decline2);
void ComboEvent_Hide();
int32_t ComboEvent_GetResult();
bool ComboEvent_IsOver();
float ComboEvent_GetOverplusTime();
float ComboEvent_GetPlayerScore(int32_t player);

inline void ComboEvent_Start(float maxTime, float displayTime, float maxEnergy, float energyStep, float decline1,
                             float decline2) {
    ComboEvent_Show(maxTime, displayTime, maxEnergy, energyStep, decline1, decline2);
}
inline void ComboEvent_HidePanels() { ComboEvent_Hide(); }
inline int32_t ComboEvent_GetOutcome() { return ComboEvent_GetResult(); }
inline bool ComboEvent_IsFinished() { return ComboEvent_IsOver(); }
inline float ComboEvent_GetDisplayedTimeLeft() { return ComboEvent_GetOverplusTime(); }
inline float ComboEvent_GetEnergy(int32_t player) { return ComboEvent_GetPlayerScore(player); }
