#include "game/script_budget.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

namespace {

// Instructions between two hook calls: a hook call costs little beside this many instructions.
constexpr int32_t kHookInterval = 10000;

// The budget of the run in progress; null between runs. The hook stays on the threads between
// runs (and on the coroutines scripts create, which inherit it) and does nothing then.
ScriptBudget* g_RunningBudget = nullptr;
int64_t g_RunLimit = kScriptRunBudget;

void BudgetHook(lua_State* thread, lua_Debug*) {
    ScriptBudget::Charge(thread, lua_gethookcount(thread));
}

void SetHookInterval(lua_State* thread, int32_t interval) {
    lua_sethook(thread, BudgetHook, LUA_MASKCOUNT, interval);
}

}  // namespace

void ScriptBudget::Charge(lua_State* thread, int32_t instructions) {
    ScriptBudget* budget = g_RunningBudget;
    if (budget != nullptr) budget->m_Left -= instructions;
    if (budget == nullptr || budget->m_Left > 0) {
        // A coroutine created after the budget ran out inherited the every-instruction hook.
        if (instructions != kHookInterval) SetHookInterval(thread, kHookInterval);
        return;
    }
    // From now on every instruction of this thread fails, so a pcall that swallows the error
    // only buys one more instruction.
    SetHookInterval(thread, 1);
    lua_Debug where;
    if (lua_getstack(thread, 0, &where) != 0 && lua_getinfo(thread, "Sl", &where) != 0 &&
        where.currentline > 0) {
        lua_pushfstring(thread, "%s:%d: ", where.short_src, where.currentline);
    } else {
        lua_pushliteral(thread, "");
    }
    lua_pushfstring(thread, "script stopped: more than %f instructions in one run",
                    static_cast<lua_Number>(g_RunLimit));
    lua_concat(thread, 2);
    lua_error(thread);
}

ScriptBudget::~ScriptBudget() {
    if (g_RunningBudget == this) g_RunningBudget = nullptr;
}

void ScriptBudget::Enter(lua_State* thread) {
    if (m_Depth++ == 0) {
        m_Left = g_RunLimit;
        g_RunningBudget = this;
        // Setting the hook also restarts the thread's count.
        SetHookInterval(thread, kHookInterval);
        return;
    }
    // A nested run on a thread that is already counted keeps its count: restarting it on every
    // nested run would let a loop of short nested runs go uncharged.
    if (lua_gethook(thread) != BudgetHook || (lua_gethookmask(thread) & LUA_MASKCOUNT) == 0) {
        SetHookInterval(thread, m_Left > 0 ? kHookInterval : 1);
    }
}

void ScriptBudget_SetRunLimit(int64_t instructions) {
    g_RunLimit = instructions > 0 ? instructions : 1;
}

int64_t ScriptBudget_GetRunLimit() {
    return g_RunLimit;
}

void ScriptBudget::Leave() {
    if (m_Depth > 0 && --m_Depth == 0 && g_RunningBudget == this) g_RunningBudget = nullptr;
}
