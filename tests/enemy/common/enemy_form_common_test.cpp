/*
 * Checks the common enemy form by creating enemies from script parameters, calling procedures by
 * number and looking at what appears in the scene. Parameters travel through the script globals
 * EX_PARAM_NUM and EX_PARAM1 onwards, so they have to be written before the create or the call
 * that reads them. The form then makes bullets, effects, marks and weapons, which the tests find
 * by walking scene nodes and by counting recorded sounds. World matrices are refreshed by running
 * a frame, so most tests run one before they compare places. The last tests cover the walking dust
 * and the puff effect it raises.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "enemy/common/enemy_form_common.h"
#include "enemy/common/soldier_moving_dust.h"
#include "enemy/common/unrotatable_effect.h"
#include "enemy/enemy.h"
#include "enemy/enemy_form_factory.h"
#include "enemy/enemy_mgr.h"
#include "enemy/enemy_proc.h"
#include "enemy/vehicle/ground_effect_generator_car.h"
#include "enemy/weapon/bullet.h"
#include "enemy/weapon/weapon_light_gun_e08.h"
#include "game/data_mgr.h"
#include "game/script_mgr.h"
#include "objects/attack_mark/attack_mark.h"
#include "objects/attack_mark/attack_mark_updater.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scene/node/entity_node_binder.h"
#include "scene/node/scene_node.h"
#include "scenegfx/math/ka_matrix.h"
#include "scenegfx/math/ka_random.h"
#include "scenegfx/model/ka_model.h"
#include "scenegfx/model/ka_object3d.h"
#include "support/enemy/weapon_rig.h"
#include "support/framework/print_capture.h"
#include "support/game/fake_managers.h"
#include "support/game/textured_model_bank.h"
#include "support/scene/entity_fixture.h"
#include "support/vfx/effect_rig.h"
#include "vfx/effect/plix_effect_variants.h"

using namespace enemy;

namespace {

// This bank holds a single model, number 0, whose node n sits at x = n. Expected places can be
// read off from that: a muzzle at x = 35 is node 35.
constexpr int32_t kNodeModelBank = 5;
constexpr int32_t kNodeCount = 50;
constexpr int32_t kMotionBank = 6;
constexpr int32_t kShotSound = 0x70004;

float Length(float x, float y, float z) {
    return std::sqrt(x * x + y * y + z * z);
}

class CommonFormTest : public ::testing::Test {
protected:
    // The banks and the form's registration come before any enemy is created. The seed is fixed so
    // that random choices, such as which of two gun sounds plays, fall the same way on each run.
    void SetUp() override {
        std::map<int32_t, std::vector<uint8_t>> sets;
        for (int32_t entry : {200, 285, 336, 396, 397, 398, 399, 400, 406, 413, 418})
            sets[entry] = testsupport::FinishingEffectSet(entry, 1000.0f);
        ASSERT_TRUE(m_Effects.LoadCommonBank(sets));
        // Model 0 of bank 0 is the common model, with three nodes, that stands in when the
        // script's model cannot be used. The tests tell the two apart by node count, 3 against 50.
        testsupport::LoadBankNow(m_Effects.Folder(), 0,
                                 {{testsupport::BankEntry("KMDL", testsupport::MakeCubeModel())}});
        testsupport::LoadBankNow(
            m_Effects.Folder(), kNodeModelBank,
            {{testsupport::BankEntry("KMDL", testsupport::MakeManyNodeCubeModel(kNodeCount))}});
        EnemyForm_COMMON_Register();
        Script(
            "ENEMY_HP_FACTOR_TWO_PLAYER = 1 ENEMY_COMMON_HP = 100 ENEMY_COMMON_HIT_BY_ENERGY_WAVE_PERCENT = "
            "10");
        KaMathSetIntSeed(5, 0);
    }
    // The enemies go before the scene is shut down, while what they hang on still exists. The
    // qualified call picks Grabable's own Release.
    void TearDown() override {
        for (Enemy* enemy : m_Enemies) enemy->Grabable::Release();
        m_Effects.ShutDownScene();
    }
    // A failed assertion returns from this function only; the calling test is marked as failed but
    // goes on.
    static void Script(const std::string& text) { ASSERT_TRUE(RunScriptString(text.c_str())) << text; }
    // EX_PARAM_NUM and EX_PARAM1.. for the next create or call.
    static void ExParams(const std::vector<double>& values) {
        std::string text = "EX_PARAM_NUM = " + std::to_string(values.size());
        for (size_t i = 0; i < 16; ++i)
            text += " EX_PARAM" + std::to_string(i + 1) + " = " +
                    (i < values.size() ? std::to_string(values[i]) : "nil");
        Script(text);
    }
    // Ids start at 20 and follow the list's size, which only grows during a test, so they stay
    // distinct. The list holds the reference that TearDown releases; callers must not release the
    // enemy themselves. Registration lets a procedure find an enemy by its id, as a shot at a
    // target needs.
    Enemy* Make(const std::vector<double>& params = {kNodeModelBank, 0},
                const KaVector& at = KaVector{0, 0, 0, 1}) {
        ExParams(params);
        Enemy* enemy = Enemy::Create(static_cast<int32_t>(m_Enemies.size()) + 20, 0, SceneMgr_GetRootNode(),
                                     at, SceneNodeRotation{}, -1);
        EXPECT_NE(enemy, nullptr);
        if (enemy != nullptr) m_Enemies.push_back(enemy);
        if (enemy != nullptr && g_EnemyMgr != nullptr) g_EnemyMgr->Register(enemy);
        return enemy;
    }
    // The cast is unchecked and the enemy is dereferenced, so this needs a non-null enemy whose
    // form is the common one.
    static EnemyForm_COMMON* FormOf(Enemy* enemy) { return static_cast<EnemyForm_COMMON*>(enemy->GetForm()); }
    // The bullets that are objects of nodes right under the scene root.
    static std::vector<Bullet*> Bullets() {
        std::vector<Bullet*> found;
        SceneMgr_GetRootNode()->ForEachLinkedChild([&found](SceneNode* child) {
            // Nodes marked dead can still be linked until a later frame, so they are left out. The
            // pointers returned are not grabbed and are good only while their bullets stay in the
            // scene.
            if (auto* bullet = dynamic_cast<Bullet*>(child->GetObject());
                bullet != nullptr && !child->IsDead())
                found.push_back(bullet);
        });
        return found;
    }
    int32_t Sounds(int32_t sound) const { return m_Sounds.Count(sound); }

    // Members are destroyed in reverse order, so the effect rig is built before the fakes below it
    // and outlives them.
    testsupport::EffectRig m_Effects;
    testsupport::RecordingSounds m_Sounds;
    testsupport::FakeGameMgr m_Game;
    testsupport::FakePlayerMgr m_Players;
    std::vector<Enemy*> m_Enemies;
};

TEST_F(CommonFormTest, TheModelIsTheScriptsWhenTwoParametersNameOneElseTheCommonModel) {
    struct Case {
        std::vector<double> params;
        int32_t nodes;
    };
    // Fewer than two parameters name no model, and a third one is ignored. The last four pairs
    // that fall back do so because the bank holds only model 0, the bank is not loaded, or the
    // number is out of range.
    const Case cases[] = {
        {{}, 3},
        {{kNodeModelBank}, 3},
        {{kNodeModelBank, 0}, kNodeCount},
        {{kNodeModelBank, 4}, 3},
        {{kNodeModelBank, 0, 9}, kNodeCount},
        {{77, 0}, 3},
        {{9999, 0}, 3},
        {{kNodeModelBank, -5}, 3},
    };
    for (const Case& c : cases) {
        // A new capture for each case, so the text holds only what this creation printed. A form
        // given too few parameters must print no such line.
        testsupport::PrintCapture capture;
        Enemy* enemy = Make(c.params);
        // A script model that cannot be made says so, naming the type, the form, the bank and the
        // model, before the common model stands in.
        const bool named = c.params.size() >= 2 && c.nodes == 3;
        EXPECT_EQ(named, capture.Text().find("form EnemyForm_COMMON") != std::string::npos) << capture.Text();
        if (named) {
            EXPECT_NE(capture.Text().find("(type COMMON, form EnemyForm_COMMON): "), std::string::npos) << capture.Text();
            EXPECT_NE(capture.Text().find("is not loaded"), std::string::npos) << capture.Text();
            EXPECT_NE(capture.Text().find("bank " + std::to_string(static_cast<int32_t>(c.params[0]))),
                      std::string::npos)
                << capture.Text();
            EXPECT_NE(capture.Text().find("model " + std::to_string(static_cast<int32_t>(c.params[1]))),
                      std::string::npos)
                << capture.Text();
        }
        EnemyForm_COMMON* form = FormOf(enemy);
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(form->GetNodeCount(), c.nodes) << c.params.size();
        EXPECT_EQ(form->GetTypeId(), 0);
        EXPECT_EQ(form->GetState(), 0);
        EXPECT_EQ(form->GetName(), "COMMON_" + std::to_string(enemy->GetId()));
        auto* binder = dynamic_cast<EntityNodeBinder*>(form->GetNode());
        ASSERT_NE(binder, nullptr) << "the form follows the placeholder's path node";
        EXPECT_EQ(binder->GetEntity(), enemy->GetPlaceholder());
        EXPECT_EQ(form->GetEntity(3), form);
        EXPECT_FALSE(form->IsHumanoid());
    }
}

TEST_F(CommonFormTest, BodyPartsNameModelNodesInTheirRange) {
    EnemyForm_COMMON* form = FormOf(Make());
    // Parts 0x10000 to 0x1FFFF name node part - 0x10000, so 0x10005 is node 5; anything outside
    // gives node 0. The number is not held against the model's node count: 0x1FFFF gives 0xFFFF
    // although the model has 50 nodes.
    const std::pair<int32_t, int32_t> nodes[] = {{0x10005, 5},      {5, 0},  {0x20000, 0}, {0x10000, 0},
                                                 {0x1FFFF, 0xFFFF}, {-1, 0}, {0xFFFF, 0}};
    for (const auto& [part, node] : nodes) EXPECT_EQ(form->GetBodyPartNode(part), node) << std::hex << part;
    m_Effects.Frame();
    KaMatrix m;
    form->GetBodyPartWorldMatrix(0x10007, &m);
    EXPECT_FLOAT_EQ(m.m[12], 7.0f) << "node 7 sits at x = 7";
    // Plain 7 lies outside the node range, so it means node 0 at x = 0 and not node 7.
    form->GetBodyPartWorldMatrix(7, &m);
    EXPECT_FLOAT_EQ(m.m[12], 0.0f);
    form->GetBodyPartOffsetMatrix(&m, 0x10007);
    EXPECT_FLOAT_EQ(m.m[12], 0.0f);
}

TEST_F(CommonFormTest, AMarkOnAPartReplacesThePreviousOneAndTheDoorMarksHaveTheirAnchors) {
    EnemyForm_COMMON* form = FormOf(Make());
    AttackMarkInfo info;
    info.type = 1;
    info.hp = 10.0f;
    // Queries and removal are tried first on a part with no mark, where they must answer false or
    // do nothing.
    EXPECT_FALSE(form->IsAttackMarkExist(5));
    EXPECT_FALSE(form->IsAttackMarkDefeated(5));
    EXPECT_FALSE(form->IsAttackMarkPlayEnded(5));
    form->RemoveAttackMark(5);
    form->CreateAttackMark(5, info, 0.0f);
    AttackMark* first = form->GetAttackMark(5);
    ASSERT_NE(first, nullptr);
    // Held so that the second mark cannot be created at the first one's address, and so that the
    // first can still be asked for its node after it was replaced.
    first->Grab();
    form->CreateAttackMark(5, info, 0.0f);
    EXPECT_EQ(form->GetAttackMarkCount(), 1u);
    EXPECT_NE(form->GetAttackMark(5), first);
    EXPECT_TRUE(first->GetNode() == nullptr || first->GetNode()->IsDead()) << "the first left the scene";
    first->Release();
    EXPECT_EQ(form->GetAttackMark(5)->m_PartId, 5);
    form->SetAttackMarkLast(5, 3);
    EXPECT_TRUE(form->GetAttackMark(5)->m_LastMark);

    struct Case {
        int32_t part;
        float x, y, z;
    };
    // Only parts 439 and 440 have an offset of their own; 441, just past them, and 0 show that
    // other parts sit at the origin of node 0.
    const Case anchors[] = {
        {439, 407.6f, 252.0f, -96.0f}, {440, 410.05f, 234.47f, -98.38f}, {441, 0, 0, 0}, {0, 0, 0, 0}};
    for (const Case& c : anchors) {
        // Both start with values the call must overwrite, so a form that left them alone would
        // fail the checks.
        EntityObj* entity = nullptr;
        int32_t node = -1;
        KaMatrix matrix;
        form->GetAttackMarkAnchor(c.part, &entity, &node, &matrix);
        EXPECT_EQ(entity, form);
        EXPECT_EQ(node, 0);
        EXPECT_FLOAT_EQ(matrix.m[12], c.x) << c.part;
        EXPECT_FLOAT_EQ(matrix.m[13], c.y) << c.part;
        EXPECT_FLOAT_EQ(matrix.m[14], c.z) << c.part;
        form->CreateAttackMark(c.part, info, 0.0f);
        EXPECT_FLOAT_EQ(form->GetAttackMark(c.part)->GetAnchorMatrix().m[12], c.x) << c.part;
    }
    form->RemoveAttackMark(439);
    EXPECT_FALSE(form->IsAttackMarkExist(439));
}

TEST_F(CommonFormTest, WavesDamageTheMarksOncePerWaveOnlyWhileTheBodyPartsTakeNone) {
    struct Case {
        int32_t bodyPartFlag;
        int32_t markFlag;
        float markHpAfter;  // of 10, after two hits of wave 7 and one of wave 8
        float enemyHpAfter;
    };
    // A wave costs the enemy 10 percent of its 100 hit points on each hit, repeats included: three
    // hits leave 70. A mark loses 1 per wave, so waves 7, 7 and 8 take 2 of its 10. With the body
    // part flag set, the marks keep all 10 even if their own flag is set too.
    const Case cases[] = {
        {0, 1, 8.0f, 100.0f}, {1, 1, 10.0f, 70.0f}, {0, 0, 10.0f, 100.0f}, {1, 0, 10.0f, 70.0f}};
    for (const Case& c : cases) {
        Enemy* enemy = Make();
        enemy->SetEnergyWaveDamage(1);
        enemy->SetBodyPartWaveDamage(c.bodyPartFlag);
        enemy->SetAttackMarkWaveDamage(c.markFlag);
        EnemyForm_COMMON* form = FormOf(enemy);
        AttackMarkInfo info;
        info.type = 1;
        info.hp = 10.0f;
        form->CreateAttackMark(1, info, 0.0f);
        form->CreateAttackMark(2, info, 0.0f);
        // No frame runs in this test, so the marks are made shootable by hand before the waves
        // arrive.
        for (int32_t part : {1, 2}) form->GetAttackMark(part)->GetUpdater()->m_Shootable = 1;
        for (int32_t wave : {7, 7, 8}) form->OnExplosionWaveHit(0, 0.0f, 0.0f, 1.0f, 2, 15.0f, 1.0f, wave, 1);
        for (int32_t part : {1, 2})
            EXPECT_NEAR(form->GetAttackMark(part)->GetHitPoints(), c.markHpAfter, 1e-4f)
                << c.bodyPartFlag << c.markFlag << " part " << part;
        EXPECT_FLOAT_EQ(enemy->GetHitPoints(), c.enemyHpAfter) << c.bodyPartFlag << c.markFlag;
    }
}

TEST_F(CommonFormTest, MotionsStartFromTheirFirstFrameAndBlendOnlyWhenAskedTo) {
    testsupport::LoadBankNow(
        m_Effects.Folder(), kMotionBank,
        {{testsupport::BankEntry("KMOT", testsupport::MakeTranslationMotion(1, 20.0f, 3.0f)),
          testsupport::BankEntry("KMOT", testsupport::MakeTranslationMotion(2, 30.0f, 3.0f))}});
    auto* first = static_cast<KaMotion*>(DataMgr_GetCameraMotion(kMotionBank, 0));
    auto* second = static_cast<KaMotion*>(DataMgr_GetCameraMotion(kMotionBank, 1));
    Enemy* enemy = Make();
    EnemyForm_COMMON* form = FormOf(enemy);
    // A length set beforehand is what shows that a blend of 0 changes nothing: it stays at 4 for
    // the first motion and becomes 10 only when the second asks for it.
    form->SetBlendFrames(4.0f);
    enemy->SetMotion(first, 0, 0);
    EXPECT_EQ(form->GetMotion(), first);
    EXPECT_FLOAT_EQ(form->GetMotionFrame(), first->GetStartFrame());
    EXPECT_FLOAT_EQ(form->GetMotionSpeed(), 1.0f);
    EXPECT_EQ(form->GetBaseSlot(0).loop, 0);
    EXPECT_FLOAT_EQ(form->GetCrossFadeLength(), 4.0f) << "blend 0 keeps the length";
    enemy->SetMotion(second, 10, 1);
    EXPECT_EQ(form->GetBaseSlot(0).loop, 1);
    EXPECT_FLOAT_EQ(form->GetCrossFadeLength(), 10.0f);
    EXPECT_FLOAT_EQ(enemy->GetMaxMotionFrame(), form->GetMotionLastFrame());
    enemy->ResetMotion();
    EXPECT_EQ(form->GetMotion(), nullptr);
}

TEST_F(CommonFormTest, ShotsFlyFromTheirMuzzleNodeToTheirTarget) {
    // The target is made first and placed away from the origin, so a shot that really found it by
    // id differs from one that fell back to the origin.
    Enemy* target = Make({kNodeModelBank, 0}, KaVector{0.0f, 0.0f, -40.0f, 1.0f});
    Enemy* shooter = Make();
    // Brings the node matrices up to date; the muzzles and the target's node are read from them.
    m_Effects.Frame();
    struct Case {
        int32_t proc;
        std::vector<double> params;
        KaVector muzzle;
        KaVector target;
        bool flash;
        int32_t shotSounds;
    };
    const double targetId = target->GetId();
    // Two parameters name an enemy and a body part: 0x10004 is node 4 of the target, at {4, 0,
    // -40}. An unknown enemy or no parameters aim at the origin, while the gun procedures without
    // parameters aim 100 ahead along z, 3.28 + 100 = 103.28. In the long lists EX_PARAM4 to 6
    // shift the muzzle from the node in EX_PARAM7: node 9 and 0.5 give x = 9.5.
    const Case cases[] = {
        {ENEMY_PROC_ZEPHYRKIN_CREATE_A_BULLET_TO, {1, 2, 3}, {35, 0.5f, 0}, {1, 2, 3}, false, 0},
        {ENEMY_PROC_ZEPHYRKIN_CREATE_A_BULLET_TO, {targetId, 0x10004}, {35, 0.5f, 0}, {4, 0, -40}, false, 0},
        {ENEMY_PROC_ZEPHYRKIN_CREATE_A_BULLET_TO, {999, 0}, {35, 0.5f, 0}, {0, 0, 0}, false, 0},
        {ENEMY_PROC_ZEPHYRKIN_CREATE_A_BULLET_TO, {}, {35, 0.5f, 0}, {0, 0, 0}, false, 0},
        {ENEMY_PROC_VALORIN_GUN_CREATE_A_BULLET_TO, {}, {0, 0.42f, 3.28f}, {0, 0.42f, 103.28f}, true, 0},
        {ENEMY_PROC_VALORIN_GUN_CREATE_A_BULLET_TO_POS_WITH_EXPLOSION,
         {5, 6, 7},
         {0, 0.42f, 3.28f},
         {5, 6, 7},
         true,
         1},
        {ENEMY_PROC_VALORIN_JET_CREATE_A_BULLET_TO,
         {5, 6, 7},
         {3 - 0.317f, 3.957f, 0.014f},
         {5, 6, 7},
         true,
         1},
        {ENEMY_PROC_CRAGWHEEL_GUN_CREATE_A_BULLET_TO, {}, {0, 0, 0}, {0, 0, 100}, false, 0},
        {ENEMY_PROC_CRAGWHEEL_GUN_CREATE_A_BULLET_TO_POS_WITH_EXPLOSION,
         {1, 2, 3, 0.5, 0, 0, 9, 12, 2, 1, 1, 1},
         {9.5f, 0, 0},
         {1, 2, 3},
         false,
         1},
        {ENEMY_PROC_CUSTOM_FEIGN_ATTACK, {1, 2, 3, 0, 1, 0, 6, 12, 2}, {6, 1, 0}, {1, 2, 3}, false, 1},
    };
    for (const Case& c : cases) {
        // Old bullets leave and a frame passes, so exactly one bullet can remain after the call.
        // The sounds are cleared after that frame so that only the shot's own are counted.
        for (Bullet* old : Bullets()) old->RemoveFromScene();
        m_Effects.Frame();
        m_Sounds.plays.clear();
        ExParams(c.params);
        shooter->CallProc(c.proc);
        const std::vector<Bullet*> bullets = Bullets();
        ASSERT_EQ(bullets.size(), 1u) << c.proc;
        Bullet* bullet = bullets[0];
        EXPECT_NEAR(bullet->GetPosition().x, c.muzzle.x, 1e-4f) << c.proc;
        EXPECT_NEAR(bullet->GetPosition().y, c.muzzle.y, 1e-4f) << c.proc;
        EXPECT_NEAR(bullet->GetPosition().z, c.muzzle.z, 1e-4f) << c.proc;
        // The expected direction is the unit vector from the muzzle to the target; x and z of it
        // are compared.
        const float dx = c.target.x - c.muzzle.x, dy = c.target.y - c.muzzle.y, dz = c.target.z - c.muzzle.z;
        const float length = Length(dx, dy, dz);
        EXPECT_NEAR(bullet->GetDirection().x, dx / length, 1e-4f) << c.proc;
        EXPECT_NEAR(bullet->GetDirection().z, dz / length, 1e-4f) << c.proc;
        // The flash is an emitter under the bullet's own node, so it is looked for there and not
        // under the shooter.
        int32_t flashes = 0;
        bullet->GetNode()->ForEachLinkedChild([&flashes](SceneNode* child) {
            if (dynamic_cast<PlixEmitter*>(child->GetObject()) != nullptr) ++flashes;
        });
        EXPECT_EQ(flashes, c.flash ? 1 : 0) << c.proc;
        EXPECT_EQ(Sounds(kShotSound), c.shotSounds) << c.proc;
    }
}

TEST_F(CommonFormTest, TheBulletSettersFollowEachProceduresOrder) {
    Enemy* shooter = Make();
    m_Effects.Frame();
    // Returns null when no bullet was made. The pointer is not grabbed, and the next call removes
    // that bullet, so each result has to be checked before shooting again.
    auto shoot = [&](int32_t proc, const std::vector<double>& params) {
        for (Bullet* old : Bullets()) old->RemoveFromScene();
        m_Effects.Frame();
        ExParams(params);
        shooter->CallProc(proc);
        const std::vector<Bullet*> bullets = Bullets();
        EXPECT_EQ(bullets.size(), 1u) << proc;
        return bullets.empty() ? nullptr : bullets[0];
    };
    // Proc 36 flies at 1.66 a frame.
    Bullet* b = shoot(ENEMY_PROC_ZEPHYRKIN_CREATE_A_BULLET_TO, {35, 0, 100});
    ASSERT_NE(b, nullptr);
    const KaVector& v = b->GetVelocityPerFrame();
    EXPECT_NEAR(Length(v.x, v.y, v.z), 1.66f, 1e-4f);
    // Proc 37 sets the flight frames first, so the impact effect decides the life at the default
    // speed of 2 a frame.
    b = shoot(ENEMY_PROC_ZEPHYRKIN_CREATE_A_BULLET_TO_POS_WITH_EXPLOSION, {35, 0.5, 60, 3});
    ASSERT_NE(b, nullptr);
    // The muzzle is at {35, 0.5, 0} and the target 60 further along z, so 60 / 2 = 30 frames; the
    // 3 given as EX_PARAM4 does not survive.
    EXPECT_NEAR(b->GetLife(), 30.0f, 1e-3f);
    // Proc 41 likewise; proc 48 sets the frames after the impact effect and then its speed.
    b = shoot(ENEMY_PROC_CRAGWHEEL_GUN_CREATE_A_BULLET_TO_POS_WITH_EXPLOSION,
              {0, 0, 40, 0, 0, 0, 0, 8, 4, 1, 2, 3});
    ASSERT_NE(b, nullptr);
    // From node 0 at the origin the target is 40 away, and 40 / 4 = 10. The 8 of EX_PARAM8 would
    // show if the frames won, and 20 if the default speed of 2 had been used.
    EXPECT_NEAR(b->GetLife(), 10.0f, 1e-3f) << "40 at the final speed of 4";
    EXPECT_FLOAT_EQ(b->GetLocalMatrix().m[5], 2.0f) << "scaled by EX_PARAM10..12";
    // Proc 44 hands EX_PARAM4 to the impact sound.
    b = shoot(ENEMY_PROC_VALORIN_JET_CREATE_A_BULLET_TO_POS_WITH_EXPLOSION, {0, 0, 50, 0x50007});
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->GetImpactSound(), 0x50007);
    b = shoot(ENEMY_PROC_VALORIN_JET_CREATE_A_BULLET_TO_POS_WITH_EXPLOSION, {0, 0, 50});
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->GetImpactSound(), -1);
}

TEST_F(CommonFormTest, TheVaskGunsFlashAtTheMuzzleAndOnlyTheGunSounds) {
    Enemy* shooter = Make();
    EnemyForm_COMMON* form = FormOf(shooter);
    m_Effects.Frame();
    int32_t high = 0, low = 0;
    // Each shot plays exactly one of the two sounds. That both turn up within 16 rounds rests on
    // the seed set in SetUp.
    for (int round = 0; round < 16; ++round) {
        m_Sounds.plays.clear();
        ExParams({});
        shooter->CallProc(ENEMY_PROC_VASK_GUN_CREATE_A_BULLET_TO);
        ASSERT_EQ(m_Sounds.plays.size(), 1u);
        high += Sounds(0x60012);
        low += Sounds(0x60011);
    }
    EXPECT_EQ(high + low, 16);
    EXPECT_GT(high, 0);
    EXPECT_GT(low, 0);
    // Here the flashes hang on the form's node and not on the bullets. No frame runs between the
    // rounds, so all sixteen are still there, each 0.51 ahead of its node.
    int32_t flashes = 0;
    form->GetNode()->ForEachLinkedChild([&flashes](SceneNode* child) {
        auto* binder = dynamic_cast<EntityNodeBinder*>(child);
        if (binder != nullptr && dynamic_cast<PlixEffect*>(child->GetObject()) != nullptr) {
            ++flashes;
            EXPECT_NEAR(binder->GetLocalMatrix().m[14], 0.51f, 1e-5f);
        }
    });
    EXPECT_EQ(flashes, 16);
    // The last gun sound must go first, or the silence of the next procedure could not be seen.
    m_Sounds.plays.clear();
    shooter->CallProc(ENEMY_PROC_VASK_SHOOTING_CUSTOM);
    EXPECT_TRUE(m_Sounds.plays.empty());
    // The bullets of the sixteen rounds are still in the scene, so the newest is taken as the last
    // linked child.
    const std::vector<Bullet*> bullets = Bullets();
    ASSERT_FALSE(bullets.empty());
    // Node 8 sits at x = 8; the offsets follow the model's axes.
    EXPECT_NEAR(bullets.back()->GetPosition().x, 8.0f, 1e-4f);
    EXPECT_NEAR(bullets.back()->GetPosition().z, 0.4f, 1e-4f);
}

TEST_F(CommonFormTest, OtherProceduresAreIgnored) {
    Enemy* enemy = Make();
    m_Effects.Frame();
    // Counted after the frame, when creation has settled, so any bullet or effect made by an
    // ignored procedure changes one of the two numbers.
    const int32_t rootChildren = SceneMgr_GetRootNode()->GetChildCount();
    const int32_t formChildren = FormOf(enemy)->GetNode()->GetChildCount();
    for (int32_t proc : {-5, 0, 34, 39, 42, 45, 46, 50, 100, 102, 1000}) {
        ExParams({1, 2, 3, 4});
        enemy->CallProc(proc);
    }
    // Fewer than four parameters: proc 38 changes no node.
    ExParams({3, 90, 0});
    enemy->CallProc(ENEMY_PROC_ZEPHYRKIN_SET_NODE_ROT);
    EXPECT_EQ(FormOf(enemy)->GetNodeOverrides() == nullptr || FormOf(enemy)->GetNodeCount() == kNodeCount,
              true);
    KaMatrix m;
    FormOf(enemy)->GetNodeMatrix(&m, 3, 0);
    EXPECT_FLOAT_EQ(m.m[0], 1.0f);
    EXPECT_EQ(SceneMgr_GetRootNode()->GetChildCount(), rootChildren);
    EXPECT_EQ(FormOf(enemy)->GetNode()->GetChildCount(), formChildren);
    EXPECT_TRUE(m_Sounds.plays.empty());
}

TEST_F(CommonFormTest, NodeProceduresTurnAndScaleModelNodes) {
    EnemyForm_COMMON* form = FormOf(Make());
    // Node 3 turned by 90 degrees about x: the cosine in m[5] becomes 0 and the sine in m[6] has
    // size 1. The sign is left open by the check.
    ExParams({3, 90, 0, 0});
    form->CallProc(ENEMY_PROC_ZEPHYRKIN_SET_NODE_ROT);
    KaMatrix m;
    form->GetNodeMatrix(&m, 3, 0);
    EXPECT_NEAR(m.m[5], 0.0f, 1e-4f) << "a quarter turn about x";
    EXPECT_NEAR(std::fabs(m.m[6]), 1.0f, 1e-4f);
    // Only the node is given, so the scale falls back to 0.1.
    ExParams({4});
    form->CallProc(ENEMY_PROC_SET_NODE_SCALE);
    form->GetNodeMatrix(&m, 4, 0);
    EXPECT_FLOAT_EQ(m.m[0], 0.1f);
    EXPECT_FLOAT_EQ(m.m[10], 0.1f);
    ExParams({0, 0});
    form->CallProc(ENEMY_PROC_CHANGE_MODEL);
    EXPECT_EQ(form->GetNodeCount(), 3) << "the common model";
}

// A turn no int32 holds (NaN, an infinity, 1e30 degrees) refuses the whole call with a line naming
// the parameter, and the node keeps its matrix; so does an equipment length that is no number.
TEST_F(CommonFormTest, HostileTurnsAndLengthsAreRefusedAndTheNodesKeepTheirMatrices) {
    Enemy* enemy = Make();
    EnemyForm_COMMON* form = FormOf(enemy);
    ExParams({3, 90, 0, 0});
    form->CallProc(ENEMY_PROC_ZEPHYRKIN_SET_NODE_ROT);
    // Taken after a valid quarter turn, so a refused call that reset the node to its rest matrix
    // would be caught as well as one that turned it.
    KaMatrix before;
    form->GetNodeMatrix(&before, 3, 0);
    struct Case {
        const char* params;
        const char* named;
    };
    // Each case spoils another axis and leaves the others valid, so one bad value must refuse the
    // whole turn. The message shows the value after conversion at 65536 units a turn: -1e30 *
    // 65536 / 360 is about -1.82044e+32.
    const Case cases[] = {
        {"EX_PARAM2 = 0/0 EX_PARAM3 = 0 EX_PARAM4 = 0", "COMMON SetNodeRotation EX_PARAM2 x turn in angle units: nan refused"},
        {"EX_PARAM2 = 0 EX_PARAM3 = 1/0 EX_PARAM4 = 0", "COMMON SetNodeRotation EX_PARAM3 y turn in angle units: inf refused"},
        {"EX_PARAM2 = 0 EX_PARAM3 = 0 EX_PARAM4 = -1e30", "COMMON SetNodeRotation EX_PARAM4 z turn in angle units: -1.82044e+32 refused"},
    };
    for (const Case& c : cases) {
        Script(std::string("EX_PARAM_NUM = 4 EX_PARAM1 = 3 ") + c.params);
        testsupport::PrintCapture capture;
        form->CallProc(ENEMY_PROC_ZEPHYRKIN_SET_NODE_ROT);
        EXPECT_NE(capture.Text().find(c.named), std::string::npos) << capture.Text();
        KaMatrix after;
        form->GetNodeMatrix(&after, 3, 0);
        // Exact comparison, since a refused call must not even rebuild the matrix with rounding.
        for (int i = 0; i < 16; ++i) EXPECT_EQ(after.m[i], before.m[i]) << c.named << " " << i;
    }
    const int32_t model = enemy->MountModel(0, 0, 0, 0, 0, 0, SceneNodeRotation{}, KaVector{2, 3, 4, 1});
    // A copy, while the matrix read in the loop is a reference to the live one; with a reference
    // here the comparison would be of the matrix with itself.
    const KaMatrix held = enemy->GetForm()->GetMountedObject(model)->GetNode()->GetLocalMatrix();
    // The third length is a finite number and still too large, so checking for NaN and infinity
    // alone would not be enough.
    for (const char* length : {"0/0", "1/0", "1e30"}) {
        Script("EX_PARAM_NUM = 2 EX_PARAM1 = " + std::to_string(model) + " EX_PARAM2 = " + length);
        testsupport::PrintCapture capture;
        enemy->CallProc(ENEMY_PROC_SET_EQUIPMENT_SCALE);
        EXPECT_NE(capture.Text().find("COMMON SetEquipmentScale EX_PARAM2 length: "), std::string::npos)
            << capture.Text();
        const KaMatrix& local = enemy->GetForm()->GetMountedObject(model)->GetNode()->GetLocalMatrix();
        for (int i = 0; i < 16; ++i) EXPECT_EQ(local.m[i], held.m[i]) << length << " " << i;
    }
    // Now the length is fine and the mount number is not, which must be reported under its own
    // parameter.
    Script("EX_PARAM_NUM = 2 EX_PARAM1 = 0/0 EX_PARAM2 = 2");
    testsupport::PrintCapture capture;
    enemy->CallProc(ENEMY_PROC_SET_EQUIPMENT_SCALE);
    EXPECT_NE(capture.Text().find("COMMON SetEquipmentScale EX_PARAM1 mount: nan refused"), std::string::npos)
        << capture.Text();
}

TEST_F(CommonFormTest, EquipmentProceduresScaleAndLightUpMountedModels) {
    Enemy* enemy = Make();
    // Mounted with an uneven scale of 2, 3 and 4, so the next check can tell setting a length from
    // multiplying by it.
    const int32_t model = enemy->MountModel(0, 0, 0, 0, 0, 0, SceneNodeRotation{}, KaVector{2, 3, 4, 1});
    const int32_t light = enemy->MountLight(2, 0, 0, 0, 0, SceneNodeRotation{});
    ExParams({static_cast<double>(model), 0.5});
    enemy->CallProc(ENEMY_PROC_SET_EQUIPMENT_SCALE);
    const KaMatrix& local = enemy->GetForm()->GetMountedObject(model)->GetNode()->GetLocalMatrix();
    // Each axis row must end up exactly 0.5 long. Multiplying the old scale instead would give 1,
    // 1.5 and 2.
    for (int row = 0; row < 3; ++row)
        EXPECT_NEAR(Length(local.m[row * 4], local.m[row * 4 + 1], local.m[row * 4 + 2]), 0.5f, 1e-5f) << row;
    ExParams({static_cast<double>(model)});
    enemy->CallProc(ENEMY_PROC_ENABLE_GLARE_FOR_EQUIP);
    EXPECT_EQ(static_cast<EntityObj*>(enemy->GetForm()->GetMountedObject(model))->GetChannel15Pass(), 1);
    ExParams({static_cast<double>(light)});
    enemy->CallProc(ENEMY_PROC_ENABLE_GLARE_FOR_EQUIP);
    EXPECT_EQ(static_cast<EntityObj*>(enemy->GetForm()->GetMountedObject(light))->GetChannel15Pass(), 0)
        << "a light is no model";
    // Nothing is mounted under 99. Both procedures have to come back without touching anything,
    // and the test passes by getting through them.
    ExParams({99, 2});
    enemy->CallProc(ENEMY_PROC_SET_EQUIPMENT_SCALE);
    enemy->CallProc(ENEMY_PROC_ENABLE_GLARE_FOR_EQUIP);
}

TEST_F(CommonFormTest, BindingProceduresHangTheirObjectsOnTheModel) {
    Enemy* enemy = Make();
    EnemyForm_COMMON* form = FormOf(enemy);
    m_Effects.Frame();
    ExParams({});
    form->CallProc(ENEMY_PROC_CRAGWHEEL_BIND_GROUND_EFFECT);
    form->CallProc(ENEMY_PROC_BIND_WALK_EFFECT);
    // Counted after the first two bindings, so it shows whether the column procedure adds a child
    // of its own.
    const int32_t before = form->GetNode()->GetChildCount();
    form->CallProc(ENEMY_PROC_BIND_COLUMN_COLLISION);  // the library has no column shape
    EXPECT_EQ(form->GetNode()->GetChildCount(), before);
    form->CallProc(ENEMY_PROC_BIND_E08_WEAPON);
    EXPECT_NE(dynamic_cast<WeaponFriendlyLightGunE08*>(form->GetWeapon()), nullptr);

    // The objects are told apart by type among the form's children. Comparing whole lists checks
    // their number and order along with their values.
    std::vector<std::pair<int32_t, int32_t>> generators;  // binder node, x rotation
    std::vector<int32_t> watched;
    form->GetNode()->ForEachLinkedChild([&](SceneNode* child) {
        if (dynamic_cast<GroundEffectGenerator_Car*>(child->GetObject()) != nullptr)
            generators.emplace_back(static_cast<EntityNodeBinder*>(child)->GetNodeIndex(),
                                    child->GetRotation().x);
        if (auto* dust = dynamic_cast<SoldierMovingDust*>(child->GetObject()))
            watched.push_back(dust->GetWatchedNode());
    });
    // At 65536 units a turn, 8192 is 45 degrees and 40960 is 225, so the two generators are turned
    // half a turn apart.
    EXPECT_EQ(generators, (std::vector<std::pair<int32_t, int32_t>>{{38, 8192}, {44, 40960}}));
    EXPECT_EQ(watched, (std::vector<int32_t>{19, 22}));
    // The generators always emit dust, standing or not.
    m_Effects.Frame();
    form->GetNode()->ForEachLinkedChild([&](SceneNode* child) {
        if (auto* generator = dynamic_cast<GroundEffectGenerator_Car*>(child->GetObject())) {
            EXPECT_EQ(generator->GetCurrentType(), GROUND_EFFECT_DUST);
            EXPECT_NE(generator->GetEmitter(), nullptr);
        }
    });
}

TEST_F(CommonFormTest, ANewPlaceholderCarriesTheBindersOfTheOneItReplaces) {
    Enemy* enemy = Make();
    EnemyForm_COMMON* form = FormOf(enemy);
    auto* binder = dynamic_cast<EntityNodeBinder*>(form->GetNode());
    ASSERT_NE(binder, nullptr);
    m_Effects.Frame();
    // Held here so that the new placeholder cannot take its address.
    EntityObj* first = enemy->GetPlaceholder();
    first->Grab();
    // Giving the enemy a path replaces its placeholder. The form's binder must move to the new
    // one, both as the entity it follows and as its parent node, or it would be left pointing at a
    // released object.
    enemy->SetPath(DataMgr_CreateObject3D(kNodeModelBank, 0), nullptr, 0);
    EXPECT_EQ(first->GetNode(), nullptr);
    EXPECT_EQ(binder->GetEntity(), enemy->GetPlaceholder()) << "the released placeholder is no binder's entity";
    EXPECT_EQ(binder->GetParent(), enemy->GetPlaceholder()->GetNode());
    first->Release();
    // The frame rebuilds the matrices through the new placeholder; node 7 at x = 7 then shows that
    // the form still follows its model.
    m_Effects.Frame();
    KaMatrix m;
    form->GetBodyPartWorldMatrix(0x10007, &m);
    EXPECT_FLOAT_EQ(m.m[12], 7.0f);
}

// Adds nothing to the fixture; it only gives the dust tests a group name of their own.
class SoldierMovingDustTest : public CommonFormTest {};

TEST_F(SoldierMovingDustTest, OnlyAFallOfFiveFramesOrMoreRaisesAPuffWhenTheFootStops) {
    // The three motions differ only in how far they carry node 19, one of the two nodes the dust
    // watches: down, not at all, or up.
    testsupport::LoadBankNow(
        m_Effects.Folder(), kMotionBank,
        {{testsupport::BankEntry("KMOT", testsupport::MakeTranslationMotion(19, 20.0f, -40.0f, 1)),
          testsupport::BankEntry("KMOT", testsupport::MakeTranslationMotion(19, 20.0f, 0.0f, 1)),
          testsupport::BankEntry("KMOT", testsupport::MakeTranslationMotion(19, 20.0f, 40.0f, 1))}});
    auto* falling = static_cast<KaMotion*>(DataMgr_GetCameraMotion(kMotionBank, 0));
    auto* still = static_cast<KaMotion*>(DataMgr_GetCameraMotion(kMotionBank, 1));
    auto* rising = static_cast<KaMotion*>(DataMgr_GetCameraMotion(kMotionBank, 2));
    struct Case {
        KaMotion* motion;
        int32_t frames;  // before the foot stops
        int32_t puffs;
    };
    // Four falling frames are one too few and five are enough. Nine still give a single puff, so
    // the puff belongs to the stop and not to the frames of the fall. Rising for as long raises
    // none.
    const Case cases[] = {{falling, 4, 0}, {falling, 5, 1}, {falling, 9, 1}, {rising, 9, 0}, {still, 9, 0}};
    for (const Case& c : cases) {
        // A new enemy for each case, so neither fall frames nor puffs carry over from the one
        // before.
        Enemy* enemy = Make();
        EnemyForm_COMMON* form = FormOf(enemy);
        ExParams({});
        form->CallProc(ENEMY_PROC_BIND_WALK_EFFECT);
        m_Effects.Frame();  // no motion yet: nothing counts
        form->SetMotion(c.motion, 0);
        for (int frame = 0; frame < c.frames; ++frame) m_Effects.Frame();
        // Switching to the still motion is what stops the foot; the frames after it give the dust
        // time to notice and to raise its puff.
        form->SetMotion(still, 0);
        for (int frame = 0; frame < 3; ++frame) m_Effects.Frame();
        int32_t puffs = 0;
        form->GetNode()->ForEachLinkedChild([&](SceneNode* child) {
            auto* binder = dynamic_cast<EntityNodeBinder*>(child);
            // The form's node has other children too, so only the puffs bound to a model node are
            // counted.
            if (binder == nullptr || dynamic_cast<UnrotatableEffect*>(child->GetObject()) == nullptr) return;
            ++puffs;
            EXPECT_EQ(binder->GetNodeIndex(), 19);
            EXPECT_FLOAT_EQ(binder->GetLocalMatrix().m[12], 0.1f);
            auto* puff = static_cast<UnrotatableEffect*>(child->GetObject());
            EXPECT_FLOAT_EQ(puff->GetLifeTime(), 60.0f);
            EXPECT_TRUE(puff->IsLifeTimerOn());
            // With the life timer running for 60 frames and this flag set, a puff does not have to
            // be removed by whoever raised it.
            EXPECT_EQ(puff->m_AutoRemove, 1);
        });
        EXPECT_EQ(puffs, c.puffs) << c.frames << " frames";
    }
}

TEST(UnrotatableEffectTest, ThePuffKeepsItsNodesPlaceAndScaleButNotItsTurn) {
    KaMatrix local;
    KaMatrixIdentity(&local);
    local.m[0] = local.m[5] = local.m[10] = 2.0f;
    // A quarter turn about y. If the turn were kept, the scale of 2 would move from m[0] and m[10]
    // to m[2] and m[8]; the checks want it back on the diagonal.
    KaMatrixRotateYAng(&local, &local, 16384);
    local.m[12] = 5.0f, local.m[13] = 6.0f, local.m[14] = 7.0f;
    // The node has no parent, so its local matrix is also its place in the world and no scene is
    // needed.
    auto* node = new SceneNode(nullptr, local);
    auto* effect = new UnrotatableEffect(0, nullptr, 60.0f);
    node->Attach(effect);
    // Called by hand, because no frame runs here to update the effect.
    effect->UpdateWorldMatrix();
    const KaMatrix& world = effect->GetWorldMatrix();
    EXPECT_NEAR(world.m[0], 2.0f, 1e-5f);
    EXPECT_NEAR(world.m[2], 0.0f, 1e-5f);
    EXPECT_NEAR(world.m[10], 2.0f, 1e-5f);
    EXPECT_FLOAT_EQ(world.m[12], 5.0f);
    EXPECT_FLOAT_EQ(world.m[14], 7.0f);
    effect->Release();
    node->Release();
}

}  // namespace
