// The light functions as a stage script calls them, over a light manager on real render channels:
// which variant of an overloaded name a call reaches, the background point lights' defaults, the
// fades counted in game frames, the spot-light clamp, the effect lights of the ETC scene, the
// operations that skip the common scene, the manager's index guard and the checking mode.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "binding_test_calls.h"
#include "platform/win32/msvc_rand.h"
#include "render/light/light_mgr_fixture.h"
#include "script/check/check_stage_script_mgr.h"
#include "support/framework/print_capture.h"
#include "support/script/recording_checker.h"
#include "support/script/script_test_state.h"

namespace {

using testsupport::ScriptTestState;

// ExpectFunctions takes the whole list of names, so a function added to the light bindings needs
// its name added here to be covered. The failing calls below sample wrong types, a missing
// argument and a surplus one.
TEST(LightBinding, EveryFunctionIsRegisteredAndAMismatchNamesIt) {
    const std::vector<const char*> names = {
        "LightAddBGPointLight",
        "LightAddEffect",
        "LightCreateFollowCamera",
        "LightDestroyFollowCamera",
        "LightEnableSpotLight",
        "LightFinish",
        "LightGetMaxMotionFrame",
        "LightGetMotionFrame",
        "LightGetOnOffChange",
        "LightInit",
        "LightOff",
        "LightRemoveBGPointLight",
        "LightResetMotion",
        "LightSetBGPointLightEnable",
        "LightSetBGPointLightPause",
        "LightSetBGPointLightPos",
        "LightSetBGPointLightRGBScale",
        "LightSetDualparaboloidScale",
        "LightSetGlobalAmbient",
        "LightSetMotion",
        "LightSetMotionFrame",
        "LightSetParallelLight",
        "LightSetPointLight",
        "LightSetSpecularScale",
        "LightSetSpotLightClamp",
        "LightSetSpotLightParam",
        "MaterialGlareSetParam",
        "DPTextureForceSetSenen",
        "ShadowSetOrthoProjectionParams",
        "ShadowSetShadowDepthOffset",
    };
    ScriptTestState lua;
    bindingtest::ExpectFunctions(lua, names);
    // A row holds the call, the position of the first wrong argument, the type found there and the
    // type wanted. "[no object]" means nothing at that place: as the found type it marks a missing
    // argument, as in LightOff(1), which lacks its second, and as the wanted type a surplus one,
    // as in ShadowSetShadowDepthOffset(1, 2).
    const std::vector<bindingtest::ArgumentFailure> failures = {
        {"LightEnableSpotLight(1)", 1, "number", "boolean"},
        {"LightOff(1)", 2, "[no object]", "number"},
        {"DPTextureForceSetSenen('x')", 1, "string", "number"},
        {"ShadowSetShadowDepthOffset(1, 2)", 2, "number", "[no object]"},
    };
    bindingtest::ExpectArgumentFailures(lua, failures);
}

// Scripts run in the fixture's own Lua state and act on the manager the base fixture holds in mgr,
// so a test can call a function by script and read the result straight from the manager.
class LightBindingTest : public lighttest::LightMgrTest {
protected:
    // The checking mode and GameSpeed are globals that outlive the fixture. The checking test
    // leaves the mode on and the fade test leaves the speed at 0.5, so without this reset later
    // tests in the same process would run under them.
    void TearDown() override {
        CheckStageScriptMgr_SetEnabled(false);
        GameSpeed = 1.0f;
        LightMgrTest::TearDown();
    }
    void Run(const std::string& code) { bindingtest::Call(lua, code); }
    double Number(const std::string& expression) { return bindingtest::Eval(lua, expression); }
    // Steps the manager directly, with no task system in between. One call is one drawn frame; how
    // much game time it covers depends on GameSpeed.
    void Frames(int32_t count) {
        for (int32_t i = 0; i < count; ++i) mgr->Main();
    }
    // Gives -1 for a light that GetParallelLight reports as off, which keeps "off" apart from a
    // lit but black light, whose red is 0. The direction is fetched only because the call fills
    // both arrays.
    float Red(int32_t scene, int32_t slot) const {
        float colour[3] = {}, direction[4] = {};
        return mgr->GetParallelLight(scene, slot, colour, direction) != 0 ? colour[0] : -1.0f;
    }
    // Reads the colour from the light object behind the record, not from the effect-light list, so
    // it shows what really reached the slot. The record must not be null.
    static float PointRed(const LightRecord* record) {
        float rgba[4] = {};
        record->light->GetColor(rgba);
        return rgba[0];
    }

    ScriptTestState lua;
};

TEST_F(LightBindingTest, TheArgumentCountPicksTheVariantAndOtherCountsFailWithTheBaseVariantsError) {
    struct Case {
        const char* call;
        float colour[3];
        float type, range1, range2;
    };
    // With 4 arguments the colour, type 1 and ranges 20 and 15 are all defaults. With 9 the colour
    // and ranges are given and the type becomes 2. With 11 the expected type 3 matches the tenth
    // argument.
    const Case cases[] = {
        {"LightAddBGPointLight(0, 1, 2, 3)", {0.5f, 0.25f, 0.1f}, 1.0f, 20.0f, 15.0f},
        {"LightAddBGPointLight(1, 1, 2, 3, 0.9, 0.8, 0.7, 5, 6)", {0.9f, 0.8f, 0.7f}, 2.0f, 5.0f, 6.0f},
        {"LightAddBGPointLight(2, 1, 2, 3, 0.9, 0.8, 0.7, 5, 6, 3, 0)", {0.9f, 0.8f, 0.7f}, 3.0f, 5.0f, 6.0f},
    };
    // The row number is also the light index written in the row's call, so rows must stay in index
    // order.
    for (int32_t index = 0; index < 3; ++index) {
        const Case& c = cases[index];
        Run(c.call);
        const BGPointLight* light = mgr->GetBGPointLight(index);
        ASSERT_NE(light, nullptr);
        EXPECT_FLOAT_EQ(light->position[2], 3.0f) << c.call;
        for (int32_t i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(light->colour[i], c.colour[i]) << c.call << " " << i;
        EXPECT_FLOAT_EQ(light->settings[0], c.type) << c.call;
        EXPECT_FLOAT_EQ(light->settings[1], c.range1) << c.call;
        EXPECT_FLOAT_EQ(light->settings[2], c.range2) << c.call;
        // The phase follows from the index whichever variant ran: 0, 8192 and 16384 for lights 0,
        // 1 and 2.
        EXPECT_FLOAT_EQ(light->phase, float(index) * 8192.0f) << c.call;
    }

    // Eight arguments end in a direction vector, seven in two angles. A quarter turn is 16384, so
    // a full one is 65536. The second call goes to scene 0, which changes at once, so its
    // direction can be read without running a frame.
    Run("LightSetParallelLight(1, 0, 1, 1, 1, 0, -1, 0)\nLightSetParallelLight(0, 1, 1, 1, 1, 16384, 0)");
    float colour[3] = {}, direction[4] = {};
    ASSERT_EQ(mgr->GetParallelLight(0, 1, colour, direction), 1);
    EXPECT_NEAR(direction[0], 0.0f, 1e-4f);
    EXPECT_NEAR(direction[1], -1.0f, 1e-4f) << "angle x a quarter turn: -sin(x) cos(y)";
    EXPECT_NEAR(direction[2], 0.0f, 1e-4f);

    // A count that fits no variant is reported against one fixed variant: the 8-argument one for
    // the parallel light, the 4-argument one for the background light. That is why 5, 8 and 10
    // arguments all name argument 5 as the surplus one.
    const std::vector<bindingtest::ArgumentFailure> failures = {
        {"LightSetParallelLight(1, 0, 1, 1, 1, 0)", 7, "[no object]", "number"},
        {"LightSetParallelLight(1, 0, 1, 1, 1, 0, 1, 0, 9)", 9, "number", "[no object]"},
        {"LightAddBGPointLight(0, 1, 2, 3, 4)", 5, "number", "[no object]"},
        {"LightAddBGPointLight(0, 1, 2, 3, 4, 5, 6, 7)", 5, "number", "[no object]"},
        {"LightAddBGPointLight(0, 1, 2, 3, 4, 5, 6, 7, 8, 9)", 5, "number", "[no object]"},
    };
    bindingtest::ExpectArgumentFailures(lua, failures);
}

TEST_F(LightBindingTest, FadesCountGameFramesAndSlowWithTheGameSpeed) {
    Run("LightSetParallelLight(1, 0, 1, 0, 0, 0, -1, 0)");
    Frames(60);
    ASSERT_FLOAT_EQ(Red(1, 0), 1.0f);
    // The new fade starts from the value reached, red 1, and heads for 0 over 60 game frames: 1 -
    // 30/60 = 0.5 at the half-way check.
    Run("LightSetParallelLight(1, 0, 0, 0, 0, 0, -1, 0)");
    Frames(30);
    EXPECT_NEAR(Red(1, 0), 0.5f, 1e-4f) << "half way after 30 of 60 frames";
    Frames(30);
    EXPECT_FLOAT_EQ(Red(1, 0), 0.0f);

    // Stays at 0.5 for the rest of the test, so every later frame count is worth half as many game
    // frames.
    GameSpeed = 0.5f;
    Run("LightSetParallelLight(1, 0, 1, 0, 0, 0, -1, 0)");
    Frames(60);
    EXPECT_NEAR(Red(1, 0), 0.5f, 1e-4f) << "60 frames at half speed are 30 game frames";
    Frames(60);
    EXPECT_FLOAT_EQ(Red(1, 0), 1.0f);

    // The common scene changes at once; its ambient is not there to change.
    Run("LightSetParallelLight(0, 2, 0.25, 0, 0, 0, -1, 0)");
    EXPECT_FLOAT_EQ(Red(0, 2), 0.25f);
    float before[4] = {};
    mgr->GetScene(2).ambient->GetColor(before);
    Run("LightSetGlobalAmbient(0, 0, 0, 0)");
    // At half speed these are 60 game frames, the same wait that lets the scene 2 fade below
    // finish, so a change landing on a wrong scene would show by now. Comparing with scene 2's
    // value relies on all these scenes starting with the same ambient red.
    Frames(120);
    for (int32_t scene = 1; scene < kLightSceneCount; ++scene) {
        float rgba[4] = {};
        mgr->GetScene(scene).ambient->GetColor(rgba);
        EXPECT_FLOAT_EQ(rgba[0], before[0]) << scene;
    }
    // The counterpart: the same call and wait on a scene that has an ambient light does reach
    // black.
    Run("LightSetGlobalAmbient(2, 0, 0, 0)");
    Frames(120);
    float after[4] = {};
    mgr->GetScene(2).ambient->GetColor(after);
    EXPECT_FLOAT_EQ(after[0], 0.0f);
}

TEST_F(LightBindingTest, TheSpotLightClampMovesItsThirdValueOverThirtyFramesUnlessUnchanged) {
    Run("LightEnableSpotLight(true)");
    Frames(1);
    ASSERT_FLOAT_EQ(mgr->GetCurrentClamp(), 0.8f);
    // On frame n the value is 0.8 - 0.3 * (n - 1) / 30, so frame 1 still gives 0.8, frame 16 gives
    // 0.65 and frame 31 gives 0.5.
    Run("LightSetSpotLightClamp(0.1, 0.2, 0.5)");
    Frames(1);
    EXPECT_FLOAT_EQ(mgr->GetCurrentClamp(), 0.8f) << "the first frame starts from the old value";
    Frames(15);
    EXPECT_NEAR(mgr->GetCurrentClamp(), 0.65f, 1e-5f) << "half way on the 16th frame";
    Frames(15);
    EXPECT_FLOAT_EQ(mgr->GetCurrentClamp(), 0.5f);
    // Only the first two values differ from the last call. The third is the one compared, so the
    // length of 90 starts no fade.
    Run("LightSetSpotLightClamp(0.3, 0.3, 0.5, 90)");
    Frames(1);
    EXPECT_FLOAT_EQ(mgr->GetCurrentClamp(), 0.5f) << "unchanged: at once";
    // Two frames into a length of 2 is one step of two: 0.5 - 0.3 / 2 = 0.35.
    Run("LightSetSpotLightClamp(0.3, 0.3, 0.2, 2)");
    Frames(2);
    EXPECT_NEAR(mgr->GetCurrentClamp(), 0.35f, 1e-5f) << "the length given";
}

TEST_F(LightBindingTest, EffectLightsFeedTheEtcSlotsNewestFirstAndNeverReplaceAnother) {
    // Scene 4 is the ETC scene and must be current, since only then do effect lights reach its
    // slots.
    ASSERT_EQ(mgr->GetCurrentScene(), 4);
    const auto slotRed = [&](int32_t slot) { return PointRed(mgr->GetRecord(4, slot)); };
    // The differing red values serve as names for the lights, so the slot checks can tell which
    // light sits where.
    Run("LightAddEffect(0.1, 0, 0, 0, 0, 0, 1, 2)\nLightAddEffect(0.2, 0, 0, 0, 0, 0, 1, 2)");
    EXPECT_EQ(mgr->GetEffectLights().size(), 2u) << "two calls, two lights";
    EXPECT_FLOAT_EQ(slotRed(0), 0.2f);
    EXPECT_FLOAT_EQ(slotRed(1), 0.1f);
    EXPECT_FLOAT_EQ(slotRed(2), 0.0f) << "a slot without an entry is black";
    Run("LightAddEffect(0.3, 0, 0, 0, 0, 0, 1, 2)\nLightAddEffect(0.4, 0, 0, 0, 0, 0, 1, 2)");
    EXPECT_FLOAT_EQ(slotRed(0), 0.4f);
    EXPECT_FLOAT_EQ(slotRed(1), 0.3f);
    EXPECT_FLOAT_EQ(slotRed(2), 0.2f) << "the first one is pushed out";

    // The key the next draw gives is already held: the new light gets another one.
    msvc::srand(4242);
    const intptr_t next = msvc::rand();
    msvc::srand(4242);
    const float origin[4] = {0, 0, 0, 1};
    mgr->AddEffectLight({next, EffectLightOwnerKind::Script}, 0.9f, 0, 0, origin, 1, 2);
    Run("LightAddEffect(0.5, 0, 0, 0, 0, 0, 1, 2)");
    // Four earlier lights, the one placed by hand and the new one. Had the script call reused the
    // held key, there would be five and the holder's red would read 0.5.
    ASSERT_EQ(mgr->GetEffectLights().size(), 6u);
    int32_t holders = 0;
    for (const EffectLight& light : mgr->GetEffectLights()) {
        if (light.owner.key != next || light.owner.kind != EffectLightOwnerKind::Script) continue;
        ++holders;
        EXPECT_FLOAT_EQ(light.colour[0], 0.9f) << "the holder keeps its light";
    }
    EXPECT_EQ(holders, 1);
    EXPECT_FLOAT_EQ(slotRed(0), 0.5f);

    // Outside the ETC scene an effect light only joins the list.
    mgr->SetLightScene(1);
    Run("LightAddEffect(0.6, 0, 0, 0, 0, 0, 1, 2)");
    // The slot read below still belongs to scene 4, so it keeps the 0.5 it got while that scene
    // was current.
    EXPECT_EQ(mgr->GetEffectLights().size(), 7u);
    EXPECT_FLOAT_EQ(slotRed(0), 0.5f);
}

TEST_F(LightBindingTest, BackgroundLightIndexesOutsideZeroToSevenAreRefusedWithAMessage) {
    Run("LightAddBGPointLight(7, 1, 2, 3)");
    EXPECT_FLOAT_EQ(mgr->GetBGPointLight(7)->position[0], 1.0f);
    // Opened after the accepted call on index 7, so the captured text can come only from the
    // refused ones.
    testsupport::PrintCapture print;
    for (const char* call : {"LightAddBGPointLight(8, 1, 2, 3)", "LightAddBGPointLight(-1, 1, 2, 3)",
                             "LightSetBGPointLightPos(9, 1, 1, 1)", "LightRemoveBGPointLight(8)"}) {
        Run(call);
    }
    EXPECT_NE(print.Text().find("outside 0..7"), std::string::npos) << print.Text();
    EXPECT_EQ(mgr->GetBGPointLight(8), nullptr);
    EXPECT_EQ(Number("LightGetOnOffChange(8)"), 0);
    EXPECT_EQ(Number("LightGetOnOffChange(3)"), 1) << "a light in range after creation";
}

TEST_F(LightBindingTest, CheckingModeReportsTheMotionBankAndChangesNoLight) {
    testsupport::RecordingChecker checker;
    CheckStageScriptMgr_SetEnabled(true);
    // Without checking, these calls would turn on a light, move one to 5 or fill the effect list,
    // and the checks below look for just those traces. Only LightSetMotion reaches the checker,
    // with its third argument, 33, as the bank.
    Run("LightSetMotion(1, 0, 33, 2)\nLightSetParallelLight(0, 0, 1, 1, 1, 0, -1, 0)\n"
        "LightSetPointLight(4, 1, 1, 1, 1, 0, 0, 0, 1, 2)\nLightAddBGPointLight(0, 5, 5, 5)\n"
        "LightAddEffect(1, 1, 1, 0, 0, 0, 1, 2)\nLightSetSpotLightClamp(0.1, 0.1, 0.1, 0)\nLightInit()");
    ASSERT_EQ(checker.Calls().size(), 1u);
    EXPECT_EQ(checker.Calls()[0].hook, "CheckBankLoaded");
    EXPECT_EQ(checker.Calls()[0].arguments, (std::vector<double>{33}));
    EXPECT_EQ(Red(0, 0), -1.0f) << "still off";
    EXPECT_EQ(mgr->GetRecord(4, 1)->enabled, 0);
    EXPECT_FLOAT_EQ(mgr->GetBGPointLight(0)->position[0], 0.0f);
    EXPECT_TRUE(mgr->GetEffectLights().empty());
    EXPECT_EQ(Number("LightGetOnOffChange(0)"), 0) << "queries answer as without a manager";
}

}  // namespace
