#include "game/script_budget.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

namespace {

// Instructions between two hook calls: a hook call costs little beside this many instructions.
constexpr int32_t kHookInterval = 1000;
// Instructions that each copy or compare a long string (a `..` whose result exists already, a
// comparison of long strings: work nothing charges) can make kHookInterval of them take seconds;
// once the time between two calls passes kSlowHookMs the calls come every kSlowHookInterval
// instructions instead, so the wall-clock bound and the recorded position lag a fraction of a
// second at most.
constexpr int64_t kSlowHookMs = 20;
constexpr int32_t kSlowHookInterval = 10;

// The budget of the run in progress; null between runs. The hook stays on the threads between
// runs (and on the coroutines scripts create, which inherit it) and does nothing then.
ScriptBudget* g_RunningBudget = nullptr;
int64_t g_RunLimit = kScriptRunBudget;

int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Where the running script was at the last recorded hook call, for another thread to read.
std::mutex g_PositionMutex;
char g_Position[128] = "";
uint32_t g_HookCalls = 0;
// Hook calls between two recordings: a position is cheap, but not free.
constexpr uint32_t kRecordEvery = 8;
// The running budget's last hook call, and the interval the calls come at now.
int64_t g_LastHookMs = 0;
int32_t g_Interval = kHookInterval;
ScriptBudgetPoll g_Poll = nullptr;
int64_t g_NextPollMs = 0;

void RecordPosition(lua_State* thread) {
    lua_Debug where;
    char text[sizeof(g_Position)] = "";
    if (lua_getstack(thread, 0, &where) != 0 && lua_getinfo(thread, "Sl", &where) != 0)
        std::snprintf(text, sizeof(text), "%s:%d", where.short_src, where.currentline);
    const std::lock_guard<std::mutex> lock(g_PositionMutex);
    std::memcpy(g_Position, text, sizeof(text));
}

void BudgetHook(lua_State* thread, lua_Debug*) {
    if (g_RunningBudget != nullptr) {
        const int64_t now = NowMs();
        const bool slow = now - g_LastHookMs > kSlowHookMs;
        g_LastHookMs = now;
        g_Interval = slow ? kSlowHookInterval : kHookInterval;
        if (slow || ++g_HookCalls % kRecordEvery == 1) RecordPosition(thread);
        if (g_Poll != nullptr && now >= g_NextPollMs) {
            g_NextPollMs = now + kScriptRunPollEveryMs;
            g_Poll();
        }
    }
    ScriptBudget::Charge(thread, lua_gethookcount(thread));
}

void SetHookInterval(lua_State* thread, int32_t interval) {
    lua_sethook(thread, BudgetHook, LUA_MASKCOUNT, interval);
}

}  // namespace

void ScriptBudget::Charge(lua_State* thread, int32_t instructions) {
    ScriptBudget* budget = g_RunningBudget;
    if (budget == nullptr) {
        // A coroutine created after the budget ran out inherited the every-instruction hook.
        if (instructions != kHookInterval) SetHookInterval(thread, kHookInterval);
        return;
    }
    budget->m_Left -= instructions;
    if (budget->m_Left > 0 && !budget->m_Spent && NowMs() - budget->m_StartMs <= kScriptRunWallLimitMs) {
        if (instructions != g_Interval) SetHookInterval(thread, g_Interval);
        return;
    }
    Stop(thread);
}

void ScriptBudget::ChargeWork(lua_State* thread, int64_t units) {
    ScriptBudget* budget = g_RunningBudget;
    if (budget == nullptr) return;
    // Saturating: a charge computed from a hostile count may be near the int64 range.
    if (units > 0) budget->m_Left = units < budget->m_Left ? budget->m_Left - units : 0;
    if (budget->m_Left > 0 && !budget->m_Spent && NowMs() - budget->m_StartMs <= kScriptRunWallLimitMs) return;
    Stop(thread);
}

void ScriptBudget::ChargeAllocation(size_t bytes) {
    ScriptBudget* budget = g_RunningBudget;
    if (budget == nullptr) return;
    const int64_t units = static_cast<int64_t>(bytes / kScriptBytesPerUnit);
    budget->m_Left = units < budget->m_Left ? budget->m_Left - units : 0;
}

bool ScriptBudget::IsSpent() {
    return g_RunningBudget != nullptr && g_RunningBudget->m_Spent;
}

void ScriptBudget::Stop(lua_State* thread) {
    ScriptBudget* budget = g_RunningBudget;
    if (!budget->m_Spent) budget->m_OverTime = budget->m_Left > 0;
    budget->m_Spent = true;
    // From now on every instruction of this thread fails, so a pcall that swallows the error
    // only buys one more instruction.
    SetHookInterval(thread, 1);
    lua_Debug where;
    if (lua_getstack(thread, 0, &where) != 0 && lua_getinfo(thread, "Sl", &where) != 0 &&
        where.currentline > 0) {
        lua_pushfstring(thread, "%s:%d: ", where.short_src, where.currentline);
    } else if (lua_getstack(thread, 1, &where) != 0 && lua_getinfo(thread, "Sl", &where) != 0 &&
               where.currentline > 0) {
        // Stopped inside a library function: the line that called it.
        lua_pushfstring(thread, "%s:%d: ", where.short_src, where.currentline);
    } else {
        lua_pushliteral(thread, "");
    }
    if (budget->m_OverTime) {
        lua_pushfstring(thread, "script stopped: more than %d ms in one run", static_cast<int>(kScriptRunWallLimitMs));
    } else {
        lua_pushfstring(thread, "script stopped: more than %f instructions in one run",
                        static_cast<lua_Number>(g_RunLimit));
    }
    lua_concat(thread, 2);
    lua_error(thread);
}

ScriptBudget::~ScriptBudget() {
    if (g_RunningBudget == this) g_RunningBudget = nullptr;
}

void ScriptBudget::Enter(lua_State* thread) {
    if (m_Depth++ == 0) {
        m_Left = g_RunLimit;
        m_Spent = false;
        m_OverTime = false;
        m_StartMs = NowMs();
        g_RunningBudget = this;
        g_HookCalls = 0;
        g_LastHookMs = m_StartMs;
        g_Interval = kHookInterval;
        g_NextPollMs = m_StartMs + kScriptRunPollAfterMs;
        // The first call comes after a few instructions, so that a run whose every instruction is
        // slow is placed and held to the wall-clock bound from its start; the calls then come as
        // that first one finds. Setting the hook also restarts the thread's count.
        SetHookInterval(thread, kSlowHookInterval);
        return;
    }
    // A nested run on a thread that is already counted keeps its count: restarting it on every
    // nested run would let a loop of short nested runs go uncharged.
    if (lua_gethook(thread) != BudgetHook || (lua_gethookmask(thread) & LUA_MASKCOUNT) == 0) {
        SetHookInterval(thread, m_Left > 0 && !m_Spent ? kHookInterval : 1);
    }
}

void ScriptBudget_SetLongRunPoll(ScriptBudgetPoll poll) {
    g_Poll = poll;
}

void ScriptBudget_SetRunLimit(int64_t instructions) {
    g_RunLimit = instructions > 0 ? instructions : 1;
}

int64_t ScriptBudget_GetRunLimit() {
    return g_RunLimit;
}

void ScriptBudget::Leave() {
    if (m_Depth > 0 && --m_Depth == 0 && g_RunningBudget == this) {
        g_RunningBudget = nullptr;
        const std::lock_guard<std::mutex> lock(g_PositionMutex);
        g_Position[0] = '\0';
    }
}

void ScriptBudget_DescribeRunning(char* text, size_t size) {
    if (text == nullptr || size == 0) return;
    const std::lock_guard<std::mutex> lock(g_PositionMutex);
    if (g_Position[0] != '\0') {
        std::snprintf(text, size, "script at %s", g_Position);
    } else {
        std::snprintf(text, size, "no script run, or one too short to be placed");
    }
}
