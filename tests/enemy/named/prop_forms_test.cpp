// The prop forms: the container's blast on a defeated mark or an explode request, the elevator
// door's spaced contact sparks, the office door's delayed glass hits, the mark anchors of each and
// the part bodies the framework's collision switch leaves alone.
#include <gtest/gtest.h>

#include <BulletDynamics/Dynamics/btRigidBody.h>

#include <string>

#include "app/frame_timer.h"
#include "datakit/xw_container_writer.h"
#include "enemy/enemy.h"
#include "enemy/enemy_collision.h"
#include "enemy/enemy_form_factory.h"
#include "enemy/enemy_rigid_body.h"
#include "enemy/named/prop_forms.h"
#include "objects/attack_mark/attack_mark.h"
#include "physics/collision_shape.h"
#include "physics/contact.h"
#include "physics/rigid_body.h"
#include "player/shot_hit_info.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scene/node/scene_node.h"
#include "scene/node/scene_obj.h"
#include "support/enemy/form_bench.h"
#include "support/framework/print_capture.h"
#include "support/game/textured_model_bank.h"
#include "vfx/effect/plix_effect.h"

using testsupport::FormBench;
using testsupport::FormBenchOptions;

namespace {

// Puts prop enemies on a bench whose own enemy has been taken away, and checks how they react to
// shots, defeated marks and contacts. The fixture loads the model banks first, then each test
// makes its prop, which takes over the bench's enemy and form so that frames and shots reach it.
// Effects are judged by counting those under a scene node before and after an event. The last test
// works without the fixture, because there the model has to be missing.
FormBenchOptions PropBenchOptions() {
    FormBenchOptions options;
    options.type = 0;
    options.extraEffects = {28, 231, 253};
    options.script =
        "ENEMY_HP_FACTOR_TWO_PLAYER = 1 ENEMY_HIT_EFFECT_DELAY_FRAME = 6 "
        "BLAST_LIGHT_FRAME = 20 BLAST_LIGHT_COLOR = 255 BLAST_LIGHT_FALLOFF_START = 2 BLAST_LIGHT_FALLOFF_END = 8";
    return options;
}

class PropFormsTest : public ::testing::Test {
protected:
    // Entries are numbered by their place in the bank, so the fillers matter: the container uses
    // model 19 of bank 77 and needs 20 entries, the office door model 9 of bank 69 and needs 10.
    // The node counts cover the nodes the anchors name, up to 1 and 5.
    PropFormsTest() {
        testsupport::BankLists container(1), office(1);
        for (int32_t k = 0; k < 20; ++k)
            container[0].push_back(testsupport::BankEntry("KMDL", testsupport::MakeManyNodeCubeModel(3)));
        for (int32_t k = 0; k < 10; ++k)
            office[0].push_back(testsupport::BankEntry("KMDL", testsupport::MakeManyNodeCubeModel(8)));
        testsupport::LoadBankNow(bench.rig.Effects().Folder(), 77, container);
        testsupport::LoadBankNow(bench.rig.Effects().Folder(), 69, office);
        // The bench comes with an enemy of type 0, which would stand in the line of fire. It
        // leaves the scene before its reference is dropped, and both pointers are cleared so that
        // nothing on the bench refers to it until Make fills them again.
        if (bench.enemy != nullptr) {
            bench.enemy->RemoveFromScene();
            bench.enemy->Grabable::Release();
            bench.enemy = nullptr;
            bench.form = nullptr;
        }
    }
    // Creates the prop at the origin with 100 hit points, so that a later reading of exactly 100
    // means no damage was taken. One frame runs before the form is handed out. The result is null
    // when creation fails or the form is of another class, which callers must check.
    template <typename Form>
    Form* Make(int32_t type) {
        Enemy* enemy = Enemy::Create(9, type, SceneMgr_GetRootNode(), KaVector{0, 0, 0, 1}, SceneNodeRotation{}, -1);
        EXPECT_NE(enemy, nullptr);
        if (enemy == nullptr) return nullptr;
        enemy->SetMaxHitPoints(100.0f);
        enemy->SetHitPoints(100.0f);
        bench.enemy = enemy;
        bench.form = enemy->GetForm();
        bench.Frame();
        return dynamic_cast<Form*>(enemy->GetForm());
    }
    // Effects on nodes under the scene node of the body's collision object.
    static size_t EffectsOnBody(RigidBody* body) {
        auto* owner = dynamic_cast<SceneObj*>(GetGrabableOwner(body));
        if (owner == nullptr || owner->GetNode() == nullptr) return 0;
        return testsupport::EffectsUnder(owner->GetNode()).size();
    }
    // The framework's switch off leaves every prop body with its mask.
    template <typename Form>
    void ExpectSwitchLeavesBodies(Form* form) {
        // The masks are noted before the switch, since each prop has its own. Collision stays
        // switched off afterwards, and whatever a test does next runs in that state.
        std::map<int32_t, uint32_t> masks;
        for (const auto& [part, body] : form->GetPropBodies()) masks[part] = body->GetMask();
        form->SetEnableCollision(0);
        for (const auto& [part, body] : form->GetPropBodies()) EXPECT_EQ(body->GetMask(), masks[part]) << part;
        EXPECT_TRUE(form->GetPartBodies().empty()) << "the humanoid map stays empty";
    }

    // Built before the constructor's body runs, which is why the banks can be loaded through it
    // there.
    FormBench bench{PropBenchOptions()};
};

TEST_F(PropFormsTest, ContainerBlowsUpAtItsBodyOnADefeatedMarkOrAnExplode) {
    auto* form = Make<EnemyForm_CONTAINER>(kContainerTypeId);
    ASSERT_NE(form, nullptr);
    EXPECT_FALSE(bench.enemy->IsKillable());
    EXPECT_FALSE(bench.enemy->IsEnergyWaveDamageable());
    ASSERT_EQ(form->GetPropBodies().size(), 1u);
    EntityObj* owner = nullptr;
    int32_t node = -1;
    KaMatrix anchor;
    // Elements 12 to 14 of the matrix hold the translation, so m[13] is the height of the anchor
    // above its node.
    form->GetAttackMarkAnchor(0, &owner, &node, &anchor);
    EXPECT_EQ(node, 1);
    EXPECT_FLOAT_EQ(anchor.m[13], 0.8f);
    ExpectSwitchLeavesBodies(form);
    bench.Frame();
    const D3DXVECTOR3 volume = form->GetPropBodies().at(0)->GetPosition();
    EXPECT_NEAR(volume.y, 0.8f, 1e-4f) << "0.8 above node 1";
    // The shot carries 80 damage against 100 hit points, so the unchanged 100 below shows that the
    // container ignores it.
    ASSERT_TRUE(bench.Fire(volume.x, volume.y, testsupport::BenchShot(0, 80.0f), RAYCAST_TYPE_PLAYER))
        << "the volume stays shootable with the framework's collision off";
    EXPECT_EQ(bench.enemy->GetHitPoints(), 100.0f);

    AttackMarkInfo info;
    info.type = 3;
    info.hp = 10.0f;
    form->CreateAttackMark(0, info, 0.0f);
    AttackMark* mark = form->GetAttackMark(0);
    ASSERT_NE(mark, nullptr);
    bench.Frame();
    // Position and effect count are taken after the mark exists and a frame has passed, so nothing
    // that came with the mark is mistaken for the blast.
    const D3DXVECTOR3 body = form->GetPropBodies().at(0)->GetPosition();
    const size_t before = testsupport::EffectsUnder(SceneMgr_GetRootNode()).size();
    Contact contact{};
    ShotHitInfo shot;
    shot.player = 0;
    // 50 damage against a mark of 10 hit points defeats it in one shot, and the blast is expected
    // within that same call.
    shot.damage = 50.0f;
    mark->HitByShot(RAYCAST_TYPE_PLAYER, contact, shot);
    ASSERT_TRUE(mark->IsDefeated());
    auto effects = testsupport::EffectsUnder(SceneMgr_GetRootNode());
    ASSERT_EQ(effects.size(), before + 1);
    // The newest effect is taken to be the last in the list. Its falloff of 8 comes from
    // BLAST_LIGHT_FALLOFF_END in the bench script.
    EXPECT_EQ(effects.back()->GetBlastLight().type, 1);
    EXPECT_FLOAT_EQ(effects.back()->GetBlastLight().falloffEnd, 8.0f);
    EXPECT_NEAR(effects.back()->GetWorldMatrix().m[12], body.x, 1e-4f);
    EXPECT_NEAR(effects.back()->GetWorldMatrix().m[13], body.y, 1e-4f);
    EXPECT_NE(effects.back()->m_TimeScaler, SpeederNOGS::GetInstance()) << "the container's blast runs on game time";
    // A second blast must follow although the mark's defeat has already set one off. The total of
    // two more also needs the first to be still alive, which holds as no frame has run since.
    bench.enemy->Explode(0);
    EXPECT_EQ(testsupport::EffectsUnder(SceneMgr_GetRootNode()).size(), before + 2);
    EXPECT_TRUE(EnemyFormFactory::GetInstance()->IsRegistered(kContainerTypeId));
}

TEST_F(PropFormsTest, ElevatorDoorSparksAtMovingContactsFiveGameFramesApart) {
    auto* form = Make<EnemyForm_ELEVATORDOOR>(kElevatorDoorTypeId);
    ASSERT_NE(form, nullptr);
    ASSERT_EQ(form->GetPropBodies().size(), 2u);
    RigidBody* panel = form->GetPropBodies().at(BODY_PART_ELEVATOR_L_DOOR);
    EXPECT_EQ(panel->GetMask(), 0x14000000u);
    EXPECT_TRUE(panel->HasContactCallback());
    EntityObj* owner = nullptr;
    int32_t node = -1;
    KaMatrix anchor;
    form->GetAttackMarkAnchor(BODY_PART_ELEVATOR_R_DOOR, &owner, &node, &anchor);
    EXPECT_EQ(node, 1);
    EXPECT_FLOAT_EQ(anchor.m[12], 0.0f) << "no offset";
    EXPECT_FLOAT_EQ(anchor.m[13], 0.0f);

    // The debris and the contact are made by hand, so the callback can be called with an exact
    // speed and time instead of waiting for the physics to bring the two together.
    auto* shape = new BoxShape(0.1f, 0.1f, 0.1f);
    auto* debris = new FragmentRigidBody(1.0f, shape, D3DXMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0.3f, 1.7f, -0.4f, 1),
                                         0.0f);
    shape->Release();
    Contact contact{};
    contact.point = D3DXVECTOR3(0.3f, 1.7f, -0.5f);
    contact.normal = D3DXVECTOR3(0.0f, 0.0f, 1.0f);
    contact.firstBody = panel;
    contact.secondBody = debris;
    // The first spark needs clock 5, five frames after 0, and 9 is only four after that. At 20 the
    // wait is long over but 0.005 is too slow. The spark at 21 shows that the refused contact did
    // not restart the wait.
    struct Step {
        uint64_t clock;
        float speed;
        bool spark;
    } steps[] = {
        {0, 2.0f, false}, {4, 2.0f, false}, {5, 2.0f, true}, {9, 2.0f, false},
        {10, 2.0f, true}, {20, 0.005f, false}, {21, 2.0f, true},
    };
    // The panel settles at its place first: a kinematic body carries the speed of its last move.
    bench.Frames(2);
    size_t sparks = EffectsOnBody(panel);
    for (const Step& step : steps) {
        // The clock is set directly and no frame runs in the loop, so the gaps are exact and
        // earlier sparks cannot expire between two counts.
        bench.game.frames = step.clock;
        debris->GetLibraryBody()->setLinearVelocity(btVector3(0.0f, 0.0f, -step.speed));
        form->OnDoorContact(&contact);
        const size_t now = EffectsOnBody(panel);
        EXPECT_EQ(now, sparks + (step.spark ? 1u : 0u)) << "clock " << step.clock;
        sparks = now;
    }
    EXPECT_EQ(form->GetLastSparkTime(), 21u);
    debris->Release();
    ExpectSwitchLeavesBodies(form);
}

TEST_F(PropFormsTest, OfficeDoorGlassHitDelayedByDistanceAndNoDamage) {
    auto* form = Make<EnemyForm_OFFICEDOOR>(kOfficeDoorTypeId);
    ASSERT_NE(form, nullptr);
    ASSERT_EQ(form->GetPropBodies().size(), 5u);
    EntityObj* owner = nullptr;
    int32_t node = -1;
    KaMatrix anchor;
    form->GetAttackMarkAnchor(BODY_PART_OFFICE_DOOR_L, &owner, &node, &anchor);
    EXPECT_EQ(node, 5);
    EXPECT_FLOAT_EQ(anchor.m[12], 0.0f) << "without the part's offset";
    ExpectSwitchLeavesBodies(form);
    RigidBody* door = form->GetPropBodies().at(BODY_PART_OFFICE_DOOR_L);
    const size_t before = EffectsOnBody(door);
    Contact hit{};
    // The probe confirms that a ray at x 4.8 meets the left door, so a missing effect later cannot
    // be blamed on having hit another part.
    ASSERT_TRUE(bench.Probe(4.8f, 0.0f, &hit));
    ASSERT_EQ(hit.secondBody, door);
    ASSERT_TRUE(bench.Fire(4.8f, 0.0f, testsupport::BenchShot(0, 80.0f), RAYCAST_TYPE_PLAYER));
    EXPECT_EQ(bench.enemy->GetHitPoints(), 100.0f);
    const auto effects = testsupport::EffectsUnder(static_cast<SceneObj*>(
                                                       dynamic_cast<SceneObj*>(GetGrabableOwner(door)))->GetNode());
    ASSERT_GT(effects.size(), before);
    // The glass hit runs on SpeederNOGS, unlike the container's blast, which must not.
    EXPECT_EQ(effects.back()->m_TimeScaler, SpeederNOGS::GetInstance());
    EXPECT_TRUE(EnemyFormFactory::GetInstance()->IsRegistered(kOfficeDoorTypeId));
    EXPECT_TRUE(EnemyFormFactory::GetInstance()->IsRegistered(kElevatorDoorTypeId));
}

// A prop or partner-robot actor whose model is missing says so naming its own form, though the
// model is made in the base the props (and the actors) share, where the form is not yet its own.
struct MissingBaseModelCase {
    int32_t type;
    const char* form;
    int32_t bank;
    int32_t model;
};

// Both doors take their model from bank 69 under different numbers, so the printed line has to
// name the form and the model as well as the bank.
const MissingBaseModelCase kMissingBaseModelCases[] = {
    {30, "EnemyForm_ELEVATORDOOR", 69, 2}, {31, "EnemyForm_OFFICEDOOR", 69, 9},
    {32, "EnemyForm_CONTAINER", 77, 19},   {39, "EnemyForm_ZEPHYRKIN", 5, 0},
    {40, "EnemyForm_CRAGWHEEL", 6, 3},     {41, "EnemyForm_VALORIN", 7, 5},
};

TEST(NamedBaseModelLine, NamesTheFormWhoseModelIsMissing) {
    for (const MissingBaseModelCase& c : kMissingBaseModelCases) {
        SCOPED_TRACE(c.form);
        // The capture has to exist before the bench, because the line is printed while the bench
        // creates its enemy.
        testsupport::PrintCapture capture;
        FormBenchOptions options;
        options.type = c.type;
        FormBench missing(options);
        // A missing model is reported but does not stop the enemy from being created.
        ASSERT_NE(missing.enemy, nullptr);
        const std::string text = capture.Text();
        // The bench's own bank may be the form's: loaded then, but without the model.
        const std::string form = "form " + std::string(c.form) + "): ";
        const std::string bank = std::to_string(c.bank), model = std::to_string(c.model);
        // For the container this looks for "form EnemyForm_CONTAINER): bank 77 is not loaded, so
        // it has no model 19".
        const bool bankMissing = text.find(form + "bank " + bank + " is not loaded, so it has no model " + model) !=
                                 std::string::npos;
        const bool modelMissing =
            text.find(form + "model " + model + " is not loaded (bank " + bank + " holds no such model)") !=
            std::string::npos;
        // Which of the two wordings appears depends on the banks the bench loads for itself, so
        // either is accepted as long as form, bank and model are right.
        EXPECT_TRUE(bankMissing || modelMissing) << text;
    }
}

}  // namespace
