// The two-player hit-point factor of enemies, articles and attack marks.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "enemy/enemy_type.h"
#include "game/script_globals.h"
#include "game/script_mgr.h"
#include "game/two_player_hp_factor.h"
#include "objects/articles/article_object.h"
#include "support/framework/print_capture.h"
#include "support/game/fake_managers.h"

namespace {

class TwoPlayerHpFactorTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(ScriptMgr_Init());
        m_Players.side = 2;
    }
    void TearDown() override { ScriptMgr_Release(); }
    // Counts how often the variable's name occurs in the captured text, which equals the number of
    // messages as long as a message names it once.
    static size_t Messages(const std::string& text) {
        size_t count = 0;
        for (size_t at = text.find("ENEMY_HP_FACTOR_TWO_PLAYER"); at != std::string::npos;
             at = text.find("ENEMY_HP_FACTOR_TWO_PLAYER", at + 1))
            ++count;
        return count;
    }
    testsupport::FakePlayerMgr m_Players;
};

TEST_F(TwoPlayerHpFactorTest, AMissingOrUnusableFactorCountsAsOneWithOneMessagePerScriptState) {
    struct Case {
        const char* script;  // sets the factor, or nothing
        float factor;
    };
    // The first five rows have to fall back to 1: no value, a division by zero in two forms, zero
    // and a negative number. The last row is the one usable factor, so an expected 1.0 also marks
    // the rows that print a message.
    const Case cases[] = {{"", 1.0f},
                          {"ENEMY_HP_FACTOR_TWO_PLAYER = 0/0", 1.0f},
                          {"ENEMY_HP_FACTOR_TWO_PLAYER = 1/0", 1.0f},
                          {"ENEMY_HP_FACTOR_TWO_PLAYER = 0", 1.0f},
                          {"ENEMY_HP_FACTOR_TWO_PLAYER = -2", 1.0f},
                          {"ENEMY_HP_FACTOR_TWO_PLAYER = 1.5", 1.5f}};
    for (const Case& c : cases) {
        // SetUp has already started a script state, so it is released first. A new state per case
        // drops the previous factor and lets the message appear again.
        ScriptMgr_Release();
        ASSERT_TRUE(ScriptMgr_Init());
        ASSERT_TRUE(RunScriptString(c.script));
        testsupport::PrintCapture capture;
        EXPECT_FLOAT_EQ(TwoPlayerHpFactor(), c.factor) << c.script;
        // The second call must give the same value without printing again, so the count below
        // stays at 1.
        EXPECT_FLOAT_EQ(TwoPlayerHpFactor(), c.factor) << c.script;
        EXPECT_EQ(Messages(capture.Text()), c.factor == 1.0f ? 1u : 0u) << c.script;
    }
}

TEST_F(TwoPlayerHpFactorTest, EnemiesAndArticlesKeepTheirOnePlayerHpWithoutTheFactor) {
    const std::string enemy = EnemyTypeName(1), article = GetArticleTypeName(0);
    // The variable names are built from the type names the game reports, so the test does not
    // depend on how those types are called.
    ASSERT_TRUE(RunScriptString(("ENEMY_" + enemy + "_HP = 40 ARTICLE_" + article + "_HP = 12").c_str()));
    testsupport::PrintCapture capture;
    EXPECT_FLOAT_EQ(GetEnemyTypeHp(1), 40.0f);
    EXPECT_FLOAT_EQ(GetArticleTypeHp(0), 12.0f);
    // The enemy and the article query both lack the factor, yet they share a single message.
    EXPECT_EQ(Messages(capture.Text()), 1u);
    // The fallback is not remembered: once the script sets 2, the next queries give 40 * 2 = 80
    // and 12 * 2 = 24.
    ASSERT_TRUE(RunScriptString("ENEMY_HP_FACTOR_TWO_PLAYER = 2"));
    EXPECT_FLOAT_EQ(GetEnemyTypeHp(1), 80.0f);
    EXPECT_FLOAT_EQ(GetArticleTypeHp(0), 24.0f);
}

}  // namespace
