// The effect functions as a stage script calls them, in the script manager's own state over the
// running effect runtime: the scene-wide effects that exist once, the battlefield pause, the
// numbered effects' pause, sort group and near clip, the heap log line, and the effects that ride
// with the camera.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "binding_test_calls.h"
#include "app/frame_timer.h"
#include "effect/core/qmx_heap.h"
#include "effect/scene/qdt_root.h"
#include "game/script_mgr.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scene/node/scene_node.h"
#include "scenegfx/math/ka_random.h"
#include "script/api/script_caps.h"
#include "script/check/check_stage_script_mgr.h"
#include "support/framework/print_capture.h"
#include "support/script/recording_checker.h"
#include "support/script/script_test_state.h"
#include "support/vfx/effect_rig.h"
#include "vfx/effect/plix_effect.h"
#include "vfx/effect/plix_effect_create.h"
#include "vfx/effect/plix_effect_mgr.h"
#include "vfx/effect/plix_effect_script.h"
#include "vfx/effect/plixomen_forester.h"
#include "vfx/objects/battlefield_explosion.h"
#include "vfx/objects/env_lightning_effect.h"
#include "vfx/objects/fly_dust_effect.h"
#include "vfx/objects/paper_effect.h"

namespace {

using bindingtest::ArgumentDetail;
using testsupport::ScriptTestState;

// The same number appears as the second argument of SceneCreateEffect and CameraCreateEffect in
// the scripts below, so the set loaded under this key is the one they create from.
constexpr int32_t kEndlessEffect = 5;

TEST(EffectBinding, EveryEffectFunctionIsRegistered) {
    const std::vector<const char*> names = {
        "BattleFieldExplosionContinue", "BattleFieldExplosionCreate", "BattleFieldExplosionDestroy",
        "BattleFieldExplosionPause", "EnvLightningEffect_Create", "FlyDustEffect_Create", "FlyDustEffect_Destroy",
        "FlyDustEffect_EnableFixPos", "FlyDustEffect_SetEnableDraw", "PaperEffect_Create", "PaperEffect_Destroy",
        "PlixEffect_ChangeZNearClip", "PlixEffect_LogCurPlixHeapSize", "PlixEffect_PauseEffect",
        "PlixEffect_ResetZNearClip", "PlixEffect_SetSortGroup", "PlixEffect_StopCreateParticle",
        "SpecialItemCreate",
    };
    // This state is made without the effect rig: the test looks up names and calls none of the
    // functions.
    ScriptTestState lua;
    bindingtest::ExpectFunctions(lua, names);
}

// Each test runs Lua text in the script manager's own state while the rig supplies the effect
// runtime and the scene. The rig is set up before the first script runs and released after the
// last one, since the functions called from Lua work on the managers it holds.
class EffectBindingTest : public testing::Test {
protected:
    void SetUp() override {
        rig = std::make_unique<testsupport::EffectRig>();
        std::map<int32_t, std::vector<uint8_t>> sets;
        // Besides entry 5, these are further entries of the common bank, each filled with a set
        // built for its own number. A failed load ends SetUp through the assertion, and the test
        // body is then not run.
        for (int32_t entry : {kEndlessEffect, 84, 141, 142, 143, 144, 145, 146, 147, 148, 180, 185, 228})
            sets[entry] = testsupport::EndlessEffectSet(entry);
        ASSERT_TRUE(rig->LoadCommonBank(sets));
        // Fixed seeds for both generators make the random choices the same on every run.
        KaMathSetFloatSeed(12345, 0);
        KaMathSetIntSeed(678, 0);
        lua = std::make_unique<ScriptTestState>(ScriptMgr_GetLuaState());
        // Explosions every 30 frames, 100 units ahead.
        Run("BATTLE_FIELD_EXPLOSION_BUILD_DELTA_MIN = 30\nBATTLE_FIELD_EXPLOSION_BUILD_DELTA_MAX = 30\n"
            "BATTLE_FIELD_EXPLOSION_DISTANCE_MIN = 100\nBATTLE_FIELD_EXPLOSION_DISTANCE_MAX = 100");
    }
    void TearDown() override {
        // Checking is switched off first, so a test that stopped early with it on does not carry
        // the mode into the destroy calls below or into the next test. The near clip is reset for
        // the same reason: it is a setting that outlives the effects made under it.
        CheckStageScriptMgr_SetEnabled(false);
        PlixEffect_ResetZNearClip();
        Run("BattleFieldExplosionDestroy()\nFlyDustEffect_Destroy()\nPaperEffect_Destroy()");
        lua.reset();
        rig.reset();
    }
    void Run(const std::string& code) { bindingtest::Call(*lua, code); }
    double Number(const std::string& expression) { return bindingtest::Eval(*lua, expression); }
    // Evaluates a create expression for the number it hands out and looks that number up in the
    // effect manager.
    PlixEffect* Numbered(const std::string& create) {
        return g_PlixEffectMgr->Find(static_cast<int32_t>(Number(create)));
    }
    // The live objects of type T on nodes under the node.
    template <class T>
    static std::vector<T*> LiveUnder(SceneNode* parent) {
        std::vector<T*> found;
        parent->ForEachLinkedChild([&](SceneNode* node) {
            // Counts are taken straight after a destroy call with no frame in between, so a node
            // already marked dead must not count even while it is still linked to its parent.
            if (node->IsDead()) return;
            // The cast gives null for an object of another class, so one walk serves every effect
            // type.
            if (auto* object = dynamic_cast<T*>(node->GetObject())) found.push_back(object);
        });
        return found;
    }
    template <class T>
    static size_t LiveUnderRoot() {
        // This form takes no arguments, so its address fits the plain function pointer in the
        // table of the first test below.
        return LiveUnder<T>(SceneMgr_GetRootNode()).size();
    }

    std::unique_ptr<testsupport::EffectRig> rig;
    std::unique_ptr<ScriptTestState> lua;
};

TEST_F(EffectBindingTest, SceneWideEffectsExistOnceAndADestroyLetsANewOneBeMade) {
    // Plain function pointers are enough here, as the lambdas in the table capture nothing. The
    // name is a prefix to which Create and Destroy are appended, which is why two of the three end
    // in an underscore.
    struct Case {
        const char* name;
        bool (*exists)();
        size_t (*live)();
    };
    const Case cases[] = {
        {"BattleFieldExplosion", [] { return BattleFieldExplosion_Get() != nullptr; },
         &LiveUnderRoot<BattleFieldExplosionObj>},
        {"FlyDustEffect_", [] { return FlyDustEffect_Get() != nullptr; }, &LiveUnderRoot<FlyDustEffect>},
        {"PaperEffect_", [] { return PaperEffect_Get() != nullptr; }, &LiveUnderRoot<PaperEffect>},
    };
    for (const Case& c : cases) {
        const std::string name = c.name;
        Run(name + "Destroy()");  // none yet: nothing
        EXPECT_FALSE(c.exists()) << name;
        // Both creates run in one script with no frame between them, so the second must find the
        // object that the first has just made.
        Run(name + "Create()\n" + name + "Create()");
        EXPECT_TRUE(c.exists()) << name;
        EXPECT_EQ(c.live(), 1u) << name << ": a second create keeps the one object";
        Run(name + "Destroy()");
        EXPECT_FALSE(c.exists()) << name;
        EXPECT_EQ(c.live(), 0u) << name;
        Run(name + "Create()");
        EXPECT_TRUE(c.exists()) << name;
        EXPECT_EQ(c.live(), 1u) << name << ": made anew";
    }

    rig->Frames(10);
    // The shortest and longest interval are both set to 30 frames in SetUp, so the random choice
    // has one outcome. The last pass of the loop left an explosion object that had not yet run a
    // frame, and ten frames leave 30 - 10 = 20.
    EXPECT_FLOAT_EQ(BattleFieldExplosion_Get()->GetTimeToNext(), 20.0f);
    Run("BattleFieldExplosionDestroy()\nBattleFieldExplosionCreate()");
    EXPECT_FLOAT_EQ(BattleFieldExplosion_Get()->GetTimeToNext(), 30.0f) << "a fresh interval";

    // The lightning effect is the contrast: it is not kept single, so two calls leave two objects.
    Run("EnvLightningEffect_Create()\nEnvLightningEffect_Create()");
    EXPECT_EQ(LiveUnderRoot<EnvLightningEffect>(), 2u) << "every create adds one";
}

TEST_F(EffectBindingTest, APausedBattlefieldWaitsAndContinuesWithTheRestOfItsInterval) {
    const auto explosions = [] { return LiveUnderRoot<ExplosionEffect>(); };
    Run("BattleFieldExplosionCreate()\nBattleFieldExplosionPause()");
    // 45 frames are longer than the whole interval of 30, so an explosion would have appeared if
    // the pause had let the countdown run.
    rig->Frames(45);
    EXPECT_EQ(explosions(), 0u);
    EXPECT_FLOAT_EQ(BattleFieldExplosion_Get()->GetTimeToNext(), 30.0f) << "the countdown stood still";
    Run("BattleFieldExplosionContinue()");
    // The full 30 frames are still to go after the pause: 29 pass without an explosion and the
    // thirtieth brings it.
    rig->Frames(29);
    EXPECT_EQ(explosions(), 0u);
    rig->Frame();
    EXPECT_EQ(explosions(), 1u);
}

// A flood of effects in one frame: the frame's cap of them is made, the rest refused with one line,
// and the next frame makes its own cap again; a refused creation hands out no number.
TEST_F(EffectBindingTest, AFrameOfScriptsCreatesAtMostItsCapOfEffects) {
    testsupport::PrintCapture print;
    // The checks compare differences from this count, so effects already under the root do not
    // matter.
    const size_t before = LiveUnderRoot<PlixEffect>();
    // The loop tries 1000 times: 64 succeed and 936 get a negative number. The teleport and camera
    // calls come after the cap is used up and share it, so they are refused too, without a line of
    // their own.
    Run("MADE, REFUSED = 0, 0\n"
        "for i = 1, 1000 do\n"
        "  if SceneCreateEffect(2, 5, 0, 0, 0) >= 0 then MADE = MADE + 1 else REFUSED = REFUSED + 1 end\n"
        "end\n"
        "SceneCreateTeleportEffect(0, 0, 0)\n"
        "CameraCreateEffect(2, 5, 0, 0, 5)");
    EXPECT_EQ(Number("MADE"), 64);
    EXPECT_EQ(Number("REFUSED"), 936);
    const std::string line =
        "SceneCreateEffect: refused, 64 effects created this frame (the most a frame); further refusals this "
        "frame not shown\n";
    const std::string text = print.Text();
    EXPECT_NE(text.find(line), std::string::npos) << text;
    // The first and the last occurrence being at the same place means the word is printed once.
    EXPECT_EQ(text.find("refused"), text.rfind("refused")) << "one line for the frame, whatever route refused: " << text;
    EXPECT_EQ(LiveUnderRoot<PlixEffect>() - before, 64u);
    // This starts a new allowance without running a scene frame, so the 64 effects remain and the
    // next creation brings the difference to 65.
    ScriptCaps_NewFrame();
    EXPECT_GE(Number("SceneCreateEffect(2, 5, 0, 0, 0)"), 0) << "the next frame has its own cap";
    EXPECT_EQ(LiveUnderRoot<PlixEffect>() - before, 65u);
}

TEST_F(EffectBindingTest, APausedScriptEffectGoesOnWithItsSpeedAndUnknownHandlesAreIgnored) {
    const double handle = Number("SceneCreateEffect(2, 5, 0, 0, 0)");
    PlixEffect* effect = g_PlixEffectMgr->Find(static_cast<int32_t>(handle));
    PlixEffect* other = Numbered("SceneCreateEffect(2, 5, 0, 0, 0)");
    ASSERT_NE(effect, nullptr);
    // The number goes into the script text as an integer, without the decimals a double would
    // print.
    const std::string h = std::to_string(static_cast<int32_t>(handle));
    Run("PlixEffect_PauseEffect(" + h + ")");
    rig->Frames(2);
    EXPECT_TRUE(effect->IsFrozen());
    EXPECT_FALSE(other->IsFrozen());
    // Setting a speed is what ends the pause; there is no separate call to resume.
    Run("SceneSetEffectSpeed(" + h + ", 1)");
    rig->Frame();
    EXPECT_FALSE(effect->IsFrozen());

    Run("PlixEffect_SetSortGroup(" + h + ", 40)");
    EXPECT_EQ(effect->m_SortGroupOn, 1);
    EXPECT_EQ(effect->m_SortGroup, 40);
    Run("SceneRemoveEffect(" + h + ")");
    // The handle now names no effect, and 99 and -1 never did in this test. The checks look at the
    // other effect, to show that none of these calls landed on it; the removed effect's pointer is
    // not used again.
    Run("PlixEffect_PauseEffect(" + h + ")\nPlixEffect_SetSortGroup(" + h + ", 9)\nPlixEffect_StopCreateParticle(" + h +
        ")\nPlixEffect_PauseEffect(99)\nPlixEffect_StopCreateParticle(-1)");
    EXPECT_EQ(other->m_TimeScale, 1.0f);
    EXPECT_EQ(other->m_SortGroupOn, 0);
}

TEST_F(EffectBindingTest, TheNearClipChangeAppliesToEffectsCreatedAfterwards) {
    // Reads the distance from the root of the effect's own forester, so the three effects can be
    // compared after the setting has changed twice.
    const auto nearClip = [](PlixEffect* effect) { return effect->GetForester()->GetRoot()->GetNearCullDistance(); };
    PlixEffect* before = Numbered("SceneCreateEffect(2, 5, 0, 0, 0)");
    Run("PlixEffect_ChangeZNearClip(2)");
    PlixEffect* after = Numbered("SceneCreateEffect(2, 5, 0, 0, 0)");
    Run("PlixEffect_ResetZNearClip()");
    PlixEffect* reset = Numbered("SceneCreateEffect(2, 5, 0, 0, 0)");
    EXPECT_FLOAT_EQ(nearClip(before), 0.6f) << "an existing effect keeps its own";
    EXPECT_FLOAT_EQ(nearClip(after), 2.0f);
    EXPECT_FLOAT_EQ(nearClip(reset), 0.6f);
}

TEST_F(EffectBindingTest, TheHeapLogLineGivesTheUseInThreeGroupsAndMebibytes) {
    QmxHeap* heap = QmxGetMainHeap();
    ASSERT_NE(heap, nullptr);
    const int64_t n = heap->GetBytesInUse();
    ASSERT_GT(n, 0);
    char expected[128];
    // The groups come from integer division: 1234567 gives 1, then 1234 % 1000 = 234, then 567,
    // and 1234567 / 1048576 gives 1M. The later groups are padded with zeros and the first with
    // spaces.
    std::snprintf(expected, sizeof expected, "Stage2-Scene3-PlixomenHeapCurUseSize : %3d,%03d,%03d(%3dM)\n",
                  static_cast<int>(n / 1000000), static_cast<int>(n / 1000 % 1000), static_cast<int>(n % 1000),
                  static_cast<int>(n / 1048576));
    testsupport::PrintCapture print;
    Run("PlixEffect_LogCurPlixHeapSize()");
    EXPECT_EQ(print.Text(), expected);

    struct Case {
        uint64_t bytes;
        const char* text;
    };
    // The second row is beyond 32 bits, so the count has to stay 64 bits wide. Its first group,
    // 5000, outgrows the width of three, and 5000000000 / 1048576 truncates to 4768.
    const Case cases[] = {
        {1234567u, "Stage2-Scene3-PlixomenHeapCurUseSize :   1,234,567(  1M)"},
        {5000000000u, "Stage2-Scene3-PlixomenHeapCurUseSize : 5000,000,000(4768M)"},
    };
    for (const Case& c : cases) EXPECT_EQ(PlixEffect_FormatHeapSize(c.bytes), c.text) << c.bytes;
}

TEST_F(EffectBindingTest, FlyDustStaysAtAFixedPointOnlyOnceItExistsAndCanBeHidden) {
    // The first two calls come before the effect exists and are dropped. They are not remembered
    // for the effect created on the next line.
    Run("FlyDustEffect_EnableFixPos(1, 2, 3)\nFlyDustEffect_SetEnableDraw(false)\nFlyDustEffect_Create()");
    FlyDustEffect* dust = FlyDustEffect_Get();
    ASSERT_NE(dust, nullptr);
    EXPECT_FALSE(dust->IsFixed()) << "set before it existed: nothing";
    EXPECT_EQ(dust->m_Visible, 1);
    Run("FlyDustEffect_EnableFixPos(1, 2, 3)");
    rig->Frame();
    EXPECT_TRUE(dust->IsFixed());
    const KaVector placed = dust->GetPlacedPosition();
    EXPECT_FLOAT_EQ(placed.x, 1.0f);
    EXPECT_FLOAT_EQ(placed.y, 2.0f);
    EXPECT_FLOAT_EQ(placed.z, 3.0f);
    // The order matters: nil follows true, so the effect being hidden at the end comes from nil
    // itself and not from an earlier false.
    for (const char* draw : {"false", "true", "nil"}) {
        Run(std::string("FlyDustEffect_SetEnableDraw(") + draw + ")");
        EXPECT_EQ(dust->m_Visible, std::string(draw) == "true" ? 1 : 0) << draw;
    }
}

TEST_F(EffectBindingTest, CameraEffectVariantsByArgumentCountAndTheBaseVariantsError) {
    struct Case {
        const char* arguments;
        int32_t yaw;
        float life;
    };
    const int32_t eighth = PlixEffect_DegreesToAngle(45.0f);
    // Five arguments give the position only and a life of 1e10; a sixth is the life. With eight,
    // the last three are a rotation in degrees, and a ninth is then the life. The same place, the
    // sixth, is thus a life in one variant and an angle in another.
    const Case cases[] = {
        {"2, 5, 1, 2, 3", 0, 1e10f},
        {"2, 5, 1, 2, 3, 40", 0, 40},
        {"2, 5, 1, 2, 3, 0, 45, 0", eighth, 1e10f},
        {"2, 5, 1, 2, 3, 0, 45, 0, 30", eighth, 30},
    };
    SceneNode* cameraNode = SceneMgr_GetCameraNode();
    std::set<PlixEffect*> seen;
    for (const Case& c : cases) {
        Run(std::string("CameraCreateEffect(") + c.arguments + ")");
        PlixEffect* created = nullptr;
        for (PlixEffect* effect : LiveUnder<PlixEffect>(cameraNode)) {
            // Effects of earlier rows are still alive under the camera node. Insertion reports
            // true just for a pointer not met before, which picks out the one this row made.
            if (seen.insert(effect).second) created = effect;
        }
        ASSERT_NE(created, nullptr) << c.arguments;
        EXPECT_EQ(created->GetNode()->GetPosition().z, 3.0f) << c.arguments;
        EXPECT_EQ(created->GetNode()->GetRotation().y, c.yaw) << c.arguments;
        EXPECT_EQ(created->GetLifeTime(), c.life) << c.arguments;
        EXPECT_EQ(created->m_TimeScaler, SpeederNOGS::GetInstance()) << "real time";
    }
    // Seven arguments lie between the variants with six and eight. The failure is told from the
    // base variant, which has no seventh argument, so a number was passed where nothing is
    // expected.
    const std::string message = bindingtest::Failure(*lua, "CameraCreateEffect(2, 5, 1, 2, 3, 0, 45)");
    EXPECT_NE(message.find("error in function 'CameraCreateEffect'."), std::string::npos) << message;
    EXPECT_NE(message.find(ArgumentDetail(7, "number", "[no object]")), std::string::npos) << message;

    testsupport::RecordingChecker checker;
    CheckStageScriptMgr_SetEnabled(true);
    Run("CameraCreateEffect(2, 5, 1, 2, 3)\nCameraCreateEffect(6, 5, 1, 2, 3, 0, 45, 0)");
    CheckStageScriptMgr_SetEnabled(false);
    // Both calls were reported by their first argument, 2 and 6, and neither added an effect, so
    // the number alive still equals the number collected above.
    EXPECT_EQ(LiveUnder<PlixEffect>(cameraNode).size(), seen.size()) << "nothing created while checking";
    ASSERT_EQ(checker.Calls().size(), 2u);
    EXPECT_EQ(checker.Calls()[0].arguments, (std::vector<double>{2}));
    EXPECT_EQ(checker.Calls()[1].arguments, (std::vector<double>{6}));
}

}  // namespace
