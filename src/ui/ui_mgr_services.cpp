#include "ui/ui_mgr_services.h"

int32_t UIMgr_IsPlayMovieBG() {
    return 0;
}

int32_t UIMgr_GetPlayMovieCnt() {
    return 0;
}
