// The effect unit pool: its rows over bank 2, lending in rotation, running dry, and units coming
// back on every path of an effect's destruction.
#include <map>
#include <vector>

#include "plix_effect_fixture.h"
#include "support/framework/print_capture.h"
#include "vfx/effect/effect_unit_pool.h"
#include "effect/core/qmx_heap.h"
#include "effect/scene/qdt_root.h"
#include "vfx/effect/plixomen_forester.h"

namespace vfxtest {
namespace {

// The pool's rows: common effect entry and units.
const std::vector<std::pair<int32_t, size_t>> kRows = {
    {165, 240}, {170, 12}, {155, 40}, {166, 4},  {149, 4},  {150, 2},  {140, 12},
    {139, 12},  {396, 24}, {182, 6},  {254, 10}, {202, 20}, {112, 30}, {47, 5},
    {210, 15},  {251, 10}, {231, 10}, {250, 5},  {200, 5},
};

// Puts an endless effect set behind every row of the table, so that no lent unit comes back
// because its effect ran out. The pool is built after the base fixture is up and destroyed before
// that fixture is torn down.
class EffectUnitPoolTest : public EffectTest {
protected:
    EffectUnitPoolTest() {
        for (const auto& [entry, units] : kRows) sets[entry] = testsupport::EndlessEffectSet(entry);
    }
    void SetUp() override {
        EffectTest::SetUp();
        // A failed ASSERT in the base SetUp only leaves that function, so without this check the
        // pool would be built on a bank that may not be there.
        if (HasFatalFailure()) return;
        EffectUnitPool_Create();
        ASSERT_NE(g_EffectUnitPool, nullptr);
    }
    void TearDown() override {
        // The scene goes first, so effects still in it can hand back their units while the pool
        // exists.
        rig->ShutDownScene();
        EXPECT_EQ(EffectUnitPool_Destroy(), 1);
        EXPECT_EQ(g_EffectUnitPool, nullptr);
        EffectTest::TearDown();
    }
    // The units of one entry in the order in which they will be lent.
    std::vector<EffectUnit*> Rotation(int32_t entry) const {
        std::vector<EffectUnit*> order;
        g_EffectUnitPool->ForEachUnit(rig->Data(entry), [&](EffectUnit* u) { order.push_back(u); });
        return order;
    }
};

TEST_F(EffectUnitPoolTest, EveryRowHoldsItsUnitsOfReadyStoppedPlayers) {
    size_t total = 0;
    for (const auto& [entry, units] : kRows) {
        EXPECT_EQ(g_EffectUnitPool->CountUnits(rig->Data(entry)), units) << entry;
        total += units;
        for (EffectUnit* unit : Rotation(entry)) {
            ASSERT_NE(unit->GetForester(), nullptr);
            EXPECT_EQ(unit->GetForester()->GetJointIndex(), -1);
            EXPECT_NE(unit->GetForester()->GetDataSets(), nullptr) << "its data is added";
            EXPECT_EQ(unit->GetForester()->IsPlaying(-1), 0) << "not started";
        }
    }
    EXPECT_EQ(total, 466u);
    // The count over the whole pool would also reveal a row that the pool has and the table above
    // lacks.
    EXPECT_EQ(g_EffectUnitPool->CountUnits(), 466u);
    EffectUnitPool_Create();
    EXPECT_EQ(g_EffectUnitPool->CountUnits(), 466u) << "a second create builds nothing";
}

TEST_F(EffectUnitPoolTest, UnitsAreLentInRotationAndAKeyRunDryBuildsOwnPlayers) {
    const std::vector<EffectUnit*> before = Rotation(kPooledGatling);
    ASSERT_EQ(before.size(), 240u);
    std::vector<PlixEffect*> effects;
    // One more than the 240 units of this row, so the last effect finds the row empty.
    for (int32_t i = 0; i < 241; ++i) effects.push_back(Place(kPooledGatling));
    for (int32_t i = 0; i < 240; ++i) {
        ASSERT_TRUE(effects[size_t(i)]->IsPooled()) << i;
        EXPECT_EQ(effects[size_t(i)]->GetForester(), before[size_t(i)]->GetForester()) << "first unit first";
    }
    EXPECT_FALSE(effects[240]->IsPooled()) << "the 241st builds its own player";
    EXPECT_NE(effects[240]->GetForester(), nullptr);
    EXPECT_EQ(g_EffectUnitPool->CountUnits(rig->Data(kPooledGatling)), 0u);

    // The first effect ends: its unit comes back, stopped.
    effects[0]->RemoveFromScene();
    effects[0]->Release();
    // An effect in the scene is removed, released and given a frame before the count is read. One
    // that never started returns its unit on Release alone, as the test after this one shows.
    rig->Frame();
    ASSERT_EQ(g_EffectUnitPool->CountUnits(rig->Data(kPooledGatling)), 1u);
    EXPECT_EQ(before[0]->GetForester()->IsPlaying(-1), 0) << "its trees were erased";
    // Released in the order in which they were lent. Returned units join the end of the rotation,
    // so this order rebuilds the original one; any other would change the front and back checked
    // below.
    for (size_t i = 1; i < effects.size(); ++i) {
        effects[i]->RemoveFromScene();
        effects[i]->Release();
    }
    rig->Frame();
    const std::vector<EffectUnit*> after = Rotation(kPooledGatling);
    ASSERT_EQ(after.size(), 240u) << "the own player is not added to the pool";
    EXPECT_EQ(after.front(), before[0]) << "returned first, so first in the rotation again";
    EXPECT_EQ(after.back(), before[239]);

    PlixEffect* next = Place(kPooledGatling);
    EXPECT_EQ(next->GetForester(), before[0]->GetForester());
    PlixEffect* other = Place(kPooledGatling);
    EXPECT_EQ(other->GetForester(), before[1]->GetForester()) << "units of one data lent in rotation";
    next->Release();
    other->Release();
}

TEST_F(EffectUnitPoolTest, APooledEffectDestroyedBeforeItStartedReturnsItsUnit) {
    const size_t units = g_EffectUnitPool->CountUnits(rig->Data(170));
    // Built directly and not put into the scene, so it holds a unit without ever having started
    // it.
    auto* effect = new PlixEffect(0, rig->Data(170));
    EXPECT_TRUE(effect->IsPooled());
    EXPECT_EQ(g_EffectUnitPool->CountUnits(rig->Data(170)), units - 1);
    effect->Release();
    EXPECT_EQ(g_EffectUnitPool->CountUnits(rig->Data(170)), units);

    PlixEffect* own = Place(kEndless);
    EXPECT_FALSE(own->IsPooled()) << "data not in the table always builds its own player";
    own->Release();
    EXPECT_EQ(g_EffectUnitPool->CountUnits(), 466u);
}

// An idle unit runs no frame pass, so whatever an effect leaves in it stays until it is lent again:
// over many games an idle pool would hold more and more of the effect heap.
TEST(EffectUnitPoolAlone, AUnitComesBackHoldingNoMoreThanWhenItWasBuilt) {
    // Covers both ways back to the pool: an effect that has finished by itself, and one cut off in
    // the middle of playing.
    for (const bool endsByItself : {false, true}) {
        SCOPED_TRACE(endsByItself ? "an effect that ends by itself" : "an effect that plays on");
        testsupport::EffectRig rig;
        ASSERT_TRUE(rig.LoadCommonBank({{kShortLived, endsByItself ? testsupport::FinishingEffectSet(kShortLived, 2.0f)
                                                                   : testsupport::EndlessEffectSet(kShortLived)}}));
        auto* pool = new EffectUnitPool();
        // Destroys the pool on every way out, a failed ASSERT included. Declared after the rig, it
        // runs before the rig goes away.
        struct PoolGone {
            ~PoolGone() { EffectUnitPool_Destroy(); }
        } poolGone;
        // With a single unit every round lends the same one, so anything left behind would add up
        // from round to round.
        pool->AddUnits(1, rig.Data(kShortLived));
        QmxHeapInfo built{};
        // The baseline is read after the unit is built and before it is first lent.
        QmxGetMainHeap()->GetInfo(&built);
        for (int32_t round = 0; round < 3; ++round) {
            SceneNode* node = new SceneNode(SceneMgr_GetRootNode(), KaVector{0, 0, 0, 1}, SceneNodeRotation{});
            PlixEffect* effect = nullptr;
            PlixEffect_Create(&effect, 0, rig.Data(kShortLived), node, 11, kUnitScale, 0.0f);
            node->Release();
            ASSERT_TRUE(effect->IsPooled());
            // Still usable after the effect is released below, because the player belongs to the
            // pooled unit and not to the effect.
            PlixomenForester* forester = effect->GetForester();
            bool played = false;
            for (int32_t frame = 0; frame < 6; ++frame) {
                rig.Frame();
                // Looked at in every frame, since an effect that ends by itself may have freed its
                // trees by the last one.
                played = played || forester->GetRoot()->GetFirstChild() != nullptr;
            }
            // Without this check the heap figures could match simply because nothing had played.
            EXPECT_TRUE(played) << "round " << round << ": the lent unit plays its trees";
            EXPECT_EQ(effect->IsFinished(), endsByItself) << round;
            effect->RemoveFromScene();
            effect->Release();
            rig.Frame();
            ASSERT_EQ(pool->CountUnits(), 1u) << round;
            EXPECT_EQ(forester->GetRoot()->GetFirstChild(), nullptr) << round << ": its trees are freed";
            QmxHeapInfo back{};
            QmxGetMainHeap()->GetInfo(&back);
            // Blocks and bytes are both compared, since an equal number of blocks could still hide
            // larger ones.
            EXPECT_EQ(back.usedBlockCount, built.usedBlockCount) << round;
            EXPECT_EQ(back.usedBytes, built.usedBytes) << round;
        }
    }
}

TEST(EffectUnitPoolAlone, EveryUnitLentGivesAnEmptyHandleAndOneMessage) {
    testsupport::EffectRig rig;
    ASSERT_TRUE(
        rig.LoadCommonBank({{1, testsupport::EndlessEffectSet(1)}, {2, testsupport::EndlessEffectSet(2)}}));
    EXPECT_EQ(EffectUnitPool_Take(rig.Data(1)).get(), nullptr) << "no pool";
    // Without a pool there is nothing to destroy, which is reported as 0 and not as 1.
    EXPECT_EQ(EffectUnitPool_Destroy(), 0);
    auto* pool = new EffectUnitPool();
    struct PoolGone {
        ~PoolGone() { EffectUnitPool_Destroy(); }
    } poolGone;
    // Both units belong to entry 1, so entry 2 has none of its own.
    pool->AddUnits(2, rig.Data(1));
    testsupport::PrintCapture print;
    // The handles own the lent units. Declared after poolGone, they are destroyed first, so the
    // units are back before the pool ends even if an ASSERT fails.
    EffectUnitHandle a = EffectUnitPool_Take(rig.Data(1));
    EffectUnitHandle b = EffectUnitPool_Take(rig.Data(1));
    ASSERT_NE(a.get(), nullptr);
    ASSERT_NE(b.get(), nullptr);
    // Lending the last unit is not reported yet; only a request that finds nothing is.
    EXPECT_EQ(print.Text().find("no more EffectUnit object"), std::string::npos);
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(EffectUnitPool_Take(rig.Data(2)).get(), nullptr) << "whatever data is asked for";
    }
    size_t reports = 0;
    // Each search starts one character after the previous hit, so every occurrence is counted
    // once.
    for (size_t at = print.Text().find("no more EffectUnit object"); at != std::string::npos;
         at = print.Text().find("no more EffectUnit object", at + 1))
        ++reports;
    EXPECT_EQ(reports, 1u) << "logged once";
    auto* effect = new PlixEffect(0, rig.Data(1));
    EXPECT_FALSE(effect->IsPooled()) << "the effect builds its own player";
    effect->Release();
    // Resetting a handle gives its unit back at once, with no frame needed.
    a.reset();
    EXPECT_EQ(pool->CountUnits(), 1u);
    b.reset();
    EXPECT_EQ(pool->CountUnits(), 2u);
}

}  // namespace
}  // namespace vfxtest

