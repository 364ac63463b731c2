/*
 * Loads a run folder's ranking table and works out the range of places a score can take in it.
 */
#include "stage_one_auto_play_checks.h"

namespace entrytest {

bool LoadPreparedRanking(const StageRunFolder& run, RankData* out) {
    const std::string path = (run.Root() / "GameData/RankData.json").string();
    *out = RankData_GetDefaults();
    return LoadRankData(out, RankData_GetDefaults(), path.c_str());
}

RankPlaces RankPlacesOf(const RankData& table, int64_t score) {
    // Rows of 300, 200, 200 and 100 give a score of 200 the places 2 to 4.
    RankPlaces places{1, 1};
    for (const RankEntry& row : table.m_RankData) {
        if (row.score > score) ++places.highest;
        if (row.score >= score) ++places.lowest;
    }
    return places;
}

}  // namespace entrytest
