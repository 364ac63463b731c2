/*
 * Runs the library's self-checks for text formatting, scanning, UTF conversion, number parsing and
 * time under the test framework; a failing one is reported and the rest still run.
 */
#include <gtest/gtest.h>

#include "util/text/text_self_check.h"
#include "util/time/time_self_check.h"

namespace {

// The expectations the library checks at start-up must all hold.
TEST(StartupSelfChecks, AllHold) {
    EXPECT_TRUE(prj::format_self_check());
    EXPECT_TRUE(prj::wformat_self_check());
    EXPECT_TRUE(prj::scan_self_check());
    EXPECT_TRUE(prj::wscan_self_check());
    EXPECT_TRUE(prj::utf_conversion_self_check());
    EXPECT_TRUE(prj::number_parser_self_check());
    EXPECT_TRUE(prj::date_time_self_check());
    EXPECT_TRUE(prj::duration_self_check());
    EXPECT_TRUE(prj::time_conversion_self_check());
}

}  // namespace
