// The named-constant table the scene manager installs for stage scripts, in a real Lua state.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

extern "C" {
#include <lua.h>
}

#include "framework/file/vo_file_server.h"
#include "game/script_globals.h"
#include "game/script_mgr.h"
#include "scene/mgr/scene_mgr.h"
#include "scene/mgr/scene_mgr_services.h"
#include "script/constants/script_constant_manifest.h"
#include "script/constants/script_constants_install.h"
#include "support/framework/print_capture.h"
#include "support/platform/win32/temp_dir.h"
#include "support/script/shipped_constants.h"

namespace {

using testsupport::PrintCapture;
using testsupport::TempDir;

// A global's value as text ("nil", "n:<number>", "s:<string>" or the type name).
std::string GlobalValue(const char* name) {
    lua_State* state = ScriptMgr_GetLuaState();
    lua_pushstring(state, name);
    lua_rawget(state, LUA_GLOBALSINDEX);
    std::string out;
    switch (lua_type(state, -1)) {
    case LUA_TNIL: out = "nil"; break;
    case LUA_TNUMBER: {
        const double value = lua_tonumber(state, -1);
        // Whole numbers as integers; others (INFINITY) as the closest decimal.
        if (std::trunc(value) == value && std::fabs(value) < 9.0e18) {
            out = "n:" + std::to_string(static_cast<long long>(value));
        } else {
            char text[40];
            std::snprintf(text, sizeof text, "n:%.17g", value);
            out = text;
        }
        break;
    }
    case LUA_TSTRING: out = std::string("s:") + lua_tostring(state, -1); break;
    default: out = lua_typename(state, lua_type(state, -1));
    }
    lua_pop(state, 1);
    return out;
}

std::string Num(long long value) { return "n:" + std::to_string(value); }

// Every global with a number or string value, as GlobalValue spells it.
std::map<std::string, std::string> PlainGlobals() {
    lua_State* state = ScriptMgr_GetLuaState();
    std::map<std::string, std::string> out;
    lua_pushnil(state);
    while (lua_next(state, LUA_GLOBALSINDEX) != 0) {
        if (lua_type(state, -2) == LUA_TSTRING) {
            const std::string key = lua_tostring(state, -2);
            if (lua_type(state, -1) == LUA_TNUMBER || lua_type(state, -1) == LUA_TSTRING) out[key] = GlobalValue(key.c_str());
        }
        lua_pop(state, 1);
    }
    return out;
}

// The globals an installation added or changed.
std::map<std::string, std::string> Installed(const ScriptConstantManifest* manifest) {
    const auto before = PlainGlobals();
    InstallScriptConstants(manifest);
    std::map<std::string, std::string> added;
    for (const auto& [name, value] : PlainGlobals()) {
        auto it = before.find(name);
        if (it == before.end() || it->second != value) added[name] = value;
    }
    return added;
}

ScriptConstantManifest Parse(const std::string& text) {
    ScriptConstantManifest manifest;
    std::string error;
    EXPECT_TRUE(ParseScriptConstantManifest(text.data(), text.size(), &manifest, &error)) << error;
    return manifest;
}

class ScriptConstants : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(ScriptMgr_Init());
        ScriptConstantManifest_Drop();
    }
    void TearDown() override {
        ScriptMgr_Release();
        ScriptConstantManifest_Drop();
    }
};

struct Expected {
    const char* name;
    std::string value;
};

void ExpectGlobals(const Expected* cases, size_t count) {
    for (size_t i = 0; i < count; ++i) EXPECT_EQ(GlobalValue(cases[i].name), cases[i].value) << cases[i].name;
}

TEST_F(ScriptConstants, FixedGroupsInstallWithoutAManifest) {
    const auto added = Installed(nullptr);
    const Expected cases[] = {
        {"ENEMY_FORM_TYPE_NONE", Num(-1)}, {"ENEMY_FORM_COMMON", Num(0)}, {"ENEMY_FORM_E01", Num(1)},
        {"ENEMY_FORM_E09_SPECIAL", Num(9)}, {"ENEMY_FORM_MARK", Num(42)}, {"ENEMY_FORM_B2C", Num(56)},
        {"PDS_NOUI", Num(0)}, {"PDS_CRACK_MISSILE", Num(7)}, {"PDS_METEOROLITE", Num(12)},
        {"ARTICLE_TYPE_MISSILE_NORMAL", Num(0)}, {"ARTICLE_TYPE_DRUMCAN", Num(12)},
        {"ARTICLE_TYPE_METEOROLITE_GIANT", Num(21)}, {"ARTICLE_TYPE_DEBRIS", Num(24)},
        {"SND_BGM_DUMMY", Num(-1)}, {"SND_BGM_BGM_STS", Num(0)}, {"SND_BGM_ZEZ2_BGM_ST3_01_01", Num(13)},
        {"SND_BGM_ZEZ2_MOV_TITLE", Num(24)}, {"SND_VOICE_DUMMY", Num(-1)}, {"SND_VOICE_TEST", Num(65536)},
        {"SND_JINGLE_DUMMY", Num(-1)}, {"SND_JINGLE_JIN_BC_RESULT_FAI", Num(131072)},
        {"SND_JINGLE_JIN_EVENT_RESULT_SUC", Num(131075)}, {"sndpkg_bcev", Num(0)}, {"sndpkg_engine", Num(5)},
        {"sndpkg_pcwounded", Num(9)}, {"sndpkg_vomechanobeast", Num(13)}, {"sndpkg_vokv2special", Num(16)},
        {"BODY_PART_DEFAULT", Num(-1)}, {"BODY_PART_PELVIS", Num(0)}, {"BODY_PART_LEFT_FOOT", Num(25)},
        {"BODY_PART_RIGHT_UP_EYE", Num(28)}, {"JOINT_PELVIS_SPINE", Num(0)}, {"JOINT_RIGHT_ELBOW", Num(9)},
        {"CAMCTRL_SLEEP", Num(0)}, {"CAMCTRL_CAMMOT", Num(2)}, {"CAMCTRL_MANUAL", Num(3)},
        {"LIGHTSCENE_COMMON", Num(0)}, {"LIGHTSCENE_ETC", Num(4)},
    };
    ExpectGlobals(cases, std::size(cases));
    // Every fixed group complete, and nothing from the game-data lists.
    const std::pair<std::string, int> prefixes[] = {
        {"ENEMY_FORM_", 58}, {"PDS_", 13}, {"ARTICLE_TYPE_", 25}, {"SND_BGM_", 26}, {"SND_VOICE_", 2},
        {"SND_JINGLE_", 5}, {"sndpkg_", 17}, {"BODY_PART_", 30}, {"JOINT_", 10}, {"CAMCTRL_", 4},
        {"LIGHTSCENE_", 5},
    };
    int total = 0;
    for (const auto& [prefix, count] : prefixes) {
        int seen = 0;
        for (const auto& [name, value] : added)
            if (name.compare(0, prefix.size(), prefix) == 0 && value.compare(0, 2, "n:") == 0) ++seen;
        EXPECT_EQ(seen, count) << prefix;
        total += count;
    }
    EXPECT_EQ(static_cast<int>(added.size()), total);
}

const char kNumberingManifest[] =
    "# a bank with every kind; assets in any order\n"
    "bank Stage1\n"
    "PFB puff\nMOT walk\nMDL body_b\nMAT skin\nLIT sun\nFONT tiny\nCAM pan\nMDL body_a\n"
    "bank Stage2_ED\n"
    "MOT m_e\nMDL model_b\nCAM cam_c\nMOT m_a\nMAT mat_a\nCAM cam_a\nMDL model_a\nCAM cam_b\n"
    "MOT m_b\nMOT m_d\nMOT Zeta\n"
    "package pcwounded\ncue DAMAGE_BY_BITE\ncue DAMAGE_BY_CUT\n"
    "package engine 9000\ncue IDLE\ncue RUN\ncue STOP\n"
    "set stage2\nline s02_zed_01\nline s02_qel_01\nline s02_abc_01\n"
    "set stage4eng\nline s04_b_01\n"
    "parts ECHOPULSE 374\npart TENTACLE1\npart TENTACLE2\n"
    "parts THUDD 148\npart LEFT_SHOULDER\n"
    "end\n";

TEST_F(ScriptConstants, ManifestListsFollowTheNumberingRules) {
    const ScriptConstantManifest manifest = Parse(kNumberingManifest);
    InstallScriptConstants(&manifest);
    const Expected cases[] = {
        // Kinds in the order CAM FONT LIT MAT MDL MOT PFB; models among themselves.
        {"CAM_Stage1_pan", Num(0)}, {"FONT_Stage1_tiny", Num(1)}, {"LIT_Stage1_sun", Num(2)},
        {"MAT_Stage1_skin", Num(3)}, {"MDL_Stage1_body_a", Num(0)}, {"OBJ_Stage1_body_a", Num(0)},
        {"MDL_Stage1_body_b", Num(1)}, {"OBJ_Stage1_body_b", Num(1)}, {"MOT_Stage1_walk", Num(6)},
        {"PFB_Stage1_puff", Num(7)}, {"puff", "s:puff"}, {"body_a", "s:body_a"}, {"tiny", "s:tiny"},
        // Three camera motions, a material, a model pair, then the motions count on from 6, by
        // byte order (upper case first).
        {"CAM_Stage2_ED_cam_a", Num(0)}, {"CAM_Stage2_ED_cam_b", Num(1)}, {"CAM_Stage2_ED_cam_c", Num(2)},
        {"MAT_Stage2_ED_mat_a", Num(3)}, {"MDL_Stage2_ED_model_a", Num(0)}, {"OBJ_Stage2_ED_model_b", Num(1)},
        {"MOT_Stage2_ED_Zeta", Num(6)}, {"MOT_Stage2_ED_m_a", Num(7)}, {"MOT_Stage2_ED_m_e", Num(10)},
        // Package × 65536 + cue; the engine cues from 9000.
        {"SND_SE_PCWOUNDED_DAMAGE_BY_BITE", Num(589824)}, {"SND_SE_PCWOUNDED_DAMAGE_BY_CUT", Num(589825)},
        {"SND_SE_ENGINE_IDLE", Num(336680)}, {"SND_SE_ENGINE_STOP", Num(336682)},
        // Lines by their position in the set, not by name.
        {"stage2_s02_zed_01", Num(0)}, {"stage2_s02_qel_01", Num(1)}, {"stage2_s02_abc_01", Num(2)},
        {"stage4eng_s04_b_01", Num(0)},
        {"BODY_PART_ECHOPULSE_TENTACLE1", Num(374)}, {"BODY_PART_ECHOPULSE_TENTACLE2", Num(375)},
        {"BODY_PART_THUDD_LEFT_SHOULDER", Num(148)}, {"BODY_PART_RIGHT_UP_EYE", Num(28)},
    };
    ExpectGlobals(cases, std::size(cases));
}

TEST_F(ScriptConstants, NoneSurviveAResetAndReinstallationGivesTheSameValues) {
    const ScriptConstantManifest manifest = Parse(kNumberingManifest);
    const auto first = Installed(&manifest);
    ASSERT_GT(first.size(), 150u);
    ScriptMgr_Reset();
    for (const auto& [name, value] : first) EXPECT_EQ(GlobalValue(name.c_str()), "nil") << name;
    EXPECT_EQ(GlobalValue("BANK_Stage1"), Num(54));  // the manager's own globals are back
    EXPECT_EQ(Installed(&manifest), first);
}

TEST_F(ScriptConstants, ARepeatedAssetNameGivesOneStringGlobal) {
    const ScriptConstantManifest manifest =
        Parse("bank common\nMDL Shared\nbank Stage1\nPFB Shared\nMOT Other\nMDL Shared\nend\n");
    const auto added = Installed(&manifest);
    int holders = 0;
    for (const auto& [name, value] : added) holders += value == "s:Shared";
    EXPECT_EQ(holders, 1);
    EXPECT_EQ(GlobalValue("Shared"), "s:Shared");
    EXPECT_EQ(GlobalValue("MDL_common_Shared"), Num(0));
    EXPECT_EQ(GlobalValue("MDL_Stage1_Shared"), Num(0));
    EXPECT_EQ(GlobalValue("PFB_Stage1_Shared"), Num(2));
}

TEST_F(ScriptConstants, AnAssetNamedLikeAGlobalKeepsThatGlobal) {
    const ScriptConstantManifest manifest =
        Parse("bank common\nMDL print\nMOT tostring\nMOT Stage1\nMOT NULL\nend\n");
    PrintCapture capture;
    InstallScriptConstants(&manifest);
    EXPECT_EQ(GlobalValue("print"), "function");
    EXPECT_EQ(GlobalValue("tostring"), "function");
    EXPECT_EQ(GlobalValue("NULL"), Num(0));
    EXPECT_EQ(GlobalValue("MDL_common_print"), Num(0));
    EXPECT_EQ(GlobalValue("OBJ_common_print"), Num(0));
    EXPECT_EQ(GlobalValue("MOT_common_tostring"), Num(3));  // after NULL and Stage1
    const std::string log = capture.Text();
    EXPECT_NE(log.find("\"print\""), std::string::npos) << log;
    EXPECT_NE(log.find("\"tostring\""), std::string::npos) << log;
    EXPECT_NE(log.find("\"NULL\""), std::string::npos) << log;
    // A bank's name already holds the same string: no clash.
    EXPECT_EQ(log.find("\"Stage1\""), std::string::npos) << log;
    EXPECT_EQ(GlobalValue("Stage1"), "s:Stage1");
    // The error path, which prints, still works.
    EXPECT_FALSE(RunScriptString("error('raised on purpose')"));
    EXPECT_TRUE(RunScriptString("print('still printing')"));
}

TEST_F(ScriptConstants, TheShippedManifestParsesWithTheKnownValues) {
    const ScriptConstantManifest manifest = testsupport::ShippedScriptConstantManifest();
    InstallScriptConstants(&manifest);
    const Expected cases[] = {
        {"MDL_common_DummyObj", Num(0)}, {"OBJ_common_DummyObj", Num(0)}, {"DummyObj", "s:DummyObj"},
        {"FONT_Subtitle_St1_font_stage1eng", Num(0)}, {"font_stage1eng", "s:font_stage1eng"},
        {"SND_SE_PCWOUNDED_DAMAGE_BY_BITE", Num(589824)}, {"BODY_PART_TUSKFANG_UPPER_JAW", Num(29)},
        {"BODY_PART_EVILZEPHYRKIN_MARK_LEFT_LOWER_ARM_2", Num(70)}, {"BODY_PART_ECHOPULSE_TENTACLE5", Num(378)},
        {"BODY_PART_TOWER_1", Num(379)}, {"BODY_PART_TOWER_60", Num(438)},
        {"BODY_PART_OFFICE_DOOR_FRAME_U", Num(447)}, {"BODY_PART_TRIPLETS_LEFT_SHOULDER", Num(494)},
        {"BODY_PART_VOIDSHRIEK_RIGHT_SAW_G", Num(147)}, {"BODY_PART_AEROLIS_RIGHT_PART_OF_HEAD", Num(314)},
        {"SND_SE_BCEV_ZEZ2_ST3_CB_03_P3R_CHAINSAW", Num(2)},
        {"SND_SE_BOSSATTACK_ZEZ2_ST4_BOS_01_P1R_ATTACK_03", Num(65538)},
    };
    ExpectGlobals(cases, std::size(cases));
}

// The scene manager's entry reads fs/script/ through the file layer once.
class ScriptConstantsFromFile : public ScriptConstants {
protected:
    void SetUp() override {
        ScriptConstants::SetUp();
        VoFileServerCreate();
        VoFileServerAssign(kScriptConstantManifestAssign, 1, (m_Dir.Path() + "/").c_str(), 0);
    }
    void TearDown() override {
        VoFileServerDestroy();
        ScriptConstants::TearDown();
    }
    void WriteManifest(const std::string& text) { m_Dir.Write(kScriptConstantManifestFile, text); }

    TempDir m_Dir;
};

TEST_F(ScriptConstantsFromFile, TheManifestIsReadOnceWithoutASceneManager) {
    ASSERT_EQ(g_SceneMgr, nullptr);
    WriteManifest("bank common\nMDL First\nend\n");
    SceneMgr_RegisterScriptConstants();
    EXPECT_EQ(GlobalValue("MDL_common_First"), Num(0));
    EXPECT_EQ(GlobalValue("ENEMY_FORM_B2C"), Num(56));
    WriteManifest("bank common\nMDL Second\nend\n");
    ScriptMgr_Reset();
    SceneMgr::RegisterScriptConstants();
    EXPECT_EQ(GlobalValue("MDL_common_First"), Num(0));
    EXPECT_EQ(GlobalValue("MDL_common_Second"), "nil");
}

TEST_F(ScriptConstantsFromFile, AMalformedOrMissingManifestLeavesTheFixedGroups) {
    struct Case {
        const char* name;
        bool write;
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {"malformed", true, "bank common\nMDL First\nMDL First\nend\n", "line 3"},
        {"missing", false, "", "cannot be read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(m_Dir.Path() + "/" + kScriptConstantManifestFile);
        if (c.write) WriteManifest(c.text);
        ScriptConstantManifest_Drop();
        ScriptMgr_Reset();
        PrintCapture capture;
        SceneMgr_RegisterScriptConstants();
        EXPECT_NE(capture.Text().find(c.message), std::string::npos) << capture.Text();
        EXPECT_NE(capture.Text().find("script_constants.txt"), std::string::npos) << capture.Text();
        EXPECT_EQ(GlobalValue("MDL_common_First"), "nil");
        EXPECT_EQ(GlobalValue("First"), "nil");
        EXPECT_EQ(GlobalValue("SND_JINGLE_JIN_BC_RESULT_SUC"), Num(131073));
        EXPECT_EQ(GlobalValue("LIGHTSCENE_BG"), Num(1));
    }
}

}  // namespace
