// The widgets the manager holds, included from their own folders.
#pragma once

#include <cstdint>

#include "ui/attackmark/ui_attack_mark_fade_in.h"
#include "ui/attackmark/ui_attack_mark_flash.h"
#include "ui/attackmark/ui_attack_mark_guage.h"
#include "ui/hud/ui_points_popup.h"
#include "ui/shootpoint/ui_shoot_point.h"
#include "ui/ui_common.h"
#include "ui/ui_slots.h"

