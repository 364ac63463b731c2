#include <gtest/gtest.h>

#include <string>

#include "effect/core/qmx_log.h"
#include "support/effect/log_capture.h"

using testsupport::LogCapture;

namespace {

TEST(QmxLog, FormatsOneLineToTheDebuggerAndStandardOutput) {
    LogCapture log;
    testing::internal::CaptureStdout();
    int32_t result = QmxLogPrintf("[QMX]%s %d%%\n", "load", 42);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(log.Lines(), std::vector<std::string>{"[QMX]load 42%\n"});
    EXPECT_EQ(out, "[QMX]load 42%\n");
    EXPECT_EQ(result, 14);
}

TEST(QmxLog, TextIsNotFormattedTwiceAndLongLinesAreCut) {
    LogCapture log;
    testing::internal::CaptureStdout();
    QmxLogPrintf("%s", "100%d");
    std::string line(2000, 'x');
    int32_t result = QmxLogPrintf("%s", line.c_str());
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(log.Lines().size(), 2u);
    EXPECT_EQ(log.Lines()[0], "100%d");
    EXPECT_EQ(log.Lines()[1], std::string(QMX_LOG_BUFFER_SIZE - 1, 'x'));
    EXPECT_EQ(result, QMX_LOG_BUFFER_SIZE - 1);
}

}  // namespace
