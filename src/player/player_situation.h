// The game situations the player's rules branch on.
#pragma once

#include "game/game_mgr_services.h"
#include "game/mode_ctrl.h"
#include "player/player_tables.h"

// The play mode of the mode controller (attract and demo play are not).
inline bool Player_InPlayMode() { return ModeCtrl_GetMode() == player::kPlayMode; }
// Stage 2 scene 4, whose voices and sounds have their own variants.
inline bool Player_IsSeaScene() { return GmMgr_GetStageNo() == 2 && GmMgr_GetSceneNo() == 4; }
