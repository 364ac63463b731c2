// The banks the stage-script checker books for an enemy or article of a given type.
#pragma once

#include <cstdint>

inline constexpr int32_t CHECK_STAGE_SCRIPT_ENEMY_TYPE_COUNT = 57;
inline constexpr int32_t CHECK_STAGE_SCRIPT_ARTICLE_TYPE_COUNT = 25;

// The bank of an enemy type 1..56 (-1 for the attack mark, which has none). Type 0, the common
// form, takes the first extra parameter when the script passed at least two, else bank 0. A type
// outside 0..56 answers 0, the hooks' neutral value.
int32_t CheckStageScript_EnemyTypeBank(int32_t type);
// The bank of an article type 0..24; 0 outside that range.
int32_t CheckStageScript_ArticleTypeBank(int32_t type);
