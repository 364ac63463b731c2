/*
 * Maps stages to blocks of achievement ids and works out the highest and the earned star score of
 * a block. A constant table gives each block's id ranges per star class, and both scores weight
 * those classes with factors read from the tuning numbers once per computation. Nothing is kept
 * between calls; the achieved ids come from the caller.
 */
#include "game/achievement/achievement_score.h"

#include "game/script_globals.h"
#include "xw/math/xw_math_types.h"

namespace {

// The default range 0 to -1 matches no id, so an unused second range can be written as {} and
// needs no special case.
struct IdRange {
    int32_t first = 0, last = -1;  // inclusive; empty by default
};

// Per star class up to two id ranges, and the counts the highest score takes.
struct StarBlock {
    int32_t firstId;
    IdRange classes[3][2];
    int32_t maxCounts[3];
};

// The highest-score counts are fixed numbers, not the sizes of the ranges.
constexpr StarBlock kScoreBlocks[] = {
    {1, {{{3, 10}, {23, 26}}, {{13, 15}, {}}, {{18, 21}, {}}}, {8, 3, 4}},
    {27, {{{29, 37}, {51, 54}}, {{40, 45}, {}}, {{48, 49}, {}}}, {9, 6, 2}},
    {55, {{{57, 64}, {77, 80}}, {{67, 70}, {}}, {{73, 75}, {}}}, {8, 4, 3}},
    {81, {{{83, 87}, {100, 101}}, {{90, 93}, {}}, {{96, 98}, {}}}, {5, 4, 3}},
    {102, {{{104, 112}, {}}, {{115, 118}, {}}, {{121, 125}, {}}}, {9, 4, 5}},
};

const StarBlock* FindScoreBlock(int32_t firstId) {
    for (const StarBlock& block : kScoreBlocks) {
        if (block.firstId == firstId) return &block;
    }
    return nullptr;
}

struct StarFactors {
    float f[3];
};

StarFactors ReadStarFactors() {
    return {{GetTuningNumber("ACHIEVEMENT_ONE_STAR_FACTOR"), GetTuningNumber("ACHIEVEMENT_TWO_STAR_FACTOR"),
             GetTuningNumber("ACHIEVEMENT_THREE_STAR_FACTOR")}};
}

// One truncating addition in single precision, as every step of the scores is.
int32_t AddTruncated(int32_t score, float term) {
    return xwmath::TruncToInt32(static_cast<float>(score) + term);
}

}  // namespace

int32_t GetAchievementStageFirstId(int32_t stageIndex) {
    switch (stageIndex) {
        case 0: return 1;
        case 1: return 27;
        case 2: return 55;
        case 3: return 81;
        case 4: return 127;
        default: return 102;
    }
}

int32_t GetAchievementStageIndex(int32_t firstId) {
    switch (firstId) {
        case 1: return 0;
        case 27: return 1;
        case 55: return 2;
        case 81: return 3;
        case 127: return 4;
        default: return -1;
    }
}

// Starting at 0 the order is 1, 2, 3, -1, 4, and 4 then repeats. The -1 after stage 3 stands for
// the common block, since GetAchievementStageFirstId turns it into 102.
int32_t GetNextAchievementStage(int32_t stageIndex) {
    switch (stageIndex) {
        case 0: return 1;
        case 1: return 2;
        case 2: return 3;
        case 4:
        case -1: return 4;
        default: return -1;
    }
}

// In block 1, id 14 misses both one-star ranges, falls in 13-15 and gives 2, while id 11 is in no
// range and gives 0.
int32_t GetAchievementStarClass(int32_t firstId, int32_t id) {
    const StarBlock* block = FindScoreBlock(firstId);
    if (block == nullptr) return 0;
    for (int32_t star = 0; star < 3; ++star) {
        for (const IdRange& range : block->classes[star]) {
            if (id >= range.first && id <= range.last) return star + 1;
        }
    }
    return 0;
}

int32_t GetAchievementMaxScore(int32_t firstId) {
    const StarBlock* block = FindScoreBlock(firstId);
    if (block == nullptr) return 0;
    const StarFactors factors = ReadStarFactors();
    int32_t score = 0;
    for (int32_t star = 0; star < 3; ++star) {
        score = AddTruncated(score, static_cast<float>(block->maxCounts[star]) * factors.f[star]);
    }
    return score;
}

int32_t GetAchievementEarnedScore(int32_t firstId, const std::set<int32_t>& achieved) {
    if (FindScoreBlock(firstId) == nullptr) return 0;
    const StarFactors factors = ReadStarFactors();
    int32_t score = 0;
    for (int32_t id : achieved) {
        const int32_t star = GetAchievementStarClass(firstId, id);
        // Truncating once per id drops fractions each time: at a factor of 1.5, two one-star ids
        // give 1 and then 2, not 3. Ids of other blocks have class 0 here and are skipped.
        if (star != 0) score = AddTruncated(score, factors.f[star - 1]);
    }
    return score;
}
