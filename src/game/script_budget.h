// The work budget of a script run. Every chunk, stage-script start and stage-script resume the
// script manager runs is one run; a count hook on each Lua thread the run touches charges the
// instructions executed to the run, the library functions that work in C (matching, sorting,
// copying, collecting) charge their work in the same units, and so does every byte the state's
// allocator hands out during the run (what `..` and table growth copy, which no instruction count
// sees). Once the budget is spent, or the run
// has taken kScriptRunWallLimit of wall-clock time, a Lua error is raised on every further
// instruction and charge, so a script that never returns (or catches the error and carries on)
// is stopped and reported like any other error.
#pragma once

#include <cstddef>
#include <cstdint>

struct lua_State;

// Instructions one run may execute: far beyond any valid script's needs, about a second of
// work for the interpreter. A unit of C work (a byte scanned or copied, a pattern step, an
// element sorted, 8 bytes of heap collected, 16 bytes copied) costs no more than an instruction.
inline constexpr int64_t kScriptRunBudget = 100000000;
// Bytes a copy or plain scan in C moves in the time of one instruction, about.
inline constexpr int64_t kScriptBytesPerUnit = 16;
// The wall-clock time a run may take whatever it was charged, checked at every hook call and
// every charge: the bound on work the units misjudge.
inline constexpr int64_t kScriptRunWallLimitMs = 5000;

// The instructions every later run may execute (kScriptRunBudget until changed); a program that
// runs scripts by the thousand, such as a fuzzing harness, lowers it. Values below 1 read as 1.
void ScriptBudget_SetRunLimit(int64_t instructions);
int64_t ScriptBudget_GetRunLimit();
// Called from the hook on the run's thread once a run has taken kScriptRunPollAfterMs, then at
// most every kScriptRunPollEveryMs: the program takes in its window events there, so that a close
// request made during a long run is heard before the run ends. Null (the default) calls nothing.
using ScriptBudgetPoll = void (*)();
inline constexpr int64_t kScriptRunPollAfterMs = 200;
inline constexpr int64_t kScriptRunPollEveryMs = 100;
void ScriptBudget_SetLongRunPoll(ScriptBudgetPoll poll);
// Where the run in progress was at its last recorded check ("script at fs/script/Stage1.lua:12"),
// or that none is placed; safe from any thread.
void ScriptBudget_DescribeRunning(char* text, size_t size);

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
    // Charges `units` of work done in C to the running budget (nothing between runs) and raises
    // the budget's error on the thread once it is spent. Negative units count as none.
    static void ChargeWork(lua_State* thread, int64_t units);
    // Charges bytes copied or scanned by a plain loop in C, kScriptBytesPerUnit to the unit.
    static void ChargeBytes(lua_State* thread, int64_t bytes) { ChargeWork(thread, bytes / kScriptBytesPerUnit + 1); }
    // Charges bytes the state's allocator handed out, kScriptBytesPerUnit to the unit, without
    // raising: an allocator may not raise an error, so a run this spends stops at its next hook
    // call or charge.
    static void ChargeAllocation(size_t bytes);
    // True while a run is in progress and its budget is spent: the error handlers a script
    // installed are no longer called then, so none of them can outlive the stop.
    static bool IsSpent();

private:
    static void Stop(lua_State* thread);

    int64_t m_Left = 0;
    int64_t m_StartMs = 0;
    bool m_Spent = false;
    bool m_OverTime = false;
    int32_t m_Depth = 0;
};
