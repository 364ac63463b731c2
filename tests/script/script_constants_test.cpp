// The named-constant table the scene manager installs for stage scripts, in a real Lua state.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

extern "C" {
#include <lua.h>
}

#include "datakit/bank_writer.h"
#include "datakit/cue_sheet_bank.h"
#include "datakit/cue_sheet_writer.h"
#include "framework/file/vo_file_server.h"
#include "game/script_globals.h"
#include "game/script_mgr.h"
#include "scene/mgr/scene_mgr.h"
#include "scene/mgr/scene_mgr_services.h"
#include "script/constants/script_constant_data.h"
#include "script/constants/script_constants_install.h"
#include "support/framework/print_capture.h"
#include "support/platform/win32/temp_dir.h"

namespace {

using testsupport::PrintCapture;
using testsupport::TempDir;

// A global's value as text ("nil", "n:<number>", "s:<string>" or the type name).
std::string GlobalValue(const char* name) {
    // The raw read goes past any metamethod on the globals table. lua_rawget puts the value in
    // place of the pushed name, so the single pop at the end leaves the stack as it was, which
    // PlainGlobals needs because it calls this in the middle of a traversal.
    lua_State* state = ScriptMgr_GetLuaState();
    lua_pushstring(state, name);
    lua_rawget(state, LUA_GLOBALSINDEX);
    std::string out;
    switch (lua_type(state, -1)) {
    case LUA_TNIL: out = "nil"; break;
    case LUA_TNUMBER: {
        // The range check keeps the cast below defined: infinity equals its own truncation but
        // fails the 9.0e18 bound, so it takes the decimal branch together with the fractions.
        const double value = lua_tonumber(state, -1);
        // Whole numbers as integers; others (INFINITY) as the closest decimal.
        if (std::trunc(value) == value && std::fabs(value) < 9.0e18) {
            out = "n:" + std::to_string(static_cast<long long>(value));
        } else {
            char text[40];
            // 17 significant digits tell any two different doubles apart, so equal text means an
            // equal number.
            std::snprintf(text, sizeof text, "n:%.17g", value);
            out = text;
        }
        break;
    }
    // The text belongs to Lua and may go once the value is popped, so it is copied into out first.
    case LUA_TSTRING: out = std::string("s:") + lua_tostring(state, -1); break;
    default: out = lua_typename(state, lua_type(state, -1));
    }
    lua_pop(state, 1);
    return out;
}

// Spells an expected number as GlobalValue spells a whole one: Num(-1) is "n:-1".
std::string Num(long long value) { return "n:" + std::to_string(value); }

// Every global with a number or string value, as GlobalValue spells it.
std::map<std::string, std::string> PlainGlobals() {
    lua_State* state = ScriptMgr_GetLuaState();
    std::map<std::string, std::string> out;
    lua_pushnil(state);
    while (lua_next(state, LUA_GLOBALSINDEX) != 0) {
        // The type is checked before lua_tostring, which would turn a number key into a string in
        // place and confuse the next lua_next call.
        if (lua_type(state, -2) == LUA_TSTRING) {
            const std::string key = lua_tostring(state, -2);
            if (lua_type(state, -1) == LUA_TNUMBER || lua_type(state, -1) == LUA_TSTRING) out[key] = GlobalValue(key.c_str());
        }
        // Drops the value and keeps the key, from which lua_next goes on.
        lua_pop(state, 1);
    }
    return out;
}

// The globals an installation added or changed.
std::map<std::string, std::string> Installed(const ScriptConstantLists& lists) {
    // The snapshots before and after are compared by text, so a global that already had the same
    // value is not reported, nor is one holding a function or a table.
    const auto before = PlainGlobals();
    InstallScriptConstants(lists);
    std::map<std::string, std::string> added;
    for (const auto& [name, value] : PlainGlobals()) {
        auto it = before.find(name);
        if (it == before.end() || it->second != value) added[name] = value;
    }
    return added;
}

// Gives each test a fresh script manager. The constant lists are kept apart from the manager and
// survive its reset, so they are dropped both before and after a test; otherwise one test's lists
// could be installed by the next.
class ScriptConstants : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(ScriptMgr_Init());
        ScriptConstantLists_Drop();
    }
    void TearDown() override {
        ScriptMgr_Release();
        ScriptConstantLists_Drop();
    }
};

struct Expected {
    const char* name;
    std::string value;
};

void ExpectGlobals(const Expected* cases, size_t count) {
    for (size_t i = 0; i < count; ++i) EXPECT_EQ(GlobalValue(cases[i].name), cases[i].value) << cases[i].name;
}

TEST_F(ScriptConstants, ProgramGroupsInstallWithEmptyLists) {
    const auto added = Installed(ScriptConstantLists{});
    // Sound numbers carry their group in the upper 16 bits: voices start at 1 × 65536 = 65536 and
    // jingles at 2 × 65536 = 131072, so the jingle at 131075 is number 3 of its group. The dummies
    // are -1 in each group.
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
        // The form-specific runs and the named subtitle lines are the program's own.
        {"BODY_PART_TUSKFANG_UPPER_JAW", Num(29)}, {"BODY_PART_EVILZEPHYRKIN_MARK_LEFT_LOWER_ARM_2", Num(70)},
        {"BODY_PART_VOIDSHRIEK_RIGHT_SAW_G", Num(147)}, {"BODY_PART_THUDD_TANK_ROOT", Num(193)},
        {"BODY_PART_AEROLIS_RIGHT_PART_OF_HEAD", Num(314)}, {"BODY_PART_TYRANTOR_ROOT", Num(340)},
        {"BODY_PART_ECHOPULSE_TENTACLE5", Num(378)}, {"BODY_PART_TOWER_1", Num(379)},
        {"BODY_PART_TOWER_60", Num(438)}, {"BODY_PART_OFFICE_DOOR_FRAME_U", Num(447)},
        {"BODY_PART_TRIPLETS_LEFT_SHOULDER", Num(494)}, {"Common_end_a_01", Num(168)},
        {"stage2_s02_qel_01", Num(1)},
    };
    ExpectGlobals(cases, std::size(cases));
    // Every program group complete (451 form-specific parts are named, 54 left unnamed), and
    // nothing that the data would give.
    const std::pair<std::string, int> prefixes[] = {
        {"ENEMY_FORM_", 58}, {"PDS_", 13}, {"ARTICLE_TYPE_", 25}, {"SND_BGM_", 26}, {"SND_VOICE_", 2},
        {"SND_JINGLE_", 5}, {"sndpkg_", 17}, {"BODY_PART_", 30 + 451}, {"JOINT_", 10}, {"CAMCTRL_", 4},
        {"LIGHTSCENE_", 5}, {"Common_", 1}, {"stage2_", 1},
    };
    // No name can begin with two of these prefixes, so the sum, 648, counts each global once.
    // Comparing it with the size of added catches a name outside the groups, and also a string
    // global, which the value check leaves out of seen. Adding a constant to the program means
    // raising its count here.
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

TEST(ScriptBankAssetNumbers, ModelsCountAmongThemselvesOtherKindsAfterEveryEarlierEntry) {
    using K = ScriptAssetKind;
    // Stage2_ED: three camera motions, a material, two models and five motions.
    const int32_t stage2Ed[kScriptAssetKindCount] = {3, 0, 0, 1, 2, 5, 0};
    // Counts stand in kind order: Cam, Font, Lit, Mat, Mdl, Mot, Pfb. Lit rank 1 is 1 + 1 + 1 = 3;
    // Mot rank 0 follows 1 + 1 + 2 + 0 + 4 = 8 entries; Pfb rank 2 is 9 + 2 = 11. Mdl rank 3 stays
    // 3, whatever stands before it.
    const int32_t withFont[kScriptAssetKindCount] = {1, 1, 2, 0, 4, 1, 3};
    struct Case {
        const int32_t* counts;
        K kind;
        int32_t rank;
        int32_t number;
    } cases[] = {
        {stage2Ed, K::Cam, 0, 0}, {stage2Ed, K::Cam, 2, 2}, {stage2Ed, K::Mat, 0, 3}, {stage2Ed, K::Mdl, 0, 0},
        {stage2Ed, K::Mdl, 1, 1}, {stage2Ed, K::Mot, 0, 6}, {stage2Ed, K::Mot, 4, 10},
        {withFont, K::Font, 0, 1}, {withFont, K::Lit, 1, 3}, {withFont, K::Mdl, 3, 3}, {withFont, K::Mot, 0, 8},
        {withFont, K::Pfb, 2, 11},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ScriptBankAssetNumber(c.counts, c.kind, c.rank), c.number)
            << ScriptAssetKindName(c.kind) << " rank " << c.rank;
}

ScriptConstantLists HandMadeLists() {
    ScriptConstantLists lists;
    // The last field is the asset's finished number, installed as it stands.
    lists.assets = {{ScriptAssetKind::Cam, "Stage1", "pan", 0}, {ScriptAssetKind::Mdl, "Stage1", "body", 0},
                    {ScriptAssetKind::Mot, "Stage1", "walk", 2}};
    // Package × 65536 + cue: 9 × 65536 + 0 = 589824, and 5 × 65536 + 9000 = 336680.
    lists.soundEffects = {{"SND_SE_PCWOUNDED_DAMAGE_BY_BITE", 589824}, {"SND_SE_ENGINE_IDLE", 336680}};
    return lists;
}

TEST_F(ScriptConstants, NoneSurviveAResetAndReinstallationGivesTheSameValues) {
    const ScriptConstantLists lists = HandMadeLists();
    const auto first = Installed(lists);
    // Without a minimum size the loop below could pass over an empty map and prove nothing.
    ASSERT_GT(first.size(), 150u);
    EXPECT_EQ(first.at("OBJ_Stage1_body"), Num(0));
    EXPECT_EQ(first.at("SND_SE_ENGINE_IDLE"), Num(336680));
    ScriptMgr_Reset();
    for (const auto& [name, value] : first) EXPECT_EQ(GlobalValue(name.c_str()), "nil") << name;
    EXPECT_EQ(GlobalValue("BANK_Stage1"), Num(54));  // the manager's own globals are back
    // Compares names and values of the whole map, so the second installation may neither lose nor
    // add a global.
    EXPECT_EQ(Installed(lists), first);
}

TEST_F(ScriptConstants, ARepeatedAssetNameGivesOneStringGlobal) {
    ScriptConstantLists lists;
    lists.assets = {{ScriptAssetKind::Mdl, "common", "Shared", 0},
                    {ScriptAssetKind::Pfb, "Stage1", "Shared", 2},
                    {ScriptAssetKind::Mdl, "Stage1", "Shared", 0}};
    const auto added = Installed(lists);
    int holders = 0;
    // The comparison adds 1 or 0. The three assets share a single string global, while each still
    // gets its own numbered one with the bank in its name.
    for (const auto& [name, value] : added) holders += value == "s:Shared";
    EXPECT_EQ(holders, 1);
    EXPECT_EQ(GlobalValue("Shared"), "s:Shared");
    EXPECT_EQ(GlobalValue("MDL_common_Shared"), Num(0));
    EXPECT_EQ(GlobalValue("MDL_Stage1_Shared"), Num(0));
    EXPECT_EQ(GlobalValue("PFB_Stage1_Shared"), Num(2));
}

TEST_F(ScriptConstants, AnAssetNamedLikeAGlobalKeepsThatGlobal) {
    ScriptConstantLists lists;
    // Three of these names belong to globals of another type, two functions and a number, so their
    // string globals must be refused and logged. Stage1 already is the string it would become. The
    // numbered constants are installed in either case.
    lists.assets = {{ScriptAssetKind::Mdl, "common", "print", 0}, {ScriptAssetKind::Mot, "common", "NULL", 1},
                    {ScriptAssetKind::Mot, "common", "Stage1", 2}, {ScriptAssetKind::Mot, "common", "tostring", 3}};
    PrintCapture capture;
    InstallScriptConstants(lists);
    EXPECT_EQ(GlobalValue("print"), "function");
    EXPECT_EQ(GlobalValue("tostring"), "function");
    EXPECT_EQ(GlobalValue("NULL"), Num(0));
    EXPECT_EQ(GlobalValue("MDL_common_print"), Num(0));
    EXPECT_EQ(GlobalValue("OBJ_common_print"), Num(0));
    EXPECT_EQ(GlobalValue("MOT_common_tostring"), Num(3));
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

using testsupport::BankImage;
using testsupport::BankLists;
using testsupport::MakeChunk;

// An entry counts by its tag and its place in the bank; the four payload bytes are filler.
std::vector<uint8_t> Entry(const char* tag) { return MakeChunk(tag, {1, 2, 3, 4}); }

struct CueRow {
    uint32_t number;
    const char* name;
};

// Builds a bank around one cue sheet, with the cues in the order given, so a caller can list them
// out of number order. Each cue is a complete generated one that just gets its name replaced.
std::vector<uint8_t> SoundBank(std::initializer_list<CueRow> cues) {
    testsupport::CueSheetSpec sheet;
    for (const CueRow& row : cues) {
        testsupport::CueSpec cue = testsupport::ConstantCueSheet(row.number, 100, 8).cues[0];
        cue.name = row.name;
        sheet.cues.push_back(cue);
    }
    return BankImage(testsupport::CueSheetBankLists(testsupport::BuildCueBlock(testsupport::BuildCueSheet(sheet))))
        .bytes();
}

// The scene manager's entry reads the banks under data+ through the file layer once.
class ScriptConstantsFromData : public ScriptConstants {
protected:
    void SetUp() override {
        // The script manager comes first, then the file layer, which is pointed at the temporary
        // folder with a closing slash on its path. TearDown takes them down in reverse order,
        // while the folder still exists.
        ScriptConstants::SetUp();
        VoFileServerCreate();
        VoFileServerAssign(kScriptBankAssign, 1, (m_Dir.Path() + "/").c_str(), 0);
    }
    void TearDown() override {
        VoFileServerDestroy();
        ScriptConstants::TearDown();
    }
    void WriteBank(const std::string& bank, const BankLists& lists) { WriteBytes(bank, BankImage(lists).bytes()); }
    void WriteBytes(const std::string& bank, const std::vector<uint8_t>& bytes) {
        // Built from the iterator pair, so zero bytes inside the bank do not end the string.
        m_Dir.Write(bank + ".bnk", std::string(bytes.begin(), bytes.end()));
    }
    // The example banks: a model in common, two effects before Smoke, the stage 1 subtitle font,
    // and three sound-effect packages.
    void WriteExampleBanks() {
        WriteBank("common", {{Entry("KMDL"), Entry("KTTB")}});
        WriteBank("common_effect", {{Entry("FILS"), Entry("FILS"), Entry("FILS"), Entry("FILS")}});
        WriteBank("Subtitle_St1", {{Entry("KNFN")}});
        WriteBytes("se_pcwounded", SoundBank({{0, "DAMAGE_BY_BITE"}, {1, "DAMAGE_BY_CUT"}}));
        WriteBytes("se_engine", SoundBank({{9002, "STOP"}, {9000, "IDLE"}, {9001, "RUN"}}));
        WriteBytes("se_bcev", SoundBank({{0, "blip"}, {1, "sweep"}, {2, "ZEZ2_ST3_CB_03_"}}));
    }
    // Installs afresh from what the folder holds now; the log of the installation.
    std::string Register() {
        // Order matters: dropping the lists forces a new read of the folder, and the reset clears
        // the constants of an earlier round, which could otherwise stand in for one that this
        // installation failed to give.
        ScriptConstantLists_Drop();
        ScriptMgr_Reset();
        PrintCapture capture;
        SceneMgr_RegisterScriptConstants();
        return capture.Text();
    }

    TempDir m_Dir;
};

// Counts the lines that hold both texts, so words from two different messages cannot match
// together. A last line without a line break counts too.
size_t CountLinesWith(const std::string& log, const std::string& a, const std::string& b) {
    size_t count = 0;
    size_t start = 0;
    while (start < log.size()) {
        size_t end = log.find('\n', start);
        if (end == std::string::npos) end = log.size();
        const std::string line = log.substr(start, end - start);
        if (line.find(a) != std::string::npos && line.find(b) != std::string::npos) ++count;
        start = end + 1;
    }
    return count;
}

TEST_F(ScriptConstantsFromData, TheExampleValuesReadBackFromADataSet) {
    // The registration has to work with no scene manager object in place.
    ASSERT_EQ(g_SceneMgr, nullptr);
    WriteExampleBanks();
    const std::string log = Register();
    // From the engine sheet, which lists STOP first, IDLE is 5 × 65536 + 9000 = 336680 and STOP is
    // 5 × 65536 + 9002 = 336682. The bcev package is number 0, so its constants equal the bare cue
    // numbers.
    const Expected cases[] = {
        {"MDL_common_DummyObj", Num(0)}, {"OBJ_common_DummyObj", Num(0)}, {"DummyObj", "s:DummyObj"},
        {"PFB_common_effect_Smoke", Num(2)}, {"Smoke", "s:Smoke"},
        {"FONT_Subtitle_St1_font_stage1eng", Num(0)}, {"font_stage1eng", "s:font_stage1eng"},
        {"Common_end_a_01", Num(168)}, {"stage2_s02_qel_01", Num(1)}, {"ENEMY_FORM_B2C", Num(56)},
        {"BODY_PART_TYRANTOR_ROOT", Num(340)},
        // Package × 65536 + cue; the engine cues from 9000 whatever order the sheet lists them in.
        {"SND_SE_PCWOUNDED_DAMAGE_BY_BITE", Num(589824)}, {"SND_SE_PCWOUNDED_DAMAGE_BY_CUT", Num(589825)},
        {"SND_SE_ENGINE_IDLE", Num(336680)}, {"SND_SE_ENGINE_RUN", Num(336681)}, {"SND_SE_ENGINE_STOP", Num(336682)},
        {"SND_SE_BCEV_blip", Num(0)}, {"SND_SE_BCEV_sweep", Num(1)},
        // A name longer than the sheet holds is completed by the program.
        {"SND_SE_BCEV_ZEZ2_ST3_CB_03_P3R_CHAINSAW", Num(2)}, {"SND_SE_BCEV_ZEZ2_ST3_CB_03_", "nil"},
        {"SND_SE_BOSSATTACK_ZEZ2_ST4_BOS_01_P1R_ATTACK_03", "nil"},
    };
    ExpectGlobals(cases, std::size(cases));
    // The banks the folder lacks are named on one line.
    EXPECT_EQ(CountLinesWith(log, "not in the data", "se_bossattack"), 1u) << log;
    EXPECT_EQ(CountLinesWith(log, "named constants", "common_effect"), 0u) << log;
    // Kept: a changed folder is read again only after the lists are dropped.
    WriteBank("common_effect", {{Entry("KMOT"), Entry("FILS"), Entry("FILS"), Entry("FILS")}});
    // A reset without ScriptConstantLists_Drop: the kept lists are installed again and Smoke
    // remains 2. The static member is called here, the free function in Register.
    ScriptMgr_Reset();
    SceneMgr::RegisterScriptConstants();
    EXPECT_EQ(GlobalValue("PFB_common_effect_Smoke"), Num(2));
    Register();
    EXPECT_EQ(GlobalValue("PFB_common_effect_Smoke"), Num(3)) << "after the motion";
}

TEST_F(ScriptConstantsFromData, ABankThatDisagreesWithTheNamesGetsOneLine) {
    struct Case {
        const char* name;
        const char* bank;
        std::vector<uint8_t> bytes;
        const char* says;     // on the one line naming the bank
        const char* missing;  // a global the case leaves nil, or null
        const char* kept;     // a global of the same bank or package that stays
    };
    // In the first case two effects remain, ranks 0 and 1, so Smoke at rank 2 has no entry and
    // stays nil. A wrong cue costs its own constant, while IDLE from the same sheet stays. The
    // line break in a cue name is logged as a question mark, which keeps the message on one line.
    const Case cases[] = {
        {"fewer effects", "common_effect", BankImage({{Entry("FILS"), Entry("KTEX"), Entry("FILS")}}).bytes(), "PFB",
         "PFB_common_effect_Smoke", nullptr},
        {"no font", "Subtitle_St1", BankImage({{Entry("KTEX"), Entry("KCAM")}}).bytes(), "FONT",
         "FONT_Subtitle_St1_font_stage1eng", nullptr},
        // One font in each subtitle bank: a second is a disagreement, though the named one is there.
        {"two fonts", "Subtitle_St1", BankImage({{Entry("KNFN"), Entry("KNFN")}}).bytes(), "knows 1", nullptr,
         "FONT_Subtitle_St1_font_stage1eng"},
        {"two fonts where none is named", "Subtitle_St2", BankImage({{Entry("KNFN"), Entry("KNFN")}}).bytes(),
         "2 FONT entries where the program knows 1", nullptr, "FONT_Subtitle_St1_font_stage1eng"},
        {"not a container", "common", {'n', 'o', 't', ' ', 'a', ' ', 'b', 'a', 'n', 'k', 0, 0, 0, 0, 0, 0, 0, 0},
         "not a chunk container", "MDL_common_DummyObj", nullptr},
        {"cut short", "common", [] {
             std::vector<uint8_t> bytes = BankImage({{Entry("KMDL")}}).bytes();
             // Cutting the tail keeps the container's beginning, so the message is "damaged" and
             // not the one of the case above.
             bytes.resize(bytes.size() - 20);
             return bytes;
         }(),
         "damaged", "MDL_common_DummyObj", nullptr},
        {"no cue sheet", "se_engine", BankImage({{std::vector<uint8_t>{}}}).bytes(), "no cue sheet", "SND_SE_ENGINE_IDLE", nullptr},
        {"cue beyond 65535", "se_engine", SoundBank({{9000, "IDLE"}, {65536, "RUN"}}), "beyond 65535",
         "SND_SE_ENGINE_RUN", "SND_SE_ENGINE_IDLE"},
        {"cue name no script spells", "se_engine", SoundBank({{9000, "IDLE"}, {9001, "RUN-UP"}}), "RUN-UP",
         "SND_SE_ENGINE_RUN-UP", "SND_SE_ENGINE_IDLE"},
        {"cue name with a line break", "se_engine", SoundBank({{9000, "IDLE"}, {9001, "RU\nN"}}), "\"RU?N\"",
         "SND_SE_ENGINE_RUN", "SND_SE_ENGINE_IDLE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Restores the example banks, so the previous case's damage is gone. Subtitle_St2 is not
        // among them and stays in the folder, which the later cases can bear because they count
        // lines about other banks.
        WriteExampleBanks();
        WriteBytes(c.bank, c.bytes);
        const std::string log = Register();
        EXPECT_EQ(CountLinesWith(log, std::string("bank ") + c.bank, c.says), 1u) << log;
        if (c.missing != nullptr) {
            EXPECT_EQ(GlobalValue(c.missing), "nil");
        }
        if (c.kept != nullptr) {
            EXPECT_NE(GlobalValue(c.kept), "nil");
        }
        // Every other bank's constants stand.
        EXPECT_EQ(GlobalValue("SND_SE_PCWOUNDED_DAMAGE_BY_BITE"), Num(589824));
        EXPECT_EQ(GlobalValue("BODY_PART_TYRANTOR_ROOT"), Num(340));
    }
}

}  // namespace
