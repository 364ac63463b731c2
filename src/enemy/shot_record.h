// The shot record that a ray-cast hit carries to the hit listeners of a collision object: the
// player side's typed record. Enemy forms, shields and attack marks read its direction, player,
// damage and mode (0, the snipe bullet's, asks the hit form for its random hit sound).
#pragma once

#include "player/shot_hit_info.h"

using ShotRecord = ShotHitInfo;
