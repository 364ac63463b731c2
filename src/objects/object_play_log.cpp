#include "objects/object_play_log.h"

#include "framework/base/vo_debug.h"
#include "game/game_mgr_entries.h"

void ObjectPlayLog_Prop(int32_t id, const char* typeName, const char* what) {
    if (!GmMgr_IsAutomatedTestMode()) return;
    VoPrintf("breakable %d (%s) %s\n", id, typeName != nullptr ? typeName : "?", what);
}

void ObjectPlayLog_ArticleHit(int32_t id, const char* typeName, int32_t player, bool shotDown) {
    if (!GmMgr_IsAutomatedTestMode()) return;
    VoPrintf("article %d (%s) hit by player %d%s\n", id, typeName != nullptr ? typeName : "?", player + 1,
             shotDown ? " and shot down" : "");
}
