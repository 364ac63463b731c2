// The entity and scene functions as a stage script calls them: a model entity found by its
// registered name in a scene with loaded model and motion banks, the numbered effects of the
// effect manager and their variants, the draw flags and the material palette, the checking mode,
// and what is left of them without the managers.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "binding_test_calls.h"
#include "game/data_mgr.h"
#include "scene/entity/entity_obj.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scene/node/scene_node.h"
#include "scenegfx/math/ka_matrix.h"
#include "scenegfx/model/ka_model.h"
#include "scenegfx/model/ka_object3d.h"
#include "scenegfx/texture/ka_texture.h"
#include "script/check/check_stage_script_mgr.h"
#include "support/game/bank_fixture.h"
#include "support/game/textured_model_bank.h"
#include "support/scene/entity_fixture.h"
#include "support/script/recording_checker.h"
#include "support/script/script_test_state.h"
#include "support/vfx/effect_rig.h"
#include "vfx/effect/plix_effect.h"
#include "vfx/effect/plix_effect_create.h"
#include "vfx/effect/plix_effect_mgr.h"
#include "app/frame_timer.h"
#include "vfx/plix_effect_game_calls.h"

namespace {

using bindingtest::ArgumentDetail;
using bindingtest::Call;
using bindingtest::Eval;
using bindingtest::Failure;
using testsupport::ScriptTestState;

// Bank 40: two textured models. Bank 41: motions of 10 and 24 frames. Bank 2: effect 5 plays on.
constexpr int32_t kModelBank = 40;
// The script strings below spell these bank and effect numbers out as 40, 41, 2 and 5, so changing
// a constant here means changing the calls in the tests as well.
constexpr int32_t kMotionBank = 41;
constexpr int32_t kSceneEffect = 5;

TEST(EntitySceneBinding, EveryEntityAndSceneFunctionIsRegistered) {
    const std::vector<const char*> names = {
        "EntityGetMotionFrameNum", "EntityGetWorldPosX", "EntityGetWorldPosY", "EntityGetWorldPosZ",
        "EntitySetAlpha", "EntitySetDPChange", "EntitySetMotion", "EntitySetScl", "EntitySetTexture",
        "SceneCreateEffect", "SceneCreateTeleportEffect", "SceneEffectIgnoreGameSpeed", "SceneRemoveEffect",
        "SceneRemoveEffectAll", "SceneSetDrawFlag", "SceneSetEffectSpeed", "SceneSetMaterialPalette",
    };
    // A bare script state without the fixture is enough here, because the functions are registered
    // whether or not any manager exists.
    ScriptTestState lua;
    bindingtest::ExpectFunctions(lua, names);
}

// Fixture with a loaded effect rig and a script state. The entity is not part of SetUp: tests that
// need one call PlaceEntity first, and the others run with node and entity still null.
class EntitySceneBindingTest : public testing::Test {
protected:
    void SetUp() override {
        rig = std::make_unique<testsupport::EffectRig>();
        // A failed assertion in SetUp skips the test body but not TearDown, which is why TearDown
        // tests its pointers before releasing them.
        ASSERT_TRUE(rig->LoadCommonBank({{kSceneEffect, testsupport::EndlessEffectSet(kSceneEffect)},
                                         {335, testsupport::EndlessEffectSet(335)}}));
        testsupport::LoadBankNow(rig->Folder(), kModelBank,
                                 {testsupport::TexturedModelList(1, 0x80), testsupport::TexturedModelList(1, 0x10)});
        // One list with two entries; their order gives the motion indexes 0 and 1. The second
        // argument of MakeTranslationMotion is the length that EntityGetMotionFrameNum later
        // reports, 10 and 24.
        testsupport::BankLists motions(1);
        motions[0].push_back(testsupport::BankEntry("KMOT", testsupport::MakeTranslationMotion(0, 10, 10)));
        motions[0].push_back(testsupport::BankEntry("KMOT", testsupport::MakeTranslationMotion(0, 24, 10)));
        testsupport::LoadBankNow(rig->Folder(), kMotionBank, motions);
        ASSERT_NE(DataMgr_GetModel(kModelBank, 1), nullptr);
    }
    // The checking mode is global, so it is switched off here even when a test left early on a
    // failed assertion; otherwise it would carry over into the next test. Node and entity are
    // released before the rig, since the node hangs under the scene root and the entity uses a
    // model of bank 40.
    void TearDown() override {
        CheckStageScriptMgr_SetEnabled(false);
        if (node != nullptr) node->Release();
        if (entity != nullptr) entity->Release();
        rig.reset();
    }
    // The model entity of enemy 5 of type E01, on a node 5 units up.
    void PlaceEntity() {
        KaMatrix local;
        KaMatrixIdentity(&local);
        // Element 13 is the y translation, so EntityGetWorldPosY answers 5 for a model node that
        // rests at y 0.
        local.m[13] = 5.0f;
        node = new SceneNode(SceneMgr_GetRootNode(), local);
        // The third argument is the name under which the script calls find this entity.
        entity = new EntityObj(DataMgr_CreateObject3D(kModelBank, 0), 1, "E01_5");
        node->Attach(entity);
        // No frame loop runs in these tests, so the world matrix and the entity are brought up to
        // date by hand. Without this a script would not read positions that include the lift.
        node->UpdateWorldMatrix();
        entity->Main();
    }
    // Gives the bank's own motion object. The tests compare pointers, so they also show that the
    // entity plays that object and not a copy of it.
    static KaMotion* Motion(int32_t index) {
        return static_cast<KaMotion*>(DataMgr_GetCameraMotion(kMotionBank, index));
    }
    double Number(const std::string& expression) { return Eval(lua, expression); }
    void Run(const std::string& code) { Call(lua, code); }
    // Script numbers arrive as doubles, while the manager looks effects up by a 32-bit integer.
    // Needs a live effect manager; the result is null for a handle it does not know.
    PlixEffect* Numbered(double handle) { return g_PlixEffectMgr->Find(static_cast<int32_t>(handle)); }

    std::unique_ptr<testsupport::EffectRig> rig;
    // Both stay null until PlaceEntity creates them; TearDown gives back the references taken
    // there.
    SceneNode* node = nullptr;
    EntityObj* entity = nullptr;
    ScriptTestState lua;
};

// The steps build on each other: the cross-fade of 6 set by the second call is what the third and
// fourth calls must leave alone.
TEST_F(EntitySceneBindingTest, AnEntityIsReachedByItsRegisteredName) {
    PlaceEntity();
    Run("EntitySetMotion('E01_5', 41, 0)");
    EXPECT_EQ(entity->GetMotion(), Motion(0));
    EXPECT_EQ(entity->GetBaseSlot(0).loop, 0) << "plays once by default";
    EXPECT_EQ(entity->GetCrossFadeLength(), 0.0f) << "no blend frames by default";
    Run("EntitySetMotion('E01_5', 41, 1, true, 6)");
    EXPECT_EQ(entity->GetMotion(), Motion(1));
    EXPECT_EQ(entity->GetBaseSlot(0).loop, 1);
    EXPECT_EQ(entity->GetCrossFadeLength(), 6.0f);
    Run("EntitySetMotion('E01_5', 41, 0, false, 0)");
    EXPECT_EQ(entity->GetMotion(), Motion(0));
    EXPECT_EQ(entity->GetCrossFadeLength(), 6.0f) << "blend frames 0 keep the current cross-fade";
    // Leaving the blend frames out acts like passing 0 and keeps the 6. The 0 seen after the first
    // call is therefore the entity's starting value, not something the call wrote.
    Run("EntitySetMotion('E01_5', 41, 1)");
    EXPECT_EQ(entity->GetMotion(), Motion(1));
    EXPECT_EQ(entity->GetCrossFadeLength(), 6.0f);

    Run("EntitySetScl('E01_5', 2, 3, 4)\nEntitySetAlpha('E01_5', 0.25)");
    // Elements 0, 5 and 10 are the diagonal of the matrix, which holds the x, y and z scale.
    EXPECT_EQ(entity->GetOffsetMatrix().m[0], 2.0f);
    EXPECT_EQ(entity->GetOffsetMatrix().m[5], 3.0f);
    EXPECT_EQ(entity->GetOffsetMatrix().m[10], 4.0f);
    EXPECT_EQ(entity->GetAlpha(), 0.25f);

    // Unit 0 of the entity, built from model 0, takes the texture of model 1 in bank 40. The
    // checks that follow look at both sides: the entity shows the new texture, and model 0 in the
    // bank still has its old one.
    Run("EntitySetTexture('E01_5', 0, 40, 1)");
    ASSERT_NE(entity->GetPrivateTextures(), nullptr) << "a private copy of the texture set";
    EXPECT_EQ(entity->GetObject3D()->GetTexture()->GetUnit(0), DataMgr_GetModel(kModelBank, 1)->GetTexture()->GetUnit(0));
    EXPECT_NE(DataMgr_GetModel(kModelBank, 0)->GetTexture()->GetUnit(0),
              DataMgr_GetModel(kModelBank, 1)->GetTexture()->GetUnit(0))
        << "the bank model keeps its own";

    // The cube's node 2 rests at x -2; the entity's node lifts it by 5.
    EXPECT_EQ(Number("EntityGetWorldPosX('E01_5', 2)"), -2.0);
    // The scale of 2, 3, 4 set above does not show in these positions: x is still -2, not -4. The
    // entity's Main has not run since PlaceEntity.
    EXPECT_EQ(Number("EntityGetWorldPosY('E01_5', 2)"), 5.0);
    EXPECT_EQ(Number("EntityGetWorldPosZ('E01_5', 2)"), 0.0);
}

TEST_F(EntitySceneBindingTest, MotionLengthsOfTheBankAndZeroForMissingMotions) {
    struct Case {
        const char* call;
        double frames;
    };
    // Bank 41 holds indexes 0 and 1, so 2 and -1 lie just outside on either side, and bank 99 is
    // not loaded. The last case passes numeric strings, which count as numbers, as is usual in
    // Lua.
    const Case cases[] = {{"EntityGetMotionFrameNum(41, 0)", 10}, {"EntityGetMotionFrameNum(41, 1)", 24},
                          {"EntityGetMotionFrameNum(41, 2)", 0},  {"EntityGetMotionFrameNum(41, -1)", 0},
                          {"EntityGetMotionFrameNum(99, 0)", 0},  {"EntityGetMotionFrameNum('41', '1')", 24}};
    for (const Case& c : cases) EXPECT_EQ(Number(c.call), c.frames) << c.call;
}

TEST_F(EntitySceneBindingTest, UnknownAndNilNamesDoNothingAndAnswerZero) {
    PlaceEntity();
    // Starts from motion 1 with the calls below asking for motion 0, so a call that wrongly
    // reached the entity would show. The name 'e01_5' differs in case alone, which proves the
    // lookup is case-sensitive.
    Run("EntitySetMotion('E01_5', 41, 1, true, 6)");
    for (const char* name : {"'E01_6'", "'e01_5'", "''", "nil"}) {
        const std::string n = name;
        Run("EntitySetMotion(" + n + ", 41, 0)\nEntitySetScl(" + n + ", 2, 2, 2)\nEntitySetAlpha(" + n +
            ", 0.5)\nEntitySetTexture(" + n + ", 0, 40, 1)\nEntitySetDPChange(" + n + ", 1)");
        EXPECT_EQ(entity->GetMotion(), Motion(1)) << name;
        EXPECT_EQ(entity->GetOffsetMatrix().m[0], 1.0f) << name;
        EXPECT_EQ(entity->GetAlpha(), 1.0f) << name;
        EXPECT_EQ(entity->GetPrivateTextures(), nullptr) << name;
        // The real entity would answer -2 for X and 5 for Y at this node, so 0 there means that it
        // was not found. Z is 0 in both cases.
        for (const char* axis : {"X", "Y", "Z"}) {
            EXPECT_EQ(Number(std::string("EntityGetWorldPos") + axis + "(" + n + ", 2)"), 0.0) << name << axis;
        }
    }
}

TEST_F(EntitySceneBindingTest, AMissingModelChangesNoTextureAndAMissingMotionLeavesNone) {
    PlaceEntity();
    // Bank 40 has models 0 and 1, so 7 is a missing index in a loaded bank, while 99 is a missing
    // bank.
    Run("EntitySetTexture('E01_5', 0, 40, 7)\nEntitySetTexture('E01_5', 0, 99, 0)");
    EXPECT_EQ(entity->GetPrivateTextures(), nullptr);
    for (const char* call : {"EntitySetMotion('E01_5', 41, 9)", "EntitySetMotion('E01_5', 99, 0, true)"}) {
        // Sets a valid motion before each case, so that the null afterwards is the work of the
        // failing call and not left over from the previous round.
        Run("EntitySetMotion('E01_5', 41, 1)");
        ASSERT_EQ(entity->GetMotion(), Motion(1));
        Run(call);
        EXPECT_EQ(entity->GetMotion(), nullptr) << call;
    }
    // The loop flag must be a real boolean; the number 1 is refused instead of being converted.
    // ArgumentDetail takes the position, the type given and the type expected, in that order.
    const std::string wrong = Failure(lua, "EntitySetMotion('E01_5', 41, 0, 1)");
    EXPECT_NE(wrong.find("error in function 'EntitySetMotion'."), std::string::npos) << wrong;
    EXPECT_NE(wrong.find(ArgumentDetail(4, "number", "boolean")), std::string::npos) << wrong;
}

TEST_F(EntitySceneBindingTest, HandlesCountUpAcrossRemoveEffectAll) {
    EXPECT_EQ(Number("SceneCreateEffect(2, 5, 0, 0, 0)"), 1);
    EXPECT_EQ(Number("SceneCreateEffect(2, 5, 1, 2, 3)"), 2);
    Run("SceneRemoveEffectAll()");
    EXPECT_EQ(g_PlixEffectMgr->Count(), 0u);
    EXPECT_EQ(Number("SceneCreateEffect(2, 5, 0, 0, 0)"), 3) << "not 1 again";
    // Removing handle 3 a second time, or the unknown 77, is silently ignored.
    Run("SceneRemoveEffect(3)\nSceneRemoveEffect(3)\nSceneRemoveEffect(77)");
    EXPECT_EQ(g_PlixEffectMgr->Count(), 0u);
    // Eval yields -999 when a call returns nothing. The next SceneCreateEffect answers 4, right
    // after 3, so a teleport effect uses up no handle, and the count shows that it is not among
    // the numbered effects.
    EXPECT_EQ(Number("SceneCreateTeleportEffect(1, 2, 3, 0.5)"), -999) << "no result, no handle";
    EXPECT_EQ(g_PlixEffectMgr->Count(), 0u);
    EXPECT_EQ(Number("SceneCreateEffect(2, 5, 0, 0, 0)"), 4);
    Run("SceneSetEffectSpeed(4, 2.5)\nSceneSetEffectSpeed(99, 3)\nSceneEffectIgnoreGameSpeed(4, true)");
    EXPECT_EQ(Numbered(4)->m_TimeScale, 2.5f);
    EXPECT_EQ(Numbered(4)->m_TimeScaler, SpeederNOGS::GetInstance());
}

// Five to seven arguments give a position, eight to ten add a rotation and eleven to thirteen add
// a scale; life and then speed may follow each group. The same place thus changes meaning: the
// sixth argument is the life in a call with six, but rotation x in a call with eight. A life left
// out becomes 1e10 and a speed left out 1.
TEST_F(EntitySceneBindingTest, TheArgumentCountSelectsTheVariantAndPlacesLifeAndSpeed) {
    struct Case {
        const char* arguments;
        int32_t yaw;  // rotation y in angle units
        float scaleY, life, speed;
    };
    // Scripts give rotations in degrees, while the node keeps whole angle units, so the expected
    // yaw goes through the same conversion and can be compared exactly.
    const int32_t quarter = PlixEffect_DegreesToAngle(90.0f);
    const Case cases[] = {
        {"2, 5, 1, 2, 3", 0, 1, 1e10f, 1},
        {"2, 5, 1, 2, 3, 40", 0, 1, 40, 1},
        {"2, 5, 1, 2, 3, 40, 0.5", 0, 1, 40, 0.5f},
        {"2, 5, 1, 2, 3, 0, 90, 0", quarter, 1, 1e10f, 1},
        {"2, 5, 1, 2, 3, 0, 90, 0, 30", quarter, 1, 30, 1},
        {"2, 5, 1, 2, 3, 0, 90, 0, 30, 2", quarter, 1, 30, 2},
        {"2, 5, 1, 2, 3, 0, 90, 0, 1, 3, 1", quarter, 3, 1e10f, 1},
        {"2, 5, 1, 2, 3, 0, 90, 0, 1, 3, 1, 20", quarter, 3, 20, 1},
        {"2, 5, 1, 2, 3, 0, 90, 0, 1, 3, 1, 20, 0.25", quarter, 3, 20, 0.25f},
    };
    for (const Case& c : cases) {
        PlixEffect* effect = Numbered(Number(std::string("SceneCreateEffect(") + c.arguments + ")"));
        ASSERT_NE(effect, nullptr) << c.arguments;
        EXPECT_EQ(effect->GetNode()->GetPosition().z, 3.0f) << c.arguments;
        EXPECT_EQ(effect->GetNode()->GetRotation().y, c.yaw) << c.arguments;
        EXPECT_FLOAT_EQ(effect->GetLocalMatrix().m[5], c.scaleY) << c.arguments;
        EXPECT_EQ(effect->GetLifeTime(), c.life) << c.arguments;
        EXPECT_EQ(effect->m_TimeScale, c.speed) << c.arguments;
    }
    struct Wrong {
        const char* arguments;
        std::string detail;
    };
    // With fourteen arguments no variant fits, and the message measures the call against the
    // position variant. That one ends at seven, so the eighth argument is reported as one too
    // many.
    const Wrong wrongs[] = {
        {"2, 5, 1, 2", ArgumentDetail(5, "[no object]", "number")},
        {"2, 5, 1, 2, 3, 0, 90, 0, 1, 3, 1, 20, 0.25, 4", ArgumentDetail(8, "number", "[no object]")},
        {"2, 5, 'x', 2, 3, 0, 90, 0", ArgumentDetail(3, "string", "number")},
    };
    // The effects of the cases above are still alive, so the count is compared with this value and
    // not with 0.
    const size_t before = g_PlixEffectMgr->Count();
    for (const Wrong& w : wrongs) {
        const std::string message = Failure(lua, std::string("SceneCreateEffect(") + w.arguments + ")");
        EXPECT_NE(message.find("error in function 'SceneCreateEffect'."), std::string::npos) << message;
        EXPECT_NE(message.find(w.detail), std::string::npos) << w.arguments << ": " << message;
    }
    EXPECT_EQ(g_PlixEffectMgr->Count(), before);
}

TEST_F(EntitySceneBindingTest, PaletteColoursUnpackFromAnUnsignedNumber) {
    struct Case {
        const char* colour;
        float r, g, b;
    };
    // The low 24 bits are red, green and blue: 16744448 is 0xFF8000, giving 255, 128 and 0. The
    // top byte is dropped, so 0x1FF8000 gives the same colour and -16777216, which is 0xFF000000,
    // gives black. -1 wraps to 0xFFFFFFFF, white, and 255.9 is cut to 255, pure blue.
    const Case cases[] = {
        {"16744448", 1, 128.0f / 255.0f, 0}, {"-1", 1, 1, 1},          {"4294967295", 1, 1, 1},
        {"-16777216", 0, 0, 0},              {"0x1FF8000", 1, 128.0f / 255.0f, 0}, {"255.9", 0, 0, 1},
    };
    for (const Case& c : cases) {
        Run(std::string("SceneSetMaterialPalette(3, ") + c.colour + ")");
        KaVector colour{};
        SceneMgr_GetPaletteColor(&colour, 3);
        EXPECT_FLOAT_EQ(colour.x, c.r) << c.colour;
        EXPECT_FLOAT_EQ(colour.y, c.g) << c.colour;
        EXPECT_FLOAT_EQ(colour.z, c.b) << c.colour;
        // Alpha is 1 whatever the top byte holds, which also marks an entry as written.
        EXPECT_EQ(colour.w, 1.0f) << c.colour;
    }
    // Entries run from 0 to 15. The calls for 16 and -1 must be dropped without spilling into
    // another entry; the loop below would see that as an alpha of 1. In 0x102030 red is 0x10, or
    // 16.
    Run("SceneSetMaterialPalette(16, -1)\nSceneSetMaterialPalette(-1, -1)\nSceneSetMaterialPalette(15, 0x102030)");
    KaVector last{};
    SceneMgr_GetPaletteColor(&last, 15);
    EXPECT_FLOAT_EQ(last.x, 16.0f / 255.0f);
    for (int32_t entry = 0; entry < 15; ++entry) {
        KaVector colour{};
        SceneMgr_GetPaletteColor(&colour, entry);
        // Entry 3 was written by the cases above, so it is left out.
        if (entry != 3) {
            EXPECT_EQ(colour.w, 0.0f) << "untouched entry " << entry;
        }
    }
}

TEST_F(EntitySceneBindingTest, DrawFlagsTakeUnsignedValuesAndIgnoreOtherIndexes) {
    // 4294967294 does not fit a signed 32-bit integer. The flag is kept as the same bits, and the
    // check casts it back to unsigned.
    Run("SceneSetDrawFlag(0, 5)\nSceneSetDrawFlag(1, 7)\nSceneSetDrawFlag(2, 4294967294)");
    EXPECT_EQ(SceneMgr_GetDrawFlag(0), 5);
    EXPECT_EQ(SceneMgr_GetDrawFlag(1), 7);
    EXPECT_EQ(static_cast<uint32_t>(SceneMgr_GetDrawFlag(2)), 4294967294u);
    // Indexes 3 and -1 fall outside the three flags and change nothing. Leaving out the value is
    // not ignored: it writes 0 over the 7.
    Run("SceneSetDrawFlag(3, 9)\nSceneSetDrawFlag(-1, 9)\nSceneSetDrawFlag(1)");
    EXPECT_EQ(SceneMgr_GetDrawFlag(0), 5);
    EXPECT_EQ(SceneMgr_GetDrawFlag(1), 0) << "the value defaults to 0";
    EXPECT_EQ(static_cast<uint32_t>(SceneMgr_GetDrawFlag(2)), 4294967294u);
}

TEST_F(EntitySceneBindingTest, CheckingModeAnswersOneAndMinusOneAndReportsTheBanks) {
    PlaceEntity();
    testsupport::RecordingChecker checker;
    CheckStageScriptMgr_SetEnabled(true);
    // Taken after PlaceEntity, so the entity's own node is already counted.
    const size_t children = SceneMgr_GetRootNode()->GetChildCount();
    // In checking mode the answer is a fixed 1 instead of the real 24 frames, and the same for
    // bank 99, which is not loaded.
    EXPECT_EQ(Number("EntityGetMotionFrameNum(41, 1)"), 1);
    EXPECT_EQ(Number("EntityGetMotionFrameNum(99, 0)"), 1);
    EXPECT_EQ(Number("SceneCreateEffect(2, 5, 0, 0, 0)"), -1);
    EXPECT_EQ(Number("SceneCreateEffect(3, 5, 0, 0, 0, 0, 90, 0)"), -1);
    Run("EntitySetAlpha('E01_5', 0.5)\nEntitySetScl('E01_5', 2, 2, 2)\nSceneCreateTeleportEffect(1, 2, 3)\n"
        "SceneSetDrawFlag(0, 5)\nSceneSetMaterialPalette(0, -1)");
    std::vector<double> banks;
    for (const testsupport::RecordingChecker::Call& call : checker.Calls()) {
        EXPECT_EQ(call.hook, "CheckBankLoaded");
        banks.push_back(call.arguments.at(0));
    }
    // The four calls that name a bank report it, in call order, including the effect call with a
    // rotation. The alpha, scale, teleport, draw flag and palette calls report nothing, and the
    // checks below show that they change nothing either.
    EXPECT_EQ(banks, (std::vector<double>{41, 99, 2, 3}));
    EXPECT_EQ(entity->GetAlpha(), 1.0f);
    EXPECT_EQ(entity->GetOffsetMatrix().m[0], 1.0f);
    EXPECT_EQ(SceneMgr_GetRootNode()->GetChildCount(), static_cast<int32_t>(children)) << "no effect placed";
    // Still 0, so the two effect calls used up no handle.
    EXPECT_EQ(g_PlixEffectMgr->GetLastNumber(), 0);
    EXPECT_EQ(SceneMgr_GetDrawFlag(0), 0);
    KaVector colour{};
    SceneMgr_GetPaletteColor(&colour, 0);
    EXPECT_EQ(colour.w, 0.0f);
}

TEST(EntitySceneBindingWithoutManagers, NothingHappensAndSceneCreateEffectAnswersMinusOne) {
    // Runs without the fixture and relies on earlier tests having taken their rig down with its
    // managers.
    ASSERT_EQ(g_PlixEffectMgr, nullptr);
    ScriptTestState lua;
    EXPECT_EQ(Eval(lua, "SceneCreateEffect(2, 5, 0, 0, 0)"), -1);
    // Eleven arguments choose the variant with a scale, so both ends of the variant choice are
    // tried without a manager.
    EXPECT_EQ(Eval(lua, "SceneCreateEffect(2, 5, 0, 0, 0, 0, 0, 0, 1, 1, 1)"), -1);
    EXPECT_EQ(Eval(lua, "EntityGetWorldPosX('E01_5', 0)"), 0);
    EXPECT_EQ(Eval(lua, "EntityGetMotionFrameNum(41, 0)"), 0);
    // These calls have no result to compare; they must simply finish without a script error.
    Call(lua, "SceneRemoveEffect(1)\nSceneRemoveEffectAll()\nSceneSetEffectSpeed(1, 2)\nSceneSetDrawFlag(0, 1)\n"
              "SceneSetMaterialPalette(0, 1)\nSceneCreateTeleportEffect(0, 0, 0)\nSceneEffectIgnoreGameSpeed(0, true)\n"
              "EntitySetMotion('E01_5', 41, 0)");
    // With a scene manager an unset flag reads 0, so -1 tells the missing manager apart from a
    // flag that was never set.
    EXPECT_EQ(SceneMgr_GetDrawFlag(0), -1) << "no scene manager";
}

}  // namespace
