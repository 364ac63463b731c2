/*
 * Forwards the script-facing hooks to one process-wide checker through a plain pointer. The
 * checker's base constructor sets the pointer and its destructor clears it, so the hooks need no
 * registration step. With no checker a hook does nothing or returns a fixed neutral value. The
 * enabled switch is a separate variable that no hook tests: callers ask for it themselves before
 * they choose to report a request.
 */
#include "script/check/check_stage_script_mgr.h"

namespace {

CheckStageScriptChecker* g_CheckStageScriptChecker = nullptr;
bool g_CheckStageScriptEnabled = false;

}  // namespace

// The newest checker replaces an earlier one. The pointer is set before the derived class is
// built, so no hook may run until construction has finished.
CheckStageScriptChecker::CheckStageScriptChecker() {
    g_CheckStageScriptChecker = this;
}

CheckStageScriptChecker::~CheckStageScriptChecker() {
    // Destroying an older checker must not disconnect a newer one. Destroying the newer one leaves
    // null and does not bring the older one back.
    if (g_CheckStageScriptChecker == this) g_CheckStageScriptChecker = nullptr;
}

CheckStageScriptChecker* CheckStageScriptMgr_GetChecker() {
    return g_CheckStageScriptChecker;
}

// Changes the switch alone; it neither creates nor removes a checker, so the mode can be on while
// the hooks still find none.
void CheckStageScriptMgr_SetEnabled(bool enabled) {
    g_CheckStageScriptEnabled = enabled;
}

bool CheckStageScriptMgr_IsEnabled() {
    return g_CheckStageScriptEnabled;
}

bool CheckStageScriptMgr_QueryEnabled() {
    return CheckStageScriptMgr_IsEnabled();
}

void CheckStageScriptMgr_CheckBankLoaded(int32_t bank) {
    if (g_CheckStageScriptChecker != nullptr) g_CheckStageScriptChecker->CheckBankLoaded(bank);
}

// Callers have to handle null, which is the answer whenever no checker exists.
TrackedEntity* CheckStageScriptMgr_FindEntity(int32_t id, bool quiet) {
    return g_CheckStageScriptChecker != nullptr ? g_CheckStageScriptChecker->FindEntity(id, quiet) : nullptr;
}

TrackedEntity* CheckStageScriptMgr_AddEntity(int32_t id, bool quiet) {
    return g_CheckStageScriptChecker != nullptr ? g_CheckStageScriptChecker->AddEntity(id, quiet) : nullptr;
}

void CheckStageScriptMgr_SetEntityBank(int32_t id, int32_t bank, int32_t slot) {
    if (g_CheckStageScriptChecker != nullptr) g_CheckStageScriptChecker->SetEntityBank(id, bank, slot);
}

int32_t CheckStageScriptMgr_AddEquipment(int32_t id, int32_t bank) {
    // The neutral value is -1 here, not 0, because 0 is a possible equipment index.
    return g_CheckStageScriptChecker != nullptr ? g_CheckStageScriptChecker->AddEquipment(id, bank) : -1;
}

void CheckStageScriptMgr_RemoveEquipment(int32_t id, int32_t index) {
    if (g_CheckStageScriptChecker != nullptr) g_CheckStageScriptChecker->RemoveEquipment(id, index);
}

void CheckStageScriptMgr_RemoveEntity(int32_t id) {
    if (g_CheckStageScriptChecker != nullptr) g_CheckStageScriptChecker->RemoveEntity(id);
}

void CheckStageScriptMgr_MarkEntityDead(int32_t id) {
    if (g_CheckStageScriptChecker != nullptr) g_CheckStageScriptChecker->MarkEntityDead(id);
}

bool CheckStageScriptMgr_IsEntityDead(int32_t id) {
    // Without a checker an entity counts as not dead.
    return g_CheckStageScriptChecker != nullptr && g_CheckStageScriptChecker->IsEntityDead(id);
}

void CheckStageScriptMgr_OnBankUnload(int32_t bank) {
    if (g_CheckStageScriptChecker != nullptr) g_CheckStageScriptChecker->OnBankUnload(bank);
}

void CheckStageScriptMgr_SetSceneNo(int32_t scene) {
    if (g_CheckStageScriptChecker != nullptr) g_CheckStageScriptChecker->SetSceneNo(scene);
}

int32_t CheckStageScriptMgr_GetEnemyTypeBank(int32_t type) {
    return g_CheckStageScriptChecker != nullptr ? g_CheckStageScriptChecker->GetEnemyTypeBank(type) : 0;
}

int32_t CheckStageScriptMgr_GetArticleTypeBank(int32_t type) {
    return g_CheckStageScriptChecker != nullptr ? g_CheckStageScriptChecker->GetArticleTypeBank(type) : 0;
}

uint64_t CheckStageScriptMgr_GetFrameCount() {
    // The checker's own counter starts at 0 too, so a caller cannot tell a missing checker from
    // one that has not counted a frame.
    return g_CheckStageScriptChecker != nullptr ? g_CheckStageScriptChecker->GetFrameCount() : 0;
}

double CheckStageScriptMgr_GetGameTime() {
    return g_CheckStageScriptChecker != nullptr ? g_CheckStageScriptChecker->GetGameTime() : 0.0;
}

double CheckStageScriptMgr_GetRealTime() {
    return g_CheckStageScriptChecker != nullptr ? g_CheckStageScriptChecker->GetRealTime() : 0.0;
}

int32_t CheckStageScriptMgr_GetStageIndex() {
    return g_CheckStageScriptChecker != nullptr ? g_CheckStageScriptChecker->GetStageIndex() : 0;
}

int32_t CheckStageScriptMgr_GetPartIndex() {
    return g_CheckStageScriptChecker != nullptr ? g_CheckStageScriptChecker->GetPartIndex() : 0;
}
