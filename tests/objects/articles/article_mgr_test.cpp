// The article manager and its script entry points: live articles and ids, the release of
// destroyed articles, the queries, rotations, path motions, marks and borders, the energy-wave
// sweep, the articles near the camera, the checking mode and the answers without a manager.
#include <gtest/gtest.h>

#include <vector>

#include "objects/article_mgr_services.h"
#include "objects/articles/article_object.h"
#include "objects/articles/article_object_mgr.h"
#include "objects/articles/article_object_mgr_entries.h"
#include "objects/attack_mark/attack_mark.h"
#include "objects/attack_mark/attack_mark_updater.h"
#include "objects/attack_mark_enums.h"
#include "scene/node/scene_node.h"
#include "script/check/check_stage_script_mgr.h"
#include "support/objects/article_rig.h"
#include "support/script/recording_checker.h"
#include "support/vfx/shock_wave_switch.h"

namespace {

using testsupport::PlayerCommand;
using testsupport::ArticleRig;
using testsupport::TestArticle;

// Short names for the types that recur in this file. The sweep test needs drum cans and debris
// together because each type has its own score key.
constexpr int32_t kDrum = objects::ARTICLE_TYPE_DRUMCAN;
constexpr int32_t kTruck = objects::ARTICLE_TYPE_TRUCK;
constexpr int32_t kDebris = objects::ARTICLE_TYPE_DEBRIS;

// The fade-out signal takes a plain function without arguments, so the count has to live outside
// the test. It keeps its value between tests, which is why the test that reads it sets it to 0
// first.
int32_t g_FadeOuts = 0;
void CountFadeOut() {
    ++g_FadeOuts;
}

// Each test gets its own rig and with it an empty manager, so ids such as 1 or 5 can be reused
// from test to test without meeting older articles.
class ArticleMgrTest : public ::testing::Test {
protected:
    ArticleRig rig;
};

// Destruction has two steps. Explode only marks the article, which hides it from lookups by id,
// while the list and the count by type hold it until the next frame releases it: the count reads 2
// after the explosion and 1 after the frame.
TEST_F(ArticleMgrTest, DestroyedArticlesAreSkippedAtOnceAndReleasedInTheNextMain) {
    TestArticle* first = rig.AddTestArticle(1, kDrum);
    TestArticle* second = rig.AddTestArticle(1, kDrum);
    first->Explode();
    // Both articles share id 1, so the lookup has to step over the destroyed first one and return
    // the second, not give up at the first match.
    EXPECT_EQ(g_ArticleObjectMgr->FindFirstLive(1), second);
    EXPECT_EQ(ArticleObjectMgr_GetSpecArticleNum(kDrum), 2) << "counted until released";
    rig.Frame();
    EXPECT_EQ(ArticleObjectMgr_GetSpecArticleNum(kDrum), 1);
    EXPECT_EQ(g_ArticleObjectMgr->GetArticles().size(), 1u);
    EXPECT_EQ(ArticleObjectMgr_GetSpecArticleNum(kTruck), 0);
}

// Several articles may share an id. Setting a position reaches every live one, while removing a
// border or asking for a value stops at the first live one in order of creation. Swapping the two
// kinds of lookup would change what a script call touches.
TEST_F(ArticleMgrTest, EveryLiveArticleOrTheFirstOneByEntry) {
    TestArticle* older = rig.AddTestArticle(5, kDrum);
    TestArticle* newer = rig.AddTestArticle(5, kDrum);
    TestArticle* other = rig.AddTestArticle(6, kDrum);
    // Both borders start switched on, so that the later removal shows which of the two articles it
    // reached.
    older->SetHighlightBorderEnabled(1);
    newer->SetHighlightBorderEnabled(1);
    // Only the newer article answers yes. The query below therefore returns false as long as the
    // older one is asked, and true once that one is destroyed.
    newer->coreAppear = true;
    ArticleObjectMgr_SetPosition(5, 1.0f, 2.0f, 3.0f);
    EXPECT_FLOAT_EQ(older->GetNode()->GetPosition().y, 2.0f);
    EXPECT_FLOAT_EQ(newer->GetNode()->GetPosition().z, 3.0f);
    EXPECT_FLOAT_EQ(other->GetNode()->GetPosition().x, 0.0f);
    EXPECT_FLOAT_EQ(ArticleObjectMgr_GetArticlePosY(5), 2.0f);
    ArticleObjectMgr_RemoveHighlightBorder(5);
    EXPECT_EQ(older->GetChannel55Pass(), 0);
    EXPECT_EQ(newer->GetChannel55Pass(), 1) << "only the first live article";
    EXPECT_FALSE(ArticleObjectMgr_IsCoreAppear(5)) << "asks the older one only";
    older->Explode();
    EXPECT_TRUE(ArticleObjectMgr_IsCoreAppear(5)) << "the destroyed one is skipped";
    // Removal by id does not wait for a frame and also takes the article that has already
    // exploded. Of the three articles only the one with id 6 stays, hence a list size of 1.
    ArticleObjectMgr_RemoveArticle(5);
    EXPECT_EQ(g_ArticleObjectMgr->GetArticles().size(), 1u) << "live or not, both leave at once";
    // An id without articles answers 0. The x position set above was 1, so this is not a value
    // left over from the removed articles.
    EXPECT_FLOAT_EQ(ArticleObjectMgr_GetArticlePosX(5), 0.0f);
}

// Zero hit points alone do not destroy an article: it stays in the list and can still be found,
// but one query also demands hit points and the other does not. Id 4 was never created and fails
// even the weaker query.
TEST_F(ArticleMgrTest, AliveNeedsHpWhileExistsDoesNot) {
    TestArticle* article = rig.AddTestArticle(3, kDrum);
    EXPECT_TRUE(ArticleObjectMgr_IsAlive(3));
    article->SetHp(0.0f);
    EXPECT_FALSE(ArticleObjectMgr_IsAlive(3));
    EXPECT_TRUE(ArticleObjectMgr_IsMissileAlive(3));
    EXPECT_FALSE(ArticleObjectMgr_IsMissileAlive(4));
}

// A full turn is 65536 units, so a degree is 65536 / 360 units. The product is cut toward zero and
// not rounded: 90 degrees give 16383 instead of 16384, -90 give -16383, and 45.5 give 8283.02,
// stored as 8283.
TEST_F(ArticleMgrTest, RotationDegreesAreTruncatedAngleUnits) {
    TestArticle* article = rig.AddTestArticle(1, kDrum);
    ArticleObjectMgr_SetRotation(1, 90.0f, -90.0f, 45.5f);
    const SceneNodeRotation& r = article->GetNode()->GetRotation();
    EXPECT_EQ(r.x, 16383) << "90 x 182.04443359375 = 16383.999...";
    EXPECT_EQ(r.y, -16383);
    EXPECT_EQ(r.z, 8283);
    // Left-out angles default to 0 and replace the old rotation. If they were added to it, x would
    // still read 16383.
    ArticleObjectMgr_SetRotation(1);
    EXPECT_EQ(article->GetNode()->GetRotation().x, 0);
}

// Two articles share id 1: a drum can made by the script entry, which has a path carrier, and a
// test truck without one. The calls by id must serve the first and pass over the second without
// giving it a carrier.
TEST_F(ArticleMgrTest, SetPathMotionKeepsTheLifeTimerAndSkipsArticlesWithoutACarrier) {
    ArticleObjectMgr_Create(1, kDrum, testsupport::kArticlePathBank, 0);
    TestArticle* plain = rig.AddTestArticle(1, kTruck);
    ArticleObject* drum = g_ArticleObjectMgr->FindFirstLive(1);
    ASSERT_NE(drum, nullptr);
    ASSERT_NE(drum->GetPathEntity(), nullptr);
    // Four frames bring the remaining life below its full length. Without them a timer that had
    // been restarted would look the same as one that had been kept.
    rig.Frames(4);
    const float life = drum->GetLifeRemaining();
    EXPECT_LT(life, testsupport::kArticlePathFrames);
    // The carrier's motion is cleared first, so finding the bank's motion afterwards proves that
    // the entry call put it there.
    drum->GetPathEntity()->PlayMotion(nullptr);
    ArticleObjectMgr_SetPathMotion(1, testsupport::kArticlePathBank, 0);
    EXPECT_EQ(drum->GetPathEntity()->GetMotion(), rig.PathMotion());
    // No frame runs between reading the life and this check, so the two values must be equal: the
    // entry swaps the motion and leaves the timer where it was.
    EXPECT_FLOAT_EQ(drum->GetLifeRemaining(), life);
    EXPECT_EQ(plain->GetPathEntity(), nullptr);
    // The speed reaches both articles in different places: the drum can's carrier plays at 2, and
    // the truck, having no carrier, still gets the value as the speed of its life timer.
    ArticleObjectMgr_SetPathMotionSpeed(1, 2.0f);
    EXPECT_FLOAT_EQ(drum->GetPathEntity()->GetMotionSpeed(), 2.0f);
    EXPECT_FLOAT_EQ(plain->GetLifeSpeed(), 2.0f);
}

// Adding a mark or a border makes an article attack, and an invisible mark is the exception. Each
// article has its attack switched off first, so the flag can only come from the call under test.
TEST_F(ArticleMgrTest, MarksAndBordersSwitchAttackOnExceptTheInvisibleMark) {
    struct Case {
        int32_t type;
        bool attack;
    };
    // Every row uses an id of its own, 10 to 12, so each article carries a single mark and the
    // front of its list is the one just made.
    const Case cases[] = {{3, true}, {objects::ATTACK_MARK_INVISIBLE, false}, {12, true}};
    int32_t id = 10;
    for (const Case& c : cases) {
        TestArticle* article = rig.AddTestArticle(id, kDrum);
        article->SetAttackEnabled(0);
        ArticleObjectMgr_CreateAttackMark(id, -1, c.type, 50.0f, 100.0f, 1.5f, 200, false, 0.0f, 1.0f, 0.0f);
        ASSERT_TRUE(ArticleObjectMgr_HasAttackMark(id));
        const AttackMarkDesc& info = article->GetAttackMarks().front()->GetInfo();
        EXPECT_EQ(info.type, c.type);
        EXPECT_FLOAT_EQ(info.gaugeHp, -1.0f);
        EXPECT_FLOAT_EQ(info.radius, 1.5f);
        EXPECT_EQ(info.ownCollision, 0);
        EXPECT_EQ(article->IsAttackEnabled(), c.attack) << c.type;
        ++id;
    }
    EXPECT_FALSE(ArticleObjectMgr_HasAttackMark(99));
    // A border switches the attack on just as a visible mark does. Only the id is passed here, so
    // the values read from the vector below are the defaults of the call.
    TestArticle* bordered = rig.AddTestArticle(20, kDrum);
    bordered->SetAttackEnabled(0);
    ArticleObjectMgr_CreateHighlightBorder(20);
    EXPECT_TRUE(bordered->IsAttackEnabled());
    EXPECT_EQ(bordered->GetChannel55Pass(), 1);
    EXPECT_FLOAT_EQ(bordered->GetChannel55Vector()[0], 1.0f);
    EXPECT_FLOAT_EQ(bordered->GetChannel55Vector()[3], 0.8f) << "the fourth value is the width";
}

// The order of creation matters: the invisible mark comes first, so a fade-out that simply took
// the front of the list would pick the wrong one.
TEST_F(ArticleMgrTest, FadeOutTakesTheFirstVisibleMarkAndRemovalKeepsInvisibleOnRequest) {
    TestArticle* article = rig.AddTestArticle(1, kDrum);
    ArticleObjectMgr_CreateAttackMark(1, -1, objects::ATTACK_MARK_INVISIBLE, 50.0f, 100.0f, 1.0f, 200);
    ArticleObjectMgr_CreateAttackMark(1, -1, 3, 50.0f, 100.0f, 1.0f, 200);
    ArticleObjectMgr_CreateAttackMark(1, -1, 3, 50.0f, 100.0f, 1.0f, 200);
    g_FadeOuts = 0;
    std::vector<AttackMark*> marks(article->GetAttackMarks().begin(), article->GetAttackMarks().end());
    // The counter is connected to all three marks, the invisible one included. A total of 1 then
    // means that one mark faded and the second visible one was left alone.
    for (AttackMark* mark : marks)
        mark->GetUpdater()->GetFadeOutSignal().Connect(K::UTILITY::Delegate0<void>(&CountFadeOut));
    ArticleObjectMgr_FadeoutAttackMark(1);
    EXPECT_EQ(g_FadeOuts, 1);
    // With false both visible marks go and the invisible one stays, which takes the list from
    // three to one. The call without the flag then removes that last mark too.
    ArticleObjectMgr_RemoveAttackMark(1, false);
    ASSERT_EQ(article->GetAttackMarks().size(), 1u);
    ArticleObjectMgr_RemoveAttackMark(1);
    EXPECT_FALSE(ArticleObjectMgr_HasAttackMark(1));
}

// One sweep meets five articles: two it can destroy, one that refuses wave damage, one too far
// away and one already destroyed. The whole scene runs once for each wave kind, because the kind
// decides whether combos are paid in addition to the scores.
TEST_F(ArticleMgrTest, TheSweepSpendsItsBudgetDamagesAndPaysByTypeAndWaveKind) {
    rig.Script("ARTICLE_DRUMCAN_SCORE = 300 ARTICLE_DEBRIS_SCORE = 50");
    for (const int32_t kind : {0, 1}) {
        // The recorded commands are compared as a complete list below, so those of the first pass
        // must not remain.
        rig.players.Clear();
        const int32_t id = 10 * (kind + 1);
        // The wave starts at the origin with radius 5. The articles lie at distances 0, 3, 3, 50
        // and 3, so only the fourth is out of range; the third and the fifth escape for other
        // reasons.
        TestArticle* drum = rig.AddTestArticle(id, kDrum, 0, KaVector{0.0f, 0.0f, 0.0f, 1.0f});
        TestArticle* debris = rig.AddTestArticle(id, kDebris, 0, KaVector{3.0f, 0.0f, 0.0f, 1.0f});
        TestArticle* shielded = rig.AddTestArticle(id, kDrum, 0, KaVector{0.0f, 3.0f, 0.0f, 1.0f});
        TestArticle* far = rig.AddTestArticle(id, kDrum, 0, KaVector{50.0f, 0.0f, 0.0f, 1.0f});
        TestArticle* gone = rig.AddTestArticle(id, kDrum, 0, KaVector{0.0f, -3.0f, 0.0f, 1.0f});
        shielded->SetEnergyWaveDamageEnabled(0);
        // It explodes before the sweep but no frame follows, so it is still in the manager's list
        // when the wave passes and has to be skipped as destroyed.
        gone->Explode();
        testsupport::ShockWaveSwitch shockWave;
        shockWave.Set(true);
        // A budget of 0 still covers one article. The drum can takes it to -1 and keeps source 1;
        // the debris comes after that and gets source 0, yet is damaged all the same. The budget
        // does not fall below -1.
        int32_t budget = 0;
        ArticleObjectMgr_ApplyEnergyWave(1, 0.0f, 0.0f, 0.0f, 5.0f, kind, 99.0f, 7, &budget);
        EXPECT_EQ(budget, -1);
        EXPECT_EQ(drum->GetEnergyWaveSource(), 1) << "the first article in range spends the budget";
        EXPECT_EQ(debris->GetEnergyWaveSource(), 0);
        EXPECT_TRUE(drum->IsDestroyed());
        EXPECT_TRUE(debris->IsDestroyed());
        EXPECT_FALSE(shielded->IsDestroyed());
        EXPECT_FALSE(far->IsDestroyed());
        EXPECT_EQ(far->GetEnergyWaveSource(), 1) << "out of range: untouched";
        EXPECT_EQ(shockWave.Wave()->GetHitCount(), 2) << "drum and debris: the destroyed one is out of reach";
        // Each destroyed article pays the score of its own type, 300 and 50, in the order of the
        // list. Shielded, distant and already destroyed articles add no command.
        EXPECT_EQ(rig.players.commands,
                  (std::vector<PlayerCommand>{
                      {1, 0, 300, 1, kDrum}, {1, 0, 50, 1, kDebris}, {1, 9, 50, 0, 0}}));
        // Kind 1 records one combo entry for each of the two destroyed articles, kind 0 records
        // none.
        const std::vector<int32_t> combos = kind == 1 ? std::vector<int32_t>{1, 1} : std::vector<int32_t>{};
        EXPECT_EQ(rig.players.combos, combos) << kind;
        // The shielded and the distant article survive the wave. Unless they are removed here they
        // would take part in the second pass, which sweeps the same place under another id.
        ArticleObjectMgr_RemoveArticle(id);
    }
}

// A point is listed when the article takes damage or attacks, either one being enough, when it is
// not destroyed, and when it lies within 50 of the camera. With the camera at z 20, an article at
// -29 is 49 away and listed, while one at -31 is 51 away and left out.
TEST_F(ArticleMgrTest, NearArticlesAreShootableLiveAndWithinFifty) {
    // Drum cans follow their (here empty) path carrier: their own nodes place them. The camera is
    // at (0, 0, 20).
    struct Case {
        // Each row has a different z, so the depth of a collected point also tells which article
        // it came from.
        float z;
        bool damage, attack, destroyed, listed;
    };
    const Case cases[] = {
        {0.0f, true, true, false, true},   {1.0f, false, true, false, true},
        {2.0f, true, false, false, true},  {3.0f, false, false, false, false},
        {4.0f, true, true, true, false},   {-31.0f, true, true, false, false},
        {-29.0f, true, true, false, true},
    };
    int32_t id = 1;
    for (const Case& c : cases) {
        ArticleObjectMgr_Create(id, kDrum);
        ArticleObjectMgr_SetPosition(id, 0.0f, 0.0f, c.z);
        ArticleObjectMgr_SetEnableDamage(id, c.damage);
        ArticleObjectMgr_SetEnableAttack(id, c.attack);
        ++id;
    }
    rig.Effects().RunTaskPhases();  // the world matrices
    id = 1;
    for (const Case& c : cases) {
        // The destroyed flag is set after the task phases, directly before the points are
        // collected, so the collector itself has to skip an article that is still in the list.
        if (c.destroyed) g_ArticleObjectMgr->FindFirstLive(id)->SetDestroyed();
        ++id;
    }
    std::vector<float> expected, listed;
    for (const Case& c : cases) {
        if (c.listed) expected.push_back(c.z);
    }
    std::vector<D3DXVECTOR4> points;
    ArticleMgr_CollectAimPoints(&points);
    for (const D3DXVECTOR4& p : points) {
        listed.push_back(p.z);
        EXPECT_FLOAT_EQ(p.w, 1.0f);
    }
    // The vectors are compared element by element, so the points must also come in the order in
    // which the articles were created.
    EXPECT_EQ(listed, expected);
}

// The loop starts one below the first type and runs past the last one that can be made. Types -1,
// 21 and 24 to 26 must leave no article behind; the offset of 100 gives each type its own positive
// id, 99 to 126.
TEST_F(ArticleMgrTest, CreateByTypeFillsOnlyItsRows) {
    for (int32_t type = -1; type <= 26; ++type) {
        ArticleObjectMgr_Create(100 + type, type);
        // This query asks only whether the article exists, so the result does not depend on the
        // hit points of a type.
        const bool made = ArticleObjectMgr_IsMissileAlive(100 + type);
        // The missiles (0-11), drum can, truck, the two stones, rubble, the cores, the torpedo, the
        // meteor, the sword and the crate.
        EXPECT_EQ(made, (type >= 0 && type <= 20) || type == 22 || type == 23) << type;
    }
    EXPECT_EQ(g_ArticleObjectMgr->FindFirstLive(100 + kDrum)->GetPathEntity()->GetMotion(), nullptr)
        << "no bank: no path";
}

// While the mode is on, the entries pass their ids to the checker and leave the articles alone.
// Yes-or-no queries answer yes even for id 99, which has no article, and positions read 0.
TEST_F(ArticleMgrTest, CheckingModeOnlyReportsTheIds) {
    TestArticle* article = rig.AddTestArticle(7, kDrum);
    testsupport::RecordingChecker checker;
    CheckStageScriptMgr_SetEnabled(true);
    ArticleObjectMgr_Create(8, kDrum);
    ArticleObjectMgr_RemoveArticle(7);
    ArticleObjectMgr_SetMotion(7, 40, 0);
    ArticleObjectMgr_SetPathMotion(7, 41, 0);
    ArticleObjectMgr_FadeoutAttackMark(7);
    ArticleObjectMgr_RemoveAttackMark(7);
    ArticleObjectMgr_SetEnableDamage(7, false);
    const bool alive = ArticleObjectMgr_IsAlive(99);
    const bool core = ArticleObjectMgr_IsCoreBroken(99);
    const float x = ArticleObjectMgr_GetArticlePosX(7);
    const int32_t count = ArticleObjectMgr_GetSpecArticleNum(kDrum);
    // The mode is global, so it is switched off before the checks. These then show that article 7
    // was neither removed nor changed and that article 8 was never made.
    CheckStageScriptMgr_SetEnabled(false);
    EXPECT_TRUE(alive);
    EXPECT_TRUE(core);
    EXPECT_FLOAT_EQ(x, 0.0f);
    EXPECT_EQ(count, 1) << "the count asks no checker";
    EXPECT_TRUE(article->IsDamageEnabled());
    EXPECT_EQ(g_ArticleObjectMgr->GetArticles().size(), 1u);
    struct Expected {
        const char* hook;
        std::vector<double> arguments;
    };
    // One row for each reporting call, in call order: ten rows for eleven calls, because the count
    // by type reports nothing. The two mark entries send 1 as the second argument of the lookup,
    // the other lookups send 0.
    const std::vector<Expected> expected = {
        {"AddEntity", {8, 0}},         {"RemoveEntity", {7}},   {"SetEntityBank", {7, 40, 1}},
        {"SetEntityBank", {7, 41, 2}}, {"FindEntity", {7, 1}},  {"FindEntity", {7, 1}},
        {"FindEntity", {7, 0}},        {"FindEntity", {99, 0}}, {"FindEntity", {99, 0}},
        {"FindEntity", {7, 0}},
    };
    // A wrong number of calls must end the test here, since the loop indexes the recorded calls by
    // the length of the expected list.
    ASSERT_EQ(checker.Calls().size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(checker.Calls()[i].hook, expected[i].hook) << i;
        EXPECT_EQ(checker.Calls()[i].arguments, expected[i].arguments) << i;
    }
}

// This test uses no fixture, so no rig brings up a manager. Unlike in checking mode, the queries
// answer no or 0 here.
TEST(ArticleMgrEntries, WithoutAManagerNothingHappensAndQueriesAnswerNo) {
    // A manager left behind by another test would make every check below meaningless, so the test
    // stops at once if there is one.
    ASSERT_EQ(g_ArticleObjectMgr, nullptr);
    EXPECT_FALSE(ArticleObjectMgr_IsAlive(1));
    EXPECT_FALSE(ArticleObjectMgr_IsMissileAlive(1));
    EXPECT_FALSE(ArticleObjectMgr_HasAttackMark(1));
    EXPECT_FALSE(ArticleObjectMgr_IsCoreAppear(1));
    EXPECT_FALSE(ArticleObjectMgr_IsCoreBroken(1));
    EXPECT_EQ(ArticleObjectMgr_GetArticlePosX(1), 0.0f);
    EXPECT_EQ(ArticleObjectMgr_GetArticlePosY(1), 0.0f);
    EXPECT_EQ(ArticleObjectMgr_GetArticlePosZ(1), 0.0f);
    EXPECT_EQ(ArticleObjectMgr_GetSpecArticleNum(12), 0);
    // Without articles nothing is spent, so the caller's budget must come back as it went in.
    int32_t budget = 3;
    ArticleObjectMgr_ApplyEnergyWave(0, 0, 0, 0, 100, 1, 1, 1, &budget);
    EXPECT_EQ(budget, 3);
    std::vector<D3DXVECTOR4> points;
    ArticleMgr_CollectAimPoints(&points);
    EXPECT_TRUE(points.empty());
    // The actions have nothing to act on.
    ArticleObjectMgr_Create(1, 12);
    ArticleObjectMgr_CallProc(1, 8);
    ArticleObjectMgr_CreateAttackMark(1, 0, 3, 1, 1, 1, 1);
    ArticleObjectMgr_CreateHighlightBorder(1);
    ArticleObjectMgr_FadeoutAttackMark(1);
    ArticleObjectMgr_RemoveArticle(1);
    ArticleObjectMgr_RemoveAttackMark(1);
    ArticleObjectMgr_RemoveHighlightBorder(1);
    ArticleObjectMgr_SetMotion(1, 0, 0);
    ArticleObjectMgr_SetPathMotion(1, 0, 0);
    ArticleObjectMgr_SetPosition(1);
    ArticleObjectMgr_SetRotation(1);
    ArticleObjectMgr_SetSpecialWeaponTag(1, 1, 1);
    ArticleObjectMgr_SetStartPos(1, 0, 0, 0);
    ArticleObjectMgr_SetEndPos(1, 0, 0, 0);
    // None of the calls above may create a manager on demand.
    EXPECT_EQ(g_ArticleObjectMgr, nullptr);
}

}  // namespace
