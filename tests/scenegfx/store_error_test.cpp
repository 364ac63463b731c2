/*
 * Tests the table of store error messages and the hook through which errors are reported. One test
 * builds the table, which also resets the hooks, and looks codes up; the other installs a
 * recording hook and checks which calls reach it.
 */
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "scenegfx/ka_report_error.h"
#include "scenegfx/store_error_hooks.h"
#include "support/scenegfx/report_recorder.h"

namespace {

// The hook is a plain function without a context argument, so it records into this global, which a
// test clears before counting.
std::vector<std::pair<int32_t, int32_t>> g_calls;
void RecordHook(int32_t module, int32_t code) { g_calls.emplace_back(module, code); }
// Installed just to show that building the table removes it; the value 7 is not checked.
int32_t TextHook(const char*) { return 7; }

TEST(KaStoreError, TableTextsAndLookups) {
    KaStoreErrorClearTable();
    EXPECT_EQ(KaStoreErrorFind(1), nullptr);
    KaStoreErrorSetTextHook(&TextHook);
    KaStoreErrorSetHook(&RecordHook);
    KaStoreErrorBuildTable();
    EXPECT_EQ(KaStoreErrorGetLevel(), 3);
    EXPECT_EQ(KaStoreErrorGetHook(), nullptr);  // the build clears both hooks
    EXPECT_EQ(KaStoreErrorGetTextHook(), nullptr);
    const struct {
        int32_t code;
        const char* text;
    } cases[] = {{1, "Bad compiler setting."},
                 {18, "Stack overflowed.Bad texture id."},
                 {33, "Doublebuffer re-enter."},  // shares bucket 1
                 {40, "Doublebuffer clushed."},
                 {60, "Bad particle divishion type."},
                 {65, "Bad Ik data."},  // shares bucket 1
                 {69, "Harbrine Buffer is not enough."}};
    // Codes 1, 33 and 65 share a bucket, so finding all three shows that the lookup follows the
    // chain. The texts are compared exactly, including their spelling.
    for (const auto& c : cases) {
        const KaStoreErrorEntry* e = KaStoreErrorFind(c.code);
        ASSERT_NE(e, nullptr) << c.code;
        EXPECT_STREQ(e->message, c.text);
    }
    for (int32_t code = 1; code <= KA_STORE_ERROR_CODE_COUNT; ++code) EXPECT_NE(KaStoreErrorFind(code), nullptr);
    for (int32_t code : {0, 70, 71, -1}) EXPECT_EQ(KaStoreErrorFind(code), nullptr) << code;
}

TEST(KaStoreError, ReportsReachOnlyTheInstalledHook) {
    KaStoreErrorBuildTable();
    g_calls.clear();
    KaStoreError(3, 55);  // no hook: nothing happens
    EXPECT_TRUE(g_calls.empty());
    KaStoreErrorSetHook(&RecordHook);
    KaStoreError(3, 55);
    KaStoreError(1, 200);  // unknown codes still reach the hook
    ASSERT_EQ(g_calls.size(), 2u);
    EXPECT_EQ(g_calls[0], std::make_pair(3, 55));
    EXPECT_EQ(g_calls[1], std::make_pair(1, 200));

    testsupport::ReportRecorder reports;
    EXPECT_EQ(KaStoreErrorNotImplemented(), 0);
    EXPECT_TRUE(reports.Has(3, 119));
}

}  // namespace
