// The desert boss's ground effects that need no boss: the generator's emitter switching, the rate
// pair its emitters get, the effect player's time rate and the script's camera-space dust.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>

#include "app/frame_timer.h"
#include "enemy/boss/sand_tyrannus_ground_effect.h"
#include "game/data_mgr.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scene/node/scene_node.h"
#include "scenegfx/math/ka_matrix.h"
#include "support/enemy/boss_bench.h"
#include "vfx/effect/effect_unit_pool.h"
#include "vfx/effect/plix_effect.h"
#include "vfx/effect/plix_effect_variants.h"

using testsupport::BossBench;
using testsupport::BossBenchOptions;

namespace sand_tyrannus_ground_effect_test {

// The generator's delegates are bound to plain functions here, so their answers live in globals. A
// test sets them before running a frame, and the generator sees the change during that frame.
bool g_Emit = false;
int32_t g_Kind = 1;
bool TestEmit() { return g_Emit; }
int32_t TestKind() { return g_Kind; }

BossBenchOptions NoBoss() {
    BossBenchOptions options;
    options.type = 0;
    return options;
}

TEST(PlixEffectTimeRateTest, OnlyTheEverySetIdTakesAFiniteRate) {
    BossBench bench(NoBoss());
    // With set -1 a finite rate is taken as it is. Sets 0 and 7 leave the scale at 1, and so do
    // NaN and infinity even with -1.
    struct Case {
        int32_t set;
        float rate;
        float scale;
    } cases[] = {
        {-1, 2.5f, 2.5f},
        {-1, SandTyrannusGroundRate(), SandTyrannusGroundRate()},
        {0, 3.0f, 1.0f},
        {7, 3.0f, 1.0f},
        {-1, std::numeric_limits<float>::quiet_NaN(), 1.0f},
        {-1, std::numeric_limits<float>::infinity(), 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.set);
        // Each case builds a new effect, so a refused rate is measured against the initial scale
        // of 1 and not against what the row before left.
        PlixEffect effect(0, DataMgr_GetCameraMotion(kCommonEffectBank, kSandTyrannusGroundEffect));
        effect.SetTimeRate(c.set, c.rate);
        EXPECT_FLOAT_EQ(effect.m_TimeScale, c.scale);
    }
    // The bits are compared because a float comparison in gtest accepts values up to four units in
    // the last place apart and would miss a small rounding.
    EXPECT_EQ(std::bit_cast<uint32_t>(SandTyrannusGroundRate()), 0x40A96B1Du) << "the pair's bits pass unchanged";
}

TEST(GroundEffectGeneratorTest, EmitterReplacedOnlyWhenTheKindChanges) {
    BossBench bench(NoBoss());
    KaMatrix identity;
    KaMatrixIdentity(&identity);
    auto* node = new SceneNode(SceneMgr_GetRootNode(), identity);
    auto* generator = new GroundEffectGenerator_SandTyrannus(nullptr);
    node->Attach(generator);
    EXPECT_EQ(generator->GetKindData(1), DataMgr_GetCameraMotion(kCommonEffectBank, kSandTyrannusGroundDefaultEffect));
    generator->SetKindData(1, DataMgr_GetCameraMotion(kCommonEffectBank, kSandTyrannusGroundEffect));
    generator->SetKindData(9, nullptr);  // outside the five kinds: ignored
    // Kind 1 has data by now, so the missing emitter can only come from the default predicates.
    bench.Frames(3);
    EXPECT_EQ(generator->GetEmitter(), nullptr) << "the default predicates emit nothing";
    generator->m_ShouldEmit = K::UTILITY::Delegate0<bool>(&TestEmit);
    generator->m_Kind = K::UTILITY::Delegate0<int32_t>(&TestKind);
    g_Emit = true;
    g_Kind = 1;
    bench.Frame();
    PlixEmitter* first = generator->GetEmitter();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetNode()->GetParent(), node);
    EXPECT_EQ(first->GetDrawLayer(), 11);
    EXPECT_FLOAT_EQ(first->m_TimeScale, SandTyrannusGroundRate());
    EXPECT_EQ(first->m_AutoRemove, 0);
    bench.Frames(20);
    EXPECT_EQ(generator->GetEmitter(), first) << "the same kind keeps its emitter";
    g_Kind = 3;  // a kind without data: the emitter goes, none replaces it
    bench.Frame();
    EXPECT_EQ(generator->GetEmitter(), nullptr);
    // The kind is remembered even when it has no data. Going back to 1 therefore counts as a
    // change and brings a new emitter.
    EXPECT_EQ(generator->GetLastKind(), 3);
    g_Kind = 1;
    bench.Frame();
    ASSERT_NE(generator->GetEmitter(), nullptr);
    g_Emit = false;
    bench.Frame();
    EXPECT_EQ(generator->GetEmitter(), nullptr);
    // Stopping resets the remembered kind to 0, so the next start is a change of kind even if the
    // same one is asked for again.
    EXPECT_EQ(generator->GetLastKind(), 0);
    // The generator and its node are released by hand while the bench, declared first and
    // destroyed last, still keeps the scene alive.
    generator->Release();
    node->Release();
}

}  // namespace
