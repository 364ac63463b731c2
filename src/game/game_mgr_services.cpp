#include "game/game_mgr_services.h"

int32_t GmMgr_GetChapterNo() {
    return -1;
}

int32_t GmMgr_GetSceneNo() {
    return 0;
}

bool GmMgr_Exists() {
    return false;
}

int32_t GmMgr_GetStageNo() {
    return 0;
}

const char* GmMgr_GetCurrentCameraEntry() {
    return "";
}

const char* GetStageNumberString(int32_t) {
    return "";
}

const char* GmMgr_GetDateText() {
    return "";
}

const char* GmMgr_GetTimeText() {
    return "";
}
