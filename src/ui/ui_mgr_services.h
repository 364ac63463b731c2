// The UI manager's queries used by other areas, with their answers without it.
#pragma once

#include <cstdint>

int32_t UIMgr_IsPlayMovieBG();    // 0 without the UI manager
int32_t UIMgr_GetPlayMovieCnt();  // 0 without the UI manager
