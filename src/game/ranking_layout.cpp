/*
 * Works out the ranking screen's default sprite ids by arithmetic. A layout sprite's id comes from
 * its table's base, its row and a field offset, and the two image tables are filled from the same
 * base indices that the row display looks them up with. Table entries that are not filled stay 0.
 */
#include "game/ranking_layout.h"

namespace {

// A single-player row leaves player 2's ids at 0, which RankingSwap skips.
RankingRowSprites RowSprites(bool both, int32_t row) {
    RankingRowSprites sprites{};
    for (int32_t player = 0; player < (both ? 2 : 1); ++player) {
        sprites.grade[player] =
            Ranking_RowSprite(both, row, kRankingGradeField + static_cast<uint32_t>(player));
        // For the two-player table, row 2, player index 1 and k = 1, the field is 4 and the id is
        // 0xC0000 | (0xD400 + 0x80 + 4) = 0xCD484.
        for (int32_t k = 0; k < 3; ++k)
            sprites.letters[player][k] =
                Ranking_RowSprite(both, row, kRankingLetterField + static_cast<uint32_t>(player * 3 + k));
    }
    for (int32_t i = 0; i < 3; ++i)
        sprites.achievementDigits[i] =
            Ranking_RowSprite(both, row, kRankingAchievementField + static_cast<uint32_t>(i));
    sprites.achievementMark = Ranking_RowSprite(both, row, kRankingMarkField);
    for (int32_t i = 0; i < kRankingShownScoreDigits; ++i)
        sprites.scoreDigits[i] = Ranking_RowSprite(both, row, kRankingScoreField + static_cast<uint32_t>(i));
    return sprites;
}

}  // namespace

RankingSpriteData Ranking_SceneLayout() {
    RankingSpriteData data{};
    for (int32_t row = 0; row < kRankingRowCount; ++row) {
        data.singleRows[row] = RowSprites(false, row);
        data.bothRows[row] = RowSprites(true, row);
    }
    // The bound is inclusive because image 40 is the blank letter; this fills table A from 40 to
    // 80.
    for (int32_t image = 0; image <= kRankingBlankLetter; ++image)
        data.tableA[kRankingLetterTableBase + image] = Ranking_LetterImageSprite(image);
    // The achievement digits take 91 to 100, which is the last index of table A.
    for (uint32_t digit = 0; digit < 10; ++digit) {
        data.tableA[kRankingAchievementDigitTableBase + static_cast<int32_t>(digit)] =
            kRankingDigitImages + digit;
        data.tableB[digit] = kRankingDigitImages + digit;
    }
    for (int32_t grade = 0; grade < kRankingGradeCount; ++grade)
        data.tableB[kRankingGradeTableBase + grade] = Ranking_GradeImageSprite(grade);
    return data;
}
