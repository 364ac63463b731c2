// The E05's ground dust: the generator's type changes and emitter swaps by the E05's predicate
// (sub-states, hidden flag, camera distance) and query (phase state), the tint on emitters made
// after the colour countdown, and the generator's own delegates (a moving owner, the surface kind
// under its node).
#include <gtest/gtest.h>

#include <vector>

#include "effect/scene/pxq_play_forester.h"
#include "enemy/enemy.h"
#include "enemy/enemy_enums.h"
#include "enemy/enemy_proc.h"
#include "enemy/soldier/e05_form.h"
#include "enemy/soldier/e05_ground_effect.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scene/node/scene_node.h"
#include "support/enemy/soldier/e05_bench.h"
#include "vfx/effect/plix_effect_variants.h"
#include "vfx/effect/plixomen_forester.h"

using namespace enemy;
using testsupport::E05Bench;

namespace {

// A missing emitter or forester also counts as untinted, so a false result proves something only
// once both are known to exist.
bool Tinted(const PlixEmitter* emitter) {
    return emitter != nullptr && emitter->GetForester() != nullptr && emitter->GetForester()->GetColorPending() != 0;
}

}  // namespace

TEST(E05Dust, TypeFollowsSubStateHiddenFlagDistanceAndPhaseWithOneEmitterPerChange) {
    E05Bench bench;
    EnemyForm_E05* form = bench.Form();
    ASSERT_NE(form, nullptr);
    GroundEffectGenerator_E05* dust = form->GetGroundEffect();
    ASSERT_NE(dust, nullptr);
    bench.bench.enemy->SetFixSpeed(1, KaVector{2.0f, 0.0f, 0.0f, 1.0f});
    bench.Frame();
    EXPECT_EQ(dust->GetCurrentType(), 0) << "sub-state 0 raises no dust";
    EXPECT_EQ(dust->GetEmitter(), nullptr);
    // One script command and the dust expected after the next frame; newEmitter says whether the
    // emitter must differ from the one before the command.
    struct Step {
        int32_t proc;
        std::vector<double> values;
        int32_t type;
        bool newEmitter;
    };
    // The steps build on each other in one form, so their order matters. Phase 3 set in the third
    // step still holds when sub-state 8 brings the dust back, which is why the type is 3 there and
    // not 1. Going from 4 to 5 leaves the type alone and must keep the same emitter.
    const Step steps[] = {
        {ENEMY_PROC_SET_SUBSTATE, {4}, 1, true},
        {ENEMY_PROC_SET_SUBSTATE, {5}, 1, false},
        {ENEMY_PROC_SET_ENEMY_PHASE_STATE, {3}, 3, true},
        {ENEMY_PROC_SET_SUBSTATE, {7}, 0, false},
        {ENEMY_PROC_SET_SUBSTATE, {8}, 3, true},
        {ENEMY_PROC_SET_ENEMY_PHASE_STATE, {1}, 1, true},
        {ENEMY_PROC_SET_SUBSTATE, {13}, 0, false},
        // 17 shows the model but the hidden flag stays: still no dust.
        {ENEMY_PROC_SET_SUBSTATE, {17}, 0, false},
        // 6 only lowers the guard: the hidden flag stays until a sub-state clears it.
        {ENEMY_PROC_SET_SUBSTATE, {6}, 0, false},
        {ENEMY_PROC_SET_SUBSTATE, {16}, 0, false},
        {ENEMY_PROC_SET_SUBSTATE, {14}, 1, true},
    };
    for (const Step& step : steps) {
        // Kept only to compare addresses; the old emitter may be gone after the frame and must not
        // be read through this pointer.
        PlixEmitter* before = dust->GetEmitter();
        bench.Proc(step.proc, step.values);
        bench.Frame();
        EXPECT_EQ(dust->GetCurrentType(), step.type) << step.proc << " " << step.values[0];
        if (step.type == 0) {
            EXPECT_EQ(dust->GetEmitter(), nullptr);
        } else {
            ASSERT_NE(dust->GetEmitter(), nullptr);
            EXPECT_EQ(dust->GetEmitter() != before, step.newEmitter) << step.proc << " " << step.values[0];
            EXPECT_EQ(dust->GetEmitter()->GetDrawLayer(), 11);
            // The emitter must not remove itself, since the generator holds on to it until the
            // type changes.
            EXPECT_EQ(dust->GetEmitter()->m_AutoRemove, 0);
            // Hanging under the generator's node makes the dust move with the enemy.
            EXPECT_EQ(dust->GetEmitter()->GetNode()->GetParent(), dust->GetNode());
        }
    }
    // Farther from the camera than the dust distance: none; nearer again: back.
    bench.PlaceNode()->SetPosition(KaVector{0.0f, 0.0f, -45.0f, 1.0f});
    bench.Frame();
    EXPECT_EQ(dust->GetCurrentType(), 0);
    // With the eye at z 10, the first place is 55 away and this one 45, so the dust distance lies
    // between the two.
    bench.PlaceNode()->SetPosition(KaVector{0.0f, 0.0f, -35.0f, 1.0f});
    bench.Frame();
    EXPECT_EQ(dust->GetCurrentType(), 1);
    // Standing still does not matter to the E05's predicate.
    bench.bench.enemy->SetFixSpeed(1, KaVector{0.0f, 0.0f, 0.0f, 1.0f});
    // Only the E05's own predicate ignores speed; the generator's default one does not, as the
    // test of the default delegates shows.
    bench.Frame();
    EXPECT_EQ(dust->GetCurrentType(), 1);
}

TEST(E05Dust, OnlyEmittersMadeAfterTheCountdownAreTinted) {
    E05Bench bench;
    EnemyForm_E05* form = bench.Form();
    ASSERT_NE(form, nullptr);
    GroundEffectGenerator_E05* dust = form->GetGroundEffect();
    ASSERT_NE(dust, nullptr);
    bench.Proc(ENEMY_PROC_SET_SUBSTATE, {4});
    bench.Frame();
    PlixEmitter* early = dust->GetEmitter();
    ASSERT_NE(early, nullptr);
    // Without this check the untinted result below could simply mean that there is no forester.
    ASSERT_NE(early->GetForester(), nullptr);
    EXPECT_GT(dust->GetColourCountdown(), 0.0f);
    EXPECT_FALSE(Tinted(early));
    // Runs the countdown out without changing the type, so the early emitter lives on and shows
    // that the tint is not applied to it afterwards.
    bench.Frames(6);
    EXPECT_LE(dust->GetColourCountdown(), 0.0f);
    EXPECT_EQ(dust->GetEmitter(), early);
    EXPECT_FALSE(Tinted(early)) << "made before the countdown ran out";
    // Each phase change switches the dust type and so forces a new emitter, the only moment at
    // which the tint is given.
    for (const double phase : {3.0, 0.0}) {
        bench.Proc(ENEMY_PROC_SET_ENEMY_PHASE_STATE, {phase});
        bench.Frame();
        ASSERT_NE(dust->GetEmitter(), nullptr);
        EXPECT_NE(dust->GetEmitter(), early);
        EXPECT_TRUE(Tinted(dust->GetEmitter())) << phase;
    }
}

TEST(E05Dust, DefaultDelegatesProbeTheSurfaceUnderAMovingOwner) {
    E05Bench bench;
    EnemyForm_E05* form = bench.Form();
    ASSERT_NE(form, nullptr);
    // Three floors 5 apart let the rows choose a surface by height alone, each standing 0.1 above
    // one of them.
    ASSERT_TRUE(bench.Ground(testsupport::kE05DustGround, 0.0f, 0.0f));
    ASSERT_TRUE(bench.Ground(testsupport::kE05SnowGround, 0.0f, 5.0f));
    ASSERT_TRUE(bench.Ground(testsupport::kE05BareGround, 0.0f, 10.0f));
    // A separate generator is used because the form's own one already carries the E05's predicate
    // and query in place of the defaults.
    auto* generator = new GroundEffectGenerator_E05(form);
    // Not yet on a node: no dust, whatever the delegates say.
    generator->Main();
    EXPECT_EQ(generator->GetCurrentType(), 0);
    EXPECT_EQ(generator->ProbeGroundType(), GROUND_EFFECT_NONE);
    auto* node = new SceneNode(SceneMgr_GetRootNode(), KaVector{0.0f, 0.1f, 0.0f, 1.0f}, SceneNodeRotation{});
    node->Attach(generator);
    bench.bench.enemy->SetFixSpeed(1, KaVector{1.5f, 0.0f, 0.0f, 1.0f});
    struct Row {
        float height, speed;
        int32_t state, type;
    };
    // The rows bracket the limits: speed 1.5 raises dust and 1.0 does not, and the ray reaches a
    // floor 0.1 below but not one 0.3 below. An attacking owner raises none even when fast and
    // close.
    const Row rows[] = {
        {0.1f, 1.5f, EFS_MOVING, 1},  {5.1f, 1.5f, EFS_MOVING, 3},  {10.1f, 1.5f, EFS_MOVING, 0},
        {0.1f, 1.0f, EFS_MOVING, 0},  {0.1f, 1.5f, EFS_ATTACKING, 0},
        // Too high above the ground for the short ray.
        {0.3f, 1.5f, EFS_MOVING, 0},
    };
    for (const Row& row : rows) {
        node->SetPosition(KaVector{0.0f, row.height, 0.0f, 1.0f});
        // No bench frame runs in this loop, so the world matrix is refreshed by hand; otherwise
        // the generator could probe from the previous row's height.
        node->UpdateWorldMatrix();
        bench.bench.enemy->SetFixSpeed(1, KaVector{row.speed, 0.0f, 0.0f, 1.0f});
        form->ForceState(row.state);
        generator->Main();
        EXPECT_EQ(generator->GetCurrentType(), row.type) << row.height << " " << row.speed << " " << row.state;
        EXPECT_EQ(generator->GetEmitter() != nullptr, row.type != 0);
    }
    form->ForceState(EFS_MOVING);
    // The test created both objects with new, so it gives up its own references here, the
    // generator first and then the node, which is marked dead before its release.
    generator->Release();
    node->SetDead();
    node->Release();
}

TEST(E05Dust, SurfaceKindsGiveTheE05DustTypes) {
    // Only kinds 3 and 5 raise anything; the others, taken from below, between and above, must
    // fall through to none.
    const std::pair<uint32_t, E_GROUND_EFFECT_TYPE> rows[] = {
        {0, GROUND_EFFECT_NONE}, {2, GROUND_EFFECT_NONE}, {3, GROUND_EFFECT_DUST},
        {5, GROUND_EFFECT_SNOW}, {8, GROUND_EFFECT_NONE}, {15, GROUND_EFFECT_NONE},
    };
    for (const auto& [kind, type] : rows) EXPECT_EQ(E05GroundTypeOfSurface(kind), type) << kind;
}
