// The final boss's ice blocks and ground effects: the drop on the path with its wrap and variant,
// the object-broken flag over the pass distance and the burst, the burst on an enemy part, the
// removals, the pause, the dust under the tracks and the snow plumes.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "app/pause_mgr.h"
#include "enemy/boss/tyrantor_form.h"
#include "enemy/boss/tyrantor_ground_effects.h"
#include "enemy/boss/tyrantor_ice_block.h"
#include "enemy/boss/tyrantor_script.h"
#include "enemy/enemy.h"
#include "game/data_mgr.h"
#include "physics/contact.h"
#include "physics/rigid_body.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scene/node/entity_node_binder.h"
#include "scene/node/scene_node.h"
#include "scenegfx/math/ka_matrix.h"
#include "support/enemy/tyrantor_bench.h"
#include "vfx/effect/plix_effect_variants.h"

using testsupport::ObjectsBelow;
using testsupport::TyrantorBench;
using testsupport::TyrantorBenchOptions;

namespace {

// Walks everything below the scene root. The dynamic_cast in the filter is what makes the
// static_cast in the loop valid. The pointers are not grabbed, so they hold only while the blocks
// stay alive.
std::vector<Object_Tyrantor*> IceBlocks() {
    std::vector<Object_Tyrantor*> blocks;
    for (SceneObj* object : ObjectsBelow(SceneMgr_GetRootNode(), [](SceneObj* o) {
             return dynamic_cast<Object_Tyrantor*>(o) != nullptr;
         }))
        blocks.push_back(static_cast<Object_Tyrantor*>(object));
    return blocks;
}

// A removed block has either lost its node or has a node marked dead. Asking this after a removal
// needs a reference held on the block, as Drop() takes.
bool IsGone(const Object_Tyrantor* block) {
    return block->GetNode() == nullptr || block->GetNode()->IsDead();
}

class TyrantorIceTest : public ::testing::Test {
protected:
    // Ten frames on the running path put the tank past the start, so creation frames in these
    // tests are not simply 0.
    void SetUp() override {
        ASSERT_NE(bench.Tank(), nullptr);
        bench.bench.StartPath();
        bench.Frames(10);
    }
    // The pause level is global. Resetting it here keeps a test that stops early at an assertion
    // from leaving the next one paused.
    void TearDown() override { g_CPauseMgr.SetLevel(0); }
    // The enemy's placeholder carries the path motion, so its motion frame is the position on the
    // path from which the blocks measure their distance.
    EntityObj* Path() { return bench.bench.enemy->GetPlaceholder(); }
    // A dropped block, held by the test.
    Object_Tyrantor* Drop(float frame) {
        // The new block is found by comparing the scene before and after the drop, because the
        // test takes no result from TyrantorForm_AddStone.
        const std::vector<Object_Tyrantor*> before = IceBlocks();
        TyrantorForm_AddStone(frame);
        Object_Tyrantor* block = nullptr;
        for (Object_Tyrantor* candidate : IceBlocks())
            if (std::find(before.begin(), before.end(), candidate) == before.end()) block = candidate;
        EXPECT_NE(block, nullptr);
        // The reference keeps the block readable after it has removed itself from the scene. Each
        // caller has to give it back with Release().
        if (block != nullptr) block->Grab();
        return block;
    }
    // Builds a contact whose second attribute has the bit that bursts a block. The other fields
    // are zeroed, and the burst test shows that bit 0x00800000 alone does nothing.
    static Contact EnemyPartContact() {
        Contact contact{};
        contact.secondAttribute = 0x1000000u;
        return contact;
    }
    TyrantorBench bench;
};

TEST_F(TyrantorIceTest, ADropWrapsThePathFrameOnceAndSinksByItsVariant) {
    // Intact models 0, 3 and 6 (8, 11 and 14 nodes) sink by 0.1, 0.2 and 0.4.
    const struct {
        int32_t nodes;
        float y;
    } variants[] = {{8, -0.1f}, {11, -0.2f}, {14, -0.4f}};
    // Collects the node counts met in the loop. Fifteen drops have to bring up each of the three
    // variants at least once.
    std::set<int32_t> seen;
    const float last = Path()->GetMotionLastFrame();
    ASSERT_FLOAT_EQ(last, 1000.0f);
    for (int32_t i = 0; i < 15; ++i) {
        Object_Tyrantor* block = Drop(1300.0f);
        ASSERT_NE(block, nullptr);
        const KaMatrix& world = block->GetNode()->GetWorldMatrix();
        // The drop frame 1300 wraps to 1300 - 1000 = 300, and this path moves one unit along z per
        // frame, so the block stands at z = 300.
        EXPECT_NEAR(world.m[14], 300.0f, 1e-2f) << "frame 1300 of a 1000-frame path";
        // Without this check, a block with an unknown node count would skip the height test and
        // pass unnoticed.
        bool matched = false;
        for (const auto& v : variants) {
            if (block->GetNodeCount() != v.nodes) continue;
            matched = true;
            seen.insert(v.nodes);
            EXPECT_NEAR(world.m[13], v.y, 1e-4f);
        }
        EXPECT_TRUE(matched) << block->GetNodeCount();
        // The creation frame is where the path stood at the moment of the drop, not the frame
        // given to the drop. The passing distance is counted from it.
        EXPECT_NEAR(block->GetCreationFrame(), Path()->GetMotionFrame(), 1e-3f);
        EXPECT_EQ(block->GetBody()->GetGroup(), kIceBlockGroup);
        EXPECT_EQ(block->GetBody()->GetMask(), kIceBlockMask);
        block->Release();
    }
    EXPECT_EQ(seen.size(), 3u);
}

TEST_F(TyrantorIceTest, TheFlagClearsOnEachDropAndSetsAgainPastTheDistance) {
    EXPECT_TRUE(TyrantorForm_ObjectBroken());
    // Far ahead of the tank, so that its tracks do not meet the blocks.
    Object_Tyrantor* first = Drop(900.0f);
    // The drop itself clears the flag that was true a line earlier; no frame has run in between.
    EXPECT_FALSE(TyrantorForm_ObjectBroken());
    bench.Frames(100);
    // Raised by hand, because the first block is still too near to have raised it. Without this,
    // the clearing by the second drop could not be seen.
    g_TyrantorObjectBroken = true;
    Object_Tyrantor* second = Drop(900.0f);
    EXPECT_FALSE(TyrantorForm_ObjectBroken()) << "the second drop clears it again";
    // Together with the 100 frames above, this puts the first block at 248 frames after its drop.
    // Four more make 252, so the passing distance of about 250 lies between the two checks.
    bench.Frames(148);
    EXPECT_FALSE(first->IsPassed()) << first->GetCreationFrame() << " " << Path()->GetMotionFrame();
    bench.Frames(4);
    EXPECT_TRUE(first->IsPassed()) << first->GetCreationFrame() << " " << Path()->GetMotionFrame();
    EXPECT_TRUE(TyrantorForm_ObjectBroken());
    // Cleared again so that the true value at the end has to come from the second block.
    g_TyrantorObjectBroken = false;
    // For the second block 148 + 4 + 96 = 248 frames have now gone by, the same near side of the
    // limit as for the first.
    bench.Frames(96);
    EXPECT_FALSE(second->IsPassed());
    bench.Frames(4);
    EXPECT_TRUE(second->IsPassed());
    EXPECT_TRUE(TyrantorForm_ObjectBroken());
    first->Release();
    second->Release();
}

// Sets the path frame by hand instead of driving, to bring the distance across the end of the path
// in a few steps.
TEST_F(TyrantorIceTest, TheDistanceCountsThroughTheWrapOfThePath) {
    Path()->SetMotionFrame(900.0f);
    Object_Tyrantor* block = Drop(0.0f);
    EXPECT_NEAR(block->GetCreationFrame(), 900.0f, 1e-3f);
    // With the drop at frame 900 of 1000, a path frame f below 900 means a distance of 100 + f: 50
    // gives 150, 140 gives 240, 160 gives 260 and 710 gives 810. Passing happens between 240 and
    // 260, and the removal of an intact block somewhere between 260 and 810.
    struct Step {
        float pathFrame;
        bool passed;
        bool gone;
    } steps[] = {{50.0f, false, false}, {140.0f, false, false}, {160.0f, true, false}, {710.0f, true, true}};
    for (const Step& s : steps) {
        Path()->SetMotionFrame(s.pathFrame);
        // The block compares the distance in its update, so the new path frame shows only after a
        // frame has run. The steps stay well clear of the limit, so one frame of path motion does
        // not matter.
        bench.Frame();
        EXPECT_EQ(block->IsPassed(), s.passed) << s.pathFrame;
        EXPECT_EQ(IsGone(block), s.gone) << s.pathFrame;
    }
    block->Release();
}

TEST_F(TyrantorIceTest, AnEnemyPartBurstsTheBlockAndTheBurstsEndSetsTheFlag) {
    Object_Tyrantor* block = Drop(20.0f);
    // A contact without the enemy-part bit must leave the block whole.
    Contact other{};
    other.secondAttribute = 0x00800000u;
    block->OnContact(&other);
    EXPECT_FALSE(block->IsBroken());
    const int32_t bursts = bench.bench.rig.sounds.Count(0x80030);
    const Contact hit = EnemyPartContact();
    block->OnContact(&hit);
    // The same contact again, as physics may report it more than once. The sound count below must
    // have grown by just one.
    block->OnContact(&hit);
    EXPECT_TRUE(block->IsBroken());
    EXPECT_EQ(bench.bench.rig.sounds.Count(0x80030), bursts + 1);
    // The broken block takes another collision mask and is hidden at once, while the burst entity
    // plays in its place. The block object stays until that motion ends.
    EXPECT_EQ(block->GetBody()->GetMask(), kIceBlockBrokenMask);
    EXPECT_EQ(block->IsVisible(), 0);
    EntityObj* burst = block->GetBurstEntity();
    ASSERT_NE(burst, nullptr);
    // The node counts differ by a fixed 2 between an intact model and its burst model, so this
    // checks that the burst belongs to the variant that was dropped.
    EXPECT_EQ(burst->GetNodeCount(), block->GetNodeCount() + 2) << "the burst model beside the intact one";
    EXPECT_NEAR(burst->GetNode()->GetWorldMatrix().m[14], block->GetNode()->GetWorldMatrix().m[14], 1e-4f);
    // Breaking does not raise the flag yet; a script that waits on it sees true only once the
    // burst is over.
    EXPECT_FALSE(TyrantorForm_ObjectBroken());
    int32_t frames = 0;
    // The limit of 100 frames ends the loop if the block never goes; the checks after it then fail
    // instead of the test hanging.
    while (!IsGone(block) && frames < 100) {
        bench.Frame();
        ++frames;
    }
    EXPECT_TRUE(IsGone(block));
    EXPECT_GE(frames, 48) << "the burst motion runs 49 frames or more";
    EXPECT_LT(frames, 60);
    EXPECT_TRUE(TyrantorForm_ObjectBroken());
    // The block has let go of the burst entity by now. It can still be asked because the test
    // holds a reference.
    EXPECT_EQ(block->GetBurstEntity(), nullptr);
    block->Release();
}

TEST_F(TyrantorIceTest, TheDrivingTankBurstsABlockOnItsPathAndFlinches) {
    // Gives the parts from the first track to the root motion 26 as their hurt motion, so
    // whichever of them touches the block starts a motion that can be recognised in overlay slot
    // 0.
    for (int32_t part = BODY_PART_TYRANTOR_LF_CATERPILLAR; part <= BODY_PART_TYRANTOR_ROOT; ++part)
        TyrantorForm_SetMotionBlendInfo(part, kTyrantorBank, 26, 0.0f, 0.0f);
    // The path stands near frame 10, so the block lies about 50 frames ahead. The tank's own
    // length lets contact come earlier, which is why the bound below is only 30.
    Object_Tyrantor* block = Drop(60.0f);
    int32_t frames = 0;
    while (!block->IsBroken() && frames < 120) {
        bench.Frame();
        ++frames;
    }
    EXPECT_TRUE(block->IsBroken());
    EXPECT_GT(frames, 30) << "not before the tank reaches it";
    EXPECT_GT(bench.Tank()->GetHurtCoolDown(), 0.0f) << "a track met the block";
    EXPECT_EQ(bench.Tank()->GetOverlaySlot(0).motion, DataMgr_GetNodeMotion(kTyrantorBank, 26));
    block->Release();
}

TEST_F(TyrantorIceTest, AnIntactBlockGoesAfterTheLongDistanceAndNothingRunsWhilePaused) {
    Object_Tyrantor* block = Drop(15.0f);
    g_CPauseMgr.SetLevel(1);
    // The path frame is moved by hand during the pause. The distance is then nearly 890, enough to
    // remove the block, yet the paused update must neither mark it passed nor remove it.
    Path()->SetMotionFrame(900.0f);
    bench.Frame();
    EXPECT_FALSE(IsGone(block));
    EXPECT_FALSE(block->IsPassed());
    g_CPauseMgr.SetLevel(0);
    // One frame after the pause is enough, because the block works from the difference of path
    // frames and not from a count of its own updates.
    bench.Frame();
    EXPECT_TRUE(IsGone(block));
    block->Release();
}

// Type 17 creates the robot, so g_TyrantorForm stays null. The block is therefore built directly
// from its matrix, its two models and the burst motion.
TEST(TyrantorIce, ABlockWithoutATankRemovesItself) {
    TyrantorBenchOptions options;
    options.type = 17;
    TyrantorBench bench(options);
    ASSERT_EQ(g_TyrantorForm, nullptr);
    KaMatrix place;
    KaMatrixIdentity(&place);
    auto* block = new Object_Tyrantor(place, DataMgr_CreateObject3D(kTyrantorIceBank, 0),
                                      DataMgr_CreateObject3D(kTyrantorIceBank, 2),
                                      DataMgr_GetNodeMotion(kTyrantorIceBank, 9));
    block->Grab();
    // The constructor clears the flag even without a tank, and with no path to read from the
    // creation frame is 0.
    EXPECT_FALSE(g_TyrantorObjectBroken);
    EXPECT_EQ(block->GetCreationFrame(), 0.0f);
    g_CPauseMgr.SetLevel(1);
    bench.Frame();
    // The pause comes before the check for the tank, so the removal also waits for it.
    EXPECT_FALSE(IsGone(block));
    g_CPauseMgr.SetLevel(0);
    bench.Frame();
    EXPECT_TRUE(IsGone(block));
    block->Release();
}

// Finds the generators of one kind below the tank's form node. A type derived from T would be
// found as well.
template <class T>
std::vector<T*> GeneratorsOf(EnemyForm_TYRANTOR* tank) {
    std::vector<T*> found;
    for (SceneObj* o : ObjectsBelow(tank->GetFormNode(), [](SceneObj* s) { return dynamic_cast<T*>(s) != nullptr; }))
        found.push_back(static_cast<T*>(o));
    return found;
}

// Gives the model node to which the object is bound, or -1 when its scene node is not such a
// binder.
int32_t NodeOf(const SceneObj* object) {
    const auto* binder = dynamic_cast<const EntityNodeBinder*>(object->GetNode());
    return binder != nullptr ? binder->GetNodeIndex() : -1;
}

// Each case gets a new bench, so neither emitters nor ground bodies carry over. Only the first row
// has both conditions, ground contact and state 2; the others take one away.
TEST(TyrantorGroundEffects, DustRunsUnderATrackOnlyInStateTwoWithGroundContact) {
    struct Case {
        bool ground;
        int32_t state;
        bool dust;
    } cases[] = {{true, 2, true}, {true, 1, false}, {true, 3, false}, {false, 2, false}};
    for (const Case& c : cases) {
        TyrantorBench bench;
        ASSERT_NE(bench.Tank(), nullptr);
        // The box reaches 50 to each side of its centre at y = -50, so its top is at y = 0.
        // Without it there is nothing below the tracks to meet.
        if (c.ground) bench.bench.world.Box(0.0f, 50.0f, D3DXVECTOR3(0.0f, -50.0f, 0.0f), 0x00800000u, 0xFFFFFFFFu);
        const auto generators = GeneratorsOf<GroundEffectGenerator_TyrantorTank>(bench.Tank());
        ASSERT_EQ(generators.size(), 4u);
        TyrantorForm_SetPhaseState(c.state);
        bench.Frames(2);
        for (GroundEffectGenerator_TyrantorTank* generator : generators) {
            const int32_t node = NodeOf(generator);
            EXPECT_TRUE(node == 26 || node == 29 || node == 34 || node == 37) << node;
            // The fake model's nodes are not turned: only the two upright mounts meet the ground.
            const bool expected = c.dust && (node == 26 || node == 29);
            EXPECT_EQ(generator->GetCurrentType(), expected ? GROUND_EFFECT_SNOW : GROUND_EFFECT_NONE)
                << node << " state " << c.state << " ground " << c.ground;
            EXPECT_EQ(generator->GetEmitter() != nullptr, expected) << node;
        }
        if (!c.dust) continue;
        // Leaving the state drops the emitters.
        TyrantorForm_SetPhaseState(0);
        bench.Frame();
        for (GroundEffectGenerator_TyrantorTank* generator : generators) EXPECT_EQ(generator->GetEmitter(), nullptr);
    }
}

TEST(TyrantorGroundEffects, ASnowPlumeFollowsTheSnowAndRestartsOnANewHit) {
    TyrantorBench bench;
    ASSERT_NE(bench.Tank(), nullptr);
    // Under the left track's node (x = 26) at three placings of the tank along x: low snow, higher
    // snow, rock.
    bench.bench.world.Box(0.0f, 2.0f, D3DXVECTOR3(26.0f, -10.0f, 0.0f), 0x00800050u, 0xFFFFFFFFu);
    bench.bench.world.Box(0.0f, 2.0f, D3DXVECTOR3(36.0f, -7.0f, 0.0f), 0x00800050u, 0xFFFFFFFFu);
    bench.bench.world.Box(0.0f, 2.0f, D3DXVECTOR3(46.0f, -9.0f, 0.0f), 0x00800030u, 0xFFFFFFFFu);
    const auto generators = GeneratorsOf<PlaneRaisingSnowGenerator>(bench.Tank());
    ASSERT_EQ(generators.size(), 2u);
    // Picks the generator by its node, so the order in which the scene lists the two does not
    // matter.
    PlaneRaisingSnowGenerator* left = NodeOf(generators[0]) == 26 ? generators[0] : generators[1];
    ASSERT_EQ(NodeOf(left), 26);
    // Procedure 5 takes the place from the EX_PARAM globals, so the script must run before the
    // call. The place is absolute: 10 puts the left node at 26 + 10 = 36, and 0 later brings it
    // back to 26.
    const auto placeTankAt = [&](float x) {
        bench.Script(("EX_PARAM_NUM = 3 EX_PARAM1 = " + std::to_string(x) + " EX_PARAM2 = 0 EX_PARAM3 = 0").c_str());
        bench.Tank()->CallProc(5);
        bench.Frames(2);
    };
    bench.Frames(2);
    EXPECT_EQ(left->GetEmitter(), nullptr) << "no plume outside state 1";
    TyrantorForm_SetPhaseState(1);
    bench.Frame();
    ASSERT_NE(left->GetEmitter(), nullptr);
    EXPECT_EQ(left->GetCurrentState(), 3);
    PlixEmitter* plume = left->GetEmitter();
    // The plume sits 0.4 above the snow: the top at -8 gives -7.6.
    EXPECT_NEAR(plume->GetNode()->GetLocalMatrix().m[13], -8.0f + 0.4f, 1e-3f);
    EXPECT_NEAR(plume->GetNode()->GetLocalMatrix().m[12], 26.0f, 1e-3f);
    // Over the higher snow the same plume follows.
    placeTankAt(10.0f);
    // The same pointer shows that the plume was moved and not made anew.
    EXPECT_EQ(left->GetEmitter(), plume);
    EXPECT_NEAR(plume->GetNode()->GetLocalMatrix().m[13], -5.0f + 0.4f, 1e-3f);
    EXPECT_NEAR(plume->GetNode()->GetLocalMatrix().m[12], 36.0f, 1e-3f);
    // Rock stops it; snow again starts a new plume.
    placeTankAt(20.0f);
    EXPECT_EQ(left->GetEmitter(), nullptr);
    EXPECT_EQ(left->GetCurrentState(), 0);
    placeTankAt(0.0f);
    ASSERT_NE(left->GetEmitter(), nullptr);
    // The expected height is again that of the low snow, -8 + 0.4, so the new plume does not keep
    // the height of the one stopped before.
    EXPECT_NEAR(left->GetEmitter()->GetNode()->GetLocalMatrix().m[13], -7.6f, 1e-3f);
    TyrantorForm_SetPhaseState(2);
    bench.Frame();
    EXPECT_EQ(left->GetEmitter(), nullptr) << "only while snowing";
}

}  // namespace
