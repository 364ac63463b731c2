// What the stage run's checks need beyond the log's lines: the ranking table the run starts from.
#pragma once

#include <cstdint>

#include "cabinet/sysdata/rank_data.h"
#include "stage_run.h"

namespace entrytest {

// The one-player ranking table of a prepared run folder; false when it cannot be read.
bool LoadPreparedRanking(const StageRunFolder& run, RankData* out);

// The places a one-player score can take in the table: below every row with a higher score, and
// at most below every row with the same score too (ties go by achievements).
struct RankPlaces {
    int32_t highest;
    int32_t lowest;
};
RankPlaces RankPlacesOf(const RankData& table, int64_t score);

}  // namespace entrytest
