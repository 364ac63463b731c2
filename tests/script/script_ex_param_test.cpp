// The extra-parameter reader over the script manager's globals.
#include "script/constants/script_ex_param.h"

#include <gtest/gtest.h>

#include <climits>

#include "game/script_globals.h"
#include "game/script_mgr.h"

namespace {

TEST(ScriptExParam, WithoutAManagerEveryParameterReadsZero) {
    // Holds as long as no other test leaves a manager behind, hence the release at the end of the
    // next one.
    ASSERT_EQ(ScriptMgr_GetLuaState(), nullptr);
    EXPECT_EQ(GetScriptExParam(1), 0);
}

TEST(ScriptExParam, ReadsItsOwnNumberedGlobalAsAnInteger) {
    ASSERT_TRUE(ScriptMgr_Init());
    ASSERT_TRUE(RunScriptString(
        "EX_PARAM_NUM = 7\n"
        "EX_PARAM1 = 5\n"
        "EX_PARAM2 = nil\n"
        "EX_PARAM3 = 'five'\n"
        "EX_PARAM4 = {5}\n"
        "EX_PARAM5 = -2.7\n"
        "EX_PARAM6 = true\n"
        "EX_PARAM13 = 130\n"
        "_G['EX_PARAM12345678'] = 8\n"
        "_G['EX_PARAM-2147483648'] = 9\n"
        "_G['EX_PARAM2147483647'] = 10\n"
        "_G['EX_PARAM1234567'] = 11\n"));
    struct Case {
        int32_t number;
        int32_t expected;
    };
    // A fraction is cut toward zero, so -2.7 reads -2; text that is no number, a table and a
    // boolean read 0. EX_PARAM is 8 characters, so with 7 digits and the terminator a name fills
    // 16 bytes exactly, and with 8 digits it needs 17.
    const Case cases[] = {
        {1, 5},  {2, 0},  {3, 0},  {4, 0}, {5, -2}, {6, 0}, {7, 0},  // 7: counted but never set
        {13, 130}, {0, 0}, {-1, 0},
        // Names of 8 and more digits, which a 16-byte name buffer would not hold.
        {12345678, 8}, {INT_MIN, 9}, {INT_MAX, 10}, {1234567, 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        EXPECT_EQ(GetScriptExParam(c.number), c.expected);
    }
    // The count is what the script put in EX_PARAM_NUM, not a tally of the globals that are set.
    EXPECT_EQ(GetScriptExParamNum(), 7);
    ScriptMgr_Release();
}

}  // namespace
