// CheckStageScriptMgr: the stage-script checker, a development mode task that runs in place of a
// game mode. It shows a menu of stage parts picked with a gun shot, loads the banks the stage
// needs from that part on and runs the stage script while the script-facing entry points report
// their requests to it instead of doing them; misuse of banks and entity ids is printed.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/task/ml_task.h"
#include "script/check/check_stage_script_book.h"
#include "script/check/check_stage_script_mgr.h"

class KaEnv;
class KaEnvLightSet;

struct StagePartEntry {
    char name[8] = {};
    bool enabled = true;
    int32_t stageIndex = 0;
    int32_t partIndex = 0;
};

inline constexpr int32_t CHECK_STAGE_SCRIPT_STAGE_COUNT = 3;
inline constexpr int32_t CHECK_STAGE_SCRIPT_MENU_CHANNEL = 68;
inline constexpr int32_t CHECK_STAGE_SCRIPT_LAYOUT_WIDTH = 1280;
inline constexpr int32_t CHECK_STAGE_SCRIPT_LAYOUT_HEIGHT = 720;

inline constexpr int32_t CHECK_STAGE_SCRIPT_STATE_MENU = 0;
inline constexpr int32_t CHECK_STAGE_SCRIPT_STATE_START = 1;
inline constexpr int32_t CHECK_STAGE_SCRIPT_STATE_RUNNING = 2;

inline constexpr int32_t CHECK_STAGE_SCRIPT_SIGNAL_SCENE_STARTED = 5;
inline constexpr int32_t CHECK_STAGE_SCRIPT_SIGNAL_SCENE_ENDED = 6;

class CheckStageScriptMgr : public MlTask, public CheckStageScriptChecker {
public:
    explicit CheckStageScriptMgr(MlTask* parent);
    ~CheckStageScriptMgr() override;

    void Pre() override;
    void Main() override;
    void Draw() override;

    void OnSignal(int32_t signal);
    void RunStagePart(int32_t stageIndex);
    // "Stage<n>.lua" for the selected stage, formatted on each call.
    const char* GetScriptFileName();

    int32_t GetState() const { return m_State; }
    int32_t GetSceneNo() const { return m_SceneNo; }
    const std::vector<StagePartEntry>& GetStage(int32_t stage) const { return m_Stages[stage]; }
    std::vector<StagePartEntry>& GetStage(int32_t stage) { return m_Stages[stage]; }
    const CheckStageScriptBook& GetBook() const { return m_Book; }

    // The menu cell under a pixel of the 1280 x 720 layout: the last enabled entry whose cell
    // holds the point, or null.
    const StagePartEntry* HitTest(float x, float y) const;
    static int32_t RowHeight(int32_t parts);

    void CheckBankLoaded(int32_t bank) override { m_Book.CheckBankLoaded(bank); }
    TrackedEntity* FindEntity(int32_t id, bool quiet) override { return m_Book.FindEntity(id, quiet); }
    TrackedEntity* AddEntity(int32_t id, bool quiet) override { return m_Book.AddEntity(id, quiet); }
    void SetEntityBank(int32_t id, int32_t bank, int32_t slot) override { m_Book.SetEntityBank(id, bank, slot); }
    int32_t AddEquipment(int32_t id, int32_t bank) override { return m_Book.AddEquipment(id, bank); }
    void RemoveEquipment(int32_t id, int32_t index) override { m_Book.RemoveEquipment(id, index); }
    void RemoveEntity(int32_t id) override { m_Book.RemoveEntity(id); }
    void MarkEntityDead(int32_t id) override { m_Book.MarkEntityDead(id); }
    bool IsEntityDead(int32_t id) override { return m_Book.IsEntityDead(id); }
    void OnBankUnload(int32_t bank) override { m_Book.OnBankUnload(bank); }
    void SetSceneNo(int32_t scene) override;
    int32_t GetEnemyTypeBank(int32_t type) override;
    int32_t GetArticleTypeBank(int32_t type) override;
    uint64_t GetFrameCount() override { return m_FrameCount; }
    double GetGameTime() override { return m_GameTime; }
    double GetRealTime() override { return m_RealTime; }
    int32_t GetStageIndex() override { return m_StageIndex; }
    int32_t GetPartIndex() override { return m_PartIndex; }

private:
    void SelectFromMenu();
    void DrawMenu();
    void DrawProgress();

    std::vector<StagePartEntry> m_Stages[CHECK_STAGE_SCRIPT_STAGE_COUNT];
    int32_t m_State = CHECK_STAGE_SCRIPT_STATE_MENU;
    bool m_StartRequest = false;
    int32_t m_StageIndex = 0;
    int32_t m_SceneNo = 0;
    int32_t m_PartIndex = 0;
    char m_ScriptFileName[28] = {};
    uint64_t m_FrameCount = 0;
    double m_GameTime = 0.0;
    double m_RealTime = 0.0;
    CheckStageScriptBook m_Book;
};

// The running checker, null when none exists.
CheckStageScriptMgr* CheckStageScriptMgr_GetCurrent();
// Creates the checker as a child of the mode controller's root task and makes it the current mode
// task; nothing without a mode controller. Only the checker program calls it.
void CheckStageScriptMgr_Create();

// Makes the draw environment the current one of the graphics layer (its light set comes with it).
void SetCurrentDrawEnv(KaEnv* env);
