// A Lua state for binding tests: standard libraries, the game's interface and the test package,
// with snippets run as a stage coroutine under a chunk name.
#pragma once

#include <cstdint>
#include <string>

struct lua_State;

namespace testsupport {

struct ScriptRun {
    int status = 0;       // lua_resume's status: 0 finished, 1 yielded, 2 a run-time error
    std::string message;  // the error message for a failed run, else empty
};

class ScriptTestState {
public:
    // Clears the recorded calls.
    ScriptTestState();
    // Works on a state someone else made and closes (the script manager's), as it is.
    explicit ScriptTestState(lua_State* borrowed) : m_State(borrowed), m_Owned(false) {}
    ~ScriptTestState();
    ScriptTestState(const ScriptTestState&) = delete;
    ScriptTestState& operator=(const ScriptTestState&) = delete;

    lua_State* State() const { return m_State; }

    // Loads the code under the chunk name and resumes it once on a new thread, as the script
    // manager runs a stage script. The run stops with an error after a bounded number of
    // instructions, so damaged code cannot hang a test.
    ScriptRun Run(const std::string& code, const char* chunkName = "@stage_test.lua");

    // Raw reads of a global.
    int GlobalType(const char* name) const;
    double GlobalNumber(const char* name) const;
    std::string GlobalString(const char* name) const;
    bool GlobalBool(const char* name) const;

private:
    void PushGlobal(const char* name) const;

    lua_State* m_State = nullptr;
    bool m_Owned = true;
};

}  // namespace testsupport
