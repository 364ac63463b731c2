// Shots, scripted damage and defeat of an attack mark, and what it pays the players.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "game/achievement/achievement_system.h"
#include "game/game_statistics.h"
#include "game/script_globals.h"
#include "game/script_mgr.h"
#include "objects/attack_mark/attack_mark.h"
#include "objects/attack_mark/attack_mark_updater.h"
#include "objects/common/hit_spark.h"
#include "physics/rigid_body.h"
#include "scene/collision_obj.h"
#include "scene/entity/entity_obj.h"
#include "scene/node/scene_node.h"
#include "player/shot_hit_info.h"
#include "scenegfx/math/ka_matrix.h"
#include "support/objects/attack_mark_fakes.h"
#include "support/scene/entity_fixture.h"

namespace {

using testsupport::PlayerCommand;

// Hits attack marks with shots, scripted percentages and time-ups, and checks their hit points,
// listeners, player commands, statistics and achievement events. The fixture starts the scripts
// and statistics before a mark exists; Make connects the recorder to a new mark, and Shoot hands
// it a hit directly. A derived fixture sends hits through the mark's own collision sphere instead,
// where further conditions apply. The last two tests check the hit spark's effect choice and
// matrix on their own. The event list is global because the achievement observer is a plain
// function with no object, so SetUp empties it.
std::vector<int32_t> g_Events;
void RecordEvent(int32_t msg, int32_t) { g_Events.push_back(msg); }

// OnHit reads the mark's hit points at the moment of the call, which shows whether listeners run
// before the damage: a mark with 50 HP hit for 60 records 50 and not -10. The mark pointer must be
// set before the first hit.
struct Recorder {
    AttackMark* mark = nullptr;
    std::vector<float> hpAtHit;
    int32_t defeats = 0;
    int32_t lastPart = -1;
    void OnHit(int32_t part, E_RAYCAST_TYPE, const Contact&, const ShotHitInfo&) {
        hpAtHit.push_back(mark->GetHitPoints());
        lastPart = part;
    }
    void OnDefeated(int32_t, E_RAYCAST_TYPE, const Contact&, const ShotHitInfo&) { ++defeats; }
};

class AttackMarkHitTest : public testsupport::EntityTest {
protected:
    void SetUp() override {
        EntityTest::SetUp();
        ASSERT_TRUE(ScriptMgr_Init());
        GameStatistics_Create();
        g_Events.clear();
        SetAchievementEventObserver(&RecordEvent);
    }
    // Undoes SetUp in reverse; the observer goes first, so nothing raised while the rest shuts
    // down is recorded.
    void TearDown() override {
        SetAchievementEventObserver(nullptr);
        GameStatistics_Destroy();
        ScriptMgr_Release();
        EntityTest::TearDown();
    }
    // The caller owns the returned mark and must release it. The recorder is a single member that
    // points at the latest mark, so hits on an earlier one would record the wrong hit points.
    AttackMark* Make(const AttackMarkDesc& desc, bool showScore = false) {
        KaMatrix identity;
        KaMatrixIdentity(&identity);
        auto* mark = new AttackMark(desc, nullptr, -1, identity, showScore, 0.0f);
        m_Recorder.mark = mark;
        mark->GetHitListeners().insert(AttackMark::HitListener(&m_Recorder, &Recorder::OnHit));
        mark->GetDefeatedListeners().insert(AttackMark::HitListener(&m_Recorder, &Recorder::OnDefeated));
        return mark;
    }
    // Calls the mark directly, so no body, ray or collision filter is involved. The contact point
    // has three different coordinates, so a test can recognise it in the mark's last hit point.
    static void Shoot(AttackMark* mark, int32_t player, float damage, E_RAYCAST_TYPE kind = RAYCAST_TYPE_PLAYER) {
        Contact contact{};
        contact.point = D3DXVECTOR3(1.0f, 2.0f, 3.0f);
        ShotHitInfo shot;
        shot.player = player;
        shot.damage = damage;
        mark->HitByShot(kind, contact, shot);
    }
    // The player index is 0 or 1. The tests read kind 1 as counted hits and kind 3 as defeats.
    static int32_t Stat(int32_t player, int32_t kind) { return GameStatistics_GetBlock()->player[player][kind]; }

    testsupport::RecordingPlayers m_Players;
    Recorder m_Recorder;
};

TEST_F(AttackMarkHitTest, ADefeatingShotPaysOnceWithTheScoreFloor) {
    struct Case {
        const char* what;
        int32_t type, score;
        bool showScore;
        std::vector<PlayerCommand> paid;  // after the count-hit command
        int32_t achievements;
    };
    // A score of 50 is paid as 100, the floor, while 3000 passes unchanged. Showing the score
    // changes the first payment and adds a second command with the same amount. The achievement
    // event needs both type 3 and a shown score, which the last two rows separate.
    const Case cases[] = {
        {"statistics of the type", 4, 50, false, {{1, 0, 100, 2, 4}}, 0},
        {"at the screen position", 4, 3000, true, {{1, 0, 3000, 11, int32_t(0xFC18FC18u)}, {1, 9, 3000, 0, 0}}, 0},
        {"type 3 with show-score", 3, 3000, true, {{1, 0, 3000, 11, int32_t(0xFC18FC18u)}, {1, 9, 3000, 0, 0}}, 1},
        {"type 3 without show-score", 3, 3000, false, {{1, 0, 3000, 2, 3}}, 0},
    };
    for (const Case& c : cases) {
        // Commands, events and recorder are shared between the rows and reset for each one. The
        // statistics are not reset, which is why they add up to 4 after the loop.
        m_Players.commands.clear();
        g_Events.clear();
        m_Recorder = Recorder{};
        AttackMarkDesc desc;
        desc.type = c.type;
        desc.hp = 50.0f;
        desc.score = c.score;
        AttackMark* mark = Make(desc, c.showScore);
        Shoot(mark, 1, 60.0f);
        Shoot(mark, 1, 60.0f);  // a defeated mark takes nothing more
        EXPECT_EQ(m_Recorder.hpAtHit, (std::vector<float>{50.0f})) << c.what << ": listeners before damage";
        EXPECT_EQ(m_Recorder.defeats, 1) << c.what;
        EXPECT_TRUE(mark->IsDefeated()) << c.what;
        // 50 - 60 = -10: the hit points are not held at zero, and the second shot takes nothing
        // more off.
        EXPECT_FLOAT_EQ(mark->GetHitPoints(), -10.0f) << c.what;
        // The count-hit command comes first and only once, although two shots are fired; the
        // payments of the row follow it.
        std::vector<PlayerCommand> expected{{1, 2, 0, 0, 0}};
        expected.insert(expected.end(), c.paid.begin(), c.paid.end());
        EXPECT_EQ(m_Players.commands, expected) << c.what;
        EXPECT_EQ(static_cast<int32_t>(std::count(g_Events.begin(), g_Events.end(), 52)), c.achievements) << c.what;
        EXPECT_EQ(mark->GetLastHitter(), 1);
        EXPECT_FLOAT_EQ(mark->GetLastHitPoint().y, 2.0f);
        EXPECT_TRUE(mark->GetUpdater()->IsFrozen());
        mark->Release();
    }
    EXPECT_EQ(Stat(1, 1), 4) << "one counted hit per case";
    EXPECT_EQ(Stat(1, 3), 4) << "one defeat per case";
}

// An unset script factor must not count as zero, or the mark would start with no hit points; it
// keeps its 10 instead.
TEST_F(AttackMarkHitTest, WithBothPlayersAndNoFactorAMarkKeepsItsOnePlayerHp) {
    m_Players.side = 2;
    AttackMarkDesc desc;
    desc.hp = 10.0f;
    AttackMark* mark = Make(desc);
    EXPECT_FLOAT_EQ(mark->GetMaxHitPoints(), 10.0f);
    EXPECT_FLOAT_EQ(mark->GetHitPoints(), 10.0f);
    mark->Release();
    // Set before the second mark is made, whose hit points then become 10 * 1.5 = 15.
    SetScriptGlobalNumber("ENEMY_HP_FACTOR_TWO_PLAYER", 1.5);
    mark = Make(desc);
    EXPECT_FLOAT_EQ(mark->GetMaxHitPoints(), 15.0f);
    mark->Release();
    m_Players.side = 0;
}

TEST_F(AttackMarkHitTest, PartnerShellsDamageButCountAndPayNothing) {
    AttackMarkDesc desc;
    desc.hp = 10.0f;
    AttackMark* mark = Make(desc);
    // The damage of 4 and 8 passes the mark's 10 HP only together, so both shells must have
    // counted as damage. The defeated listener still runs, although no command or statistic
    // follows.
    Shoot(mark, 2, 4.0f, RAYCAST_TYPE_ALLY_CANNON);
    Shoot(mark, 2, 8.0f, RAYCAST_TYPE_ALLY_CANNON);
    EXPECT_TRUE(mark->IsDefeated());
    EXPECT_EQ(m_Recorder.defeats, 1);
    EXPECT_TRUE(m_Players.commands.empty());
    EXPECT_EQ(Stat(0, 1) + Stat(1, 1) + Stat(0, 3) + Stat(1, 3), 0);
    mark->Release();
}

TEST_F(AttackMarkHitTest, CooperationBonusFollowsTheTimeLeft) {
    SetScriptGlobalInt("HP_BONUS_COOPERATION_POINTS", 1000);
    AttackMarkDesc desc;
    desc.type = 0;
    desc.hp = 5.0f;
    desc.cooperation = 1;
    desc.timeLimit = 130.0f;
    AttackMark* mark = Make(desc);
    // 65 updates use up half of the limit of 130, so about half of the 1000 points is due; the
    // expected payment is 501.
    for (int i = 0; i < 65; ++i) mark->Update();
    EXPECT_FLOAT_EQ(mark->GetElapsed(), 65.0f);
    Shoot(mark, 0, 5.0f);
    ASSERT_FALSE(m_Players.commands.empty());
    // The bonus is the last command sent, after the ones for the hit and the defeat.
    EXPECT_EQ(m_Players.commands.back(), (PlayerCommand{0, 14, 501, 0, 0}));
    EXPECT_FLOAT_EQ(mark->GetRemainingAtDefeat(), 65.0f);
    mark->Release();
}

TEST_F(AttackMarkHitTest, PercentageDamagePaysBothPlayersWithoutDefeatedListeners) {
    struct Case {
        int32_t side;
        int32_t statsP1, statsP2;
    };
    for (const Case& c : {Case{0, 1, 0}, Case{1, 0, 1}, Case{2, 1, 1}}) {
        // New statistics for every side, so each row counts from zero and not on top of the one
        // before.
        GameStatistics_Destroy();
        GameStatistics_Create();
        m_Players.side = c.side;
        m_Players.commands.clear();
        m_Recorder = Recorder{};
        // A factor of 1 keeps the mark at 80 HP when both players are present, so the same
        // percentages work for all three sides.
        SetScriptGlobalNumber("ENEMY_HP_FACTOR_TWO_PLAYER", 1.0);
        AttackMarkDesc desc;
        desc.type = 0;
        desc.hp = 80.0f;
        desc.score = 20;
        AttackMark* mark = Make(desc);
        mark->GetUpdater()->m_Shootable = 0;
        mark->ApplyDamagePercent(100.0f);
        EXPECT_FALSE(mark->IsDefeated()) << "not shootable: nothing";
        mark->GetUpdater()->m_Shootable = 1;
        mark->ApplyDamagePercent(50.0f);
        EXPECT_FLOAT_EQ(mark->GetHitPoints(), 40.0f);
        // The percentage is taken from the maximum and not from what is left: each 50 percent of
        // 80 removes 40, so the mark goes from 80 to 40 to 0. Halving the remainder would leave it
        // standing. The third call must not pay a second time.
        mark->ApplyDamagePercent(50.0f);
        mark->ApplyDamagePercent(50.0f);
        EXPECT_TRUE(mark->IsDefeated());
        EXPECT_EQ(m_Recorder.defeats, 0);
        EXPECT_TRUE(m_Recorder.hpAtHit.empty());
        // The payment is one command to player 2, meaning both, whichever side plays; the score of
        // 20 is raised to the floor of 100. Only the defeat statistics follow the side.
        EXPECT_EQ(m_Players.commands, (std::vector<PlayerCommand>{{2, 0, 100, 2, 0}})) << c.side;
        EXPECT_EQ(Stat(0, 3), c.statsP1) << c.side;
        EXPECT_EQ(Stat(1, 3), c.statsP2) << c.side;
        mark->Release();
    }
}

TEST_F(AttackMarkHitTest, TwoPlayersScaleTheHitPoints) {
    SetScriptGlobalNumber("ENEMY_HP_FACTOR_TWO_PLAYER", 1.5);
    for (int32_t side : {0, 2}) {
        m_Players.side = side;
        AttackMarkDesc desc;
        desc.hp = 100.0f;
        AttackMark* mark = Make(desc);
        // Side 2 is both players: 100 * 1.5 = 150. With side 0 the factor is set as well but must
        // not be used.
        EXPECT_FLOAT_EQ(mark->GetMaxHitPoints(), side == 2 ? 150.0f : 100.0f);
        EXPECT_FLOAT_EQ(mark->GetHitPoints(), mark->GetMaxHitPoints());
        mark->Release();
    }
}

TEST_F(AttackMarkHitTest, WithoutAUIManagerThereIsNoMarkerAndAProtectedLastMarkFalls) {
    AttackMarkDesc desc;
    desc.type = 3;
    desc.hp = 5.0f;
    KaMatrix identity;
    KaMatrixIdentity(&identity);
    auto* mark = new AttackMark(desc, nullptr, -1, identity, false, 30.0f);
    // The flag alone must not hold the mark back when it has no marker, so a shot of 9 against 5
    // HP defeats it.
    mark->m_LastMark = true;
    EXPECT_EQ(mark->GetMarker(), nullptr);
    EXPECT_TRUE(mark->CanBeDefeated());
    Shoot(mark, 0, 9.0f);
    EXPECT_TRUE(mark->IsDefeated());
    mark->Release();
}

TEST_F(AttackMarkHitTest, AppearDelayHidesAndInvulnerabilityHoldsOnlyUnmovingMarks) {
    struct Case {
        int32_t move;
        float appear, invulnerable;
        std::vector<int32_t> hidden, shootable;  // after frames 1 to 4
    };
    // A delay of 2.5 hides the mark after frames 1 and 2 and shows it after frame 3. An
    // invulnerable time of 3 ends on frame 3 itself, so the mark is shootable from then on. The
    // last row has the same time but moves, and is shootable from the start.
    const Case cases[] = {
        {0, 2.5f, 0.0f, {1, 1, 0, 0}, {1, 1, 1, 1}},
        {0, 0.0f, 3.0f, {0, 0, 0, 0}, {0, 0, 1, 1}},
        {1, 0.0f, 3.0f, {0, 0, 0, 0}, {1, 1, 1, 1}},
    };
    for (const Case& c : cases) {
        AttackMarkDesc desc;
        desc.move = c.move;
        desc.appearDelay = c.appear;
        desc.invulnerableTime = c.invulnerable;
        AttackMark* mark = Make(desc);
        std::vector<int32_t> hidden, shootable;
        for (int i = 0; i < 4; ++i) {
            mark->Update();
            hidden.push_back(mark->GetUpdater()->m_Hidden);
            shootable.push_back(mark->GetUpdater()->m_Shootable);
        }
        EXPECT_EQ(hidden, c.hidden) << c.move << " " << c.appear;
        EXPECT_EQ(shootable, c.shootable) << c.move << " " << c.invulnerable;
        mark->Release();
    }
}

TEST_F(AttackMarkHitTest, ControllableMarkWaitsForItsTimerToReachTheThreshold) {
    KaMatrix identity;
    KaMatrixIdentity(&identity);
    AttackMarkDesc desc;
    desc.type = 13;
    desc.timeLimit = 130.0f;
    AttackMarkControllable* free = NewAttackMarkControllable(desc, nullptr, -1, identity, 0.0f);
    EXPECT_TRUE(free->CanBeDefeated()) << "no script parameters: timer 0";
    free->Release();

    // Set only now, so that the mark above was built without parameters.
    SetScriptGlobalInt("EX_PARAM_NUM", 1);
    SetScriptGlobalNumber("EX_PARAM1", 30.0);
    AttackMarkControllable* held = NewAttackMarkControllable(desc, nullptr, -1, identity, 0.0f);
    // The limit of 130 less the parameter's 30 gives the 100 that the timer must run down.
    EXPECT_FLOAT_EQ(held->GetControlTimer(), 100.0f);
    // After 99 updates one step is left, so the mark must still hold; the single update after the
    // shot takes the timer to its end.
    for (int i = 0; i < 99; ++i) held->Update();
    EXPECT_FALSE(held->CanBeDefeated());
    Shoot(held, 0, 1e6f);
    EXPECT_FLOAT_EQ(held->GetHitPoints(), 1.0f) << "held at 1 HP";
    held->Update();
    EXPECT_TRUE(held->CanBeDefeated());
    // A disabled mark cannot be defeated even with its timer run out.
    held->m_Enabled = 0;
    EXPECT_FALSE(held->CanBeDefeated());
    held->Release();
}

}  // namespace

namespace {

// Puts an entity on a scene node so that a mark can be attached to it and get a collision sphere
// of its own. The base SetUp runs first and the base TearDown last, so the entity and its node
// live within the scripts and the scene support.
class AttackMarkOwnCollisionTest : public AttackMarkHitTest {
protected:
    void SetUp() override {
        AttackMarkHitTest::SetUp();
        m_Entity = new EntityObj(nullptr, 0, "owner");
        KaMatrix identity;
        KaMatrixIdentity(&identity);
        m_EntityNode = new SceneNode(nullptr, identity);
        m_EntityNode->Attach(m_Entity);
    }
    void TearDown() override {
        m_EntityNode->Release();
        m_Entity->Release();
        AttackMarkHitTest::TearDown();
    }
    // Unlike Make it connects no listeners, so tests on these marks read the mark and its sphere
    // directly. The caller releases the mark.
    AttackMark* MakeOnEntity(float hp) {
        AttackMarkDesc desc;
        desc.type = 0;
        desc.hp = hp;
        KaMatrix identity;
        KaMatrixIdentity(&identity);
        auto* mark = new AttackMark(desc, m_Entity, 0, identity, false, 0.0f);
        m_Recorder.mark = mark;
        return mark;
    }
    // Enters through the collision object's hit delegates, the way a real hit on the sphere would,
    // so the mark's own conditions apply before any damage. The shot lives on the stack and is
    // valid only for the length of the call. The normal gives the spark a direction to turn to.
    static void OwnHit(AttackMark* mark, float damage, E_RAYCAST_TYPE kind = RAYCAST_TYPE_PLAYER) {
        Contact contact{};
        contact.normal = D3DXVECTOR3(0, 0, 1);
        ShotHitInfo shot;
        shot.player = 0;
        shot.damage = damage;
        mark->GetCollision()->CallHitDelegates(kind, contact, &shot);
    }
    EntityObj* m_Entity = nullptr;
    SceneNode* m_EntityNode = nullptr;
};

TEST_F(AttackMarkOwnCollisionTest, OwnSphereTakesShotsOnlyWhileShootableAndNotTimedOut) {
    AttackMark* mark = MakeOnEntity(100.0f);
    ASSERT_NE(mark->GetCollision(), nullptr);
    RigidBody* body = mark->GetCollision()->GetBody();
    EXPECT_EQ(body->GetGroup(), 0x8000000u);
    EXPECT_EQ(body->GetMask(), 0u);
    // Sparks are added as children of this node, so its child count tells whether a hit made one.
    SceneNode* collisionNode = mark->GetCollision()->GetNode();
    ASSERT_NE(collisionNode, nullptr);

    mark->GetUpdater()->m_Shootable = 0;
    OwnHit(mark, 10.0f);
    EXPECT_FLOAT_EQ(mark->GetHitPoints(), 100.0f) << "unshootable: ignored";
    EXPECT_EQ(collisionNode->GetChildCount(), 0) << "and no spark";
    mark->GetUpdater()->m_Shootable = 1;
    OwnHit(mark, 10.0f);
    EXPECT_FLOAT_EQ(mark->GetHitPoints(), 90.0f);
    EXPECT_EQ(collisionNode->GetChildCount(), 1) << "a spark node for a player's shot";
    // Suppressing the spark must not suppress the hit: the child count stays at 1 while the hit
    // points still fall to 80.
    mark->m_NoHitEffect = 1;
    OwnHit(mark, 10.0f);
    EXPECT_EQ(collisionNode->GetChildCount(), 1) << "sparks suppressed";
    EXPECT_FLOAT_EQ(mark->GetHitPoints(), 80.0f);

    mark->TimeUp();
    EXPECT_EQ(body->GetGroup(), 0u) << "time-up disables the sphere";
    // The delegates are called by hand and so reach the mark even though the body's group is 0.
    // This shows that the mark itself refuses the hit after the time-up, and not just that rays
    // pass the sphere.
    OwnHit(mark, 10.0f);
    EXPECT_FLOAT_EQ(mark->GetHitPoints(), 80.0f) << "timed out: the sphere's hits are ignored";
    Shoot(mark, 0, 10.0f);
    EXPECT_FLOAT_EQ(mark->GetHitPoints(), 70.0f) << "hits passed on by an article still count";
    mark->Release();
}

TEST_F(AttackMarkOwnCollisionTest, DefeatDisablesTheSphere) {
    AttackMark* mark = MakeOnEntity(5.0f);
    ASSERT_NE(mark->GetCollision(), nullptr);
    // Keeps the spark out of this test, which is only about the sphere's filter after the defeat.
    mark->m_NoHitEffect = 1;
    OwnHit(mark, 10.0f, RAYCAST_TYPE_ALLY_CANNON);
    EXPECT_TRUE(mark->IsDefeated());
    EXPECT_EQ(mark->GetCollision()->GetBody()->GetGroup(), 0u);
    EXPECT_EQ(mark->GetCollision()->GetBody()->GetMask(), 0u);
    mark->Release();
}

TEST(HitSpark, EffectByDistanceAndDraw) {
    // The rows sit on the borders. Below a distance of 6.5 both tested draws give 251; from 6.5 on
    // the draw decides, with 0 to 33 giving 244, 34 to 66 giving 250 and 67 to 99 giving 252.
    const struct {
        float distance;
        int32_t draw, item;
    } cases[] = {{0.0f, 99, 251}, {6.49f, 0, 251}, {6.5f, 0, 244}, {20, 33, 244}, {20, 34, 250},
                 {20, 66, 250}, {20, 67, 252}, {100, 99, 252}};
    for (const auto& c : cases) EXPECT_EQ(HitSparkEffectItem(c.distance, c.draw), c.item) << c.distance << "/" << c.draw;
}

TEST(HitSpark, LocalMatrixTurnsUpOntoTheLocalNormalAtTheLocalPoint) {
    D3DXMATRIX body;
    D3DXMatrixTranslation(&body, 10, 0, 0);
    Contact contact{};
    contact.point = D3DXVECTOR3(11, 2, 0);
    contact.normal = D3DXVECTOR3(1, 0, 0);
    D3DXMATRIX local;
    // The body stands at x = 10, so the contact at (11, 2, 0) becomes (1, 2, 0) in its space; as
    // the body is not turned, the normal stays (1, 0, 0).
    HitSparkLocalMatrix(body, contact, &local);
    EXPECT_NEAR(local.m[3][0], 1.0f, 1e-5f);
    EXPECT_NEAR(local.m[3][1], 2.0f, 1e-5f);
    D3DXVECTOR3 up(0, 1, 0), turned;
    // TransformNormal leaves the translation out, so this checks the rotation alone: up must come
    // out along the normal.
    D3DXVec3TransformNormal(&turned, &up, &local);
    EXPECT_NEAR(turned.x, 1.0f, 1e-5f);
    EXPECT_NEAR(turned.y, 0.0f, 1e-5f);
}

}  // namespace
