/*
 * Runs the self-check of each listed component and expects true, as separate non-fatal
 * expectations, so one failing component does not hide the results of those after it.
 */
#include <gtest/gtest.h>

#include "util/selfcheck/component_self_checks.h"

namespace {

TEST(ComponentSelfChecks, EveryExpectationHolds) {
    EXPECT_TRUE(prj::any_self_check());
    EXPECT_TRUE(prj::glob_self_check());
    EXPECT_TRUE(prj::path_self_check());
    EXPECT_TRUE(prj::function_self_check());
    EXPECT_TRUE(prj::intrusive_ref_self_check());
    EXPECT_TRUE(prj::linked_ptr_self_check());
    EXPECT_TRUE(prj::sorted_map_self_check());
    EXPECT_TRUE(prj::shared_ptr_self_check());
    EXPECT_TRUE(prj::snstream_self_check());
    EXPECT_TRUE(prj::sax_reader_self_check());
}

}  // namespace
