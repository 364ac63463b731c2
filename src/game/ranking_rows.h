// The ranking screen's display rows, built from the ranking file's tables, and the sprite data
// that shows them. Ranking rows come from a file: every code, grade and digit is checked before
// it indexes a table, and a value out of range shows the blank.
#pragma once

#include <cstdint>

struct RankEntry;
struct RankEntryBoth;

inline constexpr int32_t kRankingRowCount = 10;
inline constexpr int32_t kRankingLetterCodeCount = 42;
inline constexpr int32_t kRankingBlankLetter = 40;
inline constexpr int32_t kRankingScoreDigits = 8;
inline constexpr int32_t kRankingShownScoreDigits = 7;
inline constexpr int32_t kRankingBlankDigit = -1;

inline constexpr uint32_t kRankingBlankSprite = 0x140B14;
inline constexpr uint32_t kRankingAchievementMarkHigh = 0x180BDB;
inline constexpr uint32_t kRankingAchievementMarkLow = 0x180BDA;
// Achievements above this value show the high mark.
inline constexpr int32_t kRankingAchievementMarkThreshold = 50;

struct RankingRowSingle {
    int32_t letters[3];
    int32_t digits[kRankingScoreDigits];  // units first, -1 blank
    int32_t grade;
    int32_t achievements;
};

struct RankingRowBoth {
    int32_t letters[2][3];
    int32_t digits[kRankingScoreDigits];
    int32_t grade[2];
    int32_t achievements;
};

// The image index of a letter code: 0-7 give 0-7, 8 gives 7, 9-41 give 8-40; -1, -999 and any
// other value give the blank (40).
int32_t Ranking_LetterImage(int32_t code);
// Eight digits, units first; the positions above the highest nonzero digit are blank (position
// 0 always shows). A negative score shows blanks only.
void Ranking_SplitScore(int32_t score, int32_t digits[kRankingScoreDigits]);
void Ranking_BuildRow(const RankEntry& entry, RankingRowSingle* row);
void Ranking_BuildRow(const RankEntryBoth& entry, RankingRowBoth* row);

// The sprites of one display row on the ranking scene (0: the row has no such sprite).
struct RankingRowSprites {
    uint32_t grade[2];              // single-player rows use [0]
    uint32_t letters[2][3];         // single-player rows use [0]
    uint32_t achievementDigits[3];  // units, tens, hundreds
    uint32_t achievementMark;
    uint32_t scoreDigits[kRankingShownScoreDigits];  // units first
};

// The ranking scene's sprite data: the rows' layout sprites and the two source tables. Table A
// holds the letter images from index 40 (by letter image) and the achievement digits from 91;
// table B the score digits from 0 and the grade icons from 40.
inline constexpr int32_t kRankingTableASize = 101;
inline constexpr int32_t kRankingLetterTableBase = 40;
inline constexpr int32_t kRankingAchievementDigitTableBase = 91;
inline constexpr int32_t kRankingGradeTableBase = 40;
inline constexpr int32_t kRankingGradeCount = 6;
inline constexpr int32_t kRankingTableBSize = 46;
struct RankingSpriteData {
    RankingRowSprites singleRows[kRankingRowCount];
    RankingRowSprites bothRows[kRankingRowCount];
    uint32_t tableA[kRankingTableASize];
    uint32_t tableB[kRankingTableBSize];
};

// The sprite data in use: it starts as the program's scene layout (Ranking_SceneLayout); tests
// replace it.
RankingSpriteData& Ranking_SpriteData();

// Gives a row's layout sprites their images (through SpriteImageSwap).
void Ranking_ShowRow(const RankingRowSingle& row, const RankingRowSprites& sprites, const RankingSpriteData& data);
void Ranking_ShowRow(const RankingRowBoth& row, const RankingRowSprites& sprites, const RankingSpriteData& data);
