/*
 * Checks how the engine loops of enemies start, fade, change over and stop. A test registers fake
 * enemy forms with the manager, calls Main once per simulated update, and reads the outcome from
 * the recorded plays and stops, the port log and the sound objects. Ordinary types are listed by
 * type and play on ports the manager takes when it is built. The loudest-engine type is kept in a
 * separate list, and its ports are taken and given back during updates. Game state, stage and
 * script globals steer both paths, so tests set them before the update that depends on them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "framework/task/ml_task.h"
#include "framework/task/ml_task_system.h"
#include "game/script_globals.h"
#include "game/script_mgr.h"
#include "scenegfx/math/ka_matrix.h"
#include "script/check/check_stage_script_mgr.h"
#include "sound/engine_sound_mgr.h"
#include "sound_mgr_fixture.h"
#include "support/sound/fake_enemy_form.h"

using testsupport::FakeEnemyForm;
using Lines = std::vector<std::string>;

namespace {

// The camera manager is absent: the eye is the origin and the view is the identity, so an
// enemy at z = -d lies d units in front of the camera.
class EngineSoundTest : public soundtest::SoundMgrTest {
protected:
    void SetUp() override {
        SoundMgrTest::SetUp();
        m_Tasks = std::make_unique<MlTaskSystem>();
        m_Parent = new MlTask(m_Tasks.get());
        // The state in which engines are audible; in state 8 a test below expects their ports at
        // volume 0.
        m_Game.state = 7;
    }
    void TearDown() override {
        // The task system goes first, while what the base fixture set up still exists.
        m_Tasks.reset();
        SoundMgrTest::TearDown();
    }
    // Builds a manager under the parent task and throws away the plays and port calls recorded so
    // far, so that a test sees only what its own steps cause. The free EngineSoundMgr functions
    // take no manager argument and do nothing once it is gone.
    EngineSoundMgr* Make() {
        auto* mgr = new EngineSoundMgr(m_Parent);
        m_Package.plays.clear();
        m_Ports.Take();
        return mgr;
    }

    std::unique_ptr<MlTaskSystem> m_Tasks;
    MlTask* m_Parent = nullptr;
};

TEST_F(EngineSoundTest, NearestEngineOfATypeIsHeardAndHandsOverItsPort) {
    EngineSoundMgr* mgr = Make();
    // The two groups already hold SE ports 1 and 2 before any form is registered.
    const int32_t port = mgr->GetGroupPort(2);
    EXPECT_EQ(mgr->GetGroupPort(1), 1);
    EXPECT_EQ(port, 2);
    FakeEnemyForm near(2, 10, -8.0f), far(2, 11, -15.0f);
    EngineSoundMgr_AddOwner(&near);
    EngineSoundMgr_AddOwner(&far);
    // Registering the same form again must not add a second entry, as the size of 2 below shows.
    EngineSoundMgr_AddOwner(&near);
    ASSERT_EQ(mgr->GetEngineSounds().at(2).size(), 2u) << "a form registers once";

    mgr->Main();
    // Package 6 at 0.45 x gain 2 x (1 - 8 / 20) x master 0.86 x trim 0.84.
    ASSERT_EQ(TakePlays(), (Lines{"2:c2@0.390"}));
    EngineSound* heard = mgr->GetEngineSounds().at(2).front();
    // The distance factor is 1 - 8 / 20 = 0.6, and the gain of 2 makes it 1.2.
    EXPECT_FLOAT_EQ(heard->distanceFactor * heard->gain, 1.2f);
    EXPECT_EQ(mgr->GetEngineSounds().at(2).back()->started, 0);

    // At 4 units this form is now nearer than the other one at 8, so the next update has to change
    // over. The old loop stops before the new one starts, because both use the group's single
    // port.
    far.enemy.position.z = -4.0f;
    m_Package.stops.clear();
    mgr->Main();
    EXPECT_EQ(m_Package.stops, (std::vector<int32_t>{port})) << "the first stops";
    EXPECT_EQ(TakePlays().size(), 1u);
    EXPECT_EQ(m_Package.plays.size(), 0u);
    EXPECT_EQ(mgr->GetEngineSounds().at(2).back()->started, 1);
    EXPECT_EQ(mgr->GetEngineSounds().at(2).back()->port, port) << "on the same port";
}

TEST_F(EngineSoundTest, DistanceFactorControlAndMinimumSpeed) {
    struct Case {
        int32_t type;
        int32_t stage;
        float z;
        float speed;
        float factor;   // distance factor after the first update
        float control;  // first control value
    };
    // The factor is 1 - distance / 20, held at 0 from below: 25 units give 0 and 5 units give
    // 0.75. The control is speed / 35, held at 1 from above: 17.5 gives 0.5 and 70 gives 1. On
    // stage index 2 the type 2 engine counts a speed of 3 as 32.
    const Case cases[] = {
        {51, 0, -25.0f, 17.5f, 0.0f, 0.5f},         // out of earshot: volume 0
        {51, 0, -10.0f, 70.0f, 0.5f, 1.0f},         // clamped to 1
        {2, 2, -5.0f, 3.0f, 0.75f, 32.0f / 35.0f},  // stage index 2: never below 32
        {2, 1, -5.0f, 3.0f, 0.75f, 3.0f / 35.0f},
    };
    for (const Case& c : cases) {
        m_Game.stage = c.stage;
        EngineSoundMgr* mgr = Make();
        FakeEnemyForm form(c.type, 1, c.z);
        form.enemy.velocity = KaVector{c.speed, 0.0f, 0.0f, 0.0f};
        EngineSoundMgr_AddOwner(&form);
        // The first update puts the control straight on its target; the step limit applies from
        // the second update on.
        mgr->Main();
        EngineSound* sound = mgr->GetEngineSounds().at(c.type).front();
        EXPECT_EQ(sound->started, 1) << c.type;
        EXPECT_FLOAT_EQ(sound->distanceFactor, c.factor) << c.type << " " << c.z;
        EXPECT_FLOAT_EQ(sound->control, c.control) << c.type << " " << c.speed;
        ASSERT_FALSE(m_Package.plays.empty());
        // The upper 16 bits of the cue select the package volume; 0.86 and 0.84 are the master
        // volume and the trim.
        EXPECT_NEAR(m_Package.plays.front().volume,
                    SoundMgr_GetPackageVolume(sound->cue >> 16) * c.factor * sound->gain * 0.86f * 0.84f,
                    1e-6f);

        // The control moves at most 0.02 per update toward a new speed.
        form.enemy.velocity = KaVector{0.0f, 0.0f, 0.0f, 0.0f};
        const float before = sound->control;
        mgr->Main();
        // Standing still, the engine with the minimum speed keeps its target of 32 / 35 and does
        // not move. The others drop by one step, for example from 0.5 to 0.48.
        EXPECT_NEAR(sound->control, c.stage == 2 && c.type == 2 ? before : before - 0.02f, 1e-6f);
        EngineSoundMgr_RemoveOwner(&form);
        // The next round builds its own manager, and this form goes out of scope, so both are
        // taken down here.
        delete mgr;
        m_Package.plays.clear();
    }
}

TEST_F(EngineSoundTest, PortsHeldAtVolumeZeroOutsideThePlayState) {
    EngineSoundMgr* mgr = Make();
    FakeEnemyForm form(53, 1, -10.0f);
    EngineSoundMgr_AddOwner(&form);
    m_Game.state = 8;
    mgr->Main();
    // Outside the play state the loop's port is still controlled and updated, in this order, but
    // at volume 0, so it can be heard again without a new start.
    EXPECT_EQ(m_Ports.Take(), (Lines{"control 1 PartControl 0.00", "pvol 1 0.00", "update 1"}));
    m_Game.state = 7;
    mgr->Main();
    // Package 5 at 0.36 x factor 0.5 x gain 0.2.
    EXPECT_EQ(m_Ports.Take(), (Lines{"control 1 PartControl 0.00", "pvol 1 0.04", "update 1"}));

    FakeEnemyForm silent(30, 2, -1.0f);  // no engine loop
    EngineSoundMgr_AddOwner(&silent);
    mgr->Main();
    // A type without a loop is still registered, but it is not started, although it is only one
    // unit away.
    EXPECT_EQ(mgr->GetEngineSounds().at(30).front()->started, 0);
}

TEST_F(EngineSoundTest, EnableAndDisableByIdAndTheChecker) {
    EngineSoundMgr* mgr = Make();
    FakeEnemyForm form(51, 42, -10.0f);
    EngineSoundMgr_AddOwner(&form);
    mgr->Main();
    EngineSound* sound = mgr->GetEngineSounds().at(51).front();
    ASSERT_EQ(sound->started, 1);

    CheckStageScriptMgr_SetEnabled(true);
    EngineSoundMgr_StopByEnemyId(42);
    EXPECT_EQ(sound->enabled, 1) << "nothing while the checker runs";
    CheckStageScriptMgr_SetEnabled(false);

    EngineSoundMgr_StopByEnemyId(7);
    EXPECT_EQ(sound->started, 1) << "an unknown id does nothing";
    EngineSoundMgr_StopByEnemyId(42);
    EXPECT_EQ(sound->enabled, 0);
    EXPECT_EQ(sound->started, 0);
    // Stopping puts the control back to -1, the value of an engine that is not running.
    EXPECT_EQ(sound->control, -1.0f);
    mgr->Main();
    EXPECT_EQ(sound->started, 0) << "a disabled engine stays silent";
    m_Package.plays.clear();
    // Starts the engine at once, with no update in between.
    EngineSoundMgr_PlayByEnemyId(42);
    EXPECT_EQ(sound->started, 1);
    EXPECT_EQ(TakePlays().size(), 1u);
}

TEST_F(EngineSoundTest, RemovingTheLastOwnerStopsItsPortAndErasesTheList) {
    EngineSoundMgr* mgr = Make();
    FakeEnemyForm a(51, 1, -5.0f), b(54, 2, -6.0f);
    EngineSoundMgr_AddOwner(&a);
    EngineSoundMgr_AddOwner(&b);
    mgr->Main();
    m_Package.stops.clear();
    // This is the only form of type 51, so its whole list is erased instead of being left empty.
    // The map is empty only after type 54 has lost its last owner too.
    EngineSoundMgr_RemoveOwner(&a);
    EXPECT_EQ(mgr->GetEngineSounds().count(51), 0u);
    EXPECT_EQ(m_Package.stops, (std::vector<int32_t>{1}));
    EngineSoundMgr_RemoveOwner(&b);
    EXPECT_TRUE(mgr->GetEngineSounds().empty());
}

TEST_F(EngineSoundTest, WithoutAFreePortTheGroupsPlayOnTheSharedPorts) {
    // Uses up the SE ports before the manager is built, since it asks for its group ports on
    // construction; -1 then marks a group without one.
    for (int i = 0; i < 10; ++i) SoundMgr_AllocSEPort();
    EngineSoundMgr* mgr = Make();
    EXPECT_EQ(mgr->GetGroupPort(1), -1);
    FakeEnemyForm form(51, 1, -5.0f);
    EngineSoundMgr_AddOwner(&form);
    mgr->Main();
    ASSERT_EQ(m_Package.plays.size(), 1u);
    EXPECT_EQ(m_Package.plays[0].port, 13);
    EXPECT_TRUE(m_Ports.Take().empty()) << "no port to control";
}

class LoudestEngineTest : public EngineSoundTest {
protected:
    void SetUp() override {
        EngineSoundTest::SetUp();
        // The script manager has to be up before the cap can be stored as a script global.
        ASSERT_TRUE(ScriptMgr_Init());
        SetScriptGlobalInt("ENEMY_E08_MAX_SE_ENGINE_NUM", 2);
    }
    void TearDown() override {
        // The manager goes down with the base fixture first, while the scripts it reads the cap
        // from are still there.
        EngineSoundTest::TearDown();
        ScriptMgr_Release();
    }
};

TEST_F(LoudestEngineTest, LoudestEnginesDriveTheLoopPortsAndAreReleasedWhenNoneIsLeft) {
    m_Game.stage = 3;
    EngineSoundMgr* mgr = Make();
    FakeEnemyForm a(7, 1, -50.0f), b(7, 2, -150.0f), c(7, 3, -120.0f);
    for (FakeEnemyForm* form : {&a, &b, &c}) EngineSoundMgr_AddOwner(form);
    // The loudest type stays out of the ordinary lists; its sounds are in GetSEEngineSounds.
    EXPECT_TRUE(mgr->GetEngineSounds().empty());
    mgr->Main();
    const std::map<int32_t, float>* ports = mgr->GetLoopPorts(7);
    ASSERT_NE(ports, nullptr);
    ASSERT_EQ(ports->size(), 2u) << "the cap";
    EXPECT_EQ(TakePlays(), (Lines{"3:8@0.000", "4:8@0.000"}));
    // Every volume starts at 1 and steps 0.01 toward its target; the two loudest drive the ports.
    EXPECT_FLOAT_EQ(ports->at(3), 1.0f);
    // The form at 50 units keeps volume 1, while those at 120 and 150 have each taken one step
    // down to 0.99. The cap of 2 leaves one of them without a port.
    EXPECT_FLOAT_EQ(ports->at(4), 0.99f);
    EXPECT_TRUE(a.weapon.active && b.weapon.active && c.weapon.active) << "stage index 3 hands the flag on";

    // Behind the camera an engine is inactive.
    b.enemy.position.z = 150.0f;
    // The enemy itself is still ahead at z = -120, but its engine is at -120 + 130 = 10, behind
    // the camera. Only the first form stays active, so one port is enough.
    c.bodyPartOffset.z = 130.0f;  // body part 1 of c at z = 10
    m_Package.stops.clear();
    mgr->Main();
    EXPECT_EQ(m_Package.stops, (std::vector<int32_t>{4})) << "the second port stops";
    EXPECT_FLOAT_EQ(ports->at(4), 0.0f);
    EXPECT_FALSE(b.weapon.active);

    for (FakeEnemyForm* form : {&a, &b, &c}) EngineSoundMgr_RemoveOwner(form);
    EXPECT_TRUE(mgr->GetSEEngineSounds().empty());
    // Removing the owners only empties the list; the ports are given back by the next update.
    mgr->Main();
    EXPECT_EQ(mgr->GetLoopPorts(7), nullptr);
    EXPECT_EQ(SoundMgr_IsSEPortUsed(3), 0);
    EXPECT_EQ(SoundMgr_IsSEPortUsed(4), 0);
    EngineSoundMgr_AddOwner(&a);
    mgr->Main();
    EXPECT_EQ(mgr->GetLoopPorts(7)->size(), 2u) << "a new registration starts them anew";
}

// A view matrix (row vectors) of a camera at `eye` turned by `yaw` radians about Y from -Z.
KaMatrix YawedView(const KaVector& eye, float yaw) {
    // The camera's axes in world space. At yaw 0 the back axis is +Z, so points ahead of the
    // camera get a negative view z.
    const KaVector right{std::cos(yaw), 0.0f, -std::sin(yaw), 0.0f}, up{0.0f, 1.0f, 0.0f, 0.0f},
        back{std::sin(yaw), 0.0f, std::cos(yaw), 0.0f};
    auto dot = [&eye](const KaVector& a) { return a.x * eye.x + a.y * eye.y + a.z * eye.z; };
    KaMatrix view;
    // The axes stand in the columns, and the last row moves the eye to the origin, as row vectors
    // require.
    KaMatrixSet(&view, right.x, up.x, back.x, 0.0f, right.y, up.y, back.y, 0.0f, right.z, up.z, back.z, 0.0f,
                -dot(right), -dot(up), -dot(back), 1.0f);
    return view;
}

// The loudest-engine sound stands at body part 1 placed by the enemy's world matrix: an E08 far
// from the world's origin keeps its fade however the camera turns while it stays in front.
TEST(SEEngineSoundPlace, BodyPartOneThenTheEnemysWorldMatrix) {
    const KaVector eye{1000.0f, 5.0f, 1000.0f, 1.0f};
    struct Case {
        const char* what;
        float yaw;
        int32_t active;
        float volume;
    } cases[] = {
        {"unturned camera, 150 units ahead", 0.0f, 1, 0.5f},
        {"camera turned 30 degrees, still ahead", 0.5235988f, 1, 0.5f},
        {"camera turned -60 degrees, still ahead", -1.0471976f, 1, 0.5f},
        {"camera turned round: behind it", 3.1415927f, 0, 1.0f},
    };
    for (const Case& c : cases) {
        FakeEnemyForm form(ENGINE_SOUND_LOUDEST_TYPE, 1, 0.0f);
        form.enemy.position = KaVector{1000.0f, 0.0f, 851.0f, 1.0f};
        // World position plus offset is (1000, 5, 850), 150 units straight ahead of the eye at yaw
        // 0. Turned by 30 degrees its view z is about -130, by -60 degrees -75, both still in
        // front; turned round it is +150.
        form.bodyPartOffset = KaVector{0.0f, 5.0f, -1.0f, 1.0f};  // the engine, 150 units from the eye
        SEEngineSound sound(&form);
        const KaMatrix view = YawedView(eye, c.yaw);
        // Fading from 1 to 0.5 in steps of 0.01 takes 50 updates, so 60 are enough to settle.
        // Behind the camera the volume stays at its initial 1.
        for (int32_t i = 0; i < 60; ++i) sound.Update(ENGINE_SOUND_LOUDEST_TYPE, eye, view);
        EXPECT_NEAR(sound.cameraDistance, 150.0f, 1e-3f) << c.what;
        EXPECT_EQ(sound.active, c.active) << c.what;
        EXPECT_NEAR(sound.volume, c.volume, 1e-4f) << c.what;
    }
}

TEST_F(EngineSoundTest, DestroyingTheManagerReleasesEveryPort) {
    EngineSoundMgr* mgr = Make();
    FakeEnemyForm form(51, 1, -5.0f);
    EngineSoundMgr_AddOwner(&form);
    mgr->Main();
    EXPECT_EQ(SoundMgr_IsSEPortUsed(1), 1);
    delete mgr;
    EXPECT_EQ(g_EngineSoundMgr, nullptr);
    EXPECT_EQ(SoundMgr_IsSEPortUsed(1), 0);
    // Port 2 was held from construction without ever playing, and it has to be given back as well.
    EXPECT_EQ(SoundMgr_IsSEPortUsed(2), 0);
    EngineSoundMgr_AddOwner(&form);  // no manager: nothing
}

}  // namespace
