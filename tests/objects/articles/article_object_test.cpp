// The article base: its type table and tuning keys, the per-frame states with their marks and
// path changes, and the life timer of a path motion.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/frame_timer.h"
#include "objects/articles/article_object.h"
#include "objects/attack_mark/attack_mark.h"
#include "objects/attack_mark_enums.h"
#include "scenegfx/math/ka_matrix.h"
#include "scenegfx/model/ka_model.h"
#include "script/constants/script_constant_tables.h"
#include "support/objects/article_rig.h"

namespace {

using testsupport::ArticleRig;
using testsupport::TestArticle;

// Relies on new marks being appended: the mark returned is the last in the article's list. The
// default type is a visible one, since several tests need marks that can be told from the
// invisible kind.
AttackMark* AddMark(ArticleObject* article, int32_t type = 3) {
    AttackMarkDesc desc;
    desc.type = type;
    desc.ownCollision = 0;
    KaMatrix identity;
    KaMatrixIdentity(&identity);
    article->CreateAttackMark(-1, desc, identity);
    return article->GetAttackMarks().back();
}

class ArticleBaseTest : public ::testing::Test {
protected:
    ArticleRig rig;
};

// The names exist twice, in the script constants and in the type table, and both must agree. The
// lookup goes by the constant's value, not its position in the list. Values outside the table,
// such as -1 or the count itself, give an empty string and not a null pointer.
TEST_F(ArticleBaseTest, TypeNamesMatchTheScriptConstantsAndOutOfRangeIsEmpty) {
    ASSERT_EQ(kScriptArticleTypes.count, static_cast<size_t>(objects::kArticleTypeCount));
    for (size_t i = 0; i < kScriptArticleTypes.count; ++i) {
        const ScriptNamedValue& named = kScriptArticleTypes.values[i];
        EXPECT_STREQ(GetArticleTypeName(named.value), named.name) << i;
    }
    EXPECT_STREQ(GetArticleTypeName(objects::ARTICLE_TYPE_DRUMCAN), "DRUMCAN");
    EXPECT_STREQ(GetArticleTypeName(-1), "");
    EXPECT_STREQ(GetArticleTypeName(objects::kArticleTypeCount), "");
}

// The truck has no key and falls back to 100. Only side 2 applies the factor of 1.5, turning 50
// into 75 and 100 into 150; sides 0 and 1 leave the values as they are.
TEST_F(ArticleBaseTest, HpKeyDefaultAndTheTwoPlayerFactorFixedAtConstruction) {
    rig.Script("ARTICLE_DRUMCAN_HP = 50 ENEMY_HP_FACTOR_TWO_PLAYER = 1.5");
    struct Case {
        int32_t side, type;
        float hp;
    };
    const Case cases[] = {
        {0, objects::ARTICLE_TYPE_DRUMCAN, 50.0f},
        {1, objects::ARTICLE_TYPE_TRUCK, 100.0f},
        {2, objects::ARTICLE_TYPE_DRUMCAN, 75.0f},
        {2, objects::ARTICLE_TYPE_TRUCK, 150.0f},
    };
    for (const Case& c : cases) {
        rig.players.side = c.side;
        EXPECT_FLOAT_EQ(GetArticleTypeHp(c.type), c.hp) << c.side << " " << c.type;
    }
    // The article is built while the side is 2, then the side changes. Its hit points stay at 75
    // because the factor was applied once, during construction.
    rig.players.side = 2;
    TestArticle* article = rig.AddTestArticle(1, objects::ARTICLE_TYPE_DRUMCAN);
    rig.players.side = 0;
    EXPECT_FLOAT_EQ(article->GetHp(), 75.0f) << "a later change of the player count does not rescale";
}

// A key set to nil counts as missing and gives 0, as do types such as -1 and 0x7FFFFFFF, which can
// be built but must not upset the query.
TEST_F(ArticleBaseTest, DestructionScoreWithItsDefaultAndOutOfRangeTypes) {
    rig.Script("ARTICLE_TRUCK_SCORE = 700 ARTICLE_DRUMCAN_SCORE = nil");
    struct Case {
        int32_t type, score;
    };
    const Case cases[] = {{objects::ARTICLE_TYPE_TRUCK, 700},
                          {objects::ARTICLE_TYPE_DRUMCAN, 0},
                          {-1, 0},
                          {25, 0},
                          {0x7FFFFFFF, 0}};
    for (const Case& c : cases) {
        // All articles share id 1, which does no harm here because each is asked through the
        // pointer just returned, not through a lookup.
        EXPECT_EQ(rig.AddTestArticle(1, c.type)->GetDestructionScore(), c.score) << c.type;
    }
}

// State 3 is idle, 0 follows marks, 1 follows a path and 2 follows both. The order counts: a path
// and then a mark leads from 3 through 1 to 2, but a mark and then a path stays in 0. State 4
// ignores marks and new paths and is left only when the path is taken away.
TEST_F(ArticleBaseTest, StatesFollowMarksAndPathChanges) {
    enum Op { kMark, kPath, kNoPath };
    struct Case {
        int32_t from;
        Op op;
        int32_t to;
    };
    const Case cases[] = {
        {3, kMark, 0},   {3, kPath, 1},   {1, kMark, 2},   {1, kPath, 2}, {2, kNoPath, 0},
        {1, kNoPath, 3}, {0, kNoPath, 3}, {0, kPath, 0},   {0, kMark, 0}, {2, kMark, 2},
        {4, kMark, 4},   {4, kPath, 4},   {4, kNoPath, 3},
    };
    for (const Case& c : cases) {
        TestArticle* article = rig.AddTestArticle(1, objects::ARTICLE_TYPE_TRUCK);
        // The starting state is forced, not reached through earlier calls, so the result depends
        // on the state number and the operation alone.
        article->SetState(c.from);
        if (c.op == kMark) AddMark(article);
        if (c.op == kPath) article->SetPathMotion(rig.PathMotion(), -1.0f);
        if (c.op == kNoPath) article->SetPathMotion(nullptr, -1.0f);
        EXPECT_EQ(article->GetState(), c.to) << c.from << " op " << c.op;
    }
}

// A negative start frame means the whole path. Starting at frame 10 shortens the life by 10, and
// the second call replaces the total and the remainder instead of adding to them.
TEST_F(ArticleBaseTest, APathSetsTheLifeFromItsStartFrame) {
    TestArticle* article = rig.AddTestArticle(1, objects::ARTICLE_TYPE_TRUCK);
    article->SetPathMotion(rig.PathMotion(), -1.0f);
    EXPECT_FLOAT_EQ(article->GetLifeTotal(), testsupport::kArticlePathFrames);
    EXPECT_TRUE(article->IsPathActive());
    article->SetPathMotion(rig.PathMotion(), 10.0f);
    EXPECT_FLOAT_EQ(article->GetLifeTotal(), testsupport::kArticlePathFrames - 10.0f);
    EXPECT_FLOAT_EQ(article->GetLifeRemaining(), testsupport::kArticlePathFrames - 10.0f);
}

// Each update takes path speed times game speed from the life: 4 x 0.5 = 2. Nine updates leave 20
// - 18 = 2, and the tenth reaches 0 and sets off the explosion. The attack flag decides only
// whether an attack goes with it.
TEST_F(ArticleBaseTest, TheLifeTimerRunsOnGameTimeAndAttacksOnlyWhenEnabled) {
    for (const bool attack : {true, false}) {
        TestArticle* article = rig.AddTestArticle(1, objects::ARTICLE_TYPE_TRUCK);
        article->SetAttackEnabled(attack ? 1 : 0);
        article->SetPathMotion(rig.PathMotion(), 10.0f);  // 20 frames of life
        article->SetPathMotionSpeed(4.0f);                // no carrier: only the life speed
        GameSpeed = 0.5f;                                 // 2 frames of life per frame
        for (int32_t i = 0; i < 9; ++i) article->Update();
        EXPECT_FLOAT_EQ(article->GetLifeRemaining(), 2.0f);
        EXPECT_EQ(article->explosions, 0);
        article->Update();
        EXPECT_EQ(article->attacks, attack ? 1 : 0);
        EXPECT_EQ(article->explosions, 1);
        // The game speed is global. Left at 0.5 it would slow the timers of every test that runs
        // later in the same process.
        GameSpeed = 1.0f;
    }
}

// States 0 and 2 both watch the number of remaining marks. The first update, with a mark left,
// must not explode; the second, with the count at 0, must. There is no attack because that belongs
// to the end of the life timer.
TEST_F(ArticleBaseTest, MarkStatesExplodeWhenTheMarkCountRunsOut) {
    for (const bool withPath : {false, true}) {
        TestArticle* article = rig.AddTestArticle(1, objects::ARTICLE_TYPE_TRUCK);
        if (withPath) article->SetPathMotion(rig.PathMotion(), -1.0f);
        AddMark(article);
        ASSERT_EQ(article->GetState(), withPath ? 2 : 0);
        article->Update();
        EXPECT_EQ(article->explosions, 0);
        // The count is set directly, so the explosion can only come from the count and not from a
        // mark running out of time.
        article->SetRemainingMarkCount(0);
        article->Update();
        EXPECT_EQ(article->explosions, 1) << withPath;
        EXPECT_EQ(article->attacks, 0) << "the life is not over";
    }
}

// The article notices timed-out marks in its update, and a single running mark is enough to keep
// damage on.
TEST_F(ArticleBaseTest, DamageTurnsOffOnceEveryMarkTimedOut) {
    TestArticle* article = rig.AddTestArticle(1, objects::ARTICLE_TYPE_TRUCK);
    AttackMark* first = AddMark(article);
    AttackMark* second = AddMark(article);
    first->TimeUp();
    article->Update();
    EXPECT_TRUE(article->IsDamageEnabled()) << "one mark still runs";
    second->TimeUp();
    article->Update();
    EXPECT_FALSE(article->IsDamageEnabled());
    // Idle and path states do not look at the marks.
    TestArticle* idle = rig.AddTestArticle(2, objects::ARTICLE_TYPE_TRUCK);
    // An article without marks could pass for one whose marks have all timed out. Its idle state
    // is what keeps the damage on.
    idle->Update();
    EXPECT_TRUE(idle->IsDamageEnabled());
}

// With false the visible mark goes and the invisible one stays. Fading then finds no candidate and
// reports false, and only removal with true empties the list.
TEST_F(ArticleBaseTest, RemovingMarksKeepsTheInvisibleOnesUnlessAll) {
    TestArticle* article = rig.AddTestArticle(1, objects::ARTICLE_TYPE_TRUCK);
    AddMark(article, 3);
    AddMark(article, objects::ATTACK_MARK_INVISIBLE);
    article->RemoveAttackMarks(false);
    ASSERT_EQ(article->GetAttackMarks().size(), 1u);
    EXPECT_EQ(article->GetAttackMarks().front()->GetInfo().type, objects::ATTACK_MARK_INVISIBLE);
    EXPECT_FALSE(article->FadeOutFirstAttackMark()) << "the invisible mark does not fade";
    article->RemoveAttackMarks(true);
    EXPECT_FALSE(article->HasAttackMarks());
}

// Converting a negative, too large or not-a-number float straight to an unsigned integer is
// undefined in C++, so these cases need answers of their own: 0 for negative and not a number, the
// largest value for 5e9. -3e9 also lies below the signed 32-bit range, so a detour through a
// signed integer would not be enough.
TEST(ArticleDamageConversion, TruncatesAndNeverWrapsNegativeDamage) {
    struct Case {
        float damage;
        uint32_t taken;
    };
    const Case cases[] = {{12.9f, 12u}, {0.5f, 0u},         {-1.0f, 0u},
                          {-3e9f, 0u},  {5e9f, UINT32_MAX}, {std::nanf(""), 0u}};
    for (const Case& c : cases) EXPECT_EQ(ArticleDamageFromFloat(c.damage), c.taken) << c.damage;
}

}  // namespace
