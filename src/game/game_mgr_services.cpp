#include "game/game_mgr_services.h"

int32_t GmMgr_GetChapterNo() {
    return -1;
}

int32_t GmMgr_GetSceneNo() {
    return 0;
}
