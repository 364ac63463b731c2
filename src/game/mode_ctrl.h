// CModeCtrl: the root task of the game's task tree. It decides what the game is doing (boot, the
// attract modes, a game, the special modes): each mode is one task made by the mode's start
// function, and a change takes two frames (kill the old task and free the banks, then start the
// new mode), following the mode table.
#pragma once

#include <cstdint>

#include "framework/task/ml_task.h"
#include "scenegfx/ka_bank_services.h"

class MlTaskSystem;
class CModeCtrl;

inline constexpr int32_t MODE_BOOT = 0;
inline constexpr int32_t MODE_LOGO = 1;
inline constexpr int32_t MODE_TITLE = 2;
inline constexpr int32_t MODE_TRAILER = 3;
inline constexpr int32_t MODE_TUTORIAL_OR_DEMO = 4;
inline constexpr int32_t MODE_RANKING = 5;
inline constexpr int32_t MODE_GAME = 6;
inline constexpr int32_t MODE_GAME_PRELOAD = 7;
inline constexpr int32_t MODE_STAFF_ROLL = 8;
inline constexpr int32_t MODE_NAME_ENTRY = 9;
inline constexpr int32_t MODE_IO_ERROR = 10;
inline constexpr int32_t MODE_COUNT = 11;

struct ModeTableRow {
    void (*start)(CModeCtrl* ctrl);
    int32_t frameLimit;  // 0: none
    int32_t next[4];     // by region; -1: none
};

extern const ModeTableRow kModeTable[MODE_COUNT];

class CModeCtrl : public MlTask {
public:
    CModeCtrl(MlTaskSystem* system, const ModeTableRow* table, int32_t firstMode);
    ~CModeCtrl() override;

    void Pre() override;
    void Main() override {}
    void Draw() override;
    void Post() override;
    // Ignored (returning the pending flag) while a change to the game mode is pending.
    virtual int32_t RequestMode(int32_t mode);

    int32_t GetMode() const { return m_CurrentMode; }
    int32_t GetTargetMode() const { return m_TargetMode; }
    bool IsChangePending() const { return m_ChangePending != 0; }
    int32_t GetModeFrame() const { return m_ModeFrame; }
    const ModeTableRow* GetTable() const { return m_Table; }
    MlTask* GetModeTask() const { return m_ModeTask; }
    void SetModeTask(MlTask* task) { m_ModeTask = task; }
    int32_t GetAlternation() const { return m_Alternation; }
    void SetAlternation(int32_t bit) { m_Alternation = bit; }
    int32_t GetCreditEntry() const { return m_CreditEntry; }
    void SetCreditEntry(int32_t flag) { m_CreditEntry = flag; }
    void SetStopMusic(int32_t flag) { m_StopMusic = flag; }
    KaLightSetting* GetLight(int32_t i) { return i >= 0 && i < 6 ? &m_Lights[i] : nullptr; }

private:
    void CreateManagers();
    void OnModeChange();
    void OnModeStart();
    void ShiftScreen();

    int32_t m_CurrentMode = 0;
    int32_t m_TargetMode = 0;
    int32_t m_ChangePending = 0;
    int32_t m_ModeFrame = 0;
    const ModeTableRow* m_Table = nullptr;
    MlTask* m_ModeTask = nullptr;
    int32_t m_StopMusic = 1;
    int32_t m_Alternation = 0;
    int32_t m_CreditEntry = 0;
    int32_t m_ShiftCount = 0;
    int32_t m_BlinkCounter = 0;
    // 0, 1 channel 66; 2, 3 the channels of ModeCtrl_ApplyLights; 4, 5 spare.
    KaLightSetting m_Lights[6];
};

extern CModeCtrl* g_ModeCtrl;

// Creates the mode controller as a root of the task system, starting in mode 0; false when one
// exists already.
bool ModeCtrl_Create(MlTaskSystem* system);
void ModeCtrl_Kill();
bool ModeCtrl_Exists();
void ModeCtrl_RequestMode(int32_t mode);
int32_t ModeCtrl_GetMode();  // -1 without a controller
bool ModeCtrl_IsAttractMode(bool withTitle);
bool ModeCtrl_IsGameMode();
// The row's frame limit; a negative index means the current mode, 11 or more gives 0.
int32_t ModeCtrl_GetModeFrameLimit(int32_t index);
bool ModeCtrl_IsChangePending();
// Requests the current row's next mode for the region.
void ModeCtrl_AdvanceToNext();
// The same on the given controller (nothing for null): leaves its current mode.
void ModeCtrl_NextMode(CModeCtrl* ctrl);
void ModeCtrl_SetCreditEntry(int32_t flag);
int32_t ModeCtrl_GetCreditEntry();

// The render channels' cameras and lights, set up at creation.
void ModeCtrl_SetupChannels(CModeCtrl* ctrl);
void ModeCtrl_ApplyLights();
void ModeCtrl_SetChannelEffectLight(int32_t channel);

// The start functions of the mode table.
void ModeCtrl_StartBoot(CModeCtrl* ctrl);
void ModeCtrl_StartIoError(CModeCtrl* ctrl);
void ModeCtrl_StartTutorialOrDemo(CModeCtrl* ctrl);

// Stores the tick count of timer channel 0 as the power-on time.
void InitPowerOnTimer();
uint64_t ModeCtrl_GetPowerOnTicks();

// For development programs built on the game's start-up: when set, every mode after boot (the
// I/O error mode excepted) starts through it instead of the mode table. Null: the table.
using ModeCtrlStartOverride = void (*)(CModeCtrl* ctrl, int32_t mode);
void ModeCtrl_SetStartOverride(ModeCtrlStartOverride start);

// Told the name of every manager and mode task the controller creates, in order (tests watch
// the order here); null: nobody listens.
using ModeCtrlCreateObserver = void (*)(const char* name);
void ModeCtrl_SetCreateObserver(ModeCtrlCreateObserver observer);
void ModeCtrl_ReportCreate(const char* name);
