// Calls into a binding test's Lua state: code that must run, expressions read back as numbers,
// and the message of a call that must fail.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

extern "C" {
#include <lua.h>
}

#include "support/script/script_test_state.h"

namespace bindingtest {

inline void Call(testsupport::ScriptTestState& lua, const std::string& code) {
    const testsupport::ScriptRun run = lua.Run(code);
    ASSERT_EQ(run.status, 0) << code << ": " << run.message;
}

// The expression's value; a boolean reads as 1 or 0, nil as -999.
inline double Eval(testsupport::ScriptTestState& lua, const std::string& expression) {
    Call(lua, "local v = " + expression +
                  "\nif type(v) == 'boolean' then v = v and 1 or 0 elseif v == nil then v = -999 end\n"
                  "BINDING_RESULT = v");
    return lua.GlobalNumber("BINDING_RESULT");
}

// The error message of code that must fail.
inline std::string Failure(testsupport::ScriptTestState& lua, const std::string& code) {
    const testsupport::ScriptRun run = lua.Run(code);
    EXPECT_NE(run.status, 0) << code;
    return run.message;
}

// The detail line of the argument error for position, found and expected.
inline std::string ArgumentDetail(int position, const std::string& found, const std::string& expected) {
    return "argument #" + std::to_string(position) + " is '" + found + "'; '" + expected + "' expected.";
}

// A call whose argument at `position` is of the wrong type, or missing ("[no object]" found) or
// one too many ("[no object]" expected).
struct ArgumentFailure {
    const char* call;
    int position;
    const char* found;
    const char* expected;
};

// Each call fails with the error line that names its Lua function and the argument's detail.
inline void ExpectArgumentFailures(testsupport::ScriptTestState& lua,
                                   const std::vector<ArgumentFailure>& failures) {
    for (const ArgumentFailure& f : failures) {
        const std::string message = Failure(lua, f.call);
        const std::string call = f.call;
        const std::string name = call.substr(0, call.find('('));
        EXPECT_NE(message.find("error in function '" + name + "'."), std::string::npos) << message;
        EXPECT_NE(message.find(ArgumentDetail(f.position, f.found, f.expected)), std::string::npos)
            << message;
    }
}

inline void ExpectFunctions(testsupport::ScriptTestState& lua, const std::vector<const char*>& names) {
    for (const char* name : names) EXPECT_EQ(lua.GlobalType(name), LUA_TFUNCTION) << name;
}

}  // namespace bindingtest
