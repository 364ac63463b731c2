// The mark carrier: a non-killable form whose marks are all plain ones with value 0, anchored on
// the lamps, with the evil Cragwheel instance A's reactions and waves that reach only the marks.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "enemy/enemy.h"
#include "enemy/enemy_form_factory.h"
#include "enemy/named/evil_cragwheel_chain_form.h"
#include "enemy/troop/mark_form.h"
#include "game/script_globals.h"
#include "objects/attack_mark/attack_mark.h"
#include "physics/contact.h"
#include "physics/rigid_body.h"
#include "player/shot_hit_info.h"
#include "scene/camera/cam_ctrl_services.h"
#include "support/enemy/named_bench.h"
#include "support/enemy/vehicle_bench.h"
#include "support/framework/print_capture.h"

using testsupport::NamedBench;
using testsupport::NamedBenchOptions;

namespace {

// The tests below lean on these numbers: a wave takes 25 percent, so four waves finish a mark, and
// the camera shake lasts 12 frames.
NamedBenchOptions MarkOptions() {
    NamedBenchOptions options;
    options.type = kMarkTypeId;
    options.script =
        "EVILCRAGWHEEL_CAM_SHAKE_FREQUENCY = 6 EVILCRAGWHEEL_CAM_SHAKE_AMPLITUDE = 2 "
        "EVILCRAGWHEEL_CAM_SHAKE_ATTENUATION = 1 EVILCRAGWHEEL_CAM_SHAKE_RATE = 1 EVILCRAGWHEEL_CAM_SHAKE_FRAME = 12 "
        "ENEMY_EVILCRAGWHEEL_HIT_BY_ENERGY_WAVE_PERCENT = 25";
    return options;
}

class MarkFormTest : public ::testing::Test {
protected:
    // A fatal failure here skips the test body, so the tests can use Form() without checking it
    // for null.
    void SetUp() override { ASSERT_NE(Form(), nullptr); }
    EnemyForm_MARK* Form() { return dynamic_cast<EnemyForm_MARK*>(bench.form); }
    // Creates a 20-point mark on the part and fetches it back by part id. Creating another on the
    // same part takes the first one's place, so don't rely on an earlier pointer after a second
    // call.
    AttackMark* Mark(int32_t part, int32_t kind, float value) {
        AttackMarkInfo info;
        info.type = kind;
        info.hp = 20.0f;
        Form()->CreateAttackMark(part, info, value);
        return Form()->GetAttackMark(part);
    }
    NamedBench bench{MarkOptions()};
};

TEST_F(MarkFormTest, EveryMarkIsPlainWithValueZero) {
    // A protect value of 7.5 is requested each time, yet the mark must report 0 and must not be
    // the controllable class. All five kinds go on the same lamp, which is why a single mark is
    // left at the end.
    for (const int32_t kind : {3, 13, 14, 15, 16}) {
        AttackMark* mark = Mark(BODY_PART_EVILCRAGWHEEL_CAR_MARK_LEFT_LAMP, kind, 7.5f);
        ASSERT_NE(mark, nullptr) << kind;
        EXPECT_EQ(dynamic_cast<AttackMarkControllable*>(mark), nullptr) << "kind " << kind;
        EXPECT_EQ(mark->GetProtectTime(), 0.0f) << "kind " << kind;
        EXPECT_EQ(mark->m_PartId, BODY_PART_EVILCRAGWHEEL_CAR_MARK_LEFT_LAMP);
    }
    EXPECT_EQ(Form()->GetAttackMarks().size(), 1u) << "a new mark replaces the part's old one";
}

TEST_F(MarkFormTest, LampAnchorsAndPartBodies) {
    // The lamps mirror each other in x and share height and depth. Elements 12 to 14 of the anchor
    // matrix are its translation.
    struct Lamp {
        int32_t part;
        float x;
    } lamps[] = {{BODY_PART_EVILCRAGWHEEL_CAR_MARK_LEFT_LAMP, 0.7f}, {BODY_PART_EVILCRAGWHEEL_CAR_MARK_RIGHT_LAMP, -0.7f}};
    for (const Lamp& lamp : lamps) {
        EntityObj* owner = nullptr;
        // Starts at -1 so that an anchor call that never writes the node fails the check.
        int32_t node = -1;
        KaMatrix anchor;
        Form()->GetAttackMarkAnchor(lamp.part, &owner, &node, &anchor);
        EXPECT_EQ(owner, Form());
        EXPECT_EQ(node, 1);
        EXPECT_FLOAT_EQ(anchor.m[12], lamp.x);
        EXPECT_FLOAT_EQ(anchor.m[13], 0.7f);
        EXPECT_FLOAT_EQ(anchor.m[14], 2.2f);
    }
    const auto& bodies = Form()->GetPartBodies();
    ASSERT_EQ(bodies.size(), 3u);
    // Collision is switched off and on again before the masks are read: the round trip must leave
    // each of the three bodies with the same mask.
    Form()->SetEnableCollision(0);
    Form()->SetEnableCollision(1);
    for (const auto& [part, body] : bodies) EXPECT_EQ(body->GetMask(), 0x14000000u) << part;
    EXPECT_FALSE(bench.enemy->IsKillable());
    EXPECT_TRUE(EnemyFormFactory::GetInstance()->IsRegistered(42));
    Form()->TransformOut(0);
    EXPECT_EQ(Form()->GetState(), 0) << "the form never changes its state itself";
}

TEST_F(MarkFormTest, DefeatReactsAsInstanceA) {
    // The script callback stores the part id it receives in a global, which the test reads back
    // after the defeat.
    bench.Script("function EvilCragwheelA_OnAttackMarkDefeated(p) MARK_DEFEATED = p end");
    AttackMark* mark = Mark(BODY_PART_EVILCRAGWHEEL_CAR_MARK_RIGHT_LAMP, 3, 0.0f);
    ASSERT_NE(mark, nullptr);
    bench.Frame();
    // Emptied so that front() and back() below are the first and last sounds of the defeat, not of
    // the set-up.
    bench.bench.rig.sounds.plays.clear();
    Contact contact{};
    ShotHitInfo shot;
    shot.player = 0;
    // More than the mark's 20 points, so a single shot defeats it.
    shot.damage = 50.0f;
    mark->HitByShot(RAYCAST_TYPE_PLAYER, contact, shot);
    ASSERT_TRUE(mark->IsDefeated());
    EXPECT_EQ(GetScriptGlobalInt("MARK_DEFEATED"), BODY_PART_EVILCRAGWHEEL_CAR_MARK_RIGHT_LAMP);
    EXPECT_EQ(bench.bench.rig.sounds.plays.front(), std::make_pair(0x80087, 1.0f));
    EXPECT_FLOAT_EQ(bench.bench.rig.sounds.plays.back().second, 1.3f);
    KaVector shake;
    float frames = 0.0f;
    // The two null arguments are outputs this test does not need.
    ASSERT_EQ(CamCtrlMgr_GetShake(&shake, &frames, nullptr, nullptr), 1);
    EXPECT_FLOAT_EQ(frames, 12.0f);
    // The lamp stands about 7.8 units from the camera at (0, 0, 10): the near half.
    EXPECT_FLOAT_EQ(shake.x, 3.0f);
    EXPECT_FLOAT_EQ(shake.y, 1.0f);
    EXPECT_EQ(bench.enemy->GetHitPoints(), 1000.0f) << "the carrier takes no damage";
}

// Each wave carries 9999 damage, but the mark loses the script's 25 percent, 5 of its 20 points.
// The wave numbers run from 1 to 4 because a number already taken does not count again.
TEST_F(MarkFormTest, WavesReachOnlyTheMarks) {
    AttackMark* mark = Mark(BODY_PART_EVILCRAGWHEEL_CAR_MARK_LEFT_LAMP, 3, 0.0f);
    ASSERT_NE(mark, nullptr);
    bench.Frame();
    const float direction[3] = {1.0f, 0.0f, 0.0f};
    for (int32_t wave = 1; wave <= 4; ++wave) bench.enemy->HitByExplosionWave(0, direction, 0, 9999.0f, 1.0f, wave, true);
    EXPECT_TRUE(mark->IsDefeated()) << "four quarters";
    EXPECT_EQ(bench.enemy->GetHitPoints(), 1000.0f);
    EXPECT_EQ(bench.MarkBroken(), 1);
    // Cleared so that the empty list checked below speaks only for the explode request, not for
    // the broken mark.
    bench.bench.rig.sounds.plays.clear();
    Form()->Explode(0);
    EXPECT_TRUE(bench.bench.rig.sounds.plays.empty()) << "an explode request does nothing";
}

}  // namespace

namespace {

// A form made over a bank that is not loaded says so once, naming the enemy's type, the form, the
// bank and the model; the enemy is still made, without the model.
TEST(EnemyFormModel, AFormOverABankThatIsNotLoadedNamesTypeFormBankAndModel) {
    NamedBenchOptions options;
    options.type = kEvilCragwheelChainTypeId;
    options.loadCragwheelBank = false;
    // Must exist before the bench, since the message is printed while the bench builds the enemy.
    testsupport::PrintCapture capture;
    NamedBench bench(options);
    ASSERT_NE(bench.form, nullptr);
    const std::string text = capture.Text();
    const std::string line =
        "Enemy 2 (type EVILCRAGWHEEL_CHAIN, form EnemyForm_EVILCRAGWHEEL_CHAIN): bank 147 is not loaded, so it has no "
        "model 1";
    EXPECT_NE(text.find(line), std::string::npos) << text;
    // The first and last occurrence coincide only if the line appears once. A missing line would
    // make both searches return npos and pass, so the check before this one is needed too.
    EXPECT_EQ(text.find(line), text.rfind(line)) << "one line";
}

// A model missing from a loaded bank says "is not loaded" too, and the cars, whose base takes the
// model before the form exists, name their own form.
struct MissingModelCase {
    int32_t type;
    std::vector<testsupport::FormBenchBank> banks;
    const char* line;
};

// Three ways to lack the model: no bank for type 44, a bank whose entry 0 is of another kind, and
// no bank for type 50. The text must tell a missing bank from a missing model.
TEST(EnemyFormModel, AMissingMainModelIsOneLineThatSaysItIsNotLoaded) {
    const MissingModelCase cases[] = {
        {44, {}, "Enemy 1 (type C02, form EnemyForm_C02): bank 29 is not loaded, so it has no model 0"},
        // Entry 0 of the loaded bank is a motion, not a model.
        {44, {{29, testsupport::VehicleBankEntries(1, {0})}},
         "Enemy 1 (type C02, form EnemyForm_C02): model 0 is not loaded (bank 29 holds no such model)"},
        {50, {}, "Enemy 1 (type CAR_VASK, form EnemyForm_CAR_VASK): bank 8 is not loaded, so it has no model 0"},
    };
    for (const MissingModelCase& c : cases) {
        SCOPED_TRACE(c.line);
        testsupport::FormBenchOptions options = testsupport::VehicleBenchOptions(c.type);
        // Replaces the banks chosen by the vehicle options, so an empty list really means that
        // none is loaded for the form.
        options.banks = c.banks;
        // Declared before the bench so that it captures what construction prints.
        testsupport::PrintCapture print;
        testsupport::VehicleBench bench(options);
        ASSERT_NE(bench.bench.form, nullptr) << "the enemy is still made";
        const std::string text = print.Text();
        EXPECT_NE(text.find(c.line), std::string::npos) << text;
        EXPECT_EQ(text.find(c.line), text.rfind(c.line)) << "one line";
    }
}

}  // namespace
