// The achievement blocks (one per stage and a common one, each named by its first id) and their
// star scores. Star factors are the Lua numbers ACHIEVEMENT_ONE_STAR_FACTOR and its two- and
// three-star siblings, read at each computation; an undefined factor reads 0.
#pragma once

#include <cstdint>
#include <set>

// Stage index 0-3 to 1, 27, 55, 81; 4 to the empty block 127; anything else to the common 102.
int32_t GetAchievementStageFirstId(int32_t stageIndex);
// The reverse map; -1 for an id that starts no stage block (the common block included).
int32_t GetAchievementStageIndex(int32_t firstId);
int32_t GetNextAchievementStage(int32_t stageIndex);
// The star class (1-3) of id within the block at firstId; 0 when it counts nothing there.
int32_t GetAchievementStarClass(int32_t firstId, int32_t id);
// The highest score of a block: its counted achievements times their factors, truncated at each
// addition. 0 for a first id that starts no block.
int32_t GetAchievementMaxScore(int32_t firstId);
// The earned score of a block over the achieved ids, truncated at each addition.
int32_t GetAchievementEarnedScore(int32_t firstId, const std::set<int32_t>& achieved);
