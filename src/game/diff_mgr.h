// The difficulty manager: one score of how hard the game should be (the difficulty points),
// moved by play events and turned into a level 1-5 that selects enemy parameters from per-stage
// Lua tables. Every rate and bound comes from the row of SYSTEM_DIFFICULTY_PARAM chosen by the
// operator's difficulty setting.
#pragma once

#include <cstdint>

#include "framework/task/ml_task.h"

class CDiffMgr : public MlTask {
public:
    explicit CDiffMgr(MlTask* parent);
    ~CDiffMgr() override;

    void Update(int32_t event);
    void SetPoints(float points);
    float GetPoints() const { return m_Points; }
    float GetTimer() const { return m_Timer; }

private:
    void Clamp();

    float m_Points = 0.0f;
    // Frames until the next time-based increase.
    float m_Timer = 600.0f;
};

CDiffMgr* DiffMgr_Create(MlTask* parent);
CDiffMgr* DiffMgr_Get();

// Events 0-9; nothing without the manager or for another event.
void DiffMgr_Update(int32_t event);
inline void DiffMgr_AddEvent(int32_t event) { DiffMgr_Update(event); }
// 1-5; 3 without the manager, and when no level's start points are reached.
int32_t DiffMgr_GetStartLevel();
bool DiffMgr_IsTwoPlayers();
float DiffMgr_GetPoints();  // 0 without the manager
void DiffMgr_SetPoints(float points);

// An enemy parameter by name for an enemy type (or for a special table when sp >= 0), from
// the current stage's table at the current level and player count, else a built-in default.
// A type outside -1..56 is refused (0), a name that is not an identifier gets the default.
float DiffMgr_GetEnemyParam(const char* name, int32_t sp, int32_t type);

// The column of the operator's row of SYSTEM_DIFFICULTY_PARAM; 0 when it cannot be read.
float DiffMgr_GetSystemParam(int32_t column);
