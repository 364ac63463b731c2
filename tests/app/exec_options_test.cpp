#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/exec_options.h"

namespace {

void Parse(const std::vector<const char*>& args) {
    ParseExecOptions(static_cast<int32_t>(args.size()), args.data());
}

}  // namespace

TEST(ExecOptions, EveryNameSetsItsBitAndIsEchoedOnceInTableOrder) {
    for (int32_t i = 0; i < EXEC_OPT_COUNT; ++i) {
        std::string argument = std::string("-") + GetExecOptionName(i);
        testing::internal::CaptureStderr();
        Parse({"RI2_Dir", argument.c_str(), argument.c_str()});
        EXPECT_EQ(testing::internal::GetCapturedStderr(), std::string("ExecOpt:") + GetExecOptionName(i) + "\n");
        EXPECT_EQ(GetExecOptionMask(), uint64_t{1} << i);
    }
    testing::internal::CaptureStderr();
    Parse({"RI2_Dir", "-FPS_MAX_300", "-REGION_USA", "-FPS_MAX_300"});
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "ExecOpt:REGION_USA\nExecOpt:FPS_MAX_300\n");
    EXPECT_TRUE(IsExecOptionSet(EXEC_OPT_FPS_MAX_300));
    EXPECT_TRUE(IsExecOptionSet(EXEC_OPT_REGION_USA));
    EXPECT_FALSE(IsExecOptionSet(EXEC_OPT_REGION_CHN));
}

TEST(ExecOptions, OnlyExactDashedNamesCount) {
    testing::internal::CaptureStderr();
    Parse({"RI2_Dir", "-fps_max_300", "REGION_USA", "--REGION_CHN", "-REGION_USA2", "-", ""});
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(GetExecOptionMask(), 0u);
    EXPECT_FALSE(IsExecOptionSet(-1));
    EXPECT_FALSE(IsExecOptionSet(34));
    EXPECT_EQ(GetExecOptionName(34), nullptr);
}

TEST(ExecOptions, ParsingClearsTheMask) {
    testing::internal::CaptureStderr();
    Parse({"RI2_Dir", "-RESOLUTION_FDP"});
    Parse({"RI2_Dir"});
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(GetExecOptionMask(), 0u);
}
