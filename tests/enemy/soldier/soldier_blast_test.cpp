// The shared blast pieces: light colour conversion and the keys it reads, the drift with its
// random fallback, the ripple radius in both clamping forms and the ripple added at the camera's
// distance.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "enemy/soldier/soldier_blast.h"
#include "game/data_mgr.h"
#include "render/compositor/water_wave_technique.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scene/node/scene_node.h"
#include "scenegfx/math/ka_matrix.h"
#include "scenegfx/math/ka_random.h"
#include "support/enemy/weapon_rig.h"
#include "vfx/effect/effect_unit_pool.h"
#include "vfx/effect/plix_effect.h"
#include "vfx/effect/plix_effect_create.h"

namespace {

using testsupport::WeaponRig;

constexpr int32_t kBlastEffect = 155;

// The fraction is dropped first and the low 24 bits are kept afterwards. 16777216.5 becomes
// 0x1000000 and so 0, -0.9 becomes 0, and -1.0 has all bits set and so gives 0xFFFFFF. The last
// value exceeds 32 bits, so the conversion must go through a wider integer.
TEST(SoldierBlastLightColour, TruncatesTowardZeroAndKeepsTheLow24Bits) {
    const struct {
        double value;
        uint32_t colour;
    } cases[] = {
        {16777215.9, 0xFFFFFFu}, {16777216.5, 0u},          {255.99, 255u},
        {0x1234567 + 0.7, 0x234567u}, {-0.9, 0u},            {-1.0, 0xFFFFFFu},
        {0.0, 0u},               {4294967296.0 + 0x10203, 0x010203u},
    };
    for (const auto& c : cases) EXPECT_EQ(SoldierBlastLightColour(c.value), c.colour) << c.value;
}

// C++ leaves the conversion of NaN, infinity or an out-of-range number to an integer undefined, so
// these values must be caught before the cast. Even a 64-bit integer cannot hold 1e30.
TEST(SoldierBlastLightColour, RefusesNumbersWithoutAnInteger) {
    const double bad[] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                          -std::numeric_limits<double>::infinity(), 1e30, -1e30};
    for (double value : bad) EXPECT_EQ(SoldierBlastLightColour(value), 0u) << value;
}

// A float cannot hold 16777215.9: it rounds to 16777216, whose low 24 bits are 0, and white would
// turn black. The value must stay a double up to the conversion. A string that is no number, or
// nil, gives 0.
TEST(SoldierBlastLight, ReadsTheColourKeyAtFullPrecision) {
    WeaponRig rig;
    rig.Script("A = 16777215.9 B = 65280.75 C = 'red' D = nil");
    EXPECT_EQ(SoldierReadBlastLightColour("A"), 0xFFFFFFu);
    EXPECT_EQ(SoldierReadBlastLightColour("B"), 0xFF00u);
    EXPECT_EQ(SoldierReadBlastLightColour("C"), 0u);
    EXPECT_EQ(SoldierReadBlastLightColour("D"), 0u);
}

TEST(SoldierBlastLight, SetsTheLightFromTheNamedKeys) {
    WeaponRig rig(KaVector{0, 0, 0, 1}, {kBlastEffect});
    // 16711935.5 truncates to 0xFF00FF, which gives full red, no green and full blue.
    rig.Script(
        "BLAST_LIGHT_FRAME = 12 BLAST_LIGHT_COLOR = 16711935.5 BLAST_LIGHT_FALLOFF_START = 2 BLAST_LIGHT_FALLOFF_END = 9 "
        "BLAST_LIGHT_FRAME_SHORT = 4 BLAST_LIGHT_COLOR_WEAK = 255 BLAST_LIGHT_FALLOFF_START_TINY = 0.5 "
        "BLAST_LIGHT_FALLOFF_END_TINY = 1.5");
    KaMatrix at;
    KaMatrixIdentity(&at);
    auto* node = new SceneNode(SceneMgr_GetRootNode(), at);
    PlixEffect* effect = PlixEffect_Create(nullptr, 0, DataMgr_GetCameraMotion(kCommonEffectBank, kBlastEffect), node,
                                           11, KaVector{1, 1, 1, 1}, 0.0f);
    ASSERT_NE(effect, nullptr);

    SoldierSetBlastLight(effect);
    // Held by reference, so the checks after the second call see the new values without fetching
    // the light again.
    const PlixBlastLight& light = effect->GetBlastLight();
    EXPECT_EQ(light.type, 1);
    EXPECT_FLOAT_EQ(light.total, 12.0f);
    EXPECT_FLOAT_EQ(light.red, 1.0f);
    EXPECT_FLOAT_EQ(light.green, 0.0f);
    EXPECT_FLOAT_EQ(light.blue, 1.0f);
    EXPECT_FLOAT_EQ(light.falloffStart, 2.0f);
    EXPECT_FLOAT_EQ(light.falloffEnd, 9.0f);

    // Passing keys replaces all four names. The colour 255 sets only the lowest byte, so red goes
    // from 1 to 0 while blue stays at 1.
    SoldierSetBlastLight(effect, BlastLightKeys{"BLAST_LIGHT_FRAME_SHORT", "BLAST_LIGHT_COLOR_WEAK",
                                                "BLAST_LIGHT_FALLOFF_START_TINY", "BLAST_LIGHT_FALLOFF_END_TINY"});
    EXPECT_FLOAT_EQ(light.total, 4.0f);
    EXPECT_FLOAT_EQ(light.red, 0.0f);
    EXPECT_FLOAT_EQ(light.blue, 1.0f);
    EXPECT_FLOAT_EQ(light.falloffStart, 0.5f);
    EXPECT_FLOAT_EQ(light.falloffEnd, 1.5f);
    // A null effect is accepted and ignored; the test only needs the call to return.
    SoldierSetBlastLight(nullptr);
    node->Release();
}

TEST(SoldierBlastDrift, KeepsAMovingVelocityAndDeceleratesOverTheFrames) {
    const struct {
        float frames;
        float factor;  // acceleration = -v x factor
    } cases[] = {{30.0f, 2.0f}, {1.0f, 60.0f}, {0.25f, 60.0f}, {-5.0f, 60.0f},
                 {std::numeric_limits<float>::quiet_NaN(), 60.0f}};
    // The factor is 60 divided by the frames, with the frames held to at least 1: 30 frames give
    // 2, while 0.25 and -5 both give 60. NaN must also end up as 1, which depends on how the limit
    // is compared, since every ordered comparison with NaN is false.
    for (const auto& c : cases) {
        const BlastDrift drift = SoldierBlastDrift(D3DXVECTOR3(1.0f, -2.0f, 3.0f), c.frames);
        EXPECT_FLOAT_EQ(drift.velocity.y, -2.0f);
        EXPECT_FLOAT_EQ(drift.acceleration.x, -1.0f * c.factor) << c.frames;
        EXPECT_FLOAT_EQ(drift.acceleration.y, 2.0f * c.factor) << c.frames;
        EXPECT_FLOAT_EQ(drift.acceleration.z, -3.0f * c.factor) << c.frames;
    }
}

TEST(SoldierBlastDrift, AStillBlastDriftsRandomlyButNeverDown) {
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        // The generator is seeded twice with the same value: first to draw the expected numbers,
        // then so that the function draws the same ones. This fixes the order of the draws as x,
        // y, z, so reordering them in the function breaks the test.
        KaMathSetFloatSeed(seed, 0);
        const float r1 = KaMathRandFloat(2.0f), r2 = KaMathRandFloat(0.5f), r3 = KaMathRandFloat(2.0f);
        KaMathSetFloatSeed(seed, 0);
        // The length is about 0.0007, short enough to count as still, so the given velocity is
        // replaced and not kept.
        const BlastDrift drift = SoldierBlastDrift(D3DXVECTOR3(0.0005f, 0.0f, 0.0005f), 10.0f);
        EXPECT_FLOAT_EQ(drift.velocity.x, (r1 - 1.0f) * 4.0f);
        EXPECT_FLOAT_EQ(drift.velocity.y, r2 * 4.0f);
        EXPECT_FLOAT_EQ(drift.velocity.z, (r3 - 1.0f) * 4.0f);
        EXPECT_GE(drift.velocity.y, 0.0f);
        EXPECT_LT(drift.velocity.y, 2.0f);
        // Ten frames give a factor of 60 / 10 = 6, the same slowing as for a moving blast.
        EXPECT_FLOAT_EQ(drift.acceleration.y, -drift.velocity.y * 6.0f);
    }
}

TEST(SoldierRippleRadius, RunsFromTheMaximumAtTheCameraToTheMinimumAtTheRange) {
    const struct {
        float distance, range;
        RippleClamp clamp;
        float radius;
    } cases[] = {
        {0.0f, 10.0f, RippleClamp::ZeroThenRange, 5.0f},  {5.0f, 10.0f, RippleClamp::ZeroThenRange, 3.0f},
        {10.0f, 10.0f, RippleClamp::ZeroThenRange, 1.0f}, {25.0f, 10.0f, RippleClamp::ZeroThenRange, 1.0f},
        {-3.0f, 10.0f, RippleClamp::ZeroThenRange, 5.0f}, {0.0f, 10.0f, RippleClamp::Ordered, 5.0f},
        {2.5f, 10.0f, RippleClamp::Ordered, 4.0f},        {25.0f, 10.0f, RippleClamp::Ordered, 1.0f},
        // A zero range: the minimum, as for a blast beyond the range.
        {0.0f, 0.0f, RippleClamp::ZeroThenRange, 1.0f},   {7.0f, 0.0f, RippleClamp::Ordered, 1.0f},
        // A negative range: the two forms part.
        {7.0f, -4.0f, RippleClamp::ZeroThenRange, 1.0f},  {7.0f, -4.0f, RippleClamp::Ordered, 5.0f},
    };
    // The radius falls in a straight line: at 2.5 of 10 it is 5 - 4 x 0.25 = 4. With range -4,
    // ZeroThenRange ends at a distance of -4, a ratio of 1 and so the minimum, while Ordered ends
    // at 0, a ratio of 0 and so the maximum.
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(SoldierRippleRadius(c.distance, c.range, 5.0f, 1.0f, c.clamp), c.radius)
            << c.distance << " " << c.range << " " << static_cast<int>(c.clamp);
}

TEST(SoldierBlastRipple, AddsTheRippleSizedByTheGameCameraDistance) {
    WeaponRig rig(KaVector{0.0f, 0.0f, 10.0f, 1.0f});
    rig.Script(
        "ENEMY_EXPLOSION_WAVE_WATER_EFFECT_DIST = 12 ENEMY_EXPLOSION_WAVE_WATER_EFFECT_MAX_RADIUS = 3 "
        "ENEMY_EXPLOSION_WAVE_WATER_EFFECT_MIN_RADIUS = 1");
    std::vector<WaterWaveAddCall> calls;
    // The recorder keeps a pointer to this local vector, so it must be cleared before the test
    // ends.
    WaterWave_RecordAddsForTest(&calls);
    EXPECT_FLOAT_EQ(SoldierGameCameraDistance(D3DXVECTOR3(0.0f, 0.0f, 4.0f)), 6.0f);
    // The camera at z 10 is 6 units away, half of the 12 unit range, so the radius is 3 - 2 x 0.5
    // = 2. The next blast is 30 units away, beyond the range, and gets the minimum.
    EXPECT_FLOAT_EQ(SoldierAddBlastRipple(D3DXVECTOR3(0.0f, 0.0f, 4.0f)), 2.0f);
    EXPECT_FLOAT_EQ(SoldierAddBlastRipple(D3DXVECTOR3(0.0f, 30.0f, 10.0f)), 1.0f);
    // In Lua 0/0 is NaN. The call then returns 0 and adds no ripple, which is why only two calls
    // are recorded below.
    rig.Script("ENEMY_EXPLOSION_WAVE_WATER_EFFECT_DIST = 0/0");
    EXPECT_FLOAT_EQ(SoldierAddBlastRipple(D3DXVECTOR3(0.0f, 0.0f, 4.0f)), 0.0f);
    WaterWave_RecordAddsForTest(nullptr);

    ASSERT_EQ(calls.size(), 2u);
    const WaterWaveAddCall& first = calls[0];
    EXPECT_FLOAT_EQ(first.z, 4.0f);
    // The end phase carries the radius that the call returned, here 2 and for the second ripple 1.
    EXPECT_FLOAT_EQ(first.endPhase, 2.0f);
    EXPECT_FLOAT_EQ(first.startSpeed, 0.01f);
    EXPECT_FLOAT_EQ(first.acceleration, 0.001f);
    EXPECT_FLOAT_EQ(first.paramA, 1.0f);
    EXPECT_FLOAT_EQ(first.paramB, 0.04f);
    EXPECT_FLOAT_EQ(calls[1].y, 30.0f);
    EXPECT_FLOAT_EQ(calls[1].endPhase, 1.0f);
}

}  // namespace
