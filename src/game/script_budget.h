// The instruction budget of a script run. Every chunk, stage-script start and stage-script
// resume the script manager runs is one run; a count hook on each Lua thread the run touches
// charges the instructions executed to the run and, once the budget is spent, raises a Lua
// error on every further instruction, so a script that never returns (or catches the error and
// carries on) is stopped and reported like any other error.
#pragma once

#include <cstdint>

struct lua_State;

// Instructions one run may execute: far beyond any valid script's needs, about a second of
// work for the interpreter.
inline constexpr int64_t kScriptRunBudget = 100000000;

// The instructions every later run may execute (kScriptRunBudget until changed); a program that
// runs scripts by the thousand, such as a fuzzing harness, lowers it. Values below 1 read as 1.
void ScriptBudget_SetRunLimit(int64_t instructions);
int64_t ScriptBudget_GetRunLimit();

class ScriptBudget {
public:
    ScriptBudget() = default;
    ScriptBudget(const ScriptBudget&) = delete;
    ScriptBudget& operator=(const ScriptBudget&) = delete;
    ~ScriptBudget();

    // Starts a run on the thread. The outermost run gets the whole budget; a run started from
    // inside another (a chunk run by a function the script called) spends what is left of it.
    void Enter(lua_State* thread);
    void Leave();

    bool IsRunning() const { return m_Depth > 0; }

    // The count hook's work: charges the instructions to the running budget and raises the
    // error on the thread once it is spent.
    static void Charge(lua_State* thread, int32_t instructions);

private:
    int64_t m_Left = 0;
    int32_t m_Depth = 0;
};
