/*
 * Checks the aging report printed from a game record, the date, time and stage texts, and the
 * lifetime of the log task. The report both prints and updates its record: the count is printed
 * first and then raised, and the quit type ends up between 0 and 4. Times are passed in as
 * seconds, so the expected text does not depend on the clock.
 */
#include "game/game_log.h"

#include <gtest/gtest.h>

#include <string>

#include "framework/task/ml_task_system.h"
#include "game/game_mgr_services.h"
#include "support/framework/print_capture.h"

namespace {

// 2026-12-15 10:20:30 UTC (the tests run with TZ=UTC).
constexpr int64_t kNow = 1797330030;

std::string Report(GameAgingRecord* record, int64_t now) {
    testsupport::PrintCapture capture;
    GameLog_PrintAgingReport(record, now);
    return capture.Text();
}

TEST(AgingReport, FirstGameOfTheRun) {
    GameAgingRecord record;
    // 3725 seconds is 3600 + 2 * 60 + 5, printed as 1 hr 2 min 5 sec. Both start times are equal
    // because the first game is also the current one.
    record.gameStartTime = kNow - 3725;
    record.firstGameStartTime = kNow - 3725;
    EXPECT_EQ(Report(&record, kNow),
              "\n"
              "*** AGING INFO *** Game Count : 0\n"
              "*** AGING INFO *** Quit Type : N/A  \n"
              "*** AGING INFO *** Game Cost :  1 hr  2 min  5 sec\n"
              "*** AGING INFO *** Total Time : 0 day  1 hr  2 min  5 sec\n"
              "*** AGING INFO *** Current Date : 2026-12-15   Current Time : 10:20:30\n\n");
    // The text above shows 0 because the count goes up only after it is printed.
    EXPECT_EQ(record.gameCount, 1);
}

TEST(AgingReport, QuitTypesSpansAndCount) {
    struct Case {
        int32_t quitType;
        int64_t gameSeconds;
        int64_t totalSeconds;
        const char* quitLine;
        const char* costLine;
        const char* totalLine;
    };
    // The first total is 86400 + 3600 + 60 + 1 seconds, which splits into 1 day, 1 hr, 1 min and 1
    // sec. Quit types 5 and -1 lie outside the named ones and print as N/A.
    const Case cases[] = {
        {2, 59, 86400 + 3600 + 60 + 1, "Quit Type : Dead \n", "Game Cost :  0 hr  0 min 59 sec\n",
         "Total Time : 1 day  1 hr  1 min  1 sec\n"},
        {3, 36000, 12 * 86400, "Quit Type : Clear\n", "Game Cost : 10 hr  0 min  0 sec\n",
         "Total Time : 12 day  0 hr  0 min  0 sec\n"},
        {4, 0, 0, "Quit Type : ComingSoon\n", "Game Cost :  0 hr  0 min  0 sec\n",
         "Total Time : 0 day  0 hr  0 min  0 sec\n"},
        {1, 1, 1, "Quit Type : Debug\n", "", ""},
        {5, 1, 1, "Quit Type : N/A  \n", "", ""},
        {-1, 1, 1, "Quit Type : N/A  \n", "", ""},
    };
    // One record serves all the cases, so the count keeps climbing from 4 while the quit type and
    // start times are set anew.
    GameAgingRecord record;
    record.gameCount = 4;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.quitType);
        record.quitType = c.quitType;
        record.gameStartTime = kNow - c.gameSeconds;
        record.firstGameStartTime = kNow - c.totalSeconds;
        const int32_t count = record.gameCount;
        const std::string text = Report(&record, kNow);
        EXPECT_NE(text.find("Game Count : " + std::to_string(count) + "\n"), std::string::npos) << text;
        EXPECT_NE(text.find(c.quitLine), std::string::npos) << text;
        EXPECT_NE(text.find(c.costLine), std::string::npos) << text;
        EXPECT_NE(text.find(c.totalLine), std::string::npos) << text;
        EXPECT_EQ(record.gameCount, count + 1);
        // Types 5 and -1 go in, so the report must also bring the stored value back into range.
        EXPECT_GE(record.quitType, 0);
        EXPECT_LE(record.quitType, 4);
    }
}

TEST(GameMgrTexts, DateTimeAndStageNumbers) {
    EXPECT_EQ(GmMgr_FormatDateText(0), "1970-01-01");
    EXPECT_EQ(GmMgr_FormatTimeText(0), "00:00:00");
    EXPECT_EQ(GmMgr_FormatDateText(kNow), "2026-12-15");
    // Three hours and nine seconds after 10:20:30 is 13:20:39.
    EXPECT_EQ(GmMgr_FormatTimeText(kNow + 3 * 3600 + 9), "13:20:39");
    EXPECT_EQ(GmMgr_GetDateText().size(), 10u);
    EXPECT_EQ(GmMgr_GetTimeText().size(), 8u);
    const char* const expected[] = {"", "1", "2", "3", "4", ""};
    // Stages start at -1, hence the offset of one into the expected list.
    for (int32_t stage = -1; stage <= 4; ++stage) EXPECT_STREQ(GetStageNumberString(stage), expected[stage + 1]);
    EXPECT_EQ(GmMgr_GetStageNo(), -1);
    EXPECT_FALSE(GmMgr_Exists());
}

TEST(GameLogTask, HoldsTheInstanceWhileItLives) {
    MlTaskSystem tasks;
    MlTask* root = new MlTask(&tasks);
    CGameLog* log = new CGameLog(root);
    EXPECT_EQ(GameLog_Get(), log);
    log->Kill();
    // The pointer to the log is not used after this, since the clean-up ends the killed task.
    tasks.RunCleanUp();
    EXPECT_EQ(GameLog_Get(), nullptr);
}

}  // namespace
