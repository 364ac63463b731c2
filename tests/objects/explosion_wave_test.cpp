/*
 * Exercises the explosion wave as a scene object: how its radius grows by frames, when it leaves
 * the scene, which energy, id and budgets it gets, and how it acts on fragments, enemies and
 * breakable props. The fixture hangs a wave on its own node, places targets at known distances and
 * steps frames through the rig. Results are read from the wave, from the push lists of the
 * fragments and from the waves the test enemy records. Stage and scene come from a fake game
 * manager, so a test sets them before it creates the wave they should shape.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "enemy/enemy.h"
#include "enemy/enemy_mgr_services.h"
#include "framework/task/ml_task.h"
#include "framework/task/ml_task_system.h"
#include "game/data_mgr.h"
#include "game/script_globals.h"
#include "objects/article_enums.h"
#include "objects/breakables/breakable_obj_mgr_entries.h"
#include "player/special/explosion_wave.h"
#include "render/compositor/composition_technique.h"
#include "render/compositor/compositor_factory.h"
#include "render/compositor/compositor_mgr.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scene/node/scene_node.h"
#include "scenegfx/math/ka_matrix.h"
#include "scenegfx/math/ka_random.h"
#include "support/enemy/test_form.h"
#include "support/game/fake_managers.h"
#include "support/objects/breakable_rig.h"
#include "support/vfx/shock_wave_switch.h"
#include "vfx/effect/effect_unit_pool.h"
#include "vfx/effect/plix_effect.h"
#include "vfx/objects/fragment.h"
#include "vfx/objects/fragment_mgr.h"

namespace {

using testsupport::BreakableRig;

// SetUp registers the test form under this type, which is how EnemyAt gets a form that can record
// waves.
constexpr int32_t kEnemyType = 2;
constexpr int32_t kArticleDrum = objects::ARTICLE_TYPE_DRUMCAN;
constexpr int32_t kFinishingEffect = 253;

// Holds one reference to each fragment and enemy its helpers create, so their state can still be
// read after the scene or a manager has dropped them.
class ExplosionWaveTest : public testing::Test {
protected:
    void SetUp() override {
        m_Rig = std::make_unique<BreakableRig>();
        m_Rig->DifficultyTable("BreakableOildrum", 0.0f, 0.0f, 30);
        // Stage 1 is the default, so a test that wants the third stage's behaviour has to set
        // stage 2 itself.
        m_Game.stage = 1;
        ExplosionWave_ResetForTest();
        testsupport::RegisterTestForm(kEnemyType);
    }
    void TearDown() override {
        for (Fragment* fragment : m_Fragments) fragment->Release();
        for (Enemy* enemy : m_Enemies) enemy->Grabable::Release();
        EnemyMgr_RemoveAllEnemies();
        testsupport::UnregisterTestForm(kEnemyType);
        // The rig is declared before m_Game and would otherwise be destroyed after it; the
        // explicit reset ends it while the fake game manager still exists.
        m_Rig.reset();
    }
    // A wave on its own node at x on the axis; the scene holds it.
    ExplosionWave* Wave(int32_t kind, float maxRadius, float growth, float x = 0.0f) {
        KaMatrix at;
        KaMatrixIdentity(&at);
        // Element 12 is the x translation of the flat row-vector matrix.
        at.m[12] = x;
        auto* node = new SceneNode(SceneMgr_GetRootNode(), at);
        auto* wave = new ExplosionWave(1, kind, 40.0f, maxRadius, growth);
        node->Attach(wave);
        // Both creation references are given up once the wave is attached, so the returned pointer
        // is borrowed. After the wave leaves the scene it may be compared through Alive but not
        // dereferenced.
        wave->Release();
        node->Release();
        return wave;
    }
    // Compares addresses against the waves now in the scene and never reads through the argument,
    // so it can be asked about a wave that is already gone.
    static bool Alive(const ExplosionWave* wave) {
        for (ExplosionWave* live : BreakableRig::SceneObjects<ExplosionWave>())
            if (live == wave) return true;
        return false;
    }
    // A fragment without a body at the point, kept by the test.
    Fragment* FragmentAt(float x) {
        KaMatrix at;
        KaMatrixIdentity(&at);
        at.m[12] = x;
        auto* node = new SceneNode(SceneMgr_GetRootNode(), at);
        auto* fragment = new Fragment(nullptr, 0);
        node->Attach(fragment);
        // The node's creation reference is dropped here, but the fragment's is kept in m_Fragments
        // until TearDown releases it.
        node->Release();
        m_Fragments.push_back(fragment);
        return fragment;
    }
    // An enemy of the test form drawing a cube, its waves recorded.
    testsupport::TestForm* EnemyAt(int32_t id, float x) {
        EnemyMgr_SpawnEnemy(id, kEnemyType, nullptr, 0, 0, 0, 1, x, 0, 0, 1, -1);
        testsupport::TestForm* form = testsupport::LastTestForm();
        // Null lets the calling test stop at its own assertion instead of crashing here.
        if (form == nullptr) return nullptr;
        form->SetModel(DataMgr_CreateObject3D(0, 0), 1);
        form->recordWaves = true;
        form->GetEnemy()->SetEnergyWaveDamage(1);
        form->GetEnemy()->SetViewCheck(0);
        form->GetEnemy()->Grab();
        m_Enemies.push_back(form->GetEnemy());
        return form;
    }
    // One frame with every fragment registered ahead of the wave.
    void Frame() {
        // Registration is repeated before each frame. A test that wants just some fragments
        // registered calls FragmentMgr_Register itself and steps m_Rig directly.
        for (Fragment* fragment : m_Fragments) FragmentMgr_Register(fragment);
        m_Rig->Frame();
    }

    void Frames(int32_t count) {
        for (int32_t i = 0; i < count; ++i) Frame();
    }
    // Returns a copy, so later frames do not change what a test has already collected.
    static std::vector<FragmentPush> Pushes(const Fragment* fragment) {
        return {fragment->GetPushes().begin(), fragment->GetPushes().end()};
    }

    std::unique_ptr<BreakableRig> m_Rig;
    testsupport::FakeGameMgr m_Game;
    std::vector<Fragment*> m_Fragments;
    std::vector<Enemy*> m_Enemies;
};

TEST_F(ExplosionWaveTest, GrowsInRealTimeToItsRadiusAndThenWaitsForItsEffect) {
    ExplosionWave* plain = Wave(1, 6.0f, 1.0f);
    // This twin stands 100 units away and differs in carrying an effect, which is what keeps it in
    // the scene after it is fully grown.
    ExplosionWave* shown = Wave(1, 6.0f, 1.0f, 100.0f);
    shown->AttachEffect(DataMgr_GetCameraMotion(kCommonEffectBank, kFinishingEffect));
    ASSERT_NE(shown->GetEffect(), nullptr);
    EXPECT_NE(shown->GetEffect()->GetDrawLayer(), 13) << "channel 13 is the third stage's";
    std::vector<float> radii;
    for (int32_t i = 0; i < 6; ++i) {
        Frame();
        radii.push_back(plain->GetRadius());
    }
    EXPECT_EQ(radii, (std::vector<float>{1, 2, 3, 4, 5, 6}));
    // Reaching radius 6 in the sixth frame does not remove the wave yet; it is gone after the
    // seventh, so its radius must not be read from then on.
    EXPECT_TRUE(Alive(plain));
    Frame();
    EXPECT_FALSE(Alive(plain)) << "6 frames of growth, then it leaves";
    m_Rig->Frames(10);
    EXPECT_FALSE(shown->GetEffect()->IsFinished());
    EXPECT_TRUE(Alive(shown)) << "its effect still plays";
    EXPECT_FLOAT_EQ(shown->GetRadius(), 6.0f);
}

// Channel 13 is the soft-particle channel: it takes effects while that technique is on.
class SoftParticles final : public CompositionTechnique {
public:
    explicit SoftParticles(CompositorManager* manager) : CompositionTechnique(manager, kSoftParticleType) {}
    static constexpr int32_t kSoftParticleType = 9;

protected:
    void BuildPasses() override {}
};

CompositionTechnique* MakeSoftParticles(CompositorManager* manager) { return new SoftParticles(manager); }

TEST_F(ExplosionWaveTest, AnEffectInTheThirdStageDrawsOnChannelThirteen) {
    // The factory table outlives the test, so the previous entry is kept and put back at the end.
    const CompositionTechniqueFactory saved = CompositorFactory_Replace(SoftParticles::kSoftParticleType, MakeSoftParticles);
    MlTaskSystem tasks;
    CompositorManager* compositor = CompositorMgr_Create(new MlTask(&tasks));
    ASSERT_NE(compositor, nullptr);
    ASSERT_NE(compositor->AddTechnique(SoftParticles::kSoftParticleType, -1), nullptr);
    // The technique stays on for both rounds, so the change from channel 13 to 11 comes from the
    // stage alone.
    for (const int32_t stage : {2, 1}) {
        m_Game.stage = stage;
        ExplosionWave* wave = Wave(0, 3.0f, 1.0f);
        wave->AttachEffect(DataMgr_GetCameraMotion(kCommonEffectBank, kFinishingEffect));
        ASSERT_NE(wave->GetEffect(), nullptr);
        EXPECT_EQ(wave->GetEffect()->GetDrawLayer(), stage == 2 ? 13 : 11) << stage;
    }
    // The compositor goes before its factory entry is restored and before the local task system is
    // destroyed at the end of the scope.
    delete compositor;
    CompositorFactory_Replace(SoftParticles::kSoftParticleType, saved);
}

// A plain test for having reached the radius would never succeed here: a growth of 0 stays put, -1
// moves away from 6, and comparisons with NaN are false. All four waves must still be gone after
// two frames.
TEST_F(ExplosionWaveTest, AWaveThatCannotGrowEndsAsIfItHadReachedItsRadius) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    ExplosionWave* still = Wave(0, 6.0f, 0.0f);
    ExplosionWave* shrinking = Wave(0, 6.0f, -1.0f);
    ExplosionWave* unknown = Wave(0, 6.0f, nan);
    ExplosionWave* endless = Wave(0, nan, 1.0f);
    m_Rig->Frames(2);
    for (ExplosionWave* wave : {still, shrinking, unknown, endless}) EXPECT_FALSE(Alive(wave));
}

TEST_F(ExplosionWaveTest, EnergyIdsAndPropBudgetsFollowKindAndStage) {
    SetScriptGlobalNumber("SHOCKWAVE_ENERGE", 33);
    // Ids are checked relative to this value, since each wave created below takes the next one.
    const int32_t first = ExplosionWave_PeekNextId();
    struct Case {
        int32_t kind, stage, scene;
        float energy;
        int32_t breakableBudget;
    };
    // Energy follows the kind: 100, 8, the script global (33 here) and 0 for kinds 0 to 3. The
    // prop budget follows the place: 2 in stage 2 for scenes 0 and 2, but 15 in scene 3 of that
    // stage and in the other stages listed.
    const Case cases[] = {{0, 1, 0, 100, 15}, {1, 2, 2, 8, 2}, {2, 2, 0, 33, 2}, {3, 2, 3, 0, 15}, {1, 0, 1, 8, 15}};
    int32_t n = 0;
    for (const Case& c : cases) {
        m_Game.stage = c.stage;
        m_Game.scene = c.scene;
        ExplosionWave* wave = Wave(c.kind, 1.0f, 1.0f);
        EXPECT_FLOAT_EQ(wave->GetEnergy(), c.energy) << c.kind;
        EXPECT_EQ(wave->GetBreakableBudget(), c.breakableBudget) << c.stage << " " << c.scene;
        EXPECT_EQ(wave->GetWaveId(), first + n++);
    }
    // Of the four kinds, 2 takes its loss from this global; the others keep 5, 5 and 0.
    SetScriptGlobalNumber("SHOCKWAVE_ENERGE_LOSE", 1.5);
    EXPECT_EQ((std::vector<float>{ExplosionWave_GetEnergyLoss(0), ExplosionWave_GetEnergyLoss(1),
                                  ExplosionWave_GetEnergyLoss(2), ExplosionWave_GetEnergyLoss(3)}),
              (std::vector<float>{5.0f, 5.0f, 1.5f, 0.0f}));
}

TEST_F(ExplosionWaveTest, ThePushFallsLinearlyWithTheRadiusTimesTheSeededMass) {
    SetScriptGlobalNumber("ENEMY_ENERGY_WAVE_RANDOM_MASS", 2);
    // Fragments register only while a shock wave exists. A fresh fragment at the centre takes each
    // frame's push and, running after the wave, loses its first 5 at once.
    testsupport::ShockWaveSwitch shockWave;
    shockWave.Set(true);
    ExplosionWave* wave = Wave(0, 4.0f, 1.0f);
    for (int32_t frame = 1; frame <= 4; ++frame) {
        SCOPED_TRACE(frame);
        // A new fragment per frame keeps its list down to that frame's push. Earlier ones stay in
        // the scene but are not registered again, because the loop steps m_Rig directly.
        Fragment* fragment = FragmentAt(0.0f);
        FragmentMgr_Register(fragment);
        // Seeding, drawing the mass and seeding again with the same value makes the wave draw that
        // same mass during the frame.
        KaMathSeed(100 + static_cast<uint32_t>(frame));
        const float mass = KaMathRandFloat(2.0f);
        KaMathSeed(100 + static_cast<uint32_t>(frame));
        m_Rig->Frame();
        // The radius equals the frame number, so the share runs 0.75, 0.5, 0.25 and exactly 0.
        // With a mass of 1, frame 1 would leave 100 * 0.75 - 5 = 70.
        const float share = 1.0f - static_cast<float>(frame) / 4.0f;
        const std::vector<FragmentPush> pushes = Pushes(fragment);
        if (share == 0.0f) {
            for (const FragmentPush& push : pushes) EXPECT_LE(push.energy, 0.0f) << "nothing at the full radius";
            continue;
        }
        ASSERT_EQ(pushes.size(), 1u);
        EXPECT_NEAR(pushes[0].energy, 100.0f * mass * share - 5.0f, 1e-4f);
        EXPECT_EQ(pushes[0].serial, wave->GetWaveId());
        EXPECT_EQ(pushes[0].kind, 0);
    }
}

TEST_F(ExplosionWaveTest, EnemiesComeBeforeArticlesAndTheBudgetCarriesOverFrames) {
    // The article shares the enemy's place: both are reached in the same frame.
    testsupport::TestForm* enemy = EnemyAt(1, 3.0f);
    ASSERT_NE(enemy, nullptr);
    testsupport::TestArticle* near = m_Rig->AddTestArticle(1, kArticleDrum, 0, KaVector{3.0f, 0.0f, 0.0f, 1.0f});
    testsupport::TestArticle* far = m_Rig->AddTestArticle(2, kArticleDrum, 0, KaVector{0.0f, 8.0f, 0.0f, 1.0f});
    m_Rig->Frame();
    ExplosionWave* wave = Wave(1, 10.0f, 1.0f);
    int32_t frames = 0;
    // The frame of contact is not fixed in advance, so the loop waits for the first recorded wave.
    // Ten frames cover the full radius, and a miss then fails the assertion below.
    while (enemy->waves.empty() && frames < 10) {
        Frame();
        ++frames;
    }
    ASSERT_EQ(enemy->waves.size(), 1u);
    EXPECT_EQ(enemy->waves[0].reaction, 1) << "the enemy manager spends the budget of 0 first";
    EXPECT_EQ(enemy->waves[0].waveId, wave->GetWaveId());
    EXPECT_EQ(enemy->waves[0].kind, 1);
    // The enemy took the budget from 0 to -1, which is why both articles later report a source of
    // 0.
    EXPECT_EQ(wave->GetHitBudget(), -1);
    Frame();
    EXPECT_TRUE(near->IsDestroyed());
    EXPECT_EQ(near->GetEnergyWaveSource(), 0) << "no budget left for the article";
    // With the loop's first frame and the one above, at least ten frames have now run, so the wave
    // has passed the far article at distance 8. The wave itself may be gone and is not read again.
    Frames(8);
    EXPECT_TRUE(far->IsDestroyed());
    EXPECT_EQ(far->GetEnergyWaveSource(), 0) << "the budget stays spent in later frames";
}

TEST_F(ExplosionWaveTest, AShotDrumsWaveReachesTheOtherPropsAsItGrows) {
    BreakableObjMgr_AddOildrum(1, 0.0f, 0, 0, 0, 0, 0, 0);
    BreakableObjMgr_AddOildrum(2, 4.5f, 0, 0, 0, 0, 0, 0);
    BreakableObj* far = m_Rig->Only(2);
    ASSERT_NE(far, nullptr);
    // The extra reference keeps the drum readable for IsDead after the wave has destroyed it.
    far->Grab();
    m_Rig->Frame();
    ASSERT_TRUE(m_Rig->ShootProp(0.0f, 0.75f, 0, 10.0f));
    ASSERT_EQ(BreakableRig::SceneObjects<ExplosionWave>().size(), 1u);
    // The second drum stands at 4.5, between the radius of 3 after these frames and the 6 after
    // three more.
    m_Rig->Frames(3);
    EXPECT_FALSE(far->IsDead()) << "radius 3";
    m_Rig->Frames(3);
    EXPECT_TRUE(far->IsDead()) << "the growing wave got there";
    far->Release();
}

}  // namespace
