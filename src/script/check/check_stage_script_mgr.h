// The stage-script checking mode as the script-facing entry points see it: the test whether the
// mode is on, and the hooks through which an entry point reports a request instead of doing it.
// Every hook is valid at any time; without a checker it returns its neutral value.
#pragma once

#include <cstdint>

struct TrackedEntity;

// The checker behind the hooks. Constructing one makes it the process-wide checker; destroying
// it clears the pointer again (only if it is still the current one).
class CheckStageScriptChecker {
public:
    CheckStageScriptChecker();
    virtual ~CheckStageScriptChecker();
    CheckStageScriptChecker(const CheckStageScriptChecker&) = delete;
    CheckStageScriptChecker& operator=(const CheckStageScriptChecker&) = delete;

    virtual void CheckBankLoaded(int32_t bank) = 0;
    virtual TrackedEntity* FindEntity(int32_t id, bool quiet) = 0;
    virtual TrackedEntity* AddEntity(int32_t id, bool quiet) = 0;
    virtual void SetEntityBank(int32_t id, int32_t bank, int32_t slot) = 0;
    virtual int32_t AddEquipment(int32_t id, int32_t bank) = 0;
    virtual void RemoveEquipment(int32_t id, int32_t index) = 0;
    virtual void RemoveEntity(int32_t id) = 0;
    virtual void MarkEntityDead(int32_t id) = 0;
    virtual bool IsEntityDead(int32_t id) = 0;
    virtual void OnBankUnload(int32_t bank) = 0;
    virtual void SetSceneNo(int32_t scene) = 0;
    virtual int32_t GetEnemyTypeBank(int32_t type) = 0;
    virtual int32_t GetArticleTypeBank(int32_t type) = 0;
    virtual uint64_t GetFrameCount() = 0;
    virtual double GetGameTime() = 0;
    virtual double GetRealTime() = 0;
    virtual int32_t GetStageIndex() = 0;
    virtual int32_t GetPartIndex() = 0;
};

// The current checker, null in the standard configuration.
CheckStageScriptChecker* CheckStageScriptMgr_GetChecker();

// The process-wide switch of the checking mode, off unless the checker program (or a test) turns
// it on before it starts a stage script.
void CheckStageScriptMgr_SetEnabled(bool enabled);
bool CheckStageScriptMgr_IsEnabled();
// The operation behind the Lua function CheckStageScriptIsEnabled.
bool CheckStageScriptMgr_QueryEnabled();

void CheckStageScriptMgr_CheckBankLoaded(int32_t bank);
TrackedEntity* CheckStageScriptMgr_FindEntity(int32_t id, bool quiet);
TrackedEntity* CheckStageScriptMgr_AddEntity(int32_t id, bool quiet);
void CheckStageScriptMgr_SetEntityBank(int32_t id, int32_t bank, int32_t slot);
// -1 without a checker.
int32_t CheckStageScriptMgr_AddEquipment(int32_t id, int32_t bank);
void CheckStageScriptMgr_RemoveEquipment(int32_t id, int32_t index);
void CheckStageScriptMgr_RemoveEntity(int32_t id);
void CheckStageScriptMgr_MarkEntityDead(int32_t id);
bool CheckStageScriptMgr_IsEntityDead(int32_t id);
void CheckStageScriptMgr_OnBankUnload(int32_t bank);
void CheckStageScriptMgr_SetSceneNo(int32_t scene);
int32_t CheckStageScriptMgr_GetEnemyTypeBank(int32_t type);
int32_t CheckStageScriptMgr_GetArticleTypeBank(int32_t type);
uint64_t CheckStageScriptMgr_GetFrameCount();
double CheckStageScriptMgr_GetGameTime();
double CheckStageScriptMgr_GetRealTime();
int32_t CheckStageScriptMgr_GetStageIndex();
int32_t CheckStageScriptMgr_GetPartIndex();
