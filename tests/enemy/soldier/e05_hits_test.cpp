// The E05's shots: hidden forms ignore them, the first hit while moving raises the guard and later
// ones play hurt overlays past the hurt interval, the guard divides the damage by the truncated
// defence coefficient unless the hit is critical, and the hit, kill and great-shot credit.
#include <gtest/gtest.h>

#include <vector>

#include "enemy/enemy.h"
#include "enemy/enemy_enums.h"
#include "enemy/enemy_proc.h"
#include "enemy/soldier/e05_form.h"
#include "game/game_statistics.h"
#include "physics/contact.h"
#include "physics/rigid_body.h"
#include "player/player_tables.h"
#include "scene/entity/motion_slot.h"
#include "support/enemy/soldier/e05_bench.h"

using namespace enemy;
using testsupport::E05Bench;

namespace {

constexpr int32_t kPlayer = 1;

// A shot of `damage` along -z hitting part `part` at its centre moved by `miss` along x.
void Shoot(E05Bench& bench, int32_t rayType, int32_t part, float damage, float miss = 0.0f) {
    EnemyForm_E05* form = bench.Form();
    RigidBody* body = form->GetPartBodies().at(part);
    Contact contact{};
    contact.point = body->GetPosition() + D3DXVECTOR3(miss, 0.0f, 0.0f);
    contact.normal = D3DXVECTOR3(0.0f, 0.0f, 1.0f);
    contact.secondBody = body;
    ShotRecord shot = testsupport::BenchShot(kPlayer, damage);
    form->OnShot(rayType, contact, &shot);
}

int32_t Stat(int32_t player, int32_t kind) {
    return GameStatistics_GetBlock() != nullptr ? GameStatistics_GetBlock()->player[player][kind] : -1;
}

// The motion of the first overlay slot that plays one; null when none.
KaMotion* OverlayMotion(const EnemyForm_E05& form, float* speed = nullptr) {
    for (int32_t i = 0; i < 4; ++i) {
        const MotionSlot& slot = form.GetOverlaySlot(i);
        if (slot.motion == nullptr) continue;
        if (speed != nullptr) *speed = slot.speed;
        return slot.motion;
    }
    return nullptr;
}

}  // namespace

TEST(E05Hits, HiddenFormIgnoresShots) {
    E05Bench bench;
    EnemyForm_E05* form = bench.Form();
    ASSERT_NE(form, nullptr);
    bench.Proc(ENEMY_PROC_SET_SUBSTATE, {7});
    ASSERT_FALSE(form->IsVisible());
    Shoot(bench, 0, 2, 30.0f);
    Shoot(bench, 1, 1, 30.0f);
    EXPECT_FLOAT_EQ(bench.bench.enemy->GetHitPoints(), 100.0f);
    EXPECT_FALSE(form->IsGuarding());
    EXPECT_FALSE(form->HasBreakRecord());
    EXPECT_TRUE(bench.bench.side.commands.empty());
}

TEST(E05Hits, FirstHitRaisesTheGuardThenHurtsPlayPastTheInterval) {
    E05Bench bench;
    EnemyForm_E05* form = bench.Form();
    ASSERT_NE(form, nullptr);
    bench.Proc(ENEMY_PROC_SET_SUBSTATE, {4});
    bench.bench.AdvanceGameTime(100);
    Shoot(bench, 0, 1, 10.0f);
    EXPECT_TRUE(form->IsGuarding());
    EXPECT_EQ(OverlayMotion(*form), nullptr) << "the first hit only raises the guard";
    EXPECT_FLOAT_EQ(form->GetLastHurtTime(), 0.0f);
    EXPECT_EQ(form->HasBreakRecord(), true);
    EXPECT_EQ(form->GetBreakMode(), 0);
    EXPECT_EQ(form->GetBreakPart(), 1);
    bench.bench.AdvanceGameTime(5);
    Shoot(bench, 0, 1, 10.0f);
    EXPECT_EQ(OverlayMotion(*form), E05Bench::Motion(kE05HurtMotion));
    EXPECT_EQ(form->GetHurtPart(), 1);
    const float hurtAt = form->GetLastHurtTime();
    EXPECT_GT(hurtAt, 100.0f);
    // Within the interval: nothing.
    bench.bench.AdvanceGameTime(20);
    Shoot(bench, 0, 1, 10.0f);
    EXPECT_FLOAT_EQ(form->GetLastHurtTime(), hurtAt);
    // In sub-state 17 the overlay is 19 (not the head) at the hurt motion speed.
    bench.Frames(10);
    bench.bench.AdvanceGameTime(30);
    bench.Proc(ENEMY_PROC_SET_SUBSTATE, {17});
    Shoot(bench, 0, 15, 10.0f);
    float speed = 0.0f;
    KaMotion* overlay = nullptr;
    for (int32_t i = 0; i < 4; ++i)
        if (form->GetOverlaySlot(i).motion == E05Bench::Motion(kE05HurtBodyMotion)) {
            overlay = form->GetOverlaySlot(i).motion;
            speed = form->GetOverlaySlot(i).speed;
        }
    EXPECT_EQ(overlay, E05Bench::Motion(kE05HurtBodyMotion));
    EXPECT_FLOAT_EQ(speed, 1.5f);
    EXPECT_GT(form->GetLastHurtTime(), hurtAt);
    // Another sub-state only moves the hurt time on.
    const float before = form->GetLastHurtTime();
    bench.bench.AdvanceGameTime(30);
    bench.Proc(ENEMY_PROC_SET_SUBSTATE, {0});
    bench.Frame();
    form->PlayHurt(1);
    EXPECT_GT(form->GetLastHurtTime(), before);
    form->PlayHurt(0);
    EXPECT_GT(form->GetLastHurtTime(), before);
    // Out of the moving state shots do not hurt.
    form->ForceState(EFS_ATTACKING);
    const float attacking = form->GetLastHurtTime();
    bench.bench.AdvanceGameTime(30);
    Shoot(bench, 0, 1, 1.0f);
    EXPECT_FLOAT_EQ(form->GetLastHurtTime(), attacking);
}

TEST(E05Hits, GuardDividesByTheTruncatedCoefficientAndACriticalHitIgnoresIt) {
    struct Row {
        const char* coefficient;
        bool guard;
        int32_t part;
        float miss;
        float taken;   // by a player's shot
        float cannon;  // by the allied cannon's shot, never critical
    };
    const Row rows[] = {
        {"2.5", true, 1, 0.0f, 15.0f, 15.0f},  {"2.9", true, 1, 0.0f, 15.0f, 15.0f},
        {"3", true, 11, 0.0f, 10.0f, 10.0f},   {"1.5", true, 1, 0.0f, 30.0f, 30.0f},
        {"2.5", false, 1, 0.0f, 30.0f, 30.0f},
        // Below 1 the coefficient leaves the damage undivided (not a division by 0).
        {"0.5", true, 1, 0.0f, 30.0f, 30.0f},  {"-3", true, 1, 0.0f, 30.0f, 30.0f},
        // The head's centre is critical (within 0.15 of the shot line); 0.2 off is not.
        {"2.5", true, 2, 0.0f, 30.0f, 15.0f},  {"2.5", true, 2, 0.14f, 30.0f, 15.0f},
        {"2.5", true, 2, 0.2f, 15.0f, 15.0f},
    };
    E05Bench bench;
    EnemyForm_E05* form = bench.Form();
    ASSERT_NE(form, nullptr);
    form->ForceState(EFS_ATTACKING);  // no guard raised on the way
    for (const Row& row : rows) {
        bench.bench.rig.Script((std::string("ENEMY_E05_DEFENCE_COEFFICIENT = ") + row.coefficient).c_str());
        bench.bench.rig.Script(row.guard ? "EX_PARAM1 = true EX_PARAM_NUM = 1" : "EX_PARAM1 = false EX_PARAM_NUM = 1");
        form->CallProc(ENEMY_PROC_SET_GUARD_STATE);
        EXPECT_EQ(form->UsesHeavyHitEffect(), row.guard) << "the alternative spark while guarding";
        bench.bench.enemy->SetHitPoints(100.0f);
        Shoot(bench, 0, row.part, 30.0f, row.miss);
        EXPECT_FLOAT_EQ(100.0f - bench.bench.enemy->GetHitPoints(), row.taken)
            << row.coefficient << " guard " << row.guard << " part " << row.part << " miss " << row.miss;
        bench.bench.enemy->SetHitPoints(100.0f);
        Shoot(bench, 1, row.part, 30.0f, row.miss);
        EXPECT_FLOAT_EQ(100.0f - bench.bench.enemy->GetHitPoints(), row.cannon)
            << "cannon " << row.coefficient << " guard " << row.guard << " part " << row.part;
    }
}

TEST(E05Hits, HitsKillsAndGreatShotsAreCreditedToTheShooterOrTheCannonPlayer) {
    using player::CMD_ADD_SCORE;
    using player::CMD_COUNT_HIT;
    using player::CMD_GREAT_SHOT;
    struct Row {
        int32_t rayType, part;
        float miss;
        bool killable;
        float hp;
        int32_t hits, kills, greatShots, cannonScores;
    };
    const Row rows[] = {
        {0, 1, 0.0f, true, 100.0f, 1, 0, 0, 0},  // a hit
        {0, 1, 0.0f, true, 10.0f, 1, 1, 0, 0},   // a kill
        {0, 2, 0.0f, true, 10.0f, 1, 1, 1, 0},   // a critical kill
        {0, 2, 0.3f, true, 10.0f, 1, 1, 0, 0},   // a head kill off the line
        {0, 1, 0.0f, false, 10.0f, 0, 0, 0, 0},  // not damageable: no hit, no damage
        {1, 2, 0.0f, true, 10.0f, 0, 0, 0, 1},   // the cannon's kill
        {1, 1, 0.0f, true, 100.0f, 0, 0, 0, 0},  // the cannon's hit
    };
    for (const Row& row : rows) {
        E05Bench bench;
        EnemyForm_E05* form = bench.Form();
        ASSERT_NE(form, nullptr);
        form->ForceState(EFS_ATTACKING);
        bench.bench.side.cannonPlayer = 0;
        bench.bench.enemy->SetKillable(row.killable ? 1 : 0);
        bench.bench.enemy->SetHitPoints(row.hp);
        Shoot(bench, row.rayType, row.part, 30.0f, row.miss);
        const auto& side = bench.bench.side;
        EXPECT_EQ(side.CountCommands(kPlayer, CMD_COUNT_HIT), row.hits) << row.rayType << row.part << row.hp;
        EXPECT_EQ(side.CountCommands(kPlayer, CMD_ADD_SCORE), row.kills) << row.rayType << row.part << row.hp;
        EXPECT_EQ(side.CountCommands(kPlayer, CMD_GREAT_SHOT), row.greatShots) << row.rayType << row.part;
        EXPECT_EQ(side.CountCommands(0, CMD_ADD_SCORE), row.cannonScores) << row.rayType << row.part;
        EXPECT_EQ(Stat(kPlayer, 1), row.hits);
        EXPECT_EQ(Stat(kPlayer, 2), row.kills);
        for (const auto& call : side.commands) {
            if (call.command != CMD_ADD_SCORE) continue;
            EXPECT_EQ(call.value, bench.bench.enemy->GetKillScore());
            EXPECT_EQ(call.index, 4);
        }
        if (row.kills + row.cannonScores > 0) {
            EXPECT_EQ(form->GetState(), EFS_FALLING_DOWN);
        }
    }
}
