// The pteranodon: 38 hit volumes, the spark choice of a draw, the delayed spark of a player's shot
// with the shield mark and no damage, nothing for other shots.
#include <gtest/gtest.h>

#include "app/frame_timer.h"
#include "datakit/xw_container_writer.h"
#include "enemy/ally_shield_mark.h"
#include "enemy/enemy.h"
#include "enemy/enemy_collision.h"
#include "enemy/enemy_form_factory.h"
#include "enemy/named/pteranodon_form.h"
#include "physics/contact.h"
#include "physics/rigid_body.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scene/node/scene_node.h"
#include "support/enemy/form_bench.h"
#include "support/game/textured_model_bank.h"
#include "vfx/effect/plix_effect.h"

using testsupport::FormBench;
using testsupport::FormBenchOptions;

namespace {

// Checks that the pteranodon takes a player's shot without damage, answering with a spark and the
// shield mark, and ignores other shots. The fixture loads a model bank, swaps the bench's own
// enemy for a pteranodon and runs a frame, so each test starts with hit volumes in place. The
// choice of spark is a plain function of a draw and is tested without a bench.
FormBenchOptions PteranodonBenchOptions() {
    FormBenchOptions options;
    options.type = 0;
    options.extraEffects = {220, 221};
    options.script = "ENEMY_HP_FACTOR_TWO_PLAYER = 1";
    return options;
}

class PteranodonFormTest : public ::testing::Test {
protected:
    // The model needs 116 nodes because the part table reaches node 115. The bank must be loaded
    // before the enemy is created, and the old enemy leaves the scene first so that it cannot
    // catch the shots. A failed creation is tolerated here and reported by SetUp.
    PteranodonFormTest() {
        testsupport::BankLists lists(1);
        lists[0].push_back(testsupport::BankEntry("KMDL", testsupport::MakeManyNodeCubeModel(116)));
        testsupport::LoadBankNow(bench.rig.Effects().Folder(), kPteranodonBank, lists);
        if (bench.enemy != nullptr) {
            bench.enemy->RemoveFromScene();
            bench.enemy->Grabable::Release();
        }
        bench.enemy = Enemy::Create(6, kPteranodonTypeId, SceneMgr_GetRootNode(), KaVector{0, 0, 0, 1},
                                    SceneNodeRotation{}, -1);
        bench.form = bench.enemy != nullptr ? bench.enemy->GetForm() : nullptr;
        if (bench.enemy != nullptr) {
            bench.enemy->SetMaxHitPoints(100.0f);
            bench.enemy->SetHitPoints(100.0f);
        }
        bench.Frame();
    }
    // A fatal failure here keeps the test body from running, so the tests may use Form() without a
    // null check.
    void SetUp() override { ASSERT_NE(Form(), nullptr); }
    EnemyForm_PTERANODON* Form() { return dynamic_cast<EnemyForm_PTERANODON*>(bench.form); }
    // Looks only at nodes linked directly under the body's scene node. A body without an owner
    // gives an empty list.
    static std::vector<PlixEffect*> SparksOn(RigidBody* body) {
        std::vector<PlixEffect*> found;
        auto* owner = dynamic_cast<SceneObj*>(GetGrabableOwner(body));
        if (owner == nullptr || owner->GetNode() == nullptr) return found;
        owner->GetNode()->ForEachLinkedChild([&found](::SceneNode* child) {
            if (auto* effect = dynamic_cast<PlixEffect*>(child->GetObject())) found.push_back(effect);
        });
        return found;
    }

    FormBench bench{PteranodonBenchOptions()};
};

// Draws 0 to 50 give effect 221, which makes 51 of them, and 51 to 99 give 220. The two checks
// below pin that border.
TEST(PteranodonSpark, FiftyOneDrawsOfAHundredPickTheRandomSpark) {
    int32_t random = 0;
    for (int32_t draw = 0; draw < 100; ++draw) random += PteranodonSparkEffect(draw) == 221 ? 1 : 0;
    EXPECT_EQ(random, 51);
    EXPECT_EQ(PteranodonSparkEffect(50), 221);
    EXPECT_EQ(PteranodonSparkEffect(51), 220);
}

// Parts 483 and 490 both lie 390 above their node, but 477 maps to 115, so the nodes have to come
// from the table and not from a formula.
TEST_F(PteranodonFormTest, ThirtyEightBodiesAndTheTableNodes) {
    EXPECT_EQ(Form()->GetPartBodies().size(), static_cast<size_t>(kPteranodonPartCount));
    EXPECT_EQ(Form()->GetBodyPartNode(483), 93);
    EXPECT_EQ(Form()->GetBodyPartNode(490), 100);
    EXPECT_EQ(Form()->GetBodyPartNode(477), 115);
    EXPECT_EQ(Form()->GetBodyPartNode(19), 55);
    EXPECT_FALSE(bench.enemy->IsKillable());
    EXPECT_TRUE(EnemyFormFactory::GetInstance()->IsRegistered(kPteranodonTypeId));
}

TEST_F(PteranodonFormTest, APlayersShotSparksLaterAndShowsTheMarkOtherShotsNothing) {
    bench.Frame();
    RigidBody* pelvis = Form()->GetPartBodies().at(0);
    const D3DXVECTOR3 at = pelvis->GetPosition();
    Contact hit{};
    ASSERT_TRUE(bench.Probe(at.x, at.y, &hit));
    // The ray is aimed at the pelvis but may meet another volume in front of it, so sparks are
    // looked for on the body that was really hit.
    RigidBody* struck = hit.secondBody;
    // Comes before the player's shot, while the mark's show time is still 0. The null record means
    // that the kind of shot has to be checked before the record is read.
    Form()->OnShot(1, hit, nullptr);
    EXPECT_TRUE(SparksOn(struck).empty()) << "no spark for another kind";
    EXPECT_EQ(Form()->GetAllyShieldMark()->GetShowTime(), 0.0f);
    ASSERT_TRUE(bench.Fire(at.x, at.y, testsupport::BenchShot(0, 90.0f), RAYCAST_TYPE_PLAYER));
    EXPECT_EQ(bench.enemy->GetHitPoints(), 100.0f);
    EXPECT_GT(Form()->GetAllyShieldMark()->GetShowTime(), 0.0f);
    const auto sparks = SparksOn(struck);
    ASSERT_EQ(sparks.size(), 1u);
    EXPECT_EQ(sparks[0]->m_TimeScaler, SpeederNOGS::GetInstance());
}

}  // namespace
