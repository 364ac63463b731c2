/*
 * Turns ranking entries into display rows and shows those rows by swapping images into the scene's
 * sprites. Building a row converts name codes to letter images and splits the score, but copies
 * grades and achievements as they are; their ranges are checked only when the row is shown.
 * Lookups in the image tables go through helpers that fall back on a blank. Both row types share
 * one routine for the score and the achievements.
 */
#include "game/ranking_rows.h"

#include "cabinet/sysdata/rank_data.h"
#include "game/ranking_layout.h"
#include "game/sprite_image_swap.h"

namespace {

void RankingSwap(uint32_t target, uint32_t source) {
    // Only the target is tested: a table entry of 0 would still be passed on as the source image.
    if (target != 0) SpriteImageSwap(target, source);
}

uint32_t RankingTableA(const RankingSpriteData& data, int32_t index) {
    return index >= 0 && index < kRankingTableASize ? data.tableA[index] : kRankingBlankSprite;
}

uint32_t RankingTableB(const RankingSpriteData& data, int32_t index) {
    return index >= 0 && index < kRankingTableBSize ? data.tableB[index] : kRankingBlankSprite;
}

// The grade is checked by itself before the base is added, because table B also holds the score
// digits: grade -35 would otherwise give index 5, a valid entry that shows a digit.
uint32_t RankingGradeIcon(const RankingSpriteData& data, int32_t grade) {
    return grade >= 0 && grade < kRankingGradeCount ? RankingTableB(data, kRankingGradeTableBase + grade)
                                                    : kRankingBlankSprite;
}

uint32_t RankingLetterSprite(const RankingSpriteData& data, int32_t image) {
    // Replaced here rather than left to the table check: image 51 would give index 91, which is
    // inside table A but holds the achievement digit 0.
    if (image < 0 || image > kRankingBlankLetter) image = kRankingBlankLetter;
    return RankingTableA(data, kRankingLetterTableBase + image);
}

void RankingShowLetters(const int32_t letters[3], const uint32_t sprites[3], const RankingSpriteData& data) {
    for (int32_t i = 0; i < 3; ++i) RankingSwap(sprites[i], RankingLetterSprite(data, letters[i]));
}

void RankingShowCommon(const int32_t digits[kRankingScoreDigits], int32_t achievements,
                       const RankingRowSprites& sprites, const RankingSpriteData& data) {
    // Up to three digits; values outside 0-999 show blanks only.
    const bool shown = achievements >= 0 && achievements <= 999;
    int32_t value = achievements;
    for (int32_t i = 0; i < 3; ++i) {
        // The units show for any value in range, so 0 appears as a single 0; higher places show
        // only while something is left to divide. 105 leaves 10 and then 1, so its middle 0 is
        // kept, while 7 leaves 0 and gets two blanks.
        const bool digitShown = shown && (i == 0 || value > 0);
        RankingSwap(sprites.achievementDigits[i],
                    digitShown ? RankingTableA(data, kRankingAchievementDigitTableBase + value % 10)
                               : kRankingBlankSprite);
        value /= 10;
    }
    // Uses the raw count, not the range check above: 50 gives the low mark, 51 the high one, and
    // 1000 gives the high mark beside three blanks.
    RankingSwap(sprites.achievementMark, achievements > kRankingAchievementMarkThreshold
                                             ? kRankingAchievementMarkHigh
                                             : kRankingAchievementMarkLow);
    // Only the lowest seven of the eight split digits have sprites, so 12345678 appears as
    // 2345678.
    for (int32_t i = 0; i < kRankingShownScoreDigits; ++i) {
        const int32_t digit = digits[i];
        RankingSwap(sprites.scoreDigits[i],
                    digit >= 0 && digit <= 9 ? RankingTableB(data, digit) : kRankingBlankSprite);
    }
}

}  // namespace

int32_t Ranking_LetterImage(int32_t code) {
    if (code < 0 || code >= kRankingLetterCodeCount) return kRankingBlankLetter;
    if (code <= 7) return code;
    // Codes 7 and 8 share image 7, so every later code lies one above its image; the last code,
    // 41, lands on 40, the blank itself.
    if (code == 8) return 7;
    return code - 1;
}

void Ranking_SplitScore(int32_t score, int32_t digits[kRankingScoreDigits]) {
    // Blanking first lets the early return for a negative score leave a complete, blank result.
    for (int32_t i = 0; i < kRankingScoreDigits; ++i) digits[i] = kRankingBlankDigit;
    if (score < 0) return;
    int32_t value = score;
    // Keeps the lowest eight digits; anything above them is dropped, so 123456789 is stored as
    // 23456789.
    for (int32_t i = 0; i < kRankingScoreDigits; ++i) {
        digits[i] = value % 10;
        value /= 10;
    }
    // Walks down from the top and stops at the first nonzero digit, so zeros inside the number
    // survive: 1200 becomes 0, 0, 2, 1 and four blanks. Stopping at position 1 keeps the single 0
    // of a zero score.
    for (int32_t i = kRankingScoreDigits - 1; i >= 1 && digits[i] == 0; --i) digits[i] = kRankingBlankDigit;
}

void Ranking_BuildRow(const RankEntry& entry, RankingRowSingle* row) {
    for (int32_t i = 0; i < 3; ++i) row->letters[i] = Ranking_LetterImage(entry.name[i]);
    Ranking_SplitScore(entry.score, row->digits);
    row->grade = entry.grade;
    row->achievements = entry.achievements;
}

void Ranking_BuildRow(const RankEntryBoth& entry, RankingRowBoth* row) {
    for (int32_t i = 0; i < 3; ++i) {
        row->letters[0][i] = Ranking_LetterImage(entry.name_1P[i]);
        row->letters[1][i] = Ranking_LetterImage(entry.name_2P[i]);
    }
    Ranking_SplitScore(entry.score, row->digits);
    row->grade[0] = entry.grade_1P;
    row->grade[1] = entry.grade_2P;
    row->achievements = entry.achievements;
}

RankingSpriteData& Ranking_SpriteData() {
    // Built on the first call and kept from then on; the reference is to this one copy, so a
    // change made through it is seen by every later caller.
    static RankingSpriteData data = Ranking_SceneLayout();
    return data;
}

void Ranking_ShowRow(const RankingRowSingle& row, const RankingRowSprites& sprites,
                     const RankingSpriteData& data) {
    RankingSwap(sprites.grade[0], RankingGradeIcon(data, row.grade));
    RankingShowLetters(row.letters, sprites.letters[0], data);
    RankingShowCommon(row.digits, row.achievements, sprites, data);
}

void Ranking_ShowRow(const RankingRowBoth& row, const RankingRowSprites& sprites,
                     const RankingSpriteData& data) {
    for (int32_t player = 0; player < 2; ++player) {
        RankingSwap(sprites.grade[player], RankingGradeIcon(data, row.grade[player]));
        RankingShowLetters(row.letters[player], sprites.letters[player], data);
    }
    RankingShowCommon(row.digits, row.achievements, sprites, data);
}
