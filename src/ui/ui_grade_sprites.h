// The three grade sprites of a player's result panel (grades 0 best to 5).
#pragma once

#include <cstdint>

namespace ui {

// Player 0 or 1; a grade outside 0-5 shows nothing.
void ShowGradeSprites(int32_t player, int32_t grade);

}  // namespace ui
