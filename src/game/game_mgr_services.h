// The game manager's queries used by other areas, with their answers when there is no manager.
#pragma once

#include <cstdint>

int32_t GmMgr_GetChapterNo();  // -1 without a game manager
int32_t GmMgr_GetSceneNo();    // 0 without a game manager
