/*
 * Forwards free-function calls to the one scene manager and supplies a fallback when there is
 * none. Entries meant for scripts also hold back their changes while the stage-script checker is
 * enabled. Bank loads and frees are queued as jobs, and the manager's bank set records which of
 * them a scene reset must free.
 */
#include "scene/mgr/scene_mgr_services.h"

#include <new>
#include <string>

#include "game/data_mgr.h"
#include "game/job_mgr.h"
#include "game/script_mgr.h"
#include "scene/mgr/scene_mgr.h"
#include "script/check/check_stage_script_mgr.h"

namespace {

// Residency classes 0 to 2 stay loaded for the whole run.
bool SceneMgrBankIsResident(int32_t bank) {
    // Any other class, such as 3 or a negative one, counts as not resident and may be loaded and
    // freed.
    const int32_t residency = DataMgr_GetBankResidency(bank);
    return residency >= 0 && residency <= 2;
}

}  // namespace

// The nothrow form yields null when the allocation fails, and the constructor, which sets
// g_SceneMgr, then does not run.
SceneMgr* SceneMgr_Create(MlTask* parent) {
    return new (std::nothrow) SceneMgr(parent);
}

SceneNode* SceneMgr_GetRootNode() {
    return g_SceneMgr != nullptr ? g_SceneMgr->GetRootNode() : nullptr;
}

SceneNode* SceneMgr_GetCameraNode() {
    return g_SceneMgr != nullptr ? g_SceneMgr->GetCameraNode() : nullptr;
}

SceneNode* SceneMgr_GetUICameraNode() {
    return g_SceneMgr != nullptr ? g_SceneMgr->GetUICameraNode() : nullptr;
}

int32_t SceneMgr_GetDrawFlag(int32_t index) {
    return g_SceneMgr != nullptr ? g_SceneMgr->GetDrawFlag(index) : -1;
}

void SceneMgr_SetDrawFlag(int32_t index, int32_t value) {
    if (g_SceneMgr != nullptr && !CheckStageScriptMgr_IsEnabled()) g_SceneMgr->SetDrawFlag(index, value);
}

void SceneMgr_GetPaletteColor(KaVector* out, int32_t index) {
    if (g_SceneMgr != nullptr) {
        g_SceneMgr->GetPaletteColor(out, index);
    } else if (out != nullptr) {
        *out = KaVector{0.0f, 0.0f, 0.0f, 0.0f};
    }
}

void SceneMgr_SetPaletteColor(int32_t index, uint32_t rgb) {
    if (g_SceneMgr != nullptr) g_SceneMgr->SetPaletteColor(index, rgb);
}

// Only this entry is held back by the checker; SceneMgr_SetPaletteColor called directly still
// changes the palette.
void SceneMgr_SetMaterialPalette(int32_t index, uint32_t rgb) {
    if (!CheckStageScriptMgr_IsEnabled()) SceneMgr_SetPaletteColor(index, rgb);
}

bool SceneMgr_StartStageScript(const char* name) {
    if (g_SceneMgr == nullptr || name == nullptr) return false;
    ScriptMgr* scripts = ScriptMgr_Get();
    if (scripts == nullptr) return false;
    // The name "intro" becomes "fs/script/intro.lua".
    const std::string path = std::string("fs/script/") + name + ".lua";
    return scripts->StartCoroutine(path.c_str());
}

void SceneMgr_RegisterScriptConstants() {
    SceneMgr::RegisterScriptConstants();
}

void SceneMgr_ResetScene() {
    if (g_SceneMgr != nullptr) g_SceneMgr->ResetScene();
}

void SceneMgr_RequestBankLoad(int32_t bank, int32_t keep) {
    if (g_SceneMgr == nullptr || SceneMgrBankIsResident(bank)) return;
    JobMgr_RequestLoadBank(bank, 0, DataMgr_GetBankLoadFlag(bank));
    // The set holds a bank once however often it is requested. A later request with keep 0 does
    // not take it out again.
    if (keep != 0) g_SceneMgr->GetSceneBanks().insert(bank);
}

void SceneMgr_RequestBankUnload(int32_t bank) {
    // The checker reports the entities still using the bank; the unload goes on.
    if (CheckStageScriptMgr_IsEnabled()) CheckStageScriptMgr_OnBankUnload(bank);
    if (g_SceneMgr == nullptr || SceneMgrBankIsResident(bank)) return;
    // Taken out of the set before the free is queued, or the next reset would request a second
    // free. Erasing a bank that was not kept does nothing.
    g_SceneMgr->GetSceneBanks().erase(bank);
    JobMgr_RequestFreeBank(bank, 0);
}

void SceneMgr_FlushBanks() {
    if (g_SceneMgr != nullptr) JobMgr_WaitIdle();
}

// Answers false without a manager, even if the data manager holds the bank.
bool SceneMgr_IsBankLoaded(int32_t bank) {
    return g_SceneMgr != nullptr && DataMgr_IsBankLoaded(bank);
}

bool SceneMgr_IsBankPreLoadEnabled() {
    return true;
}

void SceneMgr_ForgetBanks() {
    if (g_SceneMgr != nullptr) g_SceneMgr->GetSceneBanks().clear();
}
