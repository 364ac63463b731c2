/*
 * Looks error codes up in the shared error table and checks which of them find an entry. The
 * single test follows the table's life: cleared it answers null, built it resolves codes that
 * share a bucket as well as those that do not, and cleared again it forgets them.
 */
#include "scenegfx/ka_report_error.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(KaReportError, LooksCodesUpInTheBuiltTable) {
    // The table is state shared by the whole process, so clearing it first makes the null result
    // independent of earlier tests.
    KaClearErrorTable();
    EXPECT_EQ(KaReportError(3, 1), nullptr);

    KaBuildErrorTable();
    EXPECT_EQ(KaGetErrorReportLevel(), 3);
    const struct {
        int32_t code;
        const char* message;
    } cases[] = {{1, "Graphics System Heap is not ready."},
                 {33, "Texture surface allocation failed."},  // shares bucket 1
                 {65, "Bad motion data type."},               // shares bucket 1
                 {57, "Palette creattion failed."},
                 {92, "Use volume declarations was too much.(max 8)"},
                 {119, "Not implemented function."}};
    for (const auto& c : cases) {
        const KaErrorEntry* e = KaReportError(3, c.code);
        ASSERT_NE(e, nullptr) << c.code;
        EXPECT_EQ(e->code, c.code);
        EXPECT_STREQ(e->message, c.message);
        EXPECT_EQ(KaReportError(1, c.code), e);  // the severity plays no part
    }
    // 0 and 120 sit just outside the codes 1 to 119, so both ends of the range are checked.
    for (int32_t code : {0, 120, -5, 1000}) EXPECT_EQ(KaReportError(3, code), nullptr) << code;
    for (int32_t code = 1; code <= KA_ERROR_CODE_COUNT; ++code) ASSERT_NE(KaReportError(2, code), nullptr);

    // Building twice does not chain entries into themselves.
    KaBuildErrorTable();
    EXPECT_STREQ(KaReportError(4, 97)->message, "Color filter buffer setup failed.");
    KaClearErrorTable();
    EXPECT_EQ(KaReportError(3, 1), nullptr);
}

}  // namespace
