// The ranking scene's sprite data as the program's 2D data lays it out: every row's layout
// sprites in the scene's sprite set (set 6), the letter and grade images beside them, the digits
// from the HUD's font A. Ranking_SpriteData starts as this layout.
#pragma once

#include <cstdint>

#include "game/ranking_rows.h"

inline constexpr uint32_t kRankingLayoutSet = 6;
inline constexpr uint32_t kRankingSingleRowsFirstLocal = 0xD000;
inline constexpr uint32_t kRankingBothRowsFirstLocal = 0xD400;
inline constexpr uint32_t kRankingRowLocalStride = 0x40;
inline constexpr uint32_t kRankingLetterImagesFirstLocal = 0xD800;
inline constexpr uint32_t kRankingGradeImagesFirstLocal = 0xD880;
// The HUD's font A digits: the scores' and the achievements' digit images.
inline constexpr uint32_t kRankingDigitImages = 1444674;

// A row's layout sprite: `field` counts letters 0-5 (player 1's three, then player 2's), score
// digits 8-14 (units first), grades 16-17, achievement digits 20-22 and the mark 24.
inline constexpr uint32_t kRankingLetterField = 0;
inline constexpr uint32_t kRankingScoreField = 8;
inline constexpr uint32_t kRankingGradeField = 16;
inline constexpr uint32_t kRankingAchievementField = 20;
inline constexpr uint32_t kRankingMarkField = 24;
constexpr uint32_t Ranking_RowSprite(bool both, int32_t row, uint32_t field) {
    return (kRankingLayoutSet << 17) | ((both ? kRankingBothRowsFirstLocal : kRankingSingleRowsFirstLocal) +
                                        static_cast<uint32_t>(row) * kRankingRowLocalStride + field);
}
constexpr uint32_t Ranking_LetterImageSprite(int32_t image) {
    return (kRankingLayoutSet << 17) | (kRankingLetterImagesFirstLocal + static_cast<uint32_t>(image));
}
constexpr uint32_t Ranking_GradeImageSprite(int32_t grade) {
    return (kRankingLayoutSet << 17) | (kRankingGradeImagesFirstLocal + static_cast<uint32_t>(grade));
}

RankingSpriteData Ranking_SceneLayout();
