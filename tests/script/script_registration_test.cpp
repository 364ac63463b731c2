// What RegisterScriptApi leaves in a state: plain globals only, the stack as before, and the
// numeric constants with their values.
#include "script/api/script_api.h"

#include <gtest/gtest.h>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <string>

#include "expected_script_constants.h"

namespace {

using scriptconstants::kScriptConstantGroups;
using scriptconstants::ScriptConstant;
using scriptconstants::ScriptConstantGroup;

// A fresh state with the standard libraries only.
class ScriptRegistrationTest : public testing::Test {
protected:
    void SetUp() override {
        m_State = luaL_newstate();
        luaL_openlibs(m_State);
        m_Before = GlobalNames();
    }
    void TearDown() override { lua_close(m_State); }

    std::set<std::string> GlobalNames() const {
        std::set<std::string> names;
        lua_pushnil(m_State);
        while (lua_next(m_State, LUA_GLOBALSINDEX) != 0) {
            if (lua_type(m_State, -2) == LUA_TSTRING) names.insert(lua_tostring(m_State, -2));
            lua_pop(m_State, 1);
        }
        return names;
    }

    // The globals the registration added, by name, with their Lua types. The library's own
    // table `tolua` is not part of the interface.
    std::map<std::string, int> AddedGlobals() const {
        std::map<std::string, int> added;
        for (const std::string& name : GlobalNames()) {
            if (m_Before.count(name) != 0 || name == "tolua") continue;
            lua_getglobal(m_State, name.c_str());
            added[name] = lua_type(m_State, -1);
            lua_pop(m_State, 1);
        }
        return added;
    }

    lua_State* m_State = nullptr;
    std::set<std::string> m_Before;
};

TEST_F(ScriptRegistrationTest, EveryNameIsAPlainGlobalAndTheStackIsUnchanged) {
    lua_pushinteger(m_State, 99);  // something below the registration's own work
    const int top = lua_gettop(m_State);
    EXPECT_EQ(RegisterScriptApi(m_State), 1);
    EXPECT_EQ(lua_gettop(m_State), top);
    EXPECT_EQ(lua_tointeger(m_State, -1), 99);
    EXPECT_EQ(lua_getmetatable(m_State, LUA_GLOBALSINDEX), 0);

    const std::map<std::string, int> added = AddedGlobals();
    ASSERT_FALSE(added.empty());
    for (const auto& [name, type] : added) {
        SCOPED_TRACE(name);
        lua_getglobal(m_State, name.c_str());
        if (type == LUA_TFUNCTION) {
            EXPECT_TRUE(lua_iscfunction(m_State, -1));
            EXPECT_EQ(lua_getupvalue(m_State, -1, 1), nullptr);
        } else {
            EXPECT_EQ(type, LUA_TNUMBER);
        }
        lua_pop(m_State, 1);
    }
}

TEST_F(ScriptRegistrationTest, ASecondRegistrationLeavesOneValuePerName) {
    RegisterScriptApi(m_State);
    const std::map<std::string, int> first = AddedGlobals();
    // A script that overwrote a constant gets it back from the next registration.
    luaL_dostring(m_State, "PID_Both = 'changed'");
    const int top = lua_gettop(m_State);
    EXPECT_EQ(RegisterScriptApi(m_State), 1);
    EXPECT_EQ(lua_gettop(m_State), top);
    EXPECT_EQ(AddedGlobals(), first);
    lua_getglobal(m_State, "PID_Both");
    EXPECT_EQ(lua_type(m_State, -1), LUA_TNUMBER);
    EXPECT_EQ(lua_tointeger(m_State, -1), 2);
    lua_pop(m_State, 1);
    EXPECT_EQ(lua_getmetatable(m_State, LUA_GLOBALSINDEX), 0);
}

TEST_F(ScriptRegistrationTest, EveryConstantReadsBackAsItsValue) {
    RegisterScriptApi(m_State);
    const std::map<std::string, int> added = AddedGlobals();
    std::set<std::string> listed;
    size_t groups = 0;
    for (const ScriptConstantGroup& group : kScriptConstantGroups) {
        ++groups;
        for (size_t i = 0; i < group.count; ++i) {
            const char* name = group.constants[i].name;
            SCOPED_TRACE(name);
            EXPECT_TRUE(listed.insert(name).second) << "listed twice";
            const auto found = added.find(name);
            ASSERT_NE(found, added.end());
            EXPECT_EQ(found->second, LUA_TNUMBER);
            lua_getglobal(m_State, name);
            EXPECT_EQ(lua_tonumber(m_State, -1), group.constants[i].value);
            lua_pop(m_State, 1);
        }
    }
    EXPECT_EQ(groups, 43u);
    EXPECT_EQ(listed.size(), 679u);
    // No constant beyond the list, and (the constants being the registration's only numbers)
    // no name that is a constant here and a function elsewhere.
    size_t numbers = 0;
    for (const auto& entry : added) numbers += entry.second == LUA_TNUMBER ? 1 : 0;
    EXPECT_EQ(numbers, listed.size());
}

TEST_F(ScriptRegistrationTest, IrregularNamesAndValuesReadBackAsListed) {
    const ScriptConstant spots[] = {
        {"RECOIL_TYPE_MACHINE_GUN", 6}, {"RECOIL_TYPE_MAX", 9},  {"SSF_SHADOWRECEIVER1", 4},
        {"SSF_SHADOWCASTER1", 8},       {"SSF_MAX", 9},          {"ENEMY_POSE_UNKNOWN", -1},
        {"ARTICLE_EXPLODE_TYPE_NULL", -1}, {"SWT_None", -1},     {"PID_Non", -1},
        {"SCREEN_SIDE_UNKNOW", -1},     {"WHOLE_SCREEN", 2},     {"ACHIEVMENT_MAX", 127},
        {"COMMOM_SHOCKWAVE_KILL_N_ENEMY", 104}, {"ACHIEVEMENT_MSG_MAX", 55},
        {"ACHIEVEMETN_MSG_STAGE1_BOSS_CLEAR", 48}, {"ACHIEVEMETN_MSG_STAGE4_BOSS_CLEAR", 51},
        {"ARITCLE_PROC_INIT_DIVIDE", 17}, {"SDF_MAX", 3},        {"AUTOUI_ENUM_MAX", 3},
        {"ENEMY_PROC_TYRANTOR_USE_SMALL_EFFECT", 102},
    };
    RegisterScriptApi(m_State);
    for (const ScriptConstant& spot : spots) {
        SCOPED_TRACE(spot.name);
        lua_getglobal(m_State, spot.name);
        EXPECT_EQ(lua_type(m_State, -1), LUA_TNUMBER);
        EXPECT_EQ(lua_tonumber(m_State, -1), spot.value);
        lua_pop(m_State, 1);
    }
    // The recoil kinds leave 7 and 8 unnamed.
    for (const ScriptConstantGroup& group : kScriptConstantGroups) {
        if (std::string(group.prefix) != "RECOIL_TYPE_") continue;
        for (size_t i = 0; i < group.count; ++i) {
            EXPECT_NE(group.constants[i].value, 7);
            EXPECT_NE(group.constants[i].value, 8);
        }
    }
}

bool EndsWithMax(const std::string& name) {
    if (name.size() < 3) return false;
    std::string tail = name.substr(name.size() - 3);
    for (char& c : tail) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return tail == "MAX";
}

// The list's own shape: a closing MAX name is one more than the largest value before it (but
// for the recoil kinds), values are whole numbers from -1 to 127, and all but two groups run
// consecutively from their first value.
TEST(ScriptConstantList, GroupsFollowTheirCountingRules) {
    const std::set<std::string> startAtMinusOne = {"ENEMY_POSE_", "ARTICLE_EXPLODE_TYPE_", "SWT_", "PID_",
                                                   "screen sides"};
    const std::set<std::string> nonConsecutive = {"RECOIL_TYPE_", "SSF_"};
    for (const ScriptConstantGroup& group : kScriptConstantGroups) {
        SCOPED_TRACE(group.prefix);
        ASSERT_GT(group.count, 0u);
        EXPECT_EQ(group.constants[0].value, startAtMinusOne.count(group.prefix) ? -1 : 0);
        int largest = -2;
        bool consecutive = true;
        for (size_t i = 0; i < group.count; ++i) {
            const int value = group.constants[i].value;
            EXPECT_GE(value, -1);
            EXPECT_LE(value, 127);
            if (i > 0 && value != group.constants[i - 1].value + 1) consecutive = false;
            if (i + 1 < group.count) largest = std::max(largest, value);
        }
        EXPECT_EQ(consecutive, nonConsecutive.count(group.prefix) == 0);
        const ScriptConstant& last = group.constants[group.count - 1];
        if (EndsWithMax(last.name) && std::string(last.name) != "RECOIL_TYPE_MAX") {
            EXPECT_EQ(last.value, largest + 1) << last.name;
        }
    }
}

}  // namespace
