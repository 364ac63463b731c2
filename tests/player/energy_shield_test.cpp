/*
 * Checks how the raised shield takes attacks in the players' place, from the capacity it loses to
 * the pieces, ripples and sounds of its reactions. A test sets its own script numbers first,
 * raises the shield through the fixture, then sends attacks and steps frames. An attack lists a
 * reaction at once, but the damage, the ripple and the pieces come with the next step. Water wave
 * additions are recorded in the fixture's vector and sound cues are counted by id. The shield's
 * pointer is good only until the shield ends, so later checks ask EnergyShield_Exists.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "app/display_mode.h"
#include "enemy/rotation_helpers.h"
#include "game/script_globals.h"
#include "player/special_attack_fixture.h"
#include "render/compositor/water_wave_technique.h"
#include "scene/node/scene_node.h"
#include "scenegfx/camera/ka_camera.h"
#include "scenegfx/math/ka_matrix.h"
#include "scenegfx/math/ka_vector.h"
#include "vfx/effect/plix_effect.h"

namespace playertest {
namespace {

constexpr int32_t kEndVoice = 0x100003;
constexpr int32_t kWarning = 0x70028;

class EnergyShieldTest : public SpecialAttackTest {
protected:
    // With a reaction time of 20 frames the three ratios put the steps at frames 5, 10 and 15, and
    // the scale of 2 is the base size that the pulse multiplies.
    void SetUp() override {
        SpecialAttackTest::SetUp();
        WaterWave_RecordAddsForTest(&m_Ripples);
        SetScriptGlobalNumber("ENERGY_SHIELD_REACT_SCALE", 2);
        SetScriptGlobalNumber("ENERGY_SHIELD_REACT_TO_TARGET_OFFSET", 5);
        SetScriptGlobalNumber("ENERGY_SHIELD_REACT_STEP_ONE_RATIO", 0.25);
        SetScriptGlobalNumber("ENERGY_SHIELD_REACT_STEP_TWO_RATIO", 0.5);
        SetScriptGlobalNumber("ENERGY_SHIELD_REACT_STEP_THREE_RATIO", 0.75);
    }
    void TearDown() override {
        // The recorder holds the address of m_Ripples, so it is detached before the vector is
        // cleared and the rest of the fixture goes.
        WaterWave_RecordAddsForTest(nullptr);
        m_Ripples.clear();
        SpecialAttackTest::TearDown();
    }
    // Both players in play, the shield raised by the second lever.
    EnergyShield* Raise() {
        Ready(true);
        Pick(1);
        Pull(2);
        // Cues from joining and raising are dropped, so a later count of 1 means one cue since the
        // shield stood.
        m_Sounds.cues.clear();
        return EnergyShield_Get();
    }
    int32_t Attack(int32_t player, int32_t damage) {
        Cool();
        return Hit(player, 1, damage);
    }

    std::vector<WaterWaveAddCall> m_Ripples;
};

TEST_F(EnergyShieldTest, TheDamagePathHitsTheShieldInsteadOfThePlayers) {
    EnergyShield* shield = Raise();
    ASSERT_NE(shield, nullptr);
    const int32_t life = P(1)->GetLife();
    EXPECT_EQ(shield->GetState(), EnergyShield::kStanding);
    EXPECT_EQ(Attack(1, 30), 0);
    EXPECT_EQ(P(1)->GetLife(), life);
    EXPECT_EQ(Sounds(0x7001B), 1);
    ASSERT_EQ(shield->GetReactions().size(), 1u);
    EXPECT_EQ(shield->GetState(), EnergyShield::kReacting);
    Step();
    // 100 - 30 = 70: the step subtracts the damage and zeroes it in the reaction, so the following
    // frames don't subtract it again.
    EXPECT_FLOAT_EQ(shield->GetCapacity(), 70.0f);
    EXPECT_EQ(shield->GetReactions()[0].damage, 0.0f) << "taken from the capacity once";
    ASSERT_EQ(m_Ripples.size(), 1u);
    for (const EntityObj* piece : shield->GetReactions()[0].pieces) ASSERT_NE(piece, nullptr);
    EXPECT_NE(shield->GetReactions()[0].ripple, nullptr);
}

TEST_F(EnergyShieldTest, StackedReactionsKeepItReactingUntilTheLastOneEnds) {
    EnergyShield* shield = Raise();
    ASSERT_NE(shield, nullptr);
    Attack(0, 10);
    Steps(10);
    Attack(1, 10);
    std::vector<int32_t> states;
    std::vector<size_t> counts;
    for (int32_t i = 0; i < 30; ++i) {
        Step();
        states.push_back(shield->GetState());
        counts.push_back(shield->GetReactions().size());
    }
    // The first reaction (20 frames) ends about 10 frames in, the second about 10 later.
    const auto firstStanding = std::find(states.begin(), states.end(), EnergyShield::kStanding) - states.begin();
    // The search gives 30 when no standing state was recorded, and counts would then be read past
    // its end below.
    ASSERT_LT(firstStanding, 30);
    // The first reaction is already 10 frames old here, but the second has all its 20 frames to
    // run, so the state turns back near index 20 or 21.
    EXPECT_NEAR(static_cast<float>(firstStanding), 21.0f, 2.0f);
    for (int32_t i = 0; i < firstStanding; ++i) EXPECT_EQ(states[size_t(i)], EnergyShield::kReacting) << i;
    EXPECT_EQ(counts[5], 2u);
    EXPECT_EQ(counts[12], 1u) << "the first ended, the second still runs";
    EXPECT_EQ(counts[size_t(firstStanding)], 0u);
    EXPECT_EQ(m_Ripples.size(), 2u);
}

TEST_F(EnergyShieldTest, AnAttackUsingUpTheCapacityBreaksItAtOnceWithoutPieces) {
    EnergyShield* shield = Raise();
    ASSERT_NE(shield, nullptr);
    Attack(0, 40);
    Step();
    // After the first attack 60 of the 100 are left, so this one brings the capacity to exactly
    // zero, and that already breaks the shield.
    Attack(0, 60);
    Step();
    EXPECT_EQ(shield->GetState(), EnergyShield::kBroken);
    EXPECT_EQ(Sounds(kEndVoice), 1);
    ASSERT_EQ(shield->GetReactions().size(), 2u);
    EXPECT_EQ(shield->GetReactions()[1].pieces[0], nullptr) << "no pieces for the breaking attack";
    EXPECT_EQ(m_Ripples.size(), 1u);
    // The broken shield leaves the scene within these two frames, so its pointer must not be used
    // from here on.
    Steps(2);
    EXPECT_FALSE(EnergyShield_Exists());
    EXPECT_TRUE(Under<EnergyShield>().empty());
    EXPECT_EQ(Sounds(kEndVoice), 1);
    // A new shield can be raised.
    Pick(1);
    Pull(2);
    EXPECT_TRUE(EnergyShield_Exists());
}

// The shield effect sits at (0.1, 0.1, 0.1) in its node's frame: the node's turn and scale carry
// the offset along.
TEST_F(EnergyShieldTest, TheShieldEffectStandsAtItsLocalPositionInTheNodesFrame) {
    EnergyShield* shield = Raise();
    ASSERT_NE(shield, nullptr);
    Step();
    PlixEffect* effect = shield->GetShieldEffect();
    ASSERT_NE(effect, nullptr);
    ASSERT_NE(effect->GetNode(), nullptr);
    KaMatrix place;
    KaMatrixIdentity(&place);
    KaMatrixRotateZAng(&place, &place, 0x2000);  // an eighth of a turn
    for (int i : {0, 1, 2, 4, 5, 6, 8, 9, 10}) place.m[i] *= 3.0f;
    const KaVector at{4.0f, -2.0f, 9.0f, 1.0f};
    KaMatrixSetTranslation(&place, &at);
    effect->GetNode()->SetLocalMatrix(place);
    effect->GetNode()->UpdateWorldMatrix();  // the node announces its move to the effect
    // 3 * cos(45 degrees) = 2.1213. Without this check the comparison below could pass with a node
    // that never turned.
    ASSERT_NEAR(effect->GetNode()->GetWorldMatrix().m[0], 3.0f * 0.70710678f, 1e-4f) << "the node is turned";
    const KaMatrix& node = effect->GetNode()->GetWorldMatrix();
    KaVector expected;
    const KaVector offset{0.1f, 0.1f, 0.1f, 1.0f};
    KaVecTransformCoord(&expected, &node, &offset);
    const KaMatrix& world = effect->GetWorldMatrix();
    EXPECT_NEAR(world.m[12], expected.x, 1e-4f);
    EXPECT_NEAR(world.m[13], expected.y, 1e-4f);
    EXPECT_NEAR(world.m[14], expected.z, 1e-4f);
    // Turned by 45 degrees and scaled by 3, the offset's x becomes 0 or 0.42 depending on the
    // direction of the turn, and both are at least 0.1 away from the plain 0.1.
    EXPECT_GT(std::fabs(world.m[12] - node.m[12] - 0.1f), 0.05f) << "the offset is turned and scaled, not added";
}

TEST_F(EnergyShieldTest, PiecesFadeInTurnAndPulseOverAReaction) {
    // A cycle is 8 frames, 4 up and 4 down by the ratios 0.5 and 1.0, so two cycles fill frames 0
    // to 15. The first peaks at 1.5 and the second 0.2 lower at 1.3, both times the base scale of
    // 2.
    SetScriptGlobalNumber("ENERGY_SHIELD_REACT_SHAKE_CYCLE_TIME", 8);
    SetScriptGlobalNumber("ENERGY_SHIELD_REACT_SHAKE_MAX_CYCLE_NUM", 2);
    SetScriptGlobalNumber("ENERGY_SHIELD_REACT_SHAKE_SCALE_STEP_ONE_RATIO", 0.5);
    SetScriptGlobalNumber("ENERGY_SHIELD_REACT_SHAKE_SCALE_STEP_TWO_RATIO", 1.0);
    SetScriptGlobalNumber("ENERGY_SHIELD_REACT_SHAKE_SCALE_MAX", 1.5);
    SetScriptGlobalNumber("ENERGY_SHIELD_REACT_SHAKE_SCALE_DESCRESS", 0.2);
    EnergyShield* shield = Raise();
    ASSERT_NE(shield, nullptr);
    Attack(0, 10);
    struct Sample {
        float alpha[3];
        float scale;
    };
    std::vector<Sample> samples;  // by the reaction's time t at its fade and pulse
    for (int32_t t = 0; t < 20; ++t) {
        Step();
        ASSERT_EQ(shield->GetReactions().size(), 1u) << t;
        const EnergyShield::Reaction& r = shield->GetReactions()[0];
        samples.push_back({{r.pieces[0]->GetAlpha(), r.pieces[1]->GetAlpha(), r.pieces[2]->GetAlpha()},
                           r.pieces[0]->GetOffsetMatrix().m[0]});
    }
    // Reaction time 20: steps at 5, 10 and 15.
    struct Expect {
        int32_t t;
        float alpha[3];
        float scale;
    };
    // Just under pi / 2, so each sine runs a quarter wave. A piece holds the last value of its own
    // step: at t = 5 the first keeps sin(q / 5 * 4), about 0.951, from frame 4. From frame 15 all
    // three fade together from 0.4, which gives about 0.165 at t = 17.
    const float q = 1.570795f;
    const Expect expected[] = {
        {0, {0.0f, 0.0f, 0.0f}, 2.0f},
        {2, {std::sin(q / 5 * 2), 0.0f, 0.0f}, 2.0f * (1.0f + 0.5f * std::sin(q / 4 * 2))},
        {5, {std::sin(q / 5 * 4), 0.0f, 0.0f}, 2.0f * (1.5f - 0.5f * std::sin(q / 4 * 1))},
        {7, {std::sin(q / 5 * 4), 0.4f * std::sin(q / 5 * 2), 0.0f}, 2.0f * (1.5f - 0.5f * std::sin(q / 4 * 3))},
        {10, {std::sin(q / 5 * 4), 0.4f * std::sin(q / 5 * 4), 0.0f}, 2.0f * (1.0f + 0.3f * std::sin(q / 4 * 2))},
        {12, {std::sin(q / 5 * 4), 0.4f * std::sin(q / 5 * 4), 0.2f * std::sin(q / 5 * 2)},
         2.0f * (1.3f - 0.3f * std::sin(q / 4 * 0))},
        {17, {0.4f - 0.4f * std::sin(q / 5 * 2), 0.4f - 0.4f * std::sin(q / 5 * 2), 0.4f - 0.4f * std::sin(q / 5 * 2)},
         2.0f * (1.3f - 0.3f * std::sin(q / 4 * 3))},
    };
    for (const Expect& e : expected) {
        SCOPED_TRACE(e.t);
        const Sample& s = samples[size_t(e.t)];
        for (int32_t i = 0; i < 3; ++i) EXPECT_NEAR(s.alpha[i], e.alpha[i], 1e-5f) << "piece " << i;
        EXPECT_NEAR(s.scale, e.scale, 1e-5f);
    }
    // The scale keeps the value of frame 15, about 2.05, instead of returning to 2.
    EXPECT_NEAR(samples[16].scale, samples[15].scale, 1e-6f) << "no pulse after the last cycle";
}

// With no cycle length there is no phase to work out, so the scale must stay at the base of 2
// although three cycles with a peak of 1.5 are asked for.
TEST_F(EnergyShieldTest, ACycleTimeOfZeroMakesNoPulse) {
    SetScriptGlobalNumber("ENERGY_SHIELD_REACT_SHAKE_CYCLE_TIME", 0);
    SetScriptGlobalNumber("ENERGY_SHIELD_REACT_SHAKE_MAX_CYCLE_NUM", 3);
    SetScriptGlobalNumber("ENERGY_SHIELD_REACT_SHAKE_SCALE_MAX", 1.5);
    EnergyShield* shield = Raise();
    ASSERT_NE(shield, nullptr);
    Attack(0, 10);
    for (int32_t t = 0; t < 10; ++t) {
        Step();
        ASSERT_FLOAT_EQ(shield->GetReactions()[0].pieces[0]->GetOffsetMatrix().m[0], 2.0f) << t;
    }
}

TEST_F(EnergyShieldTest, WarnsOnceAndOutlivesItsTimeUntilTheLastReactionEnds) {
    SetScriptGlobalNumber("ENERGY_SHIELD_TIME", 5);  // 300 frames
    EnergyShield* shield = Raise();
    ASSERT_NE(shield, nullptr);
    const float start = shield->GetElapsed();
    // Raising may already have used some frames, so only the rest up to 115 is stepped. The
    // warning is due at 300 - 180 = 120, between this check and the one 10 frames later.
    Steps(static_cast<int32_t>(115 - start));
    EXPECT_EQ(Sounds(kWarning), 0);
    Steps(10);
    EXPECT_EQ(Sounds(kWarning), 1) << "180 frames before the end";
    while (shield->GetElapsed() < 290.0f) Step();
    // Sent at about frame 290, the reaction runs to about 310: at 305 the time of 300 is over but
    // the shield stays, and at 315 it is gone.
    Attack(0, 10);
    Steps(15);
    EXPECT_TRUE(EnergyShield_Exists());
    EXPECT_GE(shield->GetElapsed(), shield->GetDuration());
    EXPECT_EQ(shield->GetState(), EnergyShield::kReacting) << "time over waits for the reaction";
    EXPECT_EQ(Sounds(kEndVoice), 0);
    Steps(10);
    EXPECT_FALSE(EnergyShield_Exists());
    EXPECT_EQ(Sounds(kEndVoice), 1);
    EXPECT_EQ(Sounds(kWarning), 1);
}

TEST_F(EnergyShieldTest, AReactionAppearsWhereTheViewRayMeetsItsPlane) {
    EnergyShield* shield = Raise();
    ASSERT_NE(shield, nullptr);
    uint32_t w = 0, h = 0;
    App_GetDisplayModeSize(&w, &h);
    const float width = static_cast<float>(w), height = static_cast<float>(h);
    // The camera at the origin looks down -z: the plane is z = -5.
    KaVector ray{};
    // The distance of 5 is ENERGY_SHIELD_REACT_TO_TARGET_OFFSET from SetUp, and the ray comes back
    // through the last argument.
    KaVector c = shield->ReactionPoint(width / 2, height / 2, &ray);
    EXPECT_NEAR(c.x, 0.0f, 1e-4f);
    EXPECT_NEAR(c.y, 0.0f, 1e-4f);
    EXPECT_NEAR(c.z, -5.0f, 1e-4f);
    c = shield->ReactionPoint(width * 0.75f, height * 0.25f, &ray);
    EXPECT_NEAR(c.z, -5.0f, 1e-4f);
    EXPECT_GT(c.x, 0.0f) << "right of the centre";
    EXPECT_GT(c.y, 0.0f) << "above it (pixels grow downwards)";
    EXPECT_NEAR(c.x / -c.z, ray.x / -ray.z, 1e-4f) << "on the ray";
    // A point so far out that the ray runs along the plane: the plane's point on the axis.
    c = shield->ReactionPoint(width * 1e7f, height / 2, &ray);
    // This is the ray's dot product with the view direction (0, 0, -1). Near zero the ray would
    // meet the plane almost infinitely far away, so the point on the axis is used instead.
    EXPECT_LT(ray.x * 0.0f + ray.z * -1.0f, 0.001f);
    EXPECT_NEAR(c.x, 0.0f, 1e-4f);
    EXPECT_NEAR(c.z, -5.0f, 1e-4f);

    // The ripple of an attack comes at the reaction point with the compositor's values.
    const float at[4] = {width / 2, height / 2, 0.0f, 1.0f};
    EnergyShield_OnAttack(10.0f, at, 3, 1.5f);
    Step();
    ASSERT_EQ(m_Ripples.size(), 1u);
    const WaterWaveAddCall& ripple = m_Ripples[0];
    EXPECT_NEAR(ripple.z, -5.0f, 1e-4f);
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ((std::vector<float>{ripple.endPhase, ripple.startSpeed, ripple.acceleration, ripple.paramA, ripple.paramB}),
              (std::vector<float>{0.5f, 0.02f, 0.004f, 3.0f, 0.05f}));
    const EnergyShield::Reaction& r = shield->GetReactions()[0];
    EXPECT_EQ(r.screen[2], 3.0f);
    EXPECT_EQ(r.screen[3], 1.5f);
    EXPECT_NEAR(r.pieces[0]->GetNode()->GetLocalMatrix().m[14], -5.0f, 1e-4f);
}

}  // namespace
}  // namespace playertest
