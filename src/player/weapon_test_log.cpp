#include "player/weapon_test_log.h"

#include <cstdarg>
#include <cstdio>

#include "framework/base/vo_debug.h"
#include "game/game_mgr_entries.h"
#include "player/player_enums.h"

void WeaponTestLog(const char* format, ...) {
    if (!GmMgr_IsAutomatedTestMode()) return;
    char line[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    VoPrintf("%s\n", line);
}

const char* WeaponTestLog_KindName(int32_t kind) {
    switch (kind) {
    case player::WT_Gatling: return "GATLING";
    case player::WT_MiniMissile: return "MINI_MISSILE";
    case player::WT_Lightening: return "LIGHTENING";
    case player::WT_Snipe: return "SNIPE";
    case player::WT_GatlingViewSpace: return "GATLING_VIEW_SPACE";
    default: return "OTHER";
    }
}

void WeaponTestLog_Fired(int32_t player, int32_t kind, const char* detail) {
    WeaponTestLog("player %d: weapon %s fired%s%s", player + 1, WeaponTestLog_KindName(kind),
                  detail != nullptr ? " " : "", detail != nullptr ? detail : "");
}
