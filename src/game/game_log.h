// The game log hooks and the aging report. Every hook is an empty operation: the calls stay in
// place and nothing is written. The aging report is printed each time a game manager ends.
#pragma once

#include <cstdint>

#include "framework/task/ml_task.h"

// The optional log task; nothing creates it, and it writes nothing.
class CGameLog : public MlTask {
public:
    explicit CGameLog(MlTask* parent);
    ~CGameLog() override;
};

CGameLog* GameLog_Get();

template <typename... Args>
void GameLog_CameraIndex(const Args&...) {}
template <typename... Args>
void GameLog_Damage(const Args&...) {}
template <typename... Args>
void GameLog_Aging(const Args&...) {}
template <typename... Args>
void GameLog_Script(const Args&...) {}
// The scripts' log line: a hook like the others.
inline void GameLog_LogScriptText(const char* text) { GameLog_Script(text); }
inline void GameLog_StageClear(int32_t /*kind*/) {}
inline void GameLog_BootStep() {}

// The game manager's record of the run's games; it survives the manager.
struct GameAgingRecord {
    int32_t gameCount = 0;
    int32_t quitType = 0;
    int64_t gameStartTime = 0;       // calendar seconds
    int64_t firstGameStartTime = 0;  // calendar seconds
};

// Prints the report for the game that ends at `now` (calendar seconds) through the debug
// printer; a quit type outside 0-4 is reset to 0 first, and the game count then increases.
void GameLog_PrintAgingReport(GameAgingRecord* record, int64_t now);
