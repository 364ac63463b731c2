/*
 * Writes weapon events to the automated test log, with each weapon kind turned into a fixed name.
 */
#include "player/weapon_test_log.h"

#include "game/automated_test_log.h"
#include "player/player_enums.h"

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
    // A null detail empties both the separator and the text, so the line ends right after "fired"
    // with no trailing space.
    AutomatedTestLog("player %d: weapon %s fired%s%s", player + 1, WeaponTestLog_KindName(kind),
                  detail != nullptr ? " " : "", detail != nullptr ? detail : "");
}
