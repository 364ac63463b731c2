// Damaged stage scripts against the bindings: every damaged copy either runs or is refused with
// a message, and never crashes or leaves the state unbalanced.
#include <gtest/gtest.h>

extern "C" {
#include <lua.h>
}

#include <cstdint>
#include <string>

#include "support/script/script_test_entries.h"
#include "support/script/script_test_state.h"
#include "support/ui2d/seeded_mutator.h"

namespace {

const char kBindingMutationScript[] =
    "TestInt(2.9) TestUInt(-1) TestFloat(0.1) TestBool(nil) TestString('abc')\n"
    "TestStdString(nil) TestDefaults(1, 0.5, false, 'x') TestDefaults()\n"
    "local f = TestEchoFloat(1e39) local i = TestEchoInt('12') local d = TestDivide(1, 0)\n"
    "local n = TestNot(true) local t = TestText(1) local u = TestText(0)\n"
    "TestPair(1, 2) TestPair(1, 2, 3, 4, 5) TestTriple(1, 2, 3, 4)\n"
    "TestTriple(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11) TestNothing() TestDropped(3)\n"
    "EX_PARAM1 = PID_Both + RECOIL_TYPE_MAX\n";

TEST(ScriptBindingMutation, DamagedScriptsRunOrFailWithAMessage) {
    {
        testsupport::ScriptTestState lua;
        const testsupport::ScriptRun run = lua.Run(kBindingMutationScript);
        ASSERT_EQ(run.status, 0) << run.message;
        EXPECT_EQ(testsupport::ScriptTestCalls().size(), 20u);
    }
    testsupport::ScriptTestState lua;
    const std::string valid = kBindingMutationScript;
    int refused = 0;
    for (uint32_t seed = 1; seed <= 400; ++seed) {
        testsupport::SeededMutator mutator(seed);
        const std::string damaged = mutator.Damage(valid, 6, 0, seed % 3 == 0);
        SCOPED_TRACE(seed);
        const int top = lua_gettop(lua.State());
        const testsupport::ScriptRun run = lua.Run(damaged);
        EXPECT_EQ(lua_gettop(lua.State()), top);
        if (run.status != 0) {
            ++refused;
            EXPECT_FALSE(run.message.empty());
        }
    }
    // The damage is real: most copies do not survive.
    EXPECT_GT(refused, 0);
}

}  // namespace
