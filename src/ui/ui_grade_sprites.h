// The three grade sprites of a player's result panel (grades 0 best to 5).
#pragma once

#include <cstdint>

namespace ui {

// The large grade letters of the result screens, grade 0 (S) to 5.
inline constexpr uint32_t kGradeLetterImages[6] = {1576201, 1576196, 1576197, 1576198, 1576199, 1576200};

// Player 0 or 1; a grade outside 0-5 shows nothing.
void ShowGradeSprites(int32_t player, int32_t grade);

}  // namespace ui
