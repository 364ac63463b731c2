/*
 * Covers what sets the cannon kinds apart (firing side, damage, sound order) and the motions their
 * models play. A test makes a cannon through the enable or show calls, which fill the global slot
 * g_CobotWeapon, then steps frames or sets the state by hand to skip a wait. A cannon goes from
 * hidden through deploy to ready, each shot takes it through recoil, and losing the aim or hiding
 * it leads through retract back to hidden. Both players have to play and aim close together for it
 * to deploy and fire by itself, so SetUp joins both and points both guns at one spot. The slot
 * must be emptied between cannons, since some kinds are not created while another is active.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "game/data_mgr.h"
#include "game/script_globals.h"
#include "game/script_mgr.h"
#include "player/cannon/cobot_cannons.h"
#include "player/cannon/cobot_weapon_entries.h"
#include "player/cannon/zkn_cannon_bullet.h"
#include "player/firing_fixture.h"
#include "scene/entity/entity_obj.h"
#include "support/game/bank_fixture.h"
#include "support/game/textured_model_bank.h"
#include "support/scene/entity_fixture.h"

namespace playertest {
namespace {

class CobotCannonsTest : public FiringTest {
protected:
    void SetUp() override {
        FiringTest::SetUp();
        Create();
        Join(0);
        Join(1);
        m_Gun[0] = GunInput{128, 128, false};
        m_Gun[1] = GunInput{128, 128, false};
        Step();
        SetScriptGlobalNumber("PLAYER_ATTACK_SPHERE_CAST_RADIUS", 0);
    }
    void TearDown() override {
        CobotWeapon_ResetForTest();
        FiringTest::TearDown();
    }
    // Motions of `lengths` frames at their indices of the bank (a short motion elsewhere).
    void LoadMotions(testsupport::BankFolder& folder, int32_t bank, const std::vector<std::pair<int32_t, float>>& lengths) {
        // Entry 0 is the texture, so motions start at 1 and their place in the list is their index
        // in the bank.
        std::vector<testsupport::Bytes> list = {testsupport::BankTextureEntry(0xFF)};
        for (int32_t i = 1; i <= 18; ++i) {
            float length = 2.0f;
            for (const auto& [index, frames] : lengths) {
                if (index == i) length = frames;
            }
            list.push_back(testsupport::BankEntry("KMOT", testsupport::MakeTranslationMotion(0, length, 1.0f)));
        }
        testsupport::LoadBankNow(folder, bank, {list});
    }
    // The shot and shell-launch sounds in the order played.
    std::vector<int32_t> ShotSounds() const {
        std::vector<int32_t> order;
        for (const Cue& cue : m_Sounds.cues) {
            if (cue.id == static_cast<int32_t>(kCobotShotSE) || cue.id == static_cast<int32_t>(kCannonShellLaunchSE)) {
                order.push_back(cue.id);
            }
        }
        return order;
    }
    // Steps with the trigger of player 0 held until the active cannon has fired `shots` times.
    void FireShots(int32_t shots) {
        m_Gun[0].shot = true;
        const int32_t id = static_cast<int32_t>(kCobotShotSE);
        // The count takes in shot sounds already recorded, so the cues must be cleared before a
        // second use. The cap of 50 steps a shot ends the loop if the cannon does not fire.
        for (int32_t i = 0; i < shots * 50 && m_Sounds.Count(id) < shots; ++i) {
            Step();
            // Skip recoil and reload: the next frame in ready fires again.
            if (g_CobotWeapon->GetState() == COBOT_RECOIL) g_CobotWeapon->SetState(COBOT_READY);
        }
        m_Gun[0].shot = false;
    }
};

TEST_F(CobotCannonsTest, TheTwoSidedCannonAlternatesOnMostShotsWithItsOwnGenerator) {
    CobotWeapon_EnableCWCannonHuman(true, -0.9f);
    auto* cannon = static_cast<CragwheelCannonObj_Human*>(g_CobotWeapon);
    cannon->SeedFireSide(7);
    // -1 means that no shot has chosen a side yet.
    ASSERT_EQ(cannon->GetFireSide(), -1);
    // Deploying takes about 40 frames, so 45 are enough to reach ready.
    for (int32_t i = 0; i < 45 && cannon->GetState() != COBOT_READY; ++i) Step();
    ASSERT_EQ(cannon->GetState(), COBOT_READY);
    std::vector<int32_t> sides;
    m_Gun[0].shot = true;
    for (int32_t i = 0; i < 400 && sides.size() < 200; ++i) {
        Step();
        // A shot shows as the change to recoil. Setting ready again skips the recoil and reload
        // wait, which lets 200 shots fit into 400 steps.
        if (cannon->GetState() == COBOT_RECOIL) {
            sides.push_back(cannon->GetFireSide());
            cannon->SetState(COBOT_READY);
        }
    }
    ASSERT_EQ(sides.size(), 200u);
    int32_t alternations = 0;
    // 200 shots make 199 neighbouring pairs. More than 170 must change side, and fewer than 199
    // means that at least one side was repeated. The fixed seed keeps the result the same on each
    // run.
    for (size_t i = 1; i < sides.size(); ++i) alternations += sides[i] != sides[i - 1] ? 1 : 0;
    EXPECT_GT(alternations, 170);
    EXPECT_LT(alternations, 199);
}

TEST_F(CobotCannonsTest, TheFirstSideIsRandom) {
    bool seen[2] = {false, false};
    for (uint32_t seed = 1; seed <= 16; ++seed) {
        // Without the reset the enable call would keep the cannon of the previous seed, as this
        // kind is created only into an empty slot.
        CobotWeapon_ResetForTest();
        CobotWeapon_EnableCWCannonHuman(true, -0.9f);
        auto* cannon = static_cast<CragwheelCannonObj_Human*>(g_CobotWeapon);
        cannon->SeedFireSide(seed);
        cannon->SetState(COBOT_READY);
        m_Gun[0].shot = true;
        Step();
        ASSERT_EQ(cannon->GetState(), COBOT_RECOIL);
        // The side is a valid index only after a shot, since it is -1 before; the assertion above
        // makes sure that one was fired.
        seen[cannon->GetFireSide()] = true;
    }
    EXPECT_TRUE(seen[0] && seen[1]);
}

TEST_F(CobotCannonsTest, OnlyTheTwoSidedCannonHandsAWholeNumberDamage) {
    // The value has a fraction on purpose: a cannon that hands on a whole number shows 12, the
    // others 12.5.
    ASSERT_TRUE(RunScriptString("CO_ATTACK_NPC_BULLET_DAMAGE = 12.5"));
    struct Case {
        // The entries differ in their parameters, so lambdas without captures wrap them into one
        // plain function type.
        void (*create)();
        float damage;
    };
    const Case cases[] = {
        {[] { CobotWeapon_EnableCWCannonHuman(true, -0.9f); }, 12.0f},
        {[] { CobotWeapon_EnableZKNCannon(true); }, 12.5f},
        {[] { CobotWeapon_EnableZKNCannonRobot(true); }, 12.5f},
        {[] { CobotWeapon_EnableVlCannonCar(true); }, 12.5f},
        {[] { CobotWeapon_EnableVlCannonHuman(true, 0.2f); }, 12.5f},
        {[] { CobotWeapon_EnableCWCannonCar(true); }, 12.5f},
    };
    for (const Case& c : cases) {
        CobotWeapon_ResetForTest();
        c.create();
        ASSERT_NE(g_CobotWeapon, nullptr);
        EXPECT_FLOAT_EQ(g_CobotWeapon->ShotDamage(), c.damage) << "kind " << g_CobotWeapon->GetKind();
    }
}

TEST_F(CobotCannonsTest, AShotLaunchesAShellWithItsSoundsInTheClassOrder) {
    CobotWeapon_EnableCWCannonHuman(true, -0.9f);
    g_CobotWeapon->SetState(COBOT_READY);
    FireShots(1);
    // The two-sided form plays its shot sound before the shell's launch sound.
    EXPECT_EQ(ShotSounds(), (std::vector<int32_t>{static_cast<int32_t>(kCobotShotSE), static_cast<int32_t>(kCannonShellLaunchSE)}));
    CobotWeapon_ResetForTest();
    // The first cannon's shot would otherwise count as the second one's, and FireShots would
    // return without a step.
    m_Sounds.cues.clear();
    CobotWeapon_EnableZKNCannon(true);
    g_CobotWeapon->SetState(COBOT_READY);
    FireShots(1);
    EXPECT_EQ(ShotSounds(), (std::vector<int32_t>{static_cast<int32_t>(kCannonShellLaunchSE), static_cast<int32_t>(kCobotShotSE)}));
}

TEST_F(CobotCannonsTest, LosingTheAimMidDeployRetractsFromTheReachedFrame) {
    testsupport::BankFolder folder;
    LoadMotions(folder, 5, {{9, 81.0f}, {11, 41.0f}});
    CobotWeapon_EnableZKNCannon(true);
    EntityObj* model = g_CobotWeapon->GetSide(0).model;
    // Eleven frames end well inside the deploy, so the model stands partly unfolded when the aim
    // is lost.
    Steps(11);
    ASSERT_EQ(g_CobotWeapon->GetState(), COBOT_DEPLOY);
    // Read before the aim is lost, because the next step leaves the state this progress belongs
    // to.
    const float progress = g_CobotWeapon->GetProgress();
    EXPECT_GT(progress, 0.0f);
    EXPECT_LT(progress, 1.0f);
    // The guns point at opposite edges, far beyond the distance at which the cannon stays usable.
    m_Gun[0].x = 255;
    m_Gun[1].x = 0;
    Step();
    ASSERT_EQ(g_CobotWeapon->GetState(), COBOT_RETRACT);
    EXPECT_EQ(model->GetMotion(), DataMgr_GetNodeMotion(5, 11));
    const float last = model->GetMotionLastFrame();
    // The speed is chosen so that the whole retract motion would take ten frames, whatever its
    // length.
    EXPECT_FLOAT_EQ(model->GetMotionSpeed(), last / 10.0f);
    // The model is walked before the cannon: the retract still stands where it began.
    EXPECT_NEAR(model->GetMotionFrame(), last * (1.0f - progress), 1e-3f);
}

TEST_F(CobotCannonsTest, TheTwoSidedRetractWaitsForBothModels) {
    testsupport::BankFolder folder;
    // Only the right side has its motions: the left one counts as finished at once.
    LoadMotions(folder, 6, {{11, 41.0f}, {13, 41.0f}});
    CobotWeapon_ShowCWCannonHuman(true, -0.9f);
    for (int32_t i = 0; i < 45 && g_CobotWeapon->GetState() != COBOT_READY; ++i) Step();
    ASSERT_EQ(g_CobotWeapon->GetState(), COBOT_READY);
    // Hiding changes the state within the call, so the frames counted below are the retract's own.
    CobotWeapon_ShowCWCannonHuman(false, 0.0f);
    ASSERT_EQ(g_CobotWeapon->GetState(), COBOT_RETRACT);
    int32_t frames = 0;
    while (g_CobotWeapon->GetState() == COBOT_RETRACT && frames < 30) {
        Step();
        ++frames;
    }
    EXPECT_EQ(g_CobotWeapon->GetState(), COBOT_HIDDEN);
    // The right model needs ten frames for its motion, while the left is done at once. A cannon
    // that waited for just one of them would be hidden sooner.
    EXPECT_GE(frames, 10);
}

}  // namespace
}  // namespace playertest
