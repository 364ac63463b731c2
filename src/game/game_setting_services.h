// The operator settings' queries used by other areas.
#pragma once

#include "game/game_setting.h"
