/*
 * Answers each request with null, so callers must cope without a manager.
 */
#include "game/subtitle_mgr_services.h"

CSubTitleMgr* SubTitleMgr_Create(MlTask*) {
    return nullptr;
}
