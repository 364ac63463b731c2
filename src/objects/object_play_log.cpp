/*
 * Formats gameplay events as text lines for AutomatedTestLog, printing "?" where the type name is
 * null.
 */
#include "objects/object_play_log.h"

#include "game/automated_test_log.h"

void ObjectPlayLog_Prop(int32_t id, const char* typeName, const char* what) {
    AutomatedTestLog("breakable %d (%s) %s", id, typeName != nullptr ? typeName : "?", what);
}

void ObjectPlayLog_ArticleHit(int32_t id, const char* typeName, int32_t player, bool shotDown) {
    // The player index counts from 0, so index 0 prints as 1.
    AutomatedTestLog("article %d (%s) hit by player %d%s", id, typeName != nullptr ? typeName : "?", player + 1,
             shotDown ? " and shot down" : "");
}
