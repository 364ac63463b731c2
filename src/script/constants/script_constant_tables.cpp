#include "script/constants/script_constant_tables.h"

#include <cstring>
#include <iterator>

namespace {

const ScriptNamedValue kDamageSourceList[] = {
    {"NOUI", 0}, {"BULLET", 1}, {"CUT", 2}, {"CUT_SMALL", 3}, {"CRACK_SUV", 4}, {"CRACK_HEAVY", 5},
    {"CRACK_LIGHT", 6}, {"CRACK_MISSILE", 7}, {"BITE", 8}, {"SCRATCH", 9}, {"TANK", 10},
    {"MACHINEGUN", 11}, {"METEOROLITE", 12},
};

const ScriptNamedValue kArticleTypeList[] = {
    {"MISSILE_NORMAL", 0}, {"MISSILE_BOSS", 1}, {"MISSILE_HUGE_SPLIT", 2},
    {"MISSILE_HUGE_NOSPLIT", 3}, {"MISSILE_HUGE_SUB", 4}, {"MISSILE_ZEPHYRKIN", 5},
    {"MISSILE_EVILZEPHYRKIN", 6}, {"MISSILE_NORMAL_ORNAMENTAL", 7}, {"MISSILE_BOSS_ORNAMENTAL", 8},
    {"MISSILE_BOSS_ORNAMENTAL_BIG", 9}, {"MISSILE_NORMAL_EFFECT_BIG", 10},
    {"MISSILE_NORMAL_EFFECT_EXPLODE", 11}, {"DRUMCAN", 12}, {"TRUCK", 13}, {"SMALL_DROPSTONE", 14},
    {"BIG_DROPSTONE", 15}, {"RUBBLE", 16}, {"SMALL_CORE", 17}, {"BIG_CORE", 18}, {"TORPEDO", 19},
    {"METEOROLITE", 20}, {"METEOROLITE_GIANT", 21}, {"SWORD", 22}, {"CRATE", 23}, {"DEBRIS", 24},
};

const ScriptNamedValue kStreamIdList[] = {
    {"SND_BGM_DUMMY", -1}, {"SND_BGM_BGM_STS", 0}, {"SND_BGM_KV2_MOV_TITLE", 1},
    {"SND_BGM_ZEZ2_BGM_BC", 2}, {"SND_BGM_ZEZ2_BGM_ST1_01", 3}, {"SND_BGM_ZEZ2_BGM_ST1_02", 4},
    {"SND_BGM_ZEZ2_BGM_ST1_03", 5}, {"SND_BGM_ZEZ2_BGM_ST1_04", 6},
    {"SND_BGM_ZEZ2_BGM_ST1_BOSS", 7}, {"SND_BGM_ZEZ2_BGM_ST1_ED", 8},
    {"SND_BGM_ZEZ2_BGM_ST2_01", 9}, {"SND_BGM_ZEZ2_BGM_ST2_02", 10},
    {"SND_BGM_ZEZ2_BGM_ST2_BOSS", 11}, {"SND_BGM_ZEZ2_BGM_ST2_ED", 12},
    {"SND_BGM_ZEZ2_BGM_ST3_01_01", 13}, {"SND_BGM_ZEZ2_BGM_ST3_02_01", 14},
    {"SND_BGM_ZEZ2_BGM_ST3_BOSS", 15}, {"SND_BGM_ZEZ2_BGM_ST3_ED", 16},
    {"SND_BGM_ZEZ2_BGM_ST4_01_01", 17}, {"SND_BGM_ZEZ2_BGM_ST4_02", 18},
    {"SND_BGM_ZEZ2_BGM_ST4_BOSS_01", 19}, {"SND_BGM_ZEZ2_BGM_ST4_ED", 20},
    {"SND_BGM_ZEZ2_BGM_STAFFROLL", 21}, {"SND_BGM_ZEZ2_BGM_STAGE_RESULT", 22},
    {"SND_BGM_ZEZ2_BGM_STAGE_SELECT", 23}, {"SND_BGM_ZEZ2_MOV_TITLE", 24}, {"SND_VOICE_DUMMY", -1},
    {"SND_VOICE_TEST", 65536}, {"SND_JINGLE_DUMMY", -1}, {"SND_JINGLE_JIN_BC_RESULT_FAI", 131072},
    {"SND_JINGLE_JIN_BC_RESULT_SUC", 131073}, {"SND_JINGLE_JIN_EVENT_RESULT_FAI", 131074},
    {"SND_JINGLE_JIN_EVENT_RESULT_SUC", 131075},
};

const ScriptNamedValue kSoundPackageList[] = {
    {"bcev", 0}, {"bossattack", 1}, {"enemyattack", 2}, {"enemydie", 3}, {"enemywounded", 4},
    {"engine", 5}, {"environment", 6}, {"gunattack", 7}, {"hit", 8}, {"pcwounded", 9},
    {"system", 10}, {"transform", 11}, {"vohuman", 12}, {"vomechanobeast", 13}, {"vokv2human", 14},
    {"vokv2mechanobeast", 15}, {"vokv2special", 16},
};

const ScriptNamedValue kSharedBodyPartList[] = {
    {"BODY_PART_DEFAULT", -1}, {"BODY_PART_PELVIS", 0}, {"BODY_PART_SPINE", 1},
    {"BODY_PART_HEAD", 2}, {"BODY_PART_LEFT_EYE", 3}, {"BODY_PART_RIGHT_EYE", 4},
    {"BODY_PART_BACK", 5}, {"BODY_PART_CHEST", 6}, {"BODY_PART_LEFT_CHEST", 7},
    {"BODY_PART_RIGHT_CHEST", 8}, {"BODY_PART_LEFT_SHOULDER", 9}, {"BODY_PART_RIGHT_SHOULDER", 10},
    {"BODY_PART_LEFT_UPPER_ARM", 11}, {"BODY_PART_RIGHT_UPPER_ARM", 12},
    {"BODY_PART_LEFT_ELBOW", 13}, {"BODY_PART_RIGHT_ELBOW", 14}, {"BODY_PART_LEFT_LOWER_ARM", 15},
    {"BODY_PART_RIGHT_LOWER_ARM", 16}, {"BODY_PART_LEFT_HAND", 17}, {"BODY_PART_RIGHT_HAND", 18},
    {"BODY_PART_LEFT_UPPER_LEG", 19}, {"BODY_PART_RIGHT_UPPER_LEG", 20},
    {"BODY_PART_LEFT_KNEE", 21}, {"BODY_PART_RIGHT_KNEE", 22}, {"BODY_PART_LEFT_LOWER_LEG", 23},
    {"BODY_PART_RIGHT_LOWER_LEG", 24}, {"BODY_PART_LEFT_FOOT", 25}, {"BODY_PART_RIGHT_FOOT", 26},
    {"BODY_PART_LEFT_UP_EYE", 27}, {"BODY_PART_RIGHT_UP_EYE", 28},
};

const ScriptNamedValue kJointCameraLightList[] = {
    {"JOINT_PELVIS_SPINE", 0}, {"JOINT_SPINE_HEAD", 1}, {"JOINT_LEFT_HIP", 2},
    {"JOINT_LEFT_KNEE", 3}, {"JOINT_RIGHT_HIP", 4}, {"JOINT_RIGHT_KNEE", 5},
    {"JOINT_LEFT_SHOULDER", 6}, {"JOINT_LEFT_ELBOW", 7}, {"JOINT_RIGHT_SHOULDER", 8},
    {"JOINT_RIGHT_ELBOW", 9}, {"CAMCTRL_SLEEP", 0}, {"CAMCTRL_FIX", 1}, {"CAMCTRL_CAMMOT", 2},
    {"CAMCTRL_MANUAL", 3}, {"LIGHTSCENE_COMMON", 0}, {"LIGHTSCENE_BG", 1}, {"LIGHTSCENE_CHARA", 2},
    {"LIGHTSCENE_EFFECT", 3}, {"LIGHTSCENE_ETC", 4},
};

}  // namespace

#define SCRIPT_NAMED_VALUES(list) {list, std::size(list)}
const ScriptNamedValues kScriptDamageSources = SCRIPT_NAMED_VALUES(kDamageSourceList);
const ScriptNamedValues kScriptArticleTypes = SCRIPT_NAMED_VALUES(kArticleTypeList);
const ScriptNamedValues kScriptStreamIds = SCRIPT_NAMED_VALUES(kStreamIdList);
const ScriptNamedValues kScriptSoundPackages = SCRIPT_NAMED_VALUES(kSoundPackageList);
const ScriptNamedValues kScriptSharedBodyParts = SCRIPT_NAMED_VALUES(kSharedBodyPartList);
const ScriptNamedValues kScriptJointsCameraModesLightScenes = SCRIPT_NAMED_VALUES(kJointCameraLightList);
#undef SCRIPT_NAMED_VALUES

const ScriptBodyPartRun kScriptBodyPartRuns[kScriptBodyPartRunCount] = {
    {"TUSKFANG", 29, 40},
    {"EVILZEPHYRKIN", 69, 2},
    {"EVILCRAGWHEEL", 71, 34},
    {"EVILVALORIN", 105, 4},
    {"VOIDSHRIEK", 109, 39},
    {"THUDD", 148, 59},
    {"SANDTYRANNUS", 207, 50},
    {"ECHOPULSE", 257, 12},
    {"JOLTCREST", 269, 20},
    {"AIRCRAFT", 289, 7},
    {"AEROLIS", 296, 19},
    {"TYRANTOR", 315, 59},
    {"ECHOPULSE", 374, 5},
    {"TOWER", 379, 60},
    {"MOTHERSHIP", 439, 2},
    {"ELEVATOR", 441, 2},
    {"OFFICE", 443, 5},
    {"TRANSPORTER", 448, 14},
    {"PTERANODON", 462, 32},
    {"TRIPLETS", 494, 40},
};

namespace {

// The assets the program names: an asset a script or the program uses by name. Ranks follow the
// banks' name order.
const ScriptAssetName kAssetNameList[] = {
    {"common", ScriptAssetKind::Mdl, 0, "DummyObj"},
    {"common_effect", ScriptAssetKind::Pfb, 2, "Smoke"},
    {"Subtitle_St1", ScriptAssetKind::Font, 0, "font_stage1eng"},
};

// One font in each subtitle bank.
const ScriptAssetCount kAssetCountList[] = {
    {"Subtitle_Common", ScriptAssetKind::Font, 1}, {"Subtitle_St1", ScriptAssetKind::Font, 1},
    {"Subtitle_St2", ScriptAssetKind::Font, 1},    {"Subtitle_St3", ScriptAssetKind::Font, 1},
    {"Subtitle_St4", ScriptAssetKind::Font, 1},
};

// Cues the program plays by name.
const ScriptLongCueName kLongCueNameList[] = {
    {"bcev", "ZEZ2_ST3_CB_03_", "ZEZ2_ST3_CB_03_P3R_CHAINSAW"},
    {"bossattack", "ZEZ2_ST4_BOS_01", "ZEZ2_ST4_BOS_01_P1R_ATTACK_03"},
};

const ScriptSubtitleLineName kSubtitleLineNameList[] = {
    {"Common", 168, "end_a_01"},
    {"stage2", 1, "s02_qel_01"},
};

}  // namespace

const std::span<const ScriptAssetName> kScriptAssetNames = kAssetNameList;
const std::span<const ScriptAssetCount> kScriptAssetCounts = kAssetCountList;
const std::span<const ScriptLongCueName> kScriptLongCueNames = kLongCueNameList;
const std::span<const ScriptSubtitleLineName> kScriptSubtitleLineNames = kSubtitleLineNameList;

const char* ScriptAssetKindName(ScriptAssetKind kind) {
    switch (kind) {
    case ScriptAssetKind::Cam: return "CAM";
    case ScriptAssetKind::Font: return "FONT";
    case ScriptAssetKind::Lit: return "LIT";
    case ScriptAssetKind::Mat: return "MAT";
    case ScriptAssetKind::Mdl: return "MDL";
    case ScriptAssetKind::Mot: return "MOT";
    case ScriptAssetKind::Pfb: return "PFB";
    }
    return "";
}

int32_t ScriptSoundPackageIndex(const char* name) {
    for (size_t i = 0; i < kScriptSoundPackages.count; ++i)
        if (std::strcmp(kScriptSoundPackages.values[i].name, name) == 0) return kScriptSoundPackages.values[i].value;
    return -1;
}
