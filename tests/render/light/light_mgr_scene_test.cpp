/*
 * Drives the light manager through its methods and its LightMgr_ functions, then reads back the
 * light records and the light sets of the render channels. Scenes 1 to 4 fill slots 0 to 3 and the
 * ambient of a channel, while scene 0 fills slots 4 to 7 and has no ambient. Settings go into a
 * scene's records first, and a scene switch or a frame carries them to the channels. Fades and
 * light motions move on by one frame per Main call, so tests set a light up, run a number of
 * frames and compare with values worked out by hand. The fixture supplies the manager, and two
 * helpers compare colours and directions within a tolerance.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "light_mgr_fixture.h"
#include "scenegfx/math/ka_math_types.h"
#include "game/data_mgr.h"
#include "game/job_mgr.h"
#include "script/check/check_stage_script_mgr.h"
#include "datakit/xw_container_writer.h"

namespace {

using lighttest::LightMgrTest;

// The null check returns from this helper only, so the calling test goes on after a missing light.
// The fourth colour component is read but not compared. A tolerance of 0 asks for exact equality.
void ExpectLightColour(const KaLight* light, float r, float g, float b, const char* what, float tol = 1e-5f) {
    ASSERT_NE(light, nullptr) << what;
    float c[4];
    light->GetColor(c);
    EXPECT_NEAR(c[0], r, tol) << what;
    EXPECT_NEAR(c[1], g, tol) << what;
    EXPECT_NEAR(c[2], b, tol) << what;
}

// Compares component by component without normalising, so a light whose direction has the wrong
// length fails here too.
void ExpectLightDirection(const KaLight* light, float x, float y, float z, const char* what, float tol = 1e-4f) {
    ASSERT_NE(light, nullptr) << what;
    KaVector d;
    light->GetDirection(&d);
    EXPECT_NEAR(d.x, x, tol) << what;
    EXPECT_NEAR(d.y, y, tol) << what;
    EXPECT_NEAR(d.z, z, tol) << what;
}

const float kLightDown[4] = {0.0f, -1.0f, 0.0f, 1.0f};
const float kLightAlongX[4] = {1.0f, 0.0f, 0.0f, 1.0f};

// One Main call counts as one frame, so count is also the number of frames by which a running fade
// moves on, unless the game is paused.
void LightFrames(CLightMgr* mgr, int32_t count) {
    for (int32_t i = 0; i < count; ++i) mgr->Main();
}

// The current scene is 4 from the start, yet the lit channels hold the ambient of scene 1. The two
// agree only after a real scene switch, so the scene number alone does not tell what the channels
// show.
TEST_F(LightMgrTest, ConstructionStartsInSceneFourWithWhiteAmbientsAndEmptySlots) {
    EXPECT_EQ(mgr->GetCurrentScene(), 4);
    EXPECT_EQ(LightMgr_Create(mgr), nullptr);  // one at a time
    for (int32_t channel : kLitChannels) {
        EXPECT_EQ(Ambient(channel), mgr->GetScene(1).ambient) << channel;
        for (int32_t slot = 0; slot < 8; ++slot) EXPECT_EQ(Slot(channel, slot), nullptr) << channel << " " << slot;
    }
    for (int32_t scene = 1; scene < 5; ++scene) ExpectLightColour(mgr->GetScene(scene).ambient, 1, 1, 1, "ambient");
    EXPECT_EQ(mgr->GetScene(0).ambient, nullptr);
}

TEST_F(LightMgrTest, SwitchingToTheCurrentSceneOrToSceneZeroLeavesEveryLightSet) {
    // Scene 2 is not current yet, so this only fills the record. The switch on the next line is
    // what brings the light into slot 0.
    mgr->SetParallelLight(2, 0, 0.5f, 0.5f, 0.5f, kLightDown, 0.0f, -1, -1);
    mgr->SetLightScene(2);
    for (int32_t channel : kLitChannels) {
        EXPECT_EQ(Slot(channel, 0), mgr->GetRecord(2, 0)->light) << channel;
        EXPECT_EQ(Slot(channel, 1), nullptr) << channel;
        EXPECT_EQ(Ambient(channel), mgr->GetScene(2).ambient) << channel;
    }
    // Scene 3 changes behind the current scene; switching to scene 2 again does not bring it in.
    mgr->SetParallelLight(3, 1, 1.0f, 0.0f, 0.0f, kLightDown, 0.0f, -1, -1);
    mgr->SetLightScene(2);
    EXPECT_EQ(Slot(11, 1), nullptr);

    // Scene 0 becomes the current number, but slots 0 to 3 and the ambient keep what scene 2 put
    // there, because scene 0 owns neither.
    mgr->SetLightScene(0);
    EXPECT_EQ(mgr->GetCurrentScene(), 0);
    for (int32_t channel : kLitChannels) {
        EXPECT_EQ(Slot(channel, 0), mgr->GetRecord(2, 0)->light) << channel;
        EXPECT_EQ(Ambient(channel), mgr->GetScene(2).ambient) << channel;
    }
    // Channels outside the lit set are never touched.
    EXPECT_EQ(Env(12)->GetCurrentLightSet()->lights[0], nullptr);

    // A real change of scene rewrites slots 0 to 3 in full. Record 1 of scene 3, set earlier, now
    // arrives, and slot 0 empties because record 0 of scene 3 was never turned on.
    mgr->SetLightScene(3);
    EXPECT_EQ(Slot(11, 0), nullptr);
    EXPECT_EQ(Slot(11, 1), mgr->GetRecord(3, 1)->light);
}

// Record i of scene 0 belongs in slot 4 + i, so records 0 and 3 are looked for in slots 4 and 7.
TEST_F(LightMgrTest, SceneZeroLightsStayInSlotsFourToSeven) {
    const float at[4] = {1.0f, 2.0f, 3.0f, 1.0f};
    mgr->SetParallelLight(0, 0, 1.0f, 1.0f, 1.0f, kLightDown, 0.0f, -1, -1);
    EXPECT_EQ(mgr->SetPointLight(0, 3, 1.0f, 0.0f, 0.0f, at, 2.0f, 8.0f), 1);
    // The list enters scene 0 and leaves it again, so both directions of that switch are covered
    // as well as the ordinary ones.
    for (int32_t scene : {1, 2, 3, 4, 0, 2}) {
        mgr->SetLightScene(scene);
        for (int32_t channel : kLitChannels) {
            EXPECT_EQ(Slot(channel, 4), mgr->GetRecord(0, 0)->light) << scene << " " << channel;
            EXPECT_EQ(Slot(channel, 7), mgr->GetRecord(0, 3)->light) << scene << " " << channel;
            EXPECT_EQ(Slot(channel, 5), nullptr);
        }
    }
    EXPECT_EQ(mgr->GetRecord(0, 3)->light->GetKind(), KA_LIGHT_POINT);
    // Scene 2 is current here. Turning a scene 0 light off still reaches the channels at once,
    // without another switch.
    mgr->LightOff(0, 0);
    for (int32_t channel : kLitChannels) EXPECT_EQ(Slot(channel, 4), nullptr) << channel;
    EXPECT_EQ(mgr->GetRecord(0, 0)->enabled, 0);
}

TEST_F(LightMgrTest, AScriptParallelLightInSceneZeroIsSetAtOnceDespiteItsFade) {
    LightMgr_SetParallelLight(0, 2, 0.25f, 0.5f, 0.75f, 1.0f, 0.0f, 0.0f);
    ExpectLightColour(mgr->GetRecord(0, 2)->light, 0.25f, 0.5f, 0.75f, "scene 0");
    ExpectLightDirection(mgr->GetRecord(0, 2)->light, 1.0f, 0.0f, 0.0f, "scene 0");
    EXPECT_EQ(mgr->GetRecord(0, 2)->fade.active, 0);
    // The same call in scene 1 starts a 60-frame fade and leaves the light as it was.
    mgr->SetParallelLight(1, 2, 0.0f, 0.0f, 0.0f, kLightDown, 0.0f, -1, -1);
    // The record was set to black beforehand, so any early write of the new colour would show in
    // the check below.
    LightMgr_SetParallelLight(1, 2, 0.25f, 0.5f, 0.75f, 1.0f, 0.0f, 0.0f);
    EXPECT_EQ(mgr->GetRecord(1, 2)->fade.active, 1);
    EXPECT_FLOAT_EQ(mgr->GetRecord(1, 2)->fade.duration, 60.0f);
    ExpectLightColour(mgr->GetRecord(1, 2)->light, 0.0f, 0.0f, 0.0f, "scene 1 before Main");
}

TEST_F(LightMgrTest, AFadeEndsExactlyOnItsTargetAndStandsStillWhilePaused) {
    mgr->SetLightScene(1);
    mgr->SetParallelLight(1, 0, 0.0f, 0.0f, 0.0f, kLightDown, 0.0f, -1, -1);
    // The last two arguments name the light to start from. With -1 and -1 the fade starts from the
    // light's own present values, here black and straight down.
    mgr->SetParallelLight(1, 0, 1.0f, 0.5f, 0.25f, kLightAlongX, 60.0f, -1, -1);
    KaLight* light = mgr->GetRecord(1, 0)->light;
    // 30 of 60 frames give a factor of 0.5, so the target (1, 0.5, 0.25) reads as (0.5, 0.25,
    // 0.125).
    LightFrames(mgr, 30);
    ExpectLightColour(light, 0.5f, 0.25f, 0.125f, "half way");
    KaVector half;
    light->GetDirection(&half);
    EXPECT_NEAR(half.x, -half.y, 1e-3f);  // half way between -y and +x
    // A plain average of (0, -1, 0) and (1, 0, 0) is (0.5, -0.5, 0) with a squared length of 0.5.
    // The fade has to deliver a unit vector at each step, not just at its ends.
    EXPECT_NEAR(half.x * half.x + half.y * half.y + half.z * half.z, 1.0f, 1e-3f);

    Pause(true);
    // The ten paused calls must not count. Elapsed stays at 30, so exactly 30 more frames complete
    // the fade.
    LightFrames(mgr, 10);
    ExpectLightColour(light, 0.5f, 0.25f, 0.125f, "paused");
    EXPECT_FLOAT_EQ(mgr->GetRecord(1, 0)->fade.elapsed, 30.0f);
    Pause(false);

    LightFrames(mgr, 30);
    // With no tolerance the last step has to store the target itself, since an interpolated value
    // could miss it by a rounding error.
    ExpectLightColour(light, 1.0f, 0.5f, 0.25f, "end", 0.0f);
    ExpectLightDirection(light, 1.0f, 0.0f, 0.0f, "end", 1e-3f);
    LightFrames(mgr, 1);
    EXPECT_EQ(mgr->GetRecord(1, 0)->fade.active, 0);
    ExpectLightColour(light, 1.0f, 0.5f, 0.25f, "after the end", 0.0f);
    // A stopped fade no longer writes the light.
    const float red[4] = {1.0f, 0.0f, 0.0f, 1.0f};
    // Red differs from the fade's target, so a fade that still ran would put (1, 0.5, 0.25) back
    // in the next frame.
    light->SetColor(red);
    LightFrames(mgr, 1);
    ExpectLightColour(light, 1.0f, 0.0f, 0.0f, "stopped");
}

TEST_F(LightMgrTest, AFadeStartsFromAnotherScenesLight) {
    mgr->SetParallelLight(2, 1, 0.8f, 0.4f, 0.0f, kLightAlongX, 0.0f, -1, -1);
    mgr->SetParallelLight(1, 0, 0.0f, 0.0f, 0.0f, kLightDown, 0.0f, -1, -1);
    // The arguments 2 and 1 make record 1 of scene 2 the starting point. The black just given to
    // this light is therefore not where the fade begins.
    mgr->SetParallelLight(1, 0, 0.0f, 0.0f, 0.8f, kLightAlongX, 4.0f, 2, 1);
    // This is a reference into the live record, so the elapsed time read further down is the
    // current one and not a copy from before the frame.
    const LightFade& fade = mgr->GetRecord(1, 0)->fade;
    EXPECT_FLOAT_EQ(fade.start[0], 0.8f);
    EXPECT_FLOAT_EQ(fade.start[1], 0.4f);
    EXPECT_FLOAT_EQ(fade.startDirection[0], 1.0f);
    // One of four frames: red 0.8 * 0.75 = 0.6, green 0.4 * 0.75 = 0.3, blue 0.8 * 0.25 = 0.2.
    LightFrames(mgr, 1);
    ExpectLightColour(mgr->GetRecord(1, 0)->light, 0.6f, 0.3f, 0.2f, "a quarter");
    // Switching to the scene evaluates the fade without advancing it.
    mgr->SetLightScene(1);
    EXPECT_FLOAT_EQ(fade.elapsed, 1.0f);
    EXPECT_EQ(Slot(11, 0), mgr->GetRecord(1, 0)->light);
}

TEST_F(LightMgrTest, AmbientFadesAndImmediateAmbients) {
    mgr->SetLightScene(2);
    EXPECT_EQ(mgr->SetAmbient(2, 0.2f, 0.4f, 0.6f, 0.0f), 1);
    ExpectLightColour(mgr->GetScene(2).ambient, 0.2f, 0.4f, 0.6f, "at once");
    // The channel holds the scene's own ambient light object, so later colour changes show in it
    // without another switch.
    EXPECT_EQ(Ambient(13), mgr->GetScene(2).ambient);
    LightMgr_SetGlobalAmbient(2, 0.8f, 0.4f, 0.0f);  // 60 frames
    // After 15 of 60 frames red is 0.2 + 0.6 / 4 = 0.35 and blue is 0.6 - 0.6 / 4 = 0.45. Green
    // starts and ends at 0.4 and must not move.
    LightFrames(mgr, 15);
    ExpectLightColour(mgr->GetScene(2).ambient, 0.35f, 0.4f, 0.45f, "a quarter");
    LightFrames(mgr, 45);
    ExpectLightColour(mgr->GetScene(2).ambient, 0.8f, 0.4f, 0.0f, "end");
    EXPECT_EQ(mgr->SetAmbient(0, 1.0f, 1.0f, 1.0f, 0.0f), 0);  // scene 0 has no ambient
}

// Valid scenes are 0 to 4 and valid indices 0 to 3. The pair 0/7 matters because 7 is a slot that
// scene 0 does use, but it is not a record index.
TEST_F(LightMgrTest, RefusedScenesAndIndicesChangeNothing) {
    const float at[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    struct Case {
        int32_t scene, index;
    } cases[] = {{1, 4}, {1, -1}, {0, 7}, {5, 0}, {-1, 0}};
    for (const Case& c : cases) {
        const std::string what = std::to_string(c.scene) + "/" + std::to_string(c.index);
        EXPECT_EQ(mgr->SetPointLight(c.scene, c.index, 1, 1, 1, at, 1, 2), 0) << what;
        EXPECT_EQ(mgr->SetMotion(c.scene, c.index, 3, 0), 0) << what;
        EXPECT_EQ(mgr->SetMotionFrame(c.scene, c.index, 3.0f), 0) << what;
        EXPECT_EQ(mgr->ResetMotion(c.scene, c.index), 0) << what;
        // Left unset on purpose of the check: a refused call is judged by its return value, and
        // the arrays are not read.
        float colour[3], direction[4];
        EXPECT_EQ(mgr->GetParallelLight(c.scene, c.index, colour, direction), 0) << what;
        EXPECT_EQ(mgr->GetMotionFrame(c.scene, c.index), 0.0f) << what;
        // These two calls return nothing to compare, so the loops after the cases look for traces
        // in all slots and records.
        mgr->SetParallelLight(c.scene, c.index, 1, 1, 1, kLightDown, 0.0f, -1, -1);
        mgr->LightOff(c.scene, c.index);
    }
    for (int32_t channel : kLitChannels) {
        for (int32_t slot = 0; slot < 8; ++slot) EXPECT_EQ(Slot(channel, slot), nullptr);
    }
    for (int32_t scene = 0; scene < 5; ++scene) {
        for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(mgr->GetRecord(scene, i)->enabled, 0);
    }
}

TEST_F(LightMgrTest, GetParallelLightAnswersForEnabledRecordsOnly) {
    float colour[3] = {}, direction[4] = {};
    EXPECT_EQ(LightMgr_GetParallelLight(0, 1, colour, direction), 0);
    mgr->SetParallelLight(0, 1, 0.1f, 0.2f, 0.3f, kLightAlongX, 0.0f, -1, -1);
    EXPECT_EQ(LightMgr_GetParallelLight(0, 1, colour, direction), 1);
    EXPECT_FLOAT_EQ(colour[2], 0.3f);
    EXPECT_FLOAT_EQ(direction[0], 1.0f);
    // Turning the light off ends the answer even though a colour and a direction were set before.
    mgr->LightOff(0, 1);
    EXPECT_EQ(LightMgr_GetParallelLight(0, 1, colour, direction), 0);
}

TEST_F(LightMgrTest, ResetMotionLeavesSceneZeroOffAndTheOtherScenesOn) {
    for (int32_t scene = 0; scene < 5; ++scene) {
        EXPECT_EQ(mgr->ResetMotion(scene, 2), 1);
        // The records start disabled. Resetting the motion therefore turns a light on in scenes 1
        // to 4, while scene 0 stays dark.
        EXPECT_EQ(mgr->GetRecord(scene, 2)->enabled, scene == 0 ? 0 : 1) << scene;
        EXPECT_FLOAT_EQ(mgr->GetRecord(scene, 2)->motionSpeed, 1.0f);
        EXPECT_EQ(mgr->GetRecord(scene, 2)->motion, nullptr);
    }
}

TEST_F(LightMgrTest, LightMotionsLoopAndReachTheFirstThreeLitChannels) {
    constexpr int32_t kBank = 40;
    folder = std::make_unique<testsupport::BankFolder>();
    std::vector<uint32_t> point;
    for (float f : {1.0f, 2.0f, 3.0f, 2.0f, 6.0f}) {
        uint32_t word;
        // Copies the bit pattern of each float, because the container takes its key data as 32-bit
        // words.
        std::memcpy(&word, &f, sizeof word);
        point.push_back(word);
    }
    testsupport::BankLists lists(1);
    // Order matters: entry 0 is the light motion, and entry 1 is of another kind so that it can be
    // refused later.
    lists[0].push_back(testsupport::BankEntry("KLIT", testsupport::LightMotionContainer(2, point, 0x2000000u)));
    lists[0].push_back(testsupport::BankEntry("KMMT", testsupport::PlainPayload(32)));
    folder->Write(kBank, lists);
    JobMgr_RequestLoadBank(kBank, 0, 1);
    // The load is only requested above, so the bank jobs have to run to their end before its
    // entries can be used.
    folder->RunUntilIdle();
    ASSERT_TRUE(DataMgr_IsBankLoaded(kBank));
    ASSERT_EQ(DataMgr_GetEntryKind(kBank, 0), BANK_ENTRY_LIGHT_MOTION);

    mgr->SetLightScene(2);
    // Attaching a motion also enables the record. No colour or direction was set for it.
    LightMgr_SetMotion(2, 1, kBank, 0);
    const LightRecord* record = mgr->GetRecord(2, 1);
    ASSERT_NE(record->motion, nullptr);
    EXPECT_EQ(record->enabled, 1);
    EXPECT_FLOAT_EQ(LightMgr_GetMaxMotionFrame(2, 1), 10.0f);
    EXPECT_FLOAT_EQ(LightMgr_GetMotionFrame(2, 1), 0.0f);
    LightFrames(mgr, 1);
    // The first frame moves from 0 to 1, and 2 + (4 - 2) * 1 / 10 = 2.2.
    EXPECT_FLOAT_EQ(record->light->GetIntensity(), 2.2f);  // intensity keys (0, 2) to (10, 4)
    for (int32_t channel : {10, 11, 13}) EXPECT_EQ(Slot(channel, 1), record->light) << channel;
    for (int32_t channel : {16, 68, 0, 1}) EXPECT_EQ(Slot(channel, 1), nullptr) << channel;
    // Frame 10 is the end: the motion starts over.
    LightFrames(mgr, 8);
    EXPECT_FLOAT_EQ(LightMgr_GetMotionFrame(2, 1), 9.0f);
    LightFrames(mgr, 1);
    EXPECT_FLOAT_EQ(LightMgr_GetMotionFrame(2, 1), 0.0f);
    EXPECT_FLOAT_EQ(record->light->GetIntensity(), 2.0f);
    // The three paused frames leave the motion at 5 and the next one takes it to 6, which gives 2
    // + 0.2 * 6 = 3.2.
    LightMgr_SetMotionFrame(2, 1, 5.0f);
    Pause(true);
    LightFrames(mgr, 3);
    Pause(false);
    LightFrames(mgr, 1);
    EXPECT_FLOAT_EQ(record->light->GetIntensity(), 3.2f);
    // Scene 0's motion records go to slots 4 to 7 whatever the scene.
    LightMgr_SetMotion(0, 3, kBank, 0);
    LightFrames(mgr, 1);
    EXPECT_EQ(Slot(11, 7), mgr->GetRecord(0, 3)->light);

    // An entry that is not a light motion, or index -1, only detaches.
    LightMgr_SetMotion(2, 1, kBank, 1);
    // Losing its motion does not turn the light off, whereas record 2 below, never enabled, stays
    // off.
    EXPECT_EQ(record->motion, nullptr);
    EXPECT_EQ(record->enabled, 1);
    LightMgr_SetMotion(2, 2, kBank, -1);
    EXPECT_EQ(mgr->GetRecord(2, 2)->enabled, 0);
    EXPECT_FLOAT_EQ(LightMgr_GetMaxMotionFrame(2, 1), 0.0f);
    // While the checker runs the call only names the bank.
    CheckStageScriptMgr_SetEnabled(true);
    LightMgr_SetMotion(2, 2, kBank, 0);
    CheckStageScriptMgr_SetEnabled(false);
    EXPECT_EQ(mgr->GetRecord(2, 2)->motion, nullptr);
}

TEST_F(LightMgrTest, ApplySceneToChannelLightsOneChannelAndKeepsTheCurrentScene) {
    mgr->SetLightScene(1);
    mgr->SetParallelLight(3, 0, 1, 1, 1, kLightDown, 0.0f, -1, -1);
    mgr->SetParallelLight(0, 1, 1, 1, 1, kLightDown, 0.0f, -1, -1);
    mgr->SetParallelLight(0, 2, 1, 1, 1, kLightDown, 0.0f, -1, -1);
    // Set and then turned off, so slot 6 has to stay empty on the chosen channel.
    mgr->LightOff(0, 2);
    LightMgr_ApplySceneToChannel(3, 0);
    EXPECT_EQ(mgr->GetCurrentScene(), 1);
    EXPECT_EQ(Slot(0, 0), mgr->GetRecord(3, 0)->light);
    EXPECT_EQ(Ambient(0), mgr->GetScene(3).ambient);
    // Applying scene 3 brings the enabled lights of scene 0 along, with record 1 in slot 5.
    EXPECT_EQ(Slot(0, 5), mgr->GetRecord(0, 1)->light);
    EXPECT_EQ(Slot(0, 6), nullptr);
    EXPECT_EQ(Slot(1, 0), nullptr);  // the other channels keep scene 1
    EXPECT_EQ(Ambient(1), mgr->GetScene(1).ambient);
    // Scene 0 changes only slots 4 to 7.
    LightMgr_ApplySceneToChannel(0, 1);
    EXPECT_EQ(Slot(1, 5), mgr->GetRecord(0, 1)->light);
    EXPECT_EQ(Ambient(1), mgr->GetScene(1).ambient);
    LightMgr_ClearChannelLights(0);
    for (int32_t slot = 0; slot < 8; ++slot) EXPECT_EQ(Slot(0, slot), nullptr);
}

TEST_F(LightMgrTest, LightInitTurnsEveryLightOffAndFinishEmptiesTheChannels) {
    mgr->SetLightScene(2);
    mgr->SetParallelLight(2, 0, 1, 1, 1, kLightDown, 0.0f, -1, -1);
    mgr->SetParallelLight(0, 0, 1, 1, 1, kLightDown, 0.0f, -1, -1);
    mgr->SetAmbient(3, 0.1f, 0.1f, 0.1f, 0.0f);
    LightMgr_Init();
    EXPECT_EQ(mgr->GetCurrentScene(), 2);  // kept
    EXPECT_EQ(mgr->GetRecord(2, 0)->enabled, 0);
    EXPECT_EQ(Slot(11, 0), nullptr);
    EXPECT_EQ(Slot(11, 4), nullptr);
    // As after construction, the channels get the ambient of scene 1 although scene 2 is still
    // current.
    EXPECT_EQ(Ambient(11), mgr->GetScene(1).ambient);
    ExpectLightColour(mgr->GetScene(3).ambient, 1, 1, 1, "white again");

    // Channel 40 is not lit, but Finish empties every channel below 66.
    Env(40)->CopyLightSetOnWrite()->SetAmbientLight(mgr->GetScene(4).ambient);
    LightMgr_Finish();
    // 65 is the last channel that Finish empties, and 0 is the first.
    for (int32_t channel : {0, 11, 40, 65}) {
        EXPECT_EQ(Ambient(channel), nullptr) << channel;
        for (int32_t slot = 0; slot < 8; ++slot) EXPECT_EQ(Slot(channel, slot), nullptr);
    }
    EXPECT_EQ(mgr->GetRecord(1, 0)->light, nullptr);
    // Released lights are refused afterwards rather than used.
    mgr->SetParallelLight(1, 0, 1, 1, 1, kLightDown, 0.0f, -1, -1);
    // Main and the scene switch have to cope with records whose light pointer is now null.
    LightFrames(mgr, 1);
    mgr->SetLightScene(1);
    EXPECT_EQ(Slot(11, 0), nullptr);
}

TEST_F(LightMgrTest, ScriptOperationsDoNothingWhileTheCheckerRuns) {
    CheckStageScriptMgr_SetEnabled(true);
    LightMgr_SetParallelLight(0, 0, 1, 1, 1, 0, -1, 0);
    LightMgr_SetPointLight(1, 0, 1, 1, 1, 0, 0, 0, 1, 2);
    LightMgr_AddBGPointLight(0, 1, 2, 3);
    CheckStageScriptMgr_SetEnabled(false);
    EXPECT_EQ(mgr->GetRecord(0, 0)->enabled, 0);
    EXPECT_EQ(mgr->GetRecord(1, 0)->enabled, 0);
    EXPECT_FLOAT_EQ(mgr->GetBGPointLight(0)->position[0], 0.0f);
    // Angles count 65536 to a full turn, so 16384 is 90 degrees. Scene 0 applies the light at
    // once, so no frame has to run before the check.
    LightMgr_SetParallelLightByAngles(0, 0, 1, 1, 1, 16384, 0);  // +Z turned a quarter about X
    ExpectLightDirection(mgr->GetRecord(0, 0)->light, 0.0f, -1.0f, 0.0f, "by angles");
    LightMgr_SetParallelLightByAngles(0, 1, 1, 1, 1, 0, 16384);  // and about Y
    ExpectLightDirection(mgr->GetRecord(0, 1)->light, 1.0f, 0.0f, 0.0f, "by angles");
}

TEST_F(LightMgrTest, EntityConstantsAndTheirDrawingPassNames) {
    float v[4], a[3], b[3];
    LightMgr_GetLightDirection(v);
    ExpectVector(v, 0, 1, 0, 1, "vector");
    ASSERT_NE(LightMgr_GetEntityColorA(a), 0);
    ASSERT_NE(LightMgr_GetLightParamB(b), 0);
    EXPECT_FLOAT_EQ(a[0], 0.4f);
    EXPECT_FLOAT_EQ(b[2], 0.4f);
    // The drawing passes' scene switch reaches the manager.
    LightMgr_SetLightScene(3);
    EXPECT_EQ(mgr->GetCurrentScene(), 3);
}

}  // namespace
