// The game manager's queries used by other areas, with their answers when there is no manager.
#pragma once

#include <cstdint>

int32_t GmMgr_GetChapterNo();  // -1 without a game manager
int32_t GmMgr_GetSceneNo();    // 0 without a game manager

// Whether a game manager exists (a game is under way).
bool GmMgr_Exists();
int32_t GmMgr_GetStageNo();  // 0 without a game manager
// Name of the current camera motion; "" without a game manager.
const char* GmMgr_GetCurrentCameraEntry();
// "1" to "4" for stages 1 to 4; "" otherwise.
const char* GetStageNumberString(int32_t stage);
// The date and time texts of the report lines; "" without a game manager.
const char* GmMgr_GetDateText();
const char* GmMgr_GetTimeText();
