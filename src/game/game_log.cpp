/*
 * Keeps the pointer to the optional log task and prints the aging report of a finished game. The
 * report splits two time spans, since this game's start and since the first game's start, and then
 * advances the record's game count.
 */
#include "game/game_log.h"

#include "framework/base/vo_debug.h"
#include "game/game_mgr_services.h"

namespace {

CGameLog* g_GameLog = nullptr;

struct Span {
    int32_t days;
    int32_t hours;
    int32_t minutes;
    int32_t seconds;
};

// Without days the hours are not capped: 90061 seconds give 25 h 1 min 1 s, but 1 day 1 h 1 min 1
// s with days.
Span SplitSeconds(int64_t seconds, bool withDays) {
    Span span{};
    if (withDays) {
        span.days = static_cast<int32_t>(seconds / 86400);
        seconds %= 86400;
    }
    span.hours = static_cast<int32_t>(seconds / 3600);
    span.minutes = static_cast<int32_t>(seconds / 60 % 60);
    span.seconds = static_cast<int32_t>(seconds % 60);
    return span;
}

}  // namespace

CGameLog::CGameLog(MlTask* parent) : MlTask(parent) {
    g_GameLog = this;
}

CGameLog::~CGameLog() {
    // A later log task may have taken over the pointer, and its registration must survive this
    // one's end.
    if (g_GameLog == this) g_GameLog = nullptr;
}

CGameLog* GameLog_Get() {
    return g_GameLog;
}

void GameLog_PrintAgingReport(GameAgingRecord* record, int64_t now) {
    if (record == nullptr) return;
    // The reset is written into the caller's record, not just used for the text.
    if (record->quitType < 0 || record->quitType > 4) record->quitType = 0;
    const char* quitText = GmMgr_GetQuitTypeText(record->quitType);
    const Span cost = SplitSeconds(now - record->gameStartTime, false);
    const Span total = SplitSeconds(now - record->firstGameStartTime, true);
    const std::string date = GmMgr_FormatDateText(now);
    const std::string time = GmMgr_FormatTimeText(now);

    VoPrintf("\n");
    VoPrintf("*** AGING INFO *** Game Count : %d\n", record->gameCount);
    VoPrintf("*** AGING INFO *** Quit Type : %s\n", quitText);
    VoPrintf("*** AGING INFO *** Game Cost : %2d hr %2d min %2d sec\n", cost.hours, cost.minutes, cost.seconds);
    VoPrintf("*** AGING INFO *** Total Time : %d day %2d hr %2d min %2d sec\n", total.days, total.hours, total.minutes,
             total.seconds);
    VoPrintf("*** AGING INFO *** Current Date : %s   Current Time : %s\n\n", date.c_str(), time.c_str());
    GameLog_Aging(record->gameCount, quitText, cost.hours, cost.minutes, cost.seconds, total.days, total.hours,
                  total.minutes, total.seconds, date, time);
    // Counted after printing, so the report shows the number of games that ended before this one.
    ++record->gameCount;
}
