// The sample set's EnemyIgnoreDamage, which the soldier forms run after an attack: the enemy's
// damage goes off for a window of whole frames counted by the configuration scripts' coroutines,
// a later window replaces an earlier one, and a window that is not a positive number is refused.
// The scripts run in a bare Lua state where EnemySetEnableDamage records the switch per enemy.
#include <gtest/gtest.h>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include <string>

#include "program_run.h"
#include "support/data_fs_dir.h"

namespace {

using namespace entrytest;

constexpr const char* kDamageSwitch = R"(
DAMAGE_ON = {}
function EnemySetEnableDamage(id, on) DAMAGE_ON[id] = on end
)";

class SampleEnemyScript : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(WriteSampleSet(m_Run.Program()));
        m_Lua = luaL_newstate();
        luaL_openlibs(m_Lua);
        ASSERT_TRUE(Run(kDamageSwitch));
        for (const char* script : {"config.lua", "common.lua"}) {
            const std::string text = ReadFile(m_Run.Program() / "fs/script" / script);
            ASSERT_FALSE(text.empty()) << script;
            ASSERT_TRUE(Run(text)) << script;
        }
    }
    void TearDown() override {
        if (m_Lua != nullptr) lua_close(m_Lua);
    }

    testing::AssertionResult Run(const std::string& chunk) {
        if (luaL_dostring(m_Lua, chunk.c_str()) == 0) return testing::AssertionSuccess();
        const std::string why = lua_tostring(m_Lua, -1);
        lua_pop(m_Lua, 1);
        return testing::AssertionFailure() << why;
    }
    // One frame of the scripts' coroutines, as the game runs it.
    void Frames(int count) {
        for (int i = 0; i < count; ++i) ASSERT_TRUE(Run("TraversalCoroutine()"));
    }
    // "on", "off" or "untouched": the damage switch of the enemy.
    std::string Damage(int id) {
        lua_getglobal(m_Lua, "DAMAGE_ON");
        lua_rawgeti(m_Lua, -1, id);
        const std::string state = lua_isnil(m_Lua, -1)       ? "untouched"
                                  : lua_toboolean(m_Lua, -1) ? "on"
                                                             : "off";
        lua_pop(m_Lua, 2);
        return state;
    }

    SampleRunFolder m_Run{"enemy_script", testsupport::DataFsDir()};
    lua_State* m_Lua = nullptr;
};

TEST_F(SampleEnemyScript, DamageComesBackAfterTheWindowsWholeFrames) {
    // A fraction of a frame counts as a whole one: 2.5 frames keep the damage off for three.
    ASSERT_TRUE(Run("EnemyIgnoreDamage(7, 2.5)"));
    EXPECT_EQ(Damage(7), "off");
    Frames(3);
    EXPECT_EQ(Damage(7), "off");
    Frames(1);
    EXPECT_EQ(Damage(7), "on");
}

TEST_F(SampleEnemyScript, ALaterWindowReplacesAnEarlierOne) {
    ASSERT_TRUE(Run("EnemyIgnoreDamage(7, 3)"));
    Frames(1);
    ASSERT_TRUE(Run("EnemyIgnoreDamage(7, 10)"));
    // The first window's end leaves the damage off; the second one's brings it back.
    Frames(5);
    EXPECT_EQ(Damage(7), "off");
    Frames(6);
    EXPECT_EQ(Damage(7), "on");
    // Another enemy's window is its own.
    ASSERT_TRUE(Run("EnemyIgnoreDamage(8, 1)"));
    Frames(2);
    EXPECT_EQ(Damage(8), "on");
}

TEST_F(SampleEnemyScript, AWindowThatIsNoPositiveNumberIsRefused) {
    for (const char* frames : {"0", "-5", "0/0", "-1/0", "'ten'", "nil"}) {
        ASSERT_TRUE(Run(std::string("EnemyIgnoreDamage(9, ") + frames + ")")) << frames;
        EXPECT_EQ(Damage(9), "untouched") << frames;
    }
}

TEST_F(SampleEnemyScript, AHugeWindowEndsAtTheLongestOne) {
    ASSERT_TRUE(Run("EnemyIgnoreDamage(7, 1/0)"));
    lua_getglobal(m_Lua, "IGNORE_DAMAGE_MAX_FRAMES");
    const int longest = static_cast<int>(lua_tointeger(m_Lua, -1));
    lua_pop(m_Lua, 1);
    ASSERT_GT(longest, 0);
    Frames(longest);
    EXPECT_EQ(Damage(7), "off");
    Frames(1);
    EXPECT_EQ(Damage(7), "on");
}

}  // namespace
