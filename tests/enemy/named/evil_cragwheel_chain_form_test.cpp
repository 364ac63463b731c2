// The evil Cragwheel's chain: the two-frame break into chain pieces read back from the breakable
// manager, the request rules, the expiry in game-speed frames, a re-request during a break and the
// reaction to a defeated mark.
#include <gtest/gtest.h>

#include <BulletDynamics/Dynamics/btRigidBody.h>

#include <cmath>

#include "datakit/xw_container_writer.h"
#include "enemy/enemy.h"
#include "enemy/enemy_enums.h"
#include "enemy/enemy_form_factory.h"
#include "enemy/enemy_proc.h"
#include "enemy/named/evil_cragwheel_chain_form.h"
#include "game/script_globals.h"
#include "objects/attack_mark/attack_mark.h"
#include "objects/breakables/breakable_obj.h"
#include "objects/breakables/breakable_obj_mgr.h"
#include "physics/contact.h"
#include "physics/rigid_body.h"
#include "physics/shape_library.h"
#include "player/shot_hit_info.h"
#include "scene/camera/cam_ctrl_services.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scene/node/scene_node.h"
#include "support/enemy/form_bench.h"
#include "support/game/textured_model_bank.h"

using testsupport::FormBench;
using testsupport::FormBenchOptions;

// The tests request breaks through the form's own constant, so a change of the enum value stops
// the build here instead of sending the requests to another procedure.
static_assert(enemy::ENEMY_PROC_EVILCRAGWHEEL_CHAIN_BREAK == kEvilCragwheelChainBreakProc);
static_assert(enemy::EFS_TRANSFORM_OUT_END == 9);

namespace {

// The enemy is created at this height, and both the recorded link positions and the spawned pieces
// are compared with it.
constexpr float kChainY = 5.0f;
// The bench's form motion moves node 0, and with it every link, 10 units along x over 30 frames.
constexpr float kLinkStep = 10.0f / 30.0f;

// Bench settings shared by all chain tests. The shake length of 14 frames is read back from the
// camera in the defeated-mark test, so the two numbers must change together.
FormBenchOptions ChainBenchOptions() {
    FormBenchOptions options;
    options.type = 0;
    options.motionLengths = {30.0f};
    options.extraEffects = {163};
    options.script =
        "EVILCRAGWHEEL_CHAIN_CAM_SHAKE_FREQUENCY = 4 EVILCRAGWHEEL_CHAIN_CAM_SHAKE_AMPLITUDE = 2 "
        "EVILCRAGWHEEL_CHAIN_CAM_SHAKE_ATTENUATION = 1 EVILCRAGWHEEL_CHAIN_CAM_SHAKE_RATE = 1 "
        "EVILCRAGWHEEL_CHAIN_CAM_SHAKE_FRAME = 14 ENEMY_HP_FACTOR_TWO_PLAYER = 1";
    return options;
}

// Replaces the enemy that the bench builds by itself with a chain enemy, and gives the tests short
// helpers to request a break and to count its pieces in the breakable manager.
class ChainFormTest : public ::testing::Test {
protected:
    // The order matters: bank 147 is loaded before the chain enemy is created, so its models are
    // there when the form is built. Of the three models, with 3, 30 and 3 nodes, the middle one
    // alone has enough nodes for 28 links.
    ChainFormTest() {
        testsupport::BankLists lists(1);
        for (const int32_t nodes : {3, 30, 3})
            lists[0].push_back(testsupport::BankEntry("KMDL", testsupport::MakeManyNodeCubeModel(nodes)));
        testsupport::LoadBankNow(bench.rig.Effects().Folder(), 147, lists);
        if (bench.enemy != nullptr) {
            bench.enemy->RemoveFromScene();
            bench.enemy->Grabable::Release();
        }
        bench.enemy = Enemy::Create(5, kEvilCragwheelChainTypeId, SceneMgr_GetRootNode(), KaVector{0, kChainY, 0, 1},
                                    SceneNodeRotation{}, -1);
        // The bench still points at the form of the enemy released above, so the pointer has to be
        // renewed before Form() casts it.
        bench.form = bench.enemy != nullptr ? bench.enemy->GetForm() : nullptr;
        // With a delta of 1 each bench frame takes one unit off the break timer, which lets the
        // tests count a life in frames.
        bench.SetDelta(1.0f);
        bench.Frame();
    }
    // The checks stand here because fatal gtest assertions cannot be used in a constructor. The
    // looping motion then gets one frame, so the links are already moving when a test makes its
    // request.
    void SetUp() override {
        ASSERT_NE(Form(), nullptr);
        ASSERT_NE(g_BreakableObjMgr, nullptr);
        Form()->SetMotionLoop(FormBench::FormMotion(0), 0);
        bench.Frame();
    }
    EnemyForm_EVILCRAGWHEEL_CHAIN* Form() { return dynamic_cast<EnemyForm_EVILCRAGWHEEL_CHAIN*>(bench.form); }
    // The procedure takes its arguments from script globals, so these must be set before the call:
    // EX_PARAM1 is the first piece id, EX_PARAM2 the number of pieces and EX_PARAM3 their life in
    // frames.
    void Request(const char* params) {
        bench.rig.Script(params);
        Form()->CallProc(kEvilCragwheelChainBreakProc);
    }
    // An id without a list and an id with an empty list both count as 0.
    static size_t Pieces(int32_t id) {
        const auto& lists = g_BreakableObjMgr->GetLists();
        const auto found = lists.find(id);
        return found == lists.end() ? 0u : found->second.size();
    }
    // Gives null unless exactly one object is filed under the id, so a piece spawned twice fails a
    // test just as a missing one does.
    static BreakableObjSimpleBase* Piece(int32_t id) {
        if (Pieces(id) != 1) return nullptr;
        return dynamic_cast<BreakableObjSimpleBase*>(g_BreakableObjMgr->GetLists().at(id).front());
    }
    // Covers first up to first + count - 1, for example 500 to 527 for a count of 28. Two objects
    // under one id count twice.
    static int32_t LivePiecesIn(int32_t first, int32_t count) {
        int32_t live = 0;
        for (int32_t id = first; id < first + count; ++id) live += static_cast<int32_t>(Pieces(id));
        return live;
    }

    // The chain pieces take their shape from the library; it outlives the bench.
    struct Shapes {
        Shapes() { ShapeLibrary_Create(); }
        ~Shapes() { ShapeLibrary_Destroy(); }
    } shapes;
    // Must stay declared after shapes: members are built in this order and destroyed in reverse,
    // so the library is there before the bench and goes after it. The constructor body runs once
    // both exist.
    FormBench bench{ChainBenchOptions()};
};

TEST(ChainCount, ClampedToTheLinks) {
    const struct {
        int32_t requested, kept;
    } cases[] = {{-3, 0}, {0, 0}, {5, 5}, {28, 28}, {29, 28}, {30, 28}, {1000000, 28}, {INT32_MIN, 0}};
    // The result stays within 0 and 28, so 29 becomes 28 and -3 becomes 0. The extreme inputs show
    // that the clamp does not overflow.
    for (const auto& c : cases) EXPECT_EQ(ClampChainBreakCount(c.requested), c.kept) << c.requested;
    EXPECT_FLOAT_EQ(ChainAngleDegrees(0), 0.0f);
    // Angles are stored with 65536 steps to a full turn: 16384 * 360 / 65536 = 90. The largest
    // 16-bit value therefore stays just below 360.
    EXPECT_FLOAT_EQ(ChainAngleDegrees(16384), 90.0f);
    EXPECT_LT(ChainAngleDegrees(65535), 360.0f);
}

TEST_F(ChainFormTest, RecordsThenSpawnsConsecutivePiecesFasterAlongTheChain) {
    Request("EX_PARAM_NUM = 3 EX_PARAM1 = 500 EX_PARAM2 = 28 EX_PARAM3 = 10");
    EXPECT_EQ(Form()->GetBreakFirstId(), 500);
    EXPECT_EQ(Form()->GetBreakCount(), 28);
    EXPECT_FLOAT_EQ(Form()->GetBreakTimer(), 10.0f);
    bench.Frame();
    EXPECT_EQ(LivePiecesIn(500, 28), 0) << "the first frame only records";
    // The first frame stores where each link is. The second frame compares with that to find the
    // direction of motion, which is why no piece can appear before it.
    EXPECT_NEAR(Form()->GetBreakStartPos(0).y, kChainY, 1e-4f);
    bench.Frame();
    ASSERT_EQ(LivePiecesIn(500, 28), 28);
    EXPECT_EQ(Pieces(499), 0u);
    EXPECT_EQ(Pieces(528), 0u);
    // Once the pieces are out, the record holds -999 as its height. It returns to 0 when the break
    // expires.
    EXPECT_FLOAT_EQ(Form()->GetBreakStartPos(0).y, -999.0f);
    float previousX = -1000.0f;
    for (int32_t i = 0; i < 28; ++i) {
        BreakableObjSimpleBase* piece = Piece(500 + i);
        ASSERT_NE(piece, nullptr) << i;
        ASSERT_NE(piece->GetBody(), nullptr);
        ASSERT_NE(piece->GetBodyNode(), nullptr);
        D3DXVECTOR3 at;
        piece->GetPosition(&at);
        EXPECT_NEAR(at.y, kChainY, 0.5f) << i;
        if (i >= 1) {
            EXPECT_GT(at.x, previousX) << "link " << i << " lies further along x";
        }
        previousX = at.x;
        // The last nine pieces carry the flash: one more child under their body node.
        EXPECT_EQ(piece->GetBodyNode()->GetChildCount(), i >= 19 ? 2 : 1) << i;
    }
    // Speed 150 x i / count along the links' motion (+x), through a mass of 5, after one step.
    const auto speedX = [](int32_t id) { return Piece(id)->GetBody()->GetLibraryBody()->getLinearVelocity().x(); };
    EXPECT_NEAR(speedX(500), 0.0f, 0.05f) << "the first piece gets no speed";
    // For i = 1 this is 150 / 28 / 5, about 1.07, and for i = 27 about 28.9. The faster piece is
    // given a wider tolerance.
    EXPECT_NEAR(speedX(501), 150.0f * 1 / 28 / 5, 0.1f);
    EXPECT_NEAR(speedX(527), 150.0f * 27 / 28 / 5, 0.2f);
    // Removed on the first frame that starts with the timer at 0: frame 11 of a 10-frame life.
    bench.Frames(8);
    // Two frames for recording and spawning plus these eight make ten, so the timer has just run
    // down while the pieces are still there.
    EXPECT_EQ(LivePiecesIn(500, 28), 28);
    bench.Frame();
    EXPECT_EQ(LivePiecesIn(500, 28), 0);
    EXPECT_EQ(Form()->GetBreakFirstId(), -1);
    EXPECT_EQ(Form()->GetBreakCount(), 0);
    EXPECT_FLOAT_EQ(Form()->GetBreakStartPos(0).y, 0.0f);
}

TEST_F(ChainFormTest, RequestsOtherThanThreeParametersOnlyClearAndCountsAreKeptToTheLinks) {
    // A negative count is kept as 0 but the first id is still stored. A count of 40 becomes 28,
    // which fills ids 700 to 727. With a life of 0 the break ends before its spawning frame, so
    // the count is stored but no piece appears.
    const struct {
        const char* params;
        int32_t firstId, count, pieces;
    } cases[] = {
        {"EX_PARAM_NUM = 2 EX_PARAM1 = 700 EX_PARAM2 = 5 EX_PARAM3 = 10", -1, 0, 0},
        {"EX_PARAM_NUM = 4 EX_PARAM1 = 700 EX_PARAM2 = 5 EX_PARAM3 = 10", -1, 0, 0},
        {"EX_PARAM_NUM = 3 EX_PARAM1 = 700 EX_PARAM2 = -4 EX_PARAM3 = 10", 700, 0, 0},
        {"EX_PARAM_NUM = 3 EX_PARAM1 = 700 EX_PARAM2 = 40 EX_PARAM3 = 10", 700, 28, 28},
        {"EX_PARAM_NUM = 3 EX_PARAM1 = 700 EX_PARAM2 = 5 EX_PARAM3 = 0", 700, 5, 0},
    };
    for (const auto& c : cases) {
        Request(c.params);
        EXPECT_EQ(Form()->GetBreakFirstId(), c.firstId) << c.params;
        EXPECT_EQ(Form()->GetBreakCount(), c.count) << c.params;
        bench.Frames(2);
        EXPECT_EQ(LivePiecesIn(700, 40), c.pieces) << c.params;
        EXPECT_EQ(Pieces(728), 0u) << "nothing past the last link";
        // Together with the two frames above this makes 14, more than the longest life of 10, so
        // each row starts with no break running.
        bench.Frames(12);
        EXPECT_EQ(LivePiecesIn(700, 40), 0) << c.params;
        EXPECT_EQ(Form()->GetBreakCount(), 0);
    }
    // Five pieces: every one is among the last nine.
    Request("EX_PARAM_NUM = 3 EX_PARAM1 = 800 EX_PARAM2 = 5 EX_PARAM3 = 30");
    bench.Frames(2);
    ASSERT_EQ(LivePiecesIn(800, 5), 5);
    for (int32_t id = 800; id < 805; ++id) EXPECT_EQ(Piece(id)->GetBodyNode()->GetChildCount(), 2) << id;
}

TEST_F(ChainFormTest, ARequestDuringABreakKeepsThePhaseAndLeavesTheEarlierPieces) {
    Request("EX_PARAM_NUM = 3 EX_PARAM1 = 900 EX_PARAM2 = 4 EX_PARAM3 = 20");
    bench.Frames(2);
    ASSERT_EQ(LivePiecesIn(900, 4), 4);
    // Replaces the stored range and the timer but not the phase. Since the spawning frame has
    // passed, ids 950 to 952 stay empty.
    Request("EX_PARAM_NUM = 3 EX_PARAM1 = 950 EX_PARAM2 = 3 EX_PARAM3 = 5");
    bench.Frames(2);
    EXPECT_EQ(LivePiecesIn(950, 3), 0) << "the break already spawned: no new pieces";
    // Eight frames have now passed since the second request, beyond its life of 5. Expiry clears
    // the stored range, 950 to 952, and so does not touch 900 to 903.
    bench.Frames(6);
    EXPECT_EQ(Form()->GetBreakCount(), 0) << "the new range expired";
    EXPECT_EQ(LivePiecesIn(900, 4), 4) << "the earlier pieces stay for the script to remove";
    // A new break after the expiry starts afresh.
    Request("EX_PARAM_NUM = 3 EX_PARAM1 = 960 EX_PARAM2 = 2 EX_PARAM3 = 5");
    bench.Frames(2);
    EXPECT_EQ(LivePiecesIn(960, 2), 2);
}

TEST_F(ChainFormTest, ADefeatedMarkShakesAndCallsBackWithoutAnExplosion) {
    bench.rig.Script("function EvilCragwheelChain_OnAttackMarkDefeated(p) CHAIN_DEFEATED = p end");
    const int32_t part = BODY_PART_EVILCRAGWHEEL_CHAIN_NODE_01 + 3;
    AttackMarkInfo info;
    info.type = 3;
    info.hp = 20.0f;
    // The mark has 20 hit points and the shot below does 50, so one hit defeats it.
    Form()->CreateAttackMark(part, info, 0.0f);
    AttackMark* mark = Form()->GetAttackMark(part);
    ASSERT_NE(mark, nullptr);
    bench.Frame();
    // Cleared just before the hit, so that the first and last entries of the list both come from
    // the defeat.
    bench.rig.sounds.plays.clear();
    const size_t effectsBefore = testsupport::EffectsUnder(SceneMgr_GetRootNode()).size();
    Contact contact{};
    ShotHitInfo shot;
    shot.player = 0;
    shot.damage = 50.0f;
    mark->HitByShot(RAYCAST_TYPE_PLAYER, contact, shot);
    ASSERT_TRUE(mark->IsDefeated());
    EXPECT_EQ(GetScriptGlobalInt("CHAIN_DEFEATED"), part);
    ASSERT_FALSE(bench.rig.sounds.plays.empty());
    EXPECT_EQ(bench.rig.sounds.plays.front(), std::make_pair(0x80087, 1.0f));
    // The last sound may be any of ten neighbouring ids, so a range is checked instead of one
    // value.
    EXPECT_GE(bench.rig.sounds.plays.back().first, 0x40001);
    EXPECT_LE(bench.rig.sounds.plays.back().first, 0x4000A);
    EXPECT_FLOAT_EQ(bench.rig.sounds.plays.back().second, 1.3f);
    KaVector shake;
    float frames = 0.0f;
    ASSERT_EQ(CamCtrlMgr_GetShake(&shake, &frames, nullptr, nullptr), 1);
    EXPECT_FLOAT_EQ(frames, 14.0f);
    EXPECT_EQ(testsupport::EffectsUnder(SceneMgr_GetRootNode()).size(), effectsBefore) << "no explosion";
    // The damage stayed with the mark: the enemy keeps its full 100.
    EXPECT_EQ(bench.enemy->GetHitPoints(), 100.0f);
    EXPECT_TRUE(bench.enemy->IsKillable());
    EXPECT_TRUE(bench.enemy->IsEnergyWaveDamageable());
    EXPECT_EQ(bench.enemy->GetViewCheck(), 0);
    Form()->TransformOut(0);
    // The end state is reached within the call itself, as no frame runs in between.
    EXPECT_EQ(Form()->GetState(), enemy::EFS_TRANSFORM_OUT_END);
    EXPECT_TRUE(EnemyFormFactory::GetInstance()->IsRegistered(kEvilCragwheelChainTypeId));
    EXPECT_EQ(Form()->GetPartBodies().size(), 28u);
}

}  // namespace
