/*
 * Checks the fixed name of each enemy type and the hit points it gets from script values, the
 * number of players and a fallback.
 */
#include "enemy/enemy_type.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "game/script_globals.h"
#include "game/script_mgr.h"
#include "support/game/fake_managers.h"

namespace {

TEST(EnemyTypeName, FixedNamesById) {
    struct Case {
        int32_t type;
        const char* name;
    };
    const Case cases[] = {{0, "COMMON"}, {3, "E03"}, {4, "E05"}, {9, "E09_SPECIAL"}, {25, "EVILZEPHYRKIN_DECOY"},
                          {38, "SOLDIER"}, {46, "C04"}, {47, "F04"}, {48, "C11"}, {56, "B2C"},
                          {-1, "NONE"}, {57, "NONE"}};
    for (const Case& c : cases) EXPECT_STREQ(EnemyTypeName(c.type), c.name) << c.type;
    std::set<std::string> names;
    // A set drops duplicates, so a full count proves that no two valid types share a name.
    for (int32_t type = 0; type < ENEMY_FORM_TYPE_COUNT; ++type) names.insert(EnemyTypeName(type));
    EXPECT_EQ(names.size(), static_cast<size_t>(ENEMY_FORM_TYPE_COUNT));
}

TEST(EnemyTypeHp, LuaValueTimesTheTwoPlayerFactor) {
    testsupport::FakePlayerMgr players;
    EXPECT_FLOAT_EQ(GetEnemyTypeHp(1), 100.0f);  // no script manager
    ASSERT_TRUE(ScriptMgr_Init());
    ASSERT_TRUE(RunScriptString("ENEMY_E05_HP = 80 ENEMY_HP_FACTOR_TWO_PLAYER = 1.25"));
    struct Case {
        int32_t type;
        int32_t side;
        float hp;
    };
    // Only side 2 applies the factor: 80 * 1.25 gives 100 for type 4. Type 1 has no scripted value
    // and stays at the fallback of 100 even there, not 125.
    const Case cases[] = {{4, 0, 80.0f}, {4, 1, 80.0f}, {4, 2, 100.0f}, {1, 0, 100.0f}, {1, 2, 100.0f}};
    for (const Case& c : cases) {
        players.side = c.side;
        EXPECT_FLOAT_EQ(GetEnemyTypeHp(c.type), c.hp) << c.type << " side " << c.side;
    }
    ScriptMgr_Release();
}

}  // namespace
