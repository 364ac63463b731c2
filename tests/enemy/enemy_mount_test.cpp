/*
 * Tests what can be hung on an enemy: effects, lights, models, bullets, a collision body, stage
 * decals and aim targets. Most tests share a fixture that creates one enemy directly under the
 * scene root, calls a mount function and then examines the object found through the returned id,
 * or its node. Tables of cases give the inputs beside the expected outcome, refusals included. The
 * two table tests need no enemy and use no fixture. Tests that need model banks load them
 * themselves before mounting.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/frame_timer.h"
#include "enemy/aim_target.h"
#include "enemy/enemy.h"
#include "enemy/enemy_form.h"
#include "enemy/enemy_form_factory.h"
#include "enemy/enemy_mgr.h"
#include "enemy/enemy_mount.h"
#include "enemy/eye_effect.h"
#include "enemy/stage_dp_texture.h"
#include "enemy/weapon/bullet.h"
#include "game/data_mgr.h"
#include "scene/entity/entity_obj.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scene/node/entity_node_binder.h"
#include "scene/node/scene_node.h"
#include "scenegfx/model/ka_object3d.h"
#include "scenegfx/texture/ka_texture.h"
#include "support/enemy/factory_slots.h"
#include "support/enemy/test_form.h"
#include "support/enemy/weapon_rig.h"
#include "support/framework/print_capture.h"
#include "support/game/fake_managers.h"
#include "support/game/textured_model_bank.h"
#include "support/physics/world_rig.h"
#include "vfx/objects/cobot_collision_checker.h"
#include "vfx/objects/light_updaters.h"

using testsupport::RegisterTestForm;
using testsupport::UnregisterTestForm;

namespace {

// The fixture's enemy is of this type, with a test form in place of the real one.
constexpr int32_t kMountType = 2;
constexpr int32_t kLitEffect = 254;  // in the rig's common bank and in the blast-light table
constexpr int32_t kModelBank = 9;

// Length of the first three elements of a row, which in a scaled rotation is the scale along that
// model axis. Row 1, for example, reads elements 4 to 6.
float RowLength(const KaMatrix& m, int32_t row) {
    const float* r = &m.m[row * 4];
    return std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
}

// The rig is a member, so it is built before SetUp and destroyed after TearDown, and the enemy
// lives wholly within it. The enemy does not come from the manager; a test that needs it found by
// id registers it first.
class EnemyMountTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterTestForm(kMountType);
        m_Enemy = Enemy::Create(1, kMountType, SceneMgr_GetRootNode(), KaVector{0, 0, 0, 1},
                                SceneNodeRotation{}, -1);
        ASSERT_NE(m_Enemy, nullptr);
    }
    void TearDown() override {
        m_Enemy->Grabable::Release();
        UnregisterTestForm(kMountType);
    }
    SceneObj* Mounted(int32_t id) const { return m_Enemy->GetForm()->GetMountedObject(id); }

    testsupport::WeaponRig m_Rig;
    Enemy* m_Enemy = nullptr;
};

TEST(EffectBlastLightTable, TheCommonExplosionsLightUpScaledByTheEffectSize) {
    const EffectBlastLightEntry expected[] = {
        {253, 0xFFFFBF, 2.0f, 5.0f}, {254, 0xFFFFBF, 3.0f, 7.5f}, {344, 0xFFFFBF, 1.0f, 2.5f},
        {345, 0xFFFFBF, 1.0f, 2.5f}, {346, 0xFFFFBF, 0.5f, 1.5f}, {347, 0xFFFFBF, 1.0f, 2.5f},
        {233, 0xFFFFBF, 2.0f, 4.0f}, {357, 0x8080FF, 2.0f, 6.0f},
    };
    // The sizes have to match before the loop, which indexes both tables by the length of the
    // expected one.
    ASSERT_EQ(std::size(kEffectBlastLights), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(kEffectBlastLights[i].index, expected[i].index);
        EXPECT_EQ(kEffectBlastLights[i].rgb, expected[i].rgb) << expected[i].index;
        EXPECT_EQ(kEffectBlastLights[i].falloffStart, expected[i].falloffStart) << expected[i].index;
        EXPECT_EQ(kEffectBlastLights[i].falloffEnd, expected[i].falloffEnd) << expected[i].index;
    }
}

// The light takes its two distances from the table times the effect's size. At size 2, entry 357
// turns 2 and 6 into 4 and 12, and its colour byte 0x80 becomes 128 / 255. The bank must match as
// well as the index, and type 0 means that no light was set.
TEST_F(EnemyMountTest, TableEffectsOfTheCommonBankGetTheirBlastLight) {
    struct Case {
        int32_t bank;
        int32_t index;
        int32_t type;
        float start;
        float end;
        float red;
    };
    const Case cases[] = {
        {2, 357, 1, 4.0f, 12.0f, 128.0f / 255.0f},
        {2, 346, 1, 1.0f, 3.0f, 1.0f},
        {2, 255, 0, 0.0f, 0.0f, 0.0f},  // not in the table
        {3, 357, 0, 0.0f, 0.0f, 0.0f},  // another bank
    };
    for (const Case& c : cases) {
        // The effect's own data is the same in each case, so the light can only follow from the
        // bank and index passed to the next call.
        PlixEffect effect(0, m_Rig.Effects().Data(kLitEffect));
        SetEffectBlastLight(&effect, c.bank, c.index, 2.0f);
        const PlixBlastLight& light = effect.GetBlastLight();
        EXPECT_EQ(light.type, c.type) << c.bank << "/" << c.index;
        if (c.type == 0) continue;
        EXPECT_FLOAT_EQ(light.total, 40.0f);
        EXPECT_FLOAT_EQ(light.falloffStart, c.start) << c.index;
        EXPECT_FLOAT_EQ(light.falloffEnd, c.end) << c.index;
        EXPECT_NEAR(light.red, c.red, 1e-3f) << c.index;
    }
}

// The first rule that fits decides. Body parts 3, 4, 27 and 28 or the eye flag give an eye effect,
// whatever the bullet mode. Otherwise mode 0 gives a plain effect, mode 1 a bullet, and the other
// modes tried, 2 and -1, are refused.
TEST_F(EnemyMountTest, EffectsMountAsEyeEffectsPlainEffectsOrBullets) {
    struct Case {
        int32_t bodyPart;
        int32_t eye;
        int32_t bulletMode;
        int32_t realTime;
        const char* kind;  // "eye", "plain", "bullet", "none"
    };
    const Case cases[] = {
        {3, 0, 0, 0, "eye"},  {4, 0, 1, 0, "eye"},   {27, 0, 5, 0, "eye"},  {28, 0, 0, 0, "eye"},
        {1, 1, 0, 0, "eye"},  {1, 0, 0, 0, "plain"}, {1, 0, 0, 1, "plain"}, {1, 0, 1, 0, "bullet"},
        {1, 0, 2, 0, "none"}, {1, 0, -1, 0, "none"},
    };
    // Mount ids count up from 0, and a refused mount uses none, so this moves on only after a
    // success.
    int32_t nextId = 0;
    for (const Case& c : cases) {
        m_Rig.sounds.plays.clear();
        const int32_t id =
            m_Enemy->MountEffect(2, kLitEffect, c.bodyPart, 1.0f, 2.0f, 3.0f, SceneNodeRotation{}, 1.5f,
                                 c.realTime, 0.25f, 30, c.bulletMode, c.eye);
        const std::string kind = c.kind;
        if (kind == "none") {
            EXPECT_EQ(id, -1) << c.bulletMode;
            EXPECT_EQ(Mounted(nextId), nullptr);
            EXPECT_TRUE(m_Rig.sounds.plays.empty());
            continue;
        }
        EXPECT_EQ(id, nextId++) << c.bodyPart;
        SceneObj* object = Mounted(id);
        ASSERT_NE(object, nullptr);
        EXPECT_NE(object->GetNode(), nullptr);
        if (kind == "bullet") {
            auto* bullet = dynamic_cast<Bullet*>(object);
            ASSERT_NE(bullet, nullptr);
            EXPECT_FLOAT_EQ(bullet->GetPosition().z, 3.0f);
            EXPECT_FLOAT_EQ(bullet->GetDirection().z, 1.0f) << "towards (0, 0, 100) of the mount";
            ASSERT_EQ(m_Rig.sounds.plays.size(), 1u);
            const int32_t sound = m_Rig.sounds.plays[0].first;
            // Either of two sounds may be played, so both are accepted. The id carries 6 above the
            // low 16 bits and 17 or 18 within them.
            EXPECT_TRUE(sound == ((6 << 16) | 17) || sound == ((6 << 16) | 18)) << sound;
            EXPECT_FLOAT_EQ(m_Rig.sounds.plays[0].second, 1.0f);
            continue;
        }
        auto* effect = dynamic_cast<PlixEffect*>(object);
        ASSERT_NE(effect, nullptr);
        EXPECT_EQ(dynamic_cast<EyeEffect*>(object) != nullptr, kind == "eye") << c.bodyPart << "/" << c.eye;
        EXPECT_FLOAT_EQ(effect->m_TimeScale, 0.25f);
        EXPECT_EQ(effect->m_SortGroupOn, 1);
        EXPECT_EQ(effect->m_SortGroup, 30);
        EXPECT_FLOAT_EQ(effect->GetLocalMatrix().m[0], 1.5f) << "scaled uniformly";
        EXPECT_FLOAT_EQ(effect->GetLocalMatrix().m[10], 1.5f);
        // Just the plain effect gets the blast light of its table entry; the same effect mounted
        // as an eye effect gets none.
        EXPECT_EQ(effect->GetBlastLight().type, kind == "plain" ? 1 : 0);
        if (kind == "plain") {
            // The real-time argument chooses which of the two shared speeders drives a plain
            // effect: SpeederNOGS when it is set and SpeederGS when it is not.
            const Speeder* expected = c.realTime != 0
                                          ? static_cast<const Speeder*>(SpeederNOGS::GetInstance())
                                          : static_cast<const Speeder*>(SpeederGS::Instance());
            EXPECT_EQ(effect->m_TimeScaler, expected);
        }
        // The position sits on the object's node, while the scale checked above sits in the
        // effect's own matrix.
        const KaMatrix& local = object->GetNode()->GetLocalMatrix();
        EXPECT_FLOAT_EQ(local.m[12], 1.0f);
        EXPECT_FLOAT_EQ(local.m[14], 3.0f);
    }
    // A mount without a sort group leaves the effect's own.
    const int32_t id =
        m_Enemy->MountEffect(2, kLitEffect, 1, 0, 0, 0, SceneNodeRotation{}, 1.0f, 0, 1.0f, -1, 0, 0);
    EXPECT_EQ(static_cast<PlixEffect*>(Mounted(id))->m_SortGroupOn, 0);
}

// Index 5 is accepted and kept by the updater. Index 8 is refused with -1 and a printed message,
// and the capture starts right before that call, so the text can only come from it.
TEST_F(EnemyMountTest, LightsMountAsUpdatersOfTheirIndex) {
    const int32_t id = m_Enemy->MountLight(5, 1, 0.0f, 1.0f, 0.0f, SceneNodeRotation{});
    auto* updater = dynamic_cast<LightUpdaterObj*>(Mounted(id));
    ASSERT_NE(updater, nullptr);
    EXPECT_EQ(updater->GetLightIndex(), 5);
    testsupport::PrintCapture capture;
    EXPECT_EQ(m_Enemy->MountLight(8, 1, 0.0f, 1.0f, 0.0f, SceneNodeRotation{}), -1);
    EXPECT_FALSE(capture.Text().empty());
}

TEST_F(EnemyMountTest, ModelsAreScaledInTheirOwnFrameBeforeTheyTurnAndMove) {
    testsupport::LoadBankNow(m_Rig.Effects().Folder(), kModelBank,
                             {{testsupport::BankEntry("KMDL", testsupport::MakeCubeModel())}});
    // A quarter turn about y swaps the x and z axes; the x scale must stay with the model's x.
    const int32_t id = m_Enemy->MountModel(kModelBank, 0, 1, 1.0f, 2.0f, 3.0f, SceneNodeRotation{0, 16384, 0},
                                           KaVector{2.0f, 1.0f, 0.5f, 1.0f});
    auto* entity = dynamic_cast<EntityObj*>(Mounted(id));
    ASSERT_NE(entity, nullptr);
    EXPECT_NE(entity->GetObject3D(), nullptr);
    const KaMatrix& local = entity->GetNode()->GetLocalMatrix();
    EXPECT_NEAR(RowLength(local, 0), 2.0f, 1e-5f);
    EXPECT_NEAR(RowLength(local, 1), 1.0f, 1e-5f);
    EXPECT_NEAR(RowLength(local, 2), 0.5f, 1e-5f);
    // Row 0 is the model's x axis and element 2 its z component. The absolute value leaves the
    // direction of the turn open.
    EXPECT_NEAR(std::fabs(local.m[2]), 2.0f, 1e-4f) << "the model's x axis turned onto z";
    EXPECT_FLOAT_EQ(local.m[12], 1.0f);
    EXPECT_FLOAT_EQ(local.m[13], 2.0f);
    EXPECT_FLOAT_EQ(local.m[14], 3.0f);
}

TEST_F(EnemyMountTest, AModelAttachedToABodyPartHangsOnThatPartsNode) {
    testsupport::LoadBankNow(m_Rig.Effects().Folder(), kModelBank,
                             {{testsupport::BankEntry("KMDL", testsupport::MakeCubeModel())}});
    // Makes the form answer node 2 for a body part, which the binder must then carry along with
    // the entity of part 7.
    static_cast<testsupport::TestForm*>(m_Enemy->GetForm())->bodyPartNode = 2;
    EntityObj* model = AttachModelToBodyPart(m_Enemy, 7, DataMgr_CreateObject3D(kModelBank, 0),
                                             KaVector{0.0f, 1.5f, 0.0f, 1.0f}, SceneNodeRotation{});
    ASSERT_NE(model, nullptr);
    auto* binder = dynamic_cast<EntityNodeBinder*>(model->GetNode());
    ASSERT_NE(binder, nullptr);
    EXPECT_EQ(binder->GetEntity(), m_Enemy->GetEntity(7));
    EXPECT_EQ(binder->GetNodeIndex(), 2);
    EXPECT_FLOAT_EQ(binder->GetPosition().y, 1.5f);
    // Without a model, or below without an enemy, nothing is attached and the result is null.
    EXPECT_EQ(AttachModelToBodyPart(m_Enemy, 7, nullptr, KaVector{0, 0, 0, 1}, SceneNodeRotation{}), nullptr);
    EXPECT_EQ(AttachModelToBodyPart(nullptr, 7, nullptr, KaVector{0, 0, 0, 1}, SceneNodeRotation{}), nullptr);
}

TEST_F(EnemyMountTest, TheImpactorIsBoundUnderTheSceneRootAndReplacedOrRemoved) {
    testsupport::WorldRig world;
    const float halfExtents[3] = {1.0f, 2.0f, 3.0f};
    const float offset[3] = {0.0f, 0.5f, 0.0f};
    m_Enemy->BindImpactor(halfExtents, offset);
    CobotCollisionChecker* first = m_Enemy->GetImpactor();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetEnemy(), m_Enemy);
    EXPECT_NE(first->GetBody(), nullptr);
    ASSERT_NE(first->GetNode(), nullptr);
    EXPECT_EQ(first->GetNode()->GetParent(), SceneMgr_GetRootNode());
    // The extra reference keeps the first checker readable after the second bind has replaced it;
    // the same is done for the second before its removal.
    first->Grab();
    m_Enemy->BindImpactor(halfExtents, offset);
    EXPECT_NE(m_Enemy->GetImpactor(), first);
    EXPECT_TRUE(first->GetNode() == nullptr || first->GetNode()->IsDead()) << "the first left the scene";
    first->Release();
    CobotCollisionChecker* second = m_Enemy->GetImpactor();
    second->Grab();
    m_Enemy->RemoveImpactor();
    EXPECT_EQ(m_Enemy->GetImpactor(), nullptr);
    EXPECT_TRUE(second->GetNode() == nullptr || second->GetNode()->IsDead());
    second->Release();
    // A removal with nothing bound must pass without effect.
    m_Enemy->RemoveImpactor();
}

// For stages 1 and 2 and decals 1 to 5 the model is (stage - 1) * 5 + decal - 1, so stage 2 decal
// 5 gives 9. Names are still built for other numbers, but looking those up gives -1.
TEST(StageDpTextureNames, StagesOneAndTwoHaveFiveDecalsEach) {
    struct Case {
        int32_t stage;  // 1-based, as in the names
        int32_t decal;
        const char* name;
        int32_t model;
    };
    const Case cases[] = {
        {1, 1, "KVG_M_St1_KD_E_DP01", 0},   {1, 5, "KVG_M_St1_KD_E_DP05", 4},
        {2, 1, "KVG_M_St2_KD_E_DP01", 5},   {2, 5, "KVG_M_St2_KD_E_DP05", 9},
        {3, 1, "KVG_M_St3_KD_E_DP01", -1},  {4, 2, "KVG_M_St4_KD_E_DP02", -1},
        {1, 6, "KVG_M_St1_KD_E_DP06", -1},  {1, 0, "KVG_M_St1_KD_E_DP00", -1},
        {2, 12, "KVG_M_St2_KD_E_DP12", -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StageDpTextureName(c.stage, c.decal), c.name);
        EXPECT_EQ(StageDpTextureModel(c.name), c.model) << c.name;
    }
}

TEST_F(EnemyMountTest, DecalsComeFromTheCurrentStagesModelsOfBank123) {
    testsupport::BankLists lists;
    // Ten models, five for each of the two stages, each with its own texture byte from 0x00 to
    // 0x90.
    for (int32_t model = 0; model < 10; ++model)
        lists.push_back(testsupport::TexturedModelList(1, static_cast<uint8_t>(0x10 * model)));
    testsupport::LoadBankNow(m_Rig.Effects().Folder(), kStageDpTextureBank, lists);
    testsupport::LoadBankNow(m_Rig.Effects().Folder(), kModelBank, {testsupport::TexturedModelList(1)});
    testsupport::FakeGameMgr game;
    // Texture units are compared by identity, so a match means that the entity uses the unit of
    // precisely that decal model.
    auto unitOf = [](int32_t model) {
        return DataMgr_GetModel(kStageDpTextureBank, model)->GetTexture()->GetUnit(0);
    };
    struct Case {
        int32_t stage;  // game stage index
        int32_t decal;
        int32_t model;  // -1: nothing changes
    };
    // The game's stage index starts at 0 and the names at 1: index 1 with decal 2 means stage 2,
    // hence model 6. Stages from index 2 on and decal 7 have no model.
    const Case cases[] = {{0, 2, 1}, {1, 2, 6}, {1, 5, 9}, {2, 2, -1}, {3, 1, -1}, {0, 7, -1}};
    for (const Case& c : cases) {
        game.stage = c.stage;
        EntityObj* entity = new EntityObj(DataMgr_CreateObject3D(kModelBank, 0), 1, "decal");
        ApplyStageDpTexture(entity, 0, c.decal);
        if (c.model < 0) {
            // Without private textures the entity still draws with those of its model, so nothing
            // was replaced.
            EXPECT_EQ(entity->GetPrivateTextures(), nullptr) << c.stage << "/" << c.decal;
        } else {
            ASSERT_NE(entity->GetPrivateTextures(), nullptr) << c.stage << "/" << c.decal;
            EXPECT_EQ(entity->GetObject3D()->GetTexture()->GetUnit(0), unitOf(c.model))
                << c.stage << "/" << c.decal;
        }
        entity->Release();
    }
}

// A form that keeps the aim target it is given, as aiming forms do.
class AimingForm : public testsupport::TestForm {
public:
    explicit AimingForm(Enemy* owner) : TestForm(owner, 3) {}
    ~AimingForm() override {
        if (aimTarget != nullptr) aimTarget->Release();
    }
    // Stores the target without grabbing it and releases the one before, so the form takes over
    // the reference it is handed. The destructor gives back the last one.
    void SetAimTarget(int32_t enabled, AimTarget* target) override {
        if (aimTarget != nullptr) aimTarget->Release();
        aimEnabled = enabled != 0;
        aimTarget = target;
    }
};

EnemyForm* MakeAimingForm(Enemy* owner) {
    return new AimingForm(owner);
}

TEST_F(EnemyMountTest, AimSwitchesGiveTheCameraOrAnotherEnemysPartOrNothing) {
    // Type 3 builds the aiming form in this test, since the shooter has to keep the targets whose
    // presence is checked below.
    testsupport::SwapFormConstructor(3, &MakeAimingForm);
    Enemy* shooter =
        Enemy::Create(2, 3, SceneMgr_GetRootNode(), KaVector{0, 0, 0, 1}, SceneNodeRotation{}, -1);
    ASSERT_NE(shooter, nullptr);
    ASSERT_NE(g_EnemyMgr, nullptr);
    // The fixture's enemy was created without the manager, and aiming at an enemy looks it up by
    // id, so it has to be entered by hand.
    g_EnemyMgr->Register(m_Enemy);
    EnemyForm* form = shooter->GetForm();
    shooter->SetAimAtPlayer(1);
    EXPECT_EQ(form->GetAimTarget(), AimTargetCamera::GetInstance());
    EXPECT_TRUE(form->IsAimEnabled());
    shooter->SetAimAtEnemy(1, m_Enemy->GetId(), 0);
    auto* entityTarget = dynamic_cast<AimTargetEntity*>(form->GetAimTarget());
    ASSERT_NE(entityTarget, nullptr);
    EXPECT_TRUE(entityTarget->IsValid());
    struct Case {
        int32_t on;
        int32_t id;
    };
    // An id that nobody has, and a known id with the switch off. Both must clear the target left
    // by the step before and turn aiming off.
    for (const Case& c : {Case{1, 999}, Case{0, 1}}) {
        shooter->SetAimAtEnemy(c.on, c.id, 0);
        EXPECT_EQ(form->GetAimTarget(), nullptr) << c.on << "/" << c.id;
        EXPECT_FALSE(form->IsAimEnabled());
    }
    shooter->SetAimAtPlayer(0);
    EXPECT_EQ(form->GetAimTarget(), nullptr);
    // A form without aiming is left with nothing to leak.
    m_Enemy->SetAimAtEnemy(1, m_Enemy->GetId(), 0);
    // The shooter goes before its type's slot is cleared, so no aiming form is left when later
    // tests use the factory.
    shooter->Grabable::Release();
    UnregisterTestForm(3);
}

}  // namespace
