// The transporter: its model choice, its immunity to shots, the script's break into five thrown
// pieces with their tuned launch, the blast, the darkening, fading and release of the pieces, and
// waves on its marks.
#include <gtest/gtest.h>

#include <BulletDynamics/Dynamics/btRigidBody.h>

#include <cmath>

#include "app/frame_timer.h"
#include "datakit/xw_container_writer.h"
#include "enemy/enemy.h"
#include "enemy/enemy_form_factory.h"
#include "enemy/enemy_mgr.h"
#include "enemy/enemy_rigid_body.h"
#include "enemy/troop/transporter_form.h"
#include "enemy/troop/transporter_script.h"
#include "game/script_globals.h"
#include "objects/attack_mark/attack_mark.h"
#include "physics/rigid_body.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scene/node/scene_node.h"
#include "support/enemy/form_bench.h"
#include "support/game/textured_model_bank.h"
#include "vfx/effect/plix_effect.h"

using testsupport::FormBench;
using testsupport::FormBenchOptions;

namespace {

// Model k of the bank has 3 + k nodes, so a piece's node count names its model.
int32_t NodesOfModel(int32_t k) {
    return 4 + k;
}

// The pieces join into one script, so each needs its closing space before the next name.
// Directions need not have unit length: (3, 4, 0) with factor 50 is an impulse of (30, 40, 0).
constexpr const char* kTransporterTuning =
    "TRANSPORTER_CHANGE_BLACK_FRAME = 30 TRANSPORTER_DISAPPEAR_FRAME = 60 "
    "BLAST_LIGHT_FRAME = 20 BLAST_LIGHT_COLOR = 16744448 BLAST_LIGHT_FALLOFF_START = 3 BLAST_LIGHT_FALLOFF_END = 9 "
    "ENEMY_TRANSPORTER_HIT_BY_ENERGY_WAVE_PERCENT = 25 "
    "TRANSPORTER_ROTATE_Z_ANGLE_REAR_WHEEL_L_1314 = 30 TRANSPORTER_ROTATE_Z_ANGLE_FRONT_WHEEL_L_1314 = -45.5 "
    "TRANSPORTER_IMPULSE_DIR_X_REAR_WHEEL_L_1314 = 3 TRANSPORTER_IMPULSE_DIR_Y_REAR_WHEEL_L_1314 = 4 "
    "TRANSPORTER_IMPULSE_DIR_Z_REAR_WHEEL_L_1314 = 0 TRANSPORTER_IMPULSE_FACTOR_REAR_WHEEL_L_1314 = 50 "
    "TRANSPORTER_IMPULSE_DIR_X_BODY_1314 = 0 TRANSPORTER_IMPULSE_DIR_Y_BODY_1314 = 2 TRANSPORTER_IMPULSE_DIR_Z_BODY_1314 = 0 "
    "TRANSPORTER_IMPULSE_FACTOR_BODY_1314 = 20 TRANSPORTER_TORQUEIMPULSE_FACTOR_BODY_1314 = 7 "
    "TRANSPORTER_IMPULSE_DIR_X_FRONT_WHEEL_L_1314 = 0 TRANSPORTER_IMPULSE_DIR_Y_FRONT_WHEEL_L_1314 = 0 "
    "TRANSPORTER_IMPULSE_DIR_Z_FRONT_WHEEL_L_1314 = 2 TRANSPORTER_IMPULSE_FACTOR_FRONT_WHEEL_L_1314 = 10 "
    "TRANSPORTER_IMPULSE_DIR_X_BODY_1326 = 1 TRANSPORTER_IMPULSE_DIR_Y_BODY_1326 = 0 TRANSPORTER_IMPULSE_DIR_Z_BODY_1326 = 0 "
    "TRANSPORTER_IMPULSE_FACTOR_BODY_1326 = 500 TRANSPORTER_IMPULSE_FACTOR_REAR_WHEEL_L_1326 = 30 "
    "TRANSPORTER_TORQUEIMPULSE_FACTOR_BODY_1326 = 0 "
    "TRANSPORTER_IMPULSE_DIR_X_BODY_1400 = 1 TRANSPORTER_IMPULSE_FACTOR_BODY_1400 = 80";

// The bench starts with an enemy of type 0, because the transporter's bank can only be loaded once
// the bench exists; the fixture then removes that enemy.
FormBenchOptions TransporterBenchOptions() {
    FormBenchOptions options;
    options.type = 0;
    options.extraEffects = {253};
    options.script = kTransporterTuning;
    return options;
}

class TransporterFormTest : public ::testing::Test {
protected:
    // Fills the bank with twelve models of different node counts, then removes the bench's own
    // enemy. Its pointers are cleared so that Make does not list the released enemy among the
    // earlier ones.
    TransporterFormTest() {
        testsupport::BankLists lists(1);
        for (int32_t k = 0; k < 12; ++k)
            lists[0].push_back(testsupport::BankEntry("KMDL", testsupport::MakeManyNodeCubeModel(NodesOfModel(k))));
        testsupport::LoadBankNow(bench.rig.Effects().Folder(), kTransporterBank, lists);
        bench.rig.Script("ENEMY_HP_FACTOR_TWO_PLAYER = 1");
        if (bench.enemy != nullptr) {
            bench.enemy->RemoveFromScene();
            bench.enemy->Grabable::Release();
            bench.enemy = nullptr;
            bench.form = nullptr;
        }
        m_Mgr = new EnemyMgr(nullptr);
    }
    // The manager goes first, while the enemies registered with it still exist. The bench is a
    // member, so it is destroyed after this body has run and can still release the latest enemy.
    ~TransporterFormTest() override {
        delete m_Mgr;
        // The bench lets the last enemy go; the earlier ones are this fixture's.
        for (Enemy* enemy : m_Earlier) {
            enemy->RemoveFromScene();
            enemy->Grabable::Release();
        }
    }
    // A transporter with the id and EX_PARAM globals, under the scene root at the origin.
    EnemyForm_TRANSPORTER* Make(int32_t id, int32_t paramNum, int32_t param1, int32_t type = kTransporterTypeId) {
        char text[96];
        // The globals are set before Create because the model depends on them. Two full-width
        // integers fit easily in the 96 characters.
        std::snprintf(text, sizeof text, "EX_PARAM_NUM = %d EX_PARAM1 = %d", paramNum, param1);
        bench.rig.Script(text);
        Enemy* enemy = Enemy::Create(id, type, SceneMgr_GetRootNode(), KaVector{0, 0, 0, 1}, SceneNodeRotation{}, -1);
        EXPECT_NE(enemy, nullptr);
        if (enemy == nullptr) return nullptr;
        m_Mgr->Register(enemy);
        // The previous enemy stays alive in the scene, so forms from earlier calls remain usable;
        // the destructor releases it later.
        if (bench.enemy != nullptr) m_Earlier.push_back(bench.enemy);
        enemy->SetMaxHitPoints(100.0f);
        enemy->SetHitPoints(100.0f);
        bench.enemy = enemy;
        bench.form = enemy->GetForm();
        bench.Frame();
        // Null for an enemy of another type, even though that enemy was made and registered.
        return dynamic_cast<EnemyForm_TRANSPORTER*>(enemy->GetForm());
    }
    static btVector3 Velocity(const EnemyForm_TRANSPORTER* form, int32_t piece) {
        const FragmentRigidBody* body = form->GetPieceBodies()[static_cast<size_t>(piece)];
        // A missing body gives NaN, which fails every EXPECT_NEAR, whereas a zero vector would
        // pass for the pieces expected to stand still.
        return body != nullptr && body->GetLibraryBody() != nullptr ? body->GetLibraryBody()->getLinearVelocity()
                                                                     : btVector3(NAN, NAN, NAN);
    }

    FormBench bench{TransporterBenchOptions()};
    EnemyMgr* m_Mgr = nullptr;
    std::vector<Enemy*> m_Earlier;
};

TEST(TransporterHelpers, DegreesTruncateToAngleUnitsAndDarknessNeedsNoBlackTime) {
    const struct {
        // A full turn is 65536 units, so 30 degrees is 5461.33 and becomes 5461. Truncation goes
        // towards zero, giving -5461 for -30 rather than -5462. NaN and infinity must give 0.
        float degrees;
        int32_t units;
    } angles[] = {{30.0f, 5461}, {-30.0f, -5461}, {90.0f, 16384}, {359.9f, 65517}, {0.0f, 0}, {NAN, 0}, {INFINITY, 0}};
    for (const auto& a : angles) EXPECT_EQ(TransporterDegreesToAngle16(a.degrees), a.units) << a.degrees;
    // The first argument is the time left, which starts at black plus fade time, 30 + 60 = 90.
    // Darkness is (90 - time) / 30: 0 at 90, 0.5 at 75 and 1 at 60, where the fade begins.
    EXPECT_FLOAT_EQ(TransporterDarkness(90.0f, 30.0f, 60.0f), 0.0f);
    EXPECT_FLOAT_EQ(TransporterDarkness(75.0f, 30.0f, 60.0f), 0.5f);
    EXPECT_FLOAT_EQ(TransporterDarkness(60.0f, 30.0f, 60.0f), 1.0f);
    // A black time of 0 gives the value every positive black time gives at t = d, without 0 / 0.
    EXPECT_EQ(TransporterDarkness(60.0f, 0.0f, 60.0f), 1.0f);
    EXPECT_EQ(TransporterDarkness(0.0f, 0.0f, 0.0f), 1.0f);
    EXPECT_EQ(TransporterDarkness(0.0f, -5.0f, 0.0f), 1.0f);
}

TEST_F(TransporterFormTest, ModelByParametersAndTheYellowBodyPieceWheneverTheVariantIsTwo) {
    // The truck's model follows the parameters only when their count is 1; counts of 0 and 2 give
    // the placeholder. The body piece looks at the first parameter alone, so id 1326, with count 0
    // and value 2, still gets model 3.
    const struct {
        int32_t id, paramNum, param1;
        int32_t truckNodes;  // -1: the placeholder of bank 0
        int32_t bodyNodes;
    } cases[] = {
        {1314, 1, 2, NodesOfModel(1), NodesOfModel(3)},
        {1319, 1, 0, NodesOfModel(0), NodesOfModel(2)},
        {1326, 0, 2, -1, NodesOfModel(3)},
        {1327, 2, 1, -1, NodesOfModel(2)},
    };
    // Earlier transporters stay in the scene during the loop, so each case needs its own id for
    // the explosion to reach the right one.
    for (const auto& c : cases) {
        EnemyForm_TRANSPORTER* form = Make(c.id, c.paramNum, c.param1);
        ASSERT_NE(form, nullptr) << c.id;
        if (c.truckNodes > 0) {
            EXPECT_EQ(form->GetNodeCount(), c.truckNodes) << c.id;
        } else {
            // The placeholder is recognised by having fewer nodes than the smallest model in the
            // transporter's bank.
            EXPECT_LT(form->GetNodeCount(), NodesOfModel(0)) << "model 0 of bank 0 for " << c.id;
        }
        Transporter_Explode(c.id);
        ASSERT_TRUE(form->HasExploded()) << c.id;
        // Index 2 is the body piece, the one whose model depends on the variant.
        ASSERT_NE(form->GetPieceEntities()[2], nullptr);
        EXPECT_EQ(form->GetPieceEntities()[2]->GetNodeCount(), c.bodyNodes) << c.id;
    }
}

TEST_F(TransporterFormTest, ShotsDoNothingAndTheBodyVolumesStandInTheTable) {
    EnemyForm_TRANSPORTER* form = Make(1314, 1, 0);
    ASSERT_NE(form, nullptr);
    EXPECT_FALSE(bench.enemy->IsKillable());
    EXPECT_TRUE(bench.enemy->IsEnergyWaveDamageable());
    const auto& bodies = form->GetTransporterBodies();
    ASSERT_EQ(bodies.size(), 5u) << "the body and four wheels; the mark anchors have no volume";
    for (const auto& [part, body] : bodies) EXPECT_EQ(body->GetMask() & 0x30u, 0u) << part;
    bench.Frame();
    // Both shots are asserted so that the unchanged hit points below mean something. Together they
    // carry 120 damage against 100 points, enough to kill if either player's shots counted in
    // full.
    ASSERT_TRUE(bench.Fire(0.0f, 0.75f, testsupport::BenchShot(0, 60.0f), RAYCAST_TYPE_PLAYER));
    ASSERT_TRUE(bench.Fire(1.0f, 0.4f, testsupport::BenchShot(1, 60.0f), RAYCAST_TYPE_PLAYER));
    bench.Frame();
    EXPECT_EQ(bench.enemy->GetHitPoints(), 100.0f);
    EXPECT_FALSE(form->HasExploded());
    EXPECT_TRUE(form->IsVisible());
    EXPECT_TRUE(EnemyFormFactory::GetInstance()->IsRegistered(kTransporterTypeId));
}

TEST_F(TransporterFormTest, TheScriptBreaksOnlyATransporter) {
    EnemyForm_TRANSPORTER* form = Make(1314, 1, 0);
    ASSERT_NE(form, nullptr);
    // An enemy of type 0 under id 77, to show that a known id of another type is refused. It
    // becomes the bench's current enemy, while the transporter's form stays valid among the
    // earlier ones.
    Make(77, 0, 0, 0);
    // Id 77 belongs to another type and 4242 to no enemy made here; neither call may disturb the
    // transporter.
    bench.rig.Script("EnemyTransporterExplosion(77) EnemyTransporterExplosion(4242)");
    EXPECT_FALSE(form->HasExploded());
    bench.rig.Script("EnemyTransporterExplosion(1314)");
    ASSERT_TRUE(form->HasExploded());
    EXPECT_FALSE(form->IsVisible()) << "the whole truck is hidden";
    // All five pieces are made with a model and a body, but the second and fifth start hidden.
    // Index i stands for piece i + 1, so visibility, models and bodies have to keep the same
    // order.
    const bool visible[kTransporterPieceCount] = {true, false, true, true, false};
    const int32_t models[kTransporterPieceCount] = {7, 8, 2, 6, 9};
    for (int32_t i = 0; i < kTransporterPieceCount; ++i) {
        EntityObj* piece = form->GetPieceEntities()[static_cast<size_t>(i)];
        ASSERT_NE(piece, nullptr) << i;
        EXPECT_EQ(piece->GetNodeCount(), NodesOfModel(models[i])) << "piece " << i + 1;
        EXPECT_EQ(piece->IsVisible() != 0, visible[i]) << "piece " << i + 1;
        ASSERT_NE(piece->GetNode(), nullptr);
        // The pieces hang from the scene root rather than from the truck, so they move on their
        // own and hiding the truck does not hide them.
        EXPECT_EQ(piece->GetNode()->GetParent(), SceneMgr_GetRootNode());
        ASSERT_NE(form->GetPieceBodies()[static_cast<size_t>(i)], nullptr);
        EXPECT_EQ(form->GetPieceBodies()[static_cast<size_t>(i)]->GetMask(), 0x808000u);
        EXPECT_EQ(form->GetPieceBodies()[static_cast<size_t>(i)]->GetState(), RIGID_BODY_IN_WORLD);
    }
    // Piece 1 sits at its offset, turned about Z by 30 degrees (5461 units).
    const KaMatrix& rear = form->GetPieceEntities()[0]->GetNode()->GetWorldMatrix();
    const double angle = 5461.0 * 2.0 * M_PI / 65536.0;
    // The truck stands unturned at the origin, so the piece's world position equals its offset.
    EXPECT_NEAR(rear.m[12], 1.1f, 1e-5f);
    EXPECT_NEAR(rear.m[13], 0.5f, 1e-5f);
    EXPECT_NEAR(rear.m[14], -0.55f, 1e-5f);
    // The absolute value leaves the sense of the turn open, as matrix conventions differ in the
    // sign of this element; only the size of the angle is checked.
    EXPECT_NEAR(std::fabs(rear.m[1]), std::sin(angle), 1e-4);
    EXPECT_NEAR(rear.m[0], std::cos(angle), 1e-4);
    const KaMatrix& front = form->GetPieceEntities()[3]->GetNode()->GetWorldMatrix();
    EXPECT_NEAR(front.m[0], std::cos(-8282.0 * 2.0 * M_PI / 65536.0), 1e-4) << "-45.5 degrees, truncated";
    // The body part sleeps with its mask and flag.
    RigidBody* body = form->GetTransporterBodies().at(BODY_PART_TRANSPORTER_BODY);
    // The same mask as the thrown pieces with the bit 0x1000000 added.
    EXPECT_EQ(body->GetMask(), 0x1808000u);
    // The kinematic part body keeps its state 4: the library's setter leaves it alone.
    EXPECT_EQ(body->GetLibraryBody()->getActivationState(), 4);
    EXPECT_NE(body->GetLibraryBody()->getCollisionFlags() & 0x20, 0);
}

TEST_F(TransporterFormTest, KeyedLaunchesForTheFourIdsAndNoneOtherwise) {
    // The launch of the second and fifth pieces, which no key alters: speed 25 along (50, 30,
    // 100), or about (10.8, 6.5, 21.6).
    const btVector3 thrown = btVector3(50.0f, 30.0f, 100.0f).normalized() * 25.0f;
    // Expected velocities are the tuned impulses divided by 10. For 1314 the rear wheel's (30, 40,
    // 0) gives (3, 4, 0), the body's (0, 20, 0) gives (0, 2, 0) and the front wheel's (0, 0, 10)
    // gives (0, 0, 1).
    struct Case {
        int32_t id;
        btVector3 rear, body, front;
        bool torque;
    } cases[] = {
        {1314, btVector3(3, 4, 0), btVector3(0, 2, 0), btVector3(0, 0, 1), true},
        // The body flies with the rear wheel's factor (30), not its own 500.
        {1326, btVector3(0, 0, 0), btVector3(3, 0, 0), btVector3(0, 0, 0), false},
        // Keys of an id without its keys are never read.
        {1400, btVector3(0, 0, 0), btVector3(0, 0, 0), btVector3(0, 0, 0), false},
    };
    for (const Case& c : cases) {
        EnemyForm_TRANSPORTER* form = Make(c.id, 1, 0);
        ASSERT_NE(form, nullptr);
        // The velocities are read right after this call, with no frame in between, so gravity has
        // not yet changed them.
        Transporter_Explode(c.id);
        ASSERT_TRUE(form->HasExploded());
        // In piece order: rear wheel, fixed throw, body, front wheel, fixed throw.
        const btVector3 expected[kTransporterPieceCount] = {c.rear, thrown, c.body, c.front, thrown};
        for (int32_t i = 0; i < kTransporterPieceCount; ++i) {
            const btVector3 v = Velocity(form, i);
            for (int axis = 0; axis < 3; ++axis)
                EXPECT_NEAR(v[axis], expected[i][axis], 1e-3f) << "id " << c.id << " piece " << i + 1 << " axis " << axis;
        }
        // Only the body piece gets a spin. Id 1314 has a torque factor of 7, 1326 has 0 and 1400
        // has none, so only the first may turn.
        const btVector3 spin = form->GetPieceBodies()[2]->GetLibraryBody()->getAngularVelocity();
        EXPECT_EQ(spin.length() > 1e-4f, c.torque) << c.id;
    }
}

TEST_F(TransporterFormTest, BlastOnRealTimeWithItsLight) {
    EnemyForm_TRANSPORTER* form = Make(1314, 1, 0);
    ASSERT_NE(form, nullptr);
    // Other effects may already be in the scene, so the blast is found as an increase of one over
    // this count.
    const size_t before = testsupport::EffectsUnder(SceneMgr_GetRootNode()).size();
    Transporter_Explode(1314);
    const auto effects = testsupport::EffectsUnder(SceneMgr_GetRootNode());
    ASSERT_EQ(effects.size(), before + 1);
    const PlixEffect* blast = effects.back();
    // Pointing at this scaler is what puts the blast on real time instead of slowed game time.
    EXPECT_EQ(blast->m_TimeScaler, SpeederNOGS::GetInstance());
    EXPECT_EQ(blast->GetBlastLight().type, 1);
    // Both distances come from the tuning script, 3 for the start and 9 for the end.
    EXPECT_FLOAT_EQ(blast->GetBlastLight().falloffStart, 3.0f);
    EXPECT_FLOAT_EQ(blast->GetBlastLight().falloffEnd, 9.0f);
    EXPECT_NEAR(blast->GetWorldMatrix().m[13], 0.75f, 1e-4f) << "at the body part's body";
}

TEST_F(TransporterFormTest, PiecesDarkenThenFadeAndAreReleased) {
    EnemyForm_TRANSPORTER* form = Make(1314, 1, 0);
    ASSERT_NE(form, nullptr);
    // One time unit per frame, so the script's 30 and 60 can be counted directly in frames.
    bench.SetDelta(1.0f);
    Transporter_Explode(1314);
    EntityObj* watched = form->GetPieceEntities()[0];
    ASSERT_NE(watched, nullptr);
    // An extra reference keeps the piece alive after the form lets it go, so that it can still be
    // read below.
    watched->Grab();
    std::vector<float> colour, alpha;
    int32_t releasedOn = 0;
    // The limit of 100 is past the expected release on frame 91 and only keeps the loop from
    // running on if that never happens.
    for (int32_t frame = 1; frame <= 100 && releasedOn == 0; ++frame) {
        bench.Frame();
        if (form->GetPieceEntities()[0] == nullptr) {
            releasedOn = frame;
            break;
        }
        // Sampled after each frame, so index i belongs to frame i + 1, when 90 - i time units are
        // left.
        colour.push_back(watched->GetColor()[0]);
        alpha.push_back(watched->GetAlpha());
    }
    // Guards the fixed indexes below, which go up to 31, and the calls to back().
    ASSERT_GE(colour.size(), 61u);
    EXPECT_FLOAT_EQ(colour[0], 0.0f) << "full colour on the first frame";
    // Fifteen units in, 75 are left and darkness is 0.5. The colour offset is -4 times the
    // darkness, hence -2 here and -4 when fully black.
    EXPECT_FLOAT_EQ(colour[15], -2.0f);
    EXPECT_FLOAT_EQ(colour[30], -4.0f) << "black after 30 frames";
    EXPECT_FLOAT_EQ(alpha[30], 1.0f);
    // The fade starts once the piece is black: alpha is the time left over 60, so 59 units left
    // give 59/60. The last sample has 1 unit left.
    EXPECT_NEAR(alpha[31], 59.0f / 60.0f, 1e-5f);
    EXPECT_NEAR(alpha.back(), 1.0f / 60.0f, 1e-5f);
    EXPECT_EQ(watched->GetLayerOverrideValue(), 126);
    EXPECT_EQ(releasedOn, 91) << "gone on the frame the time reaches 0";
    for (const auto* body : form->GetPieceBodies()) EXPECT_EQ(body, nullptr);
    EXPECT_TRUE(form->HasExploded());
    // Gives back the reference taken above; the piece must not be used after this.
    watched->Release();
}

TEST_F(TransporterFormTest, WavesWearDownTheMarks) {
    EnemyForm_TRANSPORTER* form = Make(1314, 1, 0);
    ASSERT_NE(form, nullptr);
    AttackMarkInfo info;
    info.type = 3;
    // At 25 percent a wave takes 5 of these 20 points, so three waves leave 5 and the fourth
    // finishes the mark.
    info.hp = 20.0f;
    form->CreateAttackMark(BODY_PART_TRANSPORTER_MARK_LEFT_DOOR, info, 0.0f);
    AttackMark* mark = form->GetAttackMark(BODY_PART_TRANSPORTER_MARK_LEFT_DOOR);
    ASSERT_NE(mark, nullptr);
    EntityObj* owner = nullptr;
    int32_t node = -1;
    KaMatrix anchor;
    form->GetAttackMarkAnchor(BODY_PART_TRANSPORTER_MARK_LEFT_DOOR, &owner, &node, &anchor);
    EXPECT_EQ(node, 1);
    EXPECT_FLOAT_EQ(anchor.m[12], 1.35f);
    bench.Frame();
    const float direction[3] = {1.0f, 0.0f, 0.0f};
    // The waves carry 9999 damage, yet the mark survives three of them: the script's percentage
    // decides, not the damage passed in.
    for (int32_t wave = 1; wave <= 3; ++wave) bench.enemy->HitByExplosionWave(0, direction, 0, 9999.0f, 1.0f, wave, true);
    EXPECT_FALSE(mark->IsDefeated());
    // Repeats wave number 3. If it counted, it would be the fourth hit and the mark would already
    // be gone.
    bench.enemy->HitByExplosionWave(0, direction, 0, 9999.0f, 1.0f, 3, true);
    EXPECT_FALSE(mark->IsDefeated()) << "a wave already taken";
    bench.enemy->HitByExplosionWave(0, direction, 0, 9999.0f, 1.0f, 4, true);
    EXPECT_TRUE(mark->IsDefeated());
    // Defeating the mark leaves the transporter's own points untouched.
    EXPECT_EQ(bench.enemy->GetHitPoints(), 100.0f);
}

}  // namespace
