// The scene manager's free functions. Each does nothing, or answers null, 0 or -1 as stated,
// without a scene manager.
#pragma once

#include <cstdint>

class MlTask;
class SceneMgr;
class SceneNode;
struct KaVector;

// The new manager under the parent task, or null when it could not be made.
SceneMgr* SceneMgr_Create(MlTask* parent);

SceneNode* SceneMgr_GetRootNode();
SceneNode* SceneMgr_GetCameraNode();
SceneNode* SceneMgr_GetUICameraNode();

// -1 without manager or for an index outside 0..2.
int32_t SceneMgr_GetDrawFlag(int32_t index);
// A script entry: nothing while the stage-script checker runs.
void SceneMgr_SetDrawFlag(int32_t index, int32_t value);
// (0, 0, 0, 0) without manager or for an index outside 0..15.
void SceneMgr_GetPaletteColor(KaVector* out, int32_t index);
// Palette colour from 0xRRGGBB with alpha 1; an index outside 0..15 is ignored.
void SceneMgr_SetPaletteColor(int32_t index, uint32_t rgb);
// The script entry: SceneMgr_SetPaletteColor, nothing while the stage-script checker runs.
void SceneMgr_SetMaterialPalette(int32_t index, uint32_t rgb);

// Starts "fs/script/" + name + ".lua" as the stage script coroutine; the script manager's result
// (false without a scene or script manager).
bool SceneMgr_StartStageScript(const char* name);
void SceneMgr_RegisterScriptConstants();
void SceneMgr_ResetScene();

// Resident banks (classes 0 to 2) are never queued. With keep set the bank is freed by the next
// SceneMgr_ResetScene.
void SceneMgr_RequestBankLoad(int32_t bank, int32_t keep);
void SceneMgr_RequestBankUnload(int32_t bank);
// Waits for the job queue to empty, running system frames meanwhile.
void SceneMgr_FlushBanks();
bool SceneMgr_IsBankLoaded(int32_t bank);
bool SceneMgr_IsBankPreLoadEnabled();
// Forgets the kept banks without freeing them.
void SceneMgr_ForgetBanks();
