#include "ui/ui_grade_sprites.h"

#include "ui/ui_slots.h"

namespace {

// Grade images by grade 0-5 for the three grade sprites of a player.
constexpr uint32_t kGradeSpriteImages[3][6] = {
    {1576183, 1576178, 1576179, 1576180, 1576181, 1576182},
    {1576195, 1576184, 1576185, 1576186, 1576187, 1576188},
    {1576194, 1576189, 1576190, 1576191, 1576192, 1576193},
};
constexpr uint32_t kGradeSprites[2][3] = {{788423, 788425, 788426}, {788424, 788429, 788427}};

}  // namespace

namespace ui {

void ShowGradeSprites(int32_t player, int32_t grade) {
    if ((player != 0 && player != 1) || grade < 0 || grade > 5) return;
    for (int32_t i = 0; i < 3; ++i)
        Slots().SetSpriteImage(kGradeSprites[player][i], kGradeSpriteImages[i][grade]);
}

}  // namespace ui
