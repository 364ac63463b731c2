/*
 * Checks what an enemy keeps and what it changes when it swaps its form while alive through
 * Transform or while dying through TransformDead. Make creates the enemy on a registered test
 * form, the test triggers the change, and the hooks, counters and drawing fields recorded by the
 * old and new form show how control passed between them. TransformDead is covered in two variants:
 * breaking both forms, and throwing the enemy on a physics body. The form slots, the transformed
 * E01 count and the shape library are global state, so the fixtures set them up before creating an
 * enemy and undo them afterwards.
 */
#include <gtest/gtest.h>

#include <BulletDynamics/Dynamics/btRigidBody.h>

#include <cmath>
#include <vector>

#include "enemy/enemy.h"
#include "enemy/enemy_enums.h"
#include "enemy/enemy_form.h"
#include "enemy/special_weapon_module.h"
#include "enemy/transform_dead_fragment_collsion.h"
#include "physics/rigid_body.h"
#include "physics/shape_library.h"
#include "scene/entity/entity_obj.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scene/node/scene_node.h"
#include "scenegfx/model/ka_model.h"
#include "support/enemy/factory_slots.h"
#include "support/enemy/test_form.h"
#include "support/enemy/weapon_rig.h"
#include "support/framework/print_capture.h"
#include "support/game/fake_managers.h"
#include "support/game/textured_model_bank.h"
#include "support/physics/world_rig.h"
#include "support/scene/entity_fixture.h"

using testsupport::LastTestForm;
using testsupport::RegisterTestForm;
using testsupport::TestForm;
using testsupport::UnregisterTestForm;

namespace {

// Make must be given a type from this list, and so must a transformation whose result is read
// through FormOf; other types do not get a test form in their slot.
constexpr int32_t kTransformTypes[] = {1, 2, 3, 29, 43, 44, 56};

// The scripted values become the maxima the tests calculate with: 100 for type 43, 300 for 2, 50
// for 1 and 0 for 44. The two-player factor of 1 keeps them unscaled.
class EnemyTransformTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (int32_t type : kTransformTypes) RegisterTestForm(type);
        m_Rig.Script(
            "ENEMY_E02_HP = 300 ENEMY_C01_HP = 100 ENEMY_E01_HP = 50 ENEMY_C02_HP = 0 "
            "ENEMY_B2R_HP = 80 EXPLOSION_IMPULSE_FACTOR_MIN = 0.5 EXPLOSION_IMPULSE_FACTOR_MAX = 1.5 "
            "ENEMY_FRAGMENTS_RESTITUTION = 0.25 ENEMY_HP_FACTOR_TWO_PLAYER = 1");
    }
    // Enemies are released while their form types are still registered. The E01 count is static
    // and would leak into the next test, so it goes back to 0 here.
    void TearDown() override {
        for (Enemy* enemy : m_Enemies) enemy->Grabable::Release();
        for (int32_t type : kTransformTypes) UnregisterTestForm(type);
        Enemy::SetTransformedE01Count(0);
    }
    // Ids start at 1 and follow the number of enemies stored so far. The null check is an EXPECT
    // because the fatal ASSERT macros need a function returning void; a failed creation is
    // therefore reported, not stored, and still returned as null.
    Enemy* Make(int32_t type, const KaVector& at = KaVector{0, 0, 0, 1}) {
        Enemy* enemy = Enemy::Create(static_cast<int32_t>(m_Enemies.size()) + 1, type, SceneMgr_GetRootNode(),
                                     at, SceneNodeRotation{}, -1);
        EXPECT_NE(enemy, nullptr);
        if (enemy != nullptr) m_Enemies.push_back(enemy);
        return enemy;
    }
    // The cast is unchecked, so it holds only while the current form came from a slot filled by
    // RegisterTestForm.
    static TestForm* FormOf(Enemy* enemy) { return static_cast<TestForm*>(enemy->GetForm()); }

    // The rig's position at z = 10 is the reference for the sound test: an enemy at z = 0 is 10
    // away, one at z = -90 is 100 away. Being declared first, the rig is also destroyed after the
    // other members.
    testsupport::WeaponRig m_Rig{KaVector{0.0f, 0.0f, 10.0f, 1.0f}};
    testsupport::FakeGameMgr m_Game;
    std::vector<Enemy*> m_Enemies;
};

TEST_F(EnemyTransformTest, HitPointsKeepTheirShareOfTheNewMaximum) {
    struct Case {
        int32_t from;
        float hp;
        int32_t to;
        float expectedHp;
        float expectedMax;
    };
    // The expected value is hp * new maximum / old maximum. Full hit points stay full in the
    // second case: 100 * 50 / 100 gives 50.
    const Case cases[] = {
        {43, 40.0f, 2, 120.0f, 300.0f},  // 40 of 100 becomes 120 of 300
        {43, 100.0f, 1, 50.0f, 50.0f},
        {44, 7.0f, 2, 7.0f, 300.0f},  // an old maximum of 0 leaves the hit points as they are
    };
    for (const Case& c : cases) {
        Enemy* enemy = Make(c.from);
        enemy->SetHitPoints(c.hp);
        enemy->Transform(c.to, 2);
        EXPECT_EQ(enemy->GetForm()->GetTypeId(), c.to) << c.from << "->" << c.to;
        EXPECT_EQ(enemy->GetTypeId(), c.to);
        EXPECT_FLOAT_EQ(enemy->GetHitPoints(), c.expectedHp) << c.from << "->" << c.to;
        EXPECT_FLOAT_EQ(enemy->GetMaxHitPoints(), c.expectedMax);
        // With an old maximum of 0 the share would be 7 / 0, which is infinite; this catches a
        // division that was not skipped.
        EXPECT_TRUE(std::isfinite(enemy->GetHitPoints()));
    }
}

TEST_F(EnemyTransformTest, NothingHappensAtZeroHitPointsOrForATypeWithoutForm) {
    Enemy* enemy = Make(43);
    TestForm* before = FormOf(enemy);
    enemy->SetHitPoints(0.0f);
    enemy->Transform(2, 2);
    // Comparing pointers proves that the form object itself was kept, which an equal type id would
    // not show.
    EXPECT_EQ(enemy->GetForm(), before);
    EXPECT_TRUE(before->hooks.empty());

    // Hit points are restored so that the refusals below can only come from the type and not from
    // the zero check above.
    enemy->SetHitPoints(40.0f);
    // Type 5 has a form of its own; its slot is emptied for the case of an in-range type without one.
    const testsupport::EmptiedFormSlot noForm(5);
    // -1 and 57 lie just outside the valid ids 0 to 56 and 1000 lies far outside, while 5 is in
    // range but has an empty slot.
    for (int32_t type : {-1, 5, 57, 1000}) {
        // A new capture for each type keeps the message of an earlier pass from satisfying the
        // search below.
        testsupport::PrintCapture capture;
        enemy->Transform(type, 2);
        EXPECT_EQ(enemy->GetForm(), before) << type;
        EXPECT_EQ(enemy->GetPreviousForm(), nullptr) << type;
        EXPECT_EQ(enemy->GetTypeId(), 43);
        EXPECT_FLOAT_EQ(enemy->GetHitPoints(), 40.0f);
        EXPECT_NE(capture.Text().find("type"), std::string::npos) << type;
    }
    EXPECT_TRUE(before->hooks.empty());
    // Leaving type 43 raises this count when a transformation succeeds, so 0 shows that refused
    // ones are not counted.
    EXPECT_EQ(Enemy::GetTransformedE01Count(), 0);
}

TEST_F(EnemyTransformTest, TheFormsHandOverWithThePoseAndTheDrawingFields) {
    Enemy* enemy = Make(43);
    TestForm* old = FormOf(enemy);
    old->SetDrawFlags(0x15);
    old->SetPalette(1, 6);
    old->SetLayerOverride(1, 40);
    enemy->Transform(2, -1);  // standing still: pose 1
    TestForm* next = FormOf(enemy);
    ASSERT_NE(next, old);
    EXPECT_EQ(enemy->GetPreviousForm(), old);
    // The size check is fatal because the next lines index the first hook. One 'O' on the old form
    // and one 'I' on the new form mean that each side was told exactly once.
    ASSERT_EQ(old->hooks.size(), 1u);
    EXPECT_EQ(old->hooks[0].kind, 'O');
    // The caller passed -1, so the hook receives the pose already worked out from the enemy
    // standing still, the same one GetPose reports below.
    EXPECT_EQ(old->hooks[0].pose, 1);
    EXPECT_EQ(old->collision, 0) << "a form that is not humanoid loses its collision";
    ASSERT_EQ(next->hooks.size(), 1u);
    EXPECT_EQ(next->hooks[0].kind, 'I');
    EXPECT_EQ(next->initialized, 1);
    EXPECT_EQ(next->collision, 0);
    EXPECT_EQ(enemy->GetPose(), 1);
    EXPECT_EQ(next->GetDrawFlags(), 0x15);
    EXPECT_EQ(next->GetPaletteEnable(), 1);
    EXPECT_EQ(next->GetPaletteIndex(), 6);
    EXPECT_EQ(next->GetLayerOverride(), 1);
    EXPECT_EQ(next->GetLayerOverrideValue(), 40);
    EXPECT_EQ(Enemy::GetTransformedE01Count(), 1) << "a C01 transformed";

    // A moving enemy keeps the unknown pose; a humanoid form keeps its collision.
    next->humanoid = true;
    // A fixed speed along z makes the enemy count as moving, so the -1 passed next is no longer
    // replaced by the standing pose.
    enemy->SetFixSpeed(1, KaVector{0.0f, 0.0f, 2.0f, 1.0f});
    enemy->Transform(3, -1);
    EXPECT_EQ(enemy->GetPose(), -1);
    EXPECT_EQ(next->collision, 0) << "untouched by this transformation";
    // The enemy holds one previous form at a time. The form of type 2 now takes that place, which
    // pushes out the form of type 43.
    EXPECT_EQ(old->released, 1) << "the earlier previous form is released by the next transformation";
    // This change started from type 2 and not from 43, so the count stays where the first
    // transformation left it.
    EXPECT_EQ(Enemy::GetTransformedE01Count(), 1);
}

TEST_F(EnemyTransformTest, AfterATransformationShotsAndRenderSwitchesReachTheNewForm) {
    Enemy* enemy = Make(43);
    TestForm* old = FormOf(enemy);
    enemy->Transform(2, -1);
    TestForm* next = FormOf(enemy);
    ASSERT_NE(next, old);
    // The shot goes in through the enemy, so it lands in the log of whichever form is current at
    // that moment.
    enemy->OnShot(RAYCAST_TYPE_PLAYER, Contact{}, nullptr);
    EXPECT_EQ(next->shots.size(), 1u);
    EXPECT_TRUE(old->shots.empty());
    enemy->SetRGBAddColor(0.25f, 0.5f, 0.75f);
    enemy->EnableRGBAddForMaterialGlare(true);
    enemy->EnableMaterialGlare(true);
    enemy->SetSortGroup(33);
    EXPECT_FLOAT_EQ(next->GetHighlightColor()[0], 0.25f);
    EXPECT_FLOAT_EQ(next->GetHighlightColor()[2], 0.75f);
    // The setter takes three components, yet the form is expected to hold 0.5 in a fourth one too.
    EXPECT_FLOAT_EQ(next->GetHighlightColor()[3], 0.5f);
    EXPECT_EQ(next->GetChannel15Highlight(), 1);
    EXPECT_EQ(next->GetChannel15Pass(), 1);
    // Setting the sort group both switches the layer override on and stores the value, so the two
    // are checked together.
    EXPECT_EQ(next->GetLayerOverride(), 1);
    EXPECT_EQ(next->GetLayerOverrideValue(), 33);
    EXPECT_EQ(old->GetChannel15Pass(), 0) << "the previous form keeps its switches";
}

// Silence needs three things at once: stage 1, scene 2 and a count of at least 3 before the
// change. The last two cases have a count of 9 but miss the scene or the stage, so they still
// sound.
TEST_F(EnemyTransformTest, TheTransformSoundFadesWithDistanceAndIsQuietForLateStageOneE01s) {
    struct Case {
        int32_t stage;
        int32_t scene;
        int64_t count;  // the counter before the transformation
        float z;
        bool played;
        float volume;
    };
    const Case cases[] = {
        {0, 0, 0, 0.0f, true, 1.0f},           // 10 away: louder than 1, clamped
        {0, 0, 0, -90.0f, true, 0.44668359f},  // 100 away
        {1, 2, 3, 0.0f, false, 0.0f},          // the fourth E01 of stage 1 scene 2
        {1, 2, 2, 0.0f, true, 1.0f},           // the third still sounds
        {1, 1, 9, 0.0f, true, 1.0f},           // another scene
        {2, 2, 9, 0.0f, true, 1.0f},           // another stage
    };
    for (const Case& c : cases) {
        m_Game.stage = c.stage;
        m_Game.scene = c.scene;
        // Each transformation from type 43 raises the count, so it is set anew for every case
        // instead of carrying over.
        Enemy::SetTransformedE01Count(c.count);
        Enemy* enemy = Make(43, KaVector{0.0f, 0.0f, c.z, 1.0f});
        // Cleared after Make, so that only sounds started by the transformation are counted.
        m_Rig.sounds.plays.clear();
        enemy->Transform(1, 2);
        int32_t c01Sounds = 0;
        // -1 cannot be mistaken for a played volume, so a missing sound also fails the volume
        // check.
        float volume = -1.0f;
        for (const auto& [sound, v] : m_Rig.sounds.plays) {
            // The upper 16 bits must be 11 and the lower 16 bits 0, 1 or 2, so any of three sounds
            // is accepted. For example, 720898 is 11 * 65536 + 2 and matches.
            if ((sound >> 16) == 11 && (sound & 0xFFFF) <= 2) {
                ++c01Sounds;
                volume = v;
            }
        }
        EXPECT_EQ(c01Sounds, c.played ? 1 : 0) << c.stage << "/" << c.scene << "/" << c.count;
        if (c.played) {
            EXPECT_NEAR(volume, c.volume, 1e-5f) << c.z;
        }
    }
}

TEST_F(EnemyTransformTest, TheCarriedSpecialItemGoesToTheNewForm) {
    Enemy* enemy = Make(43);
    enemy->SetSpecialWeaponTag(4, 120.0f, 7.5f);
    enemy->Transform(2, 2);
    SpecialWeaponModule* module = enemy->GetForm()->GetSpecialWeaponModule();
    EXPECT_TRUE(module->IsCarrying());
    EXPECT_EQ(module->GetKind(), 4);
    EXPECT_FLOAT_EQ(module->GetCarryTime(), 120.0f);
    EXPECT_FLOAT_EQ(module->GetExtra(), 7.5f);
    // A second change shows that the item is passed on from a form that had itself received it,
    // not just from the one that was tagged.
    enemy->Transform(3, 2);
    EXPECT_TRUE(enemy->GetForm()->GetSpecialWeaponModule()->IsCarrying());
    // The counter-check: an enemy that was never tagged must not gain an item by transforming.
    Enemy* plain = Make(43);
    plain->Transform(2, 2);
    EXPECT_FALSE(plain->GetForm()->GetSpecialWeaponModule()->IsCarrying());
}

TEST_F(EnemyTransformTest, DyingIntoAFormTypeBreaksBothFormsAndFreezesThePath) {
    Enemy* enemy = Make(56);
    TestForm* old = FormOf(enemy);
    old->SetDrawFlags(0x9);
    old->SetPalette(1, 2);
    old->SetLayerOverride(0, 55);  // the sort group is copied only when it is on
    enemy->TransformDead(29);
    TestForm* next = FormOf(enemy);
    ASSERT_NE(next, old);
    EXPECT_EQ(enemy->GetPreviousForm(), old);
    ASSERT_EQ(old->hooks.size(), 1u);
    // Both forms get 'B' here, in contrast to the 'O' and 'I' pair of a live transformation.
    EXPECT_EQ(old->hooks[0].kind, 'B');
    EXPECT_EQ(old->collision, 0);
    EXPECT_EQ(next->initialized, 1);
    ASSERT_EQ(next->hooks.size(), 1u);
    EXPECT_EQ(next->hooks[0].kind, 'B');
    EXPECT_EQ(next->GetDrawFlags(), 0x9);
    EXPECT_EQ(next->GetPaletteIndex(), 2);
    // 127 is what the new form holds when nothing is copied; a 55 here would mean that the old
    // value came across despite its switch being off.
    EXPECT_EQ(next->GetLayerOverrideValue(), 127) << "an override that was off is not copied";
    EXPECT_EQ(enemy->GetPathNodeIndex(), 0);
    EXPECT_FLOAT_EQ(enemy->GetPlaceholder()->GetMotionSpeed(), 0.0f);
    EXPECT_EQ(enemy->GetTypeId(), 29);
}

// Adds the physics world and the shape library that the throw needs. As a member of the derived
// class, the world is destroyed before the rig in the base.
class EnemyThrownE01Test : public EnemyTransformTest {
protected:
    void SetUp() override {
        EnemyTransformTest::SetUp();
        ShapeLibrary_Create();
    }
    // The order matters: enemies go first, then the effects scene, and the shape library last,
    // once the objects that may use its shapes are gone.
    void TearDown() override {
        EnemyTransformTest::TearDown();
        m_Rig.Effects().ShutDownScene();
        ShapeLibrary_Destroy();
    }
    testsupport::WorldRig m_World;
};

TEST_F(EnemyThrownE01Test, TheThrownBodyCarriesThePlaceholderUntilTheNewMotionEnds) {
    Enemy* enemy = Make(43, KaVector{0.0f, 0.0f, 0.0f, 1.0f});
    SceneNode* placeNode = enemy->GetPlaceholder()->GetNode();
    // Both nodes are taken before the change, because afterwards the placeholder hangs one level
    // deeper: enemy node, carrier node, placeholder node.
    SceneNode* enemyNode = placeNode->GetParent();
    enemy->TransformDead(1);
    TestForm* e01 = FormOf(enemy);
    EXPECT_EQ(enemy->GetTypeId(), 1);
    EXPECT_EQ(e01->initialized, 1);
    ASSERT_NE(placeNode->GetParent(), enemyNode) << "the placeholder moved under the body's node";
    SceneNode* carrier = placeNode->GetParent();
    EXPECT_EQ(carrier->GetParent(), enemyNode);
    auto* collision = dynamic_cast<TransformDeadFragmentCollsion*>(carrier->GetObject());
    ASSERT_NE(collision, nullptr);
    RigidBody* body = collision->GetBody();
    btRigidBody* library = body->GetLibraryBody();
    // Bullet stores the inverse mass, so it is inverted back to compare with 100.
    EXPECT_FLOAT_EQ(1.0f / library->getInvMass(), 100.0f);
    EXPECT_EQ(body->GetMask(), 0x00808000u);
    EXPECT_FLOAT_EQ(library->getRestitution(), 0.25f);
    EXPECT_GT(library->getLinearVelocity().y(), 0.0f) << "thrown upwards";
    EXPECT_EQ(collision->GetEntity(), e01) << "the new form's model is the piece";

    // The flight becomes the enemy's velocity.
    m_World.Frame(1.0f);
    m_Rig.Frame();
    KaVector v;
    enemy->GetMoveVelocity(&v);
    const btVector3& flight = library->getLinearVelocity();
    EXPECT_FLOAT_EQ(v.x, flight.x());
    EXPECT_FLOAT_EQ(v.y, flight.y());
    EXPECT_FALSE(collision->IsStopped()) << "no motion on the new form yet";

    // Once the new form's motion has ended the body is parked.
    testsupport::LoadBankNow(
        m_Rig.Effects().Folder(), 7,
        {{testsupport::BankEntry("KMOT", testsupport::MakeTranslationMotion(0, 4.0f, 1.0f))}});
    auto* motion = static_cast<KaMotion*>(DataMgr_GetCameraMotion(7, 0));
    ASSERT_NE(motion, nullptr);
    e01->SetSlotMotion(0, motion);
    m_Rig.Frame();
    EXPECT_FALSE(collision->IsStopped()) << "the motion still plays";
    // Moves the slot to 4.0, the length the motion was built with, so the next frame finds it
    // ended.
    e01->SetSlotFrame(0, 4.0f);
    m_Rig.Frame();
    EXPECT_TRUE(collision->IsStopped());
    // Parking takes several switches: empty group and mask bits stop collision filtering from
    // matching, DISABLE_SIMULATION takes the body out of the simulation, and the contact flag
    // removes any response.
    EXPECT_EQ(body->GetGroup(), 0u);
    EXPECT_EQ(body->GetMask(), 0u);
    EXPECT_EQ(library->getActivationState(), DISABLE_SIMULATION);
    EXPECT_NE(library->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE, 0);
    // Parking the body does not finish the enemy; that depends on the collision object's end, as
    // the next test shows.
    EXPECT_FALSE(enemy->IsFinished());
}

TEST_F(EnemyThrownE01Test, TheEnemyIsFinishedWithItsCollisionObject) {
    Enemy* enemy = Make(43);
    enemy->TransformDead(1);
    auto* collision = dynamic_cast<TransformDeadFragmentCollsion*>(
        enemy->GetPlaceholder()->GetNode()->GetParent()->GetObject());
    ASSERT_NE(collision, nullptr);
    collision->m_Life = 0.0f;
    EXPECT_FALSE(enemy->IsFinished());
    // The expired life is noticed only when frames run, and up to three are allowed for it to
    // reach the enemy. The loop stops at the first one that does.
    for (int i = 0; i < 3 && !enemy->IsFinished(); ++i) m_Rig.Frame();
    EXPECT_TRUE(enemy->IsFinished());
    EXPECT_TRUE(enemy->GetNode() == nullptr || enemy->GetNode()->IsDead());
}

TEST_F(EnemyThrownE01Test, WithoutTheShapeLibraryTheE01IsLeftWithoutAThrow) {
    // TearDown calls this again, so destroying a library that is already gone has to be harmless.
    ShapeLibrary_Destroy();
    Enemy* enemy = Make(43);
    SceneNode* enemyNode = enemy->GetPlaceholder()->GetNode()->GetParent();
    enemy->TransformDead(1);
    EXPECT_EQ(enemy->GetTypeId(), 1);
    // With no body to carry it, the placeholder keeps its parent, while the type change and the
    // form's initialization still go through.
    EXPECT_EQ(enemy->GetPlaceholder()->GetNode()->GetParent(), enemyNode);
    EXPECT_EQ(FormOf(enemy)->initialized, 1);
}

}  // namespace
