// The members of the form-specific body-part runs, by position in their run. The enemy models
// number their parts without naming them, so the names are the program's own; an empty name is
// a member no form names (the members after it keep their numbers).
#include "script/constants/script_constant_tables.h"

namespace {

// InstallBodyPartRuns adds the position to the run's first number, so adding or removing a name in
// the middle renumbers all that follow. The marks start at position 20; COLLAR_A at 16 and
// MARK_COLLAR_A at 36 are separate members.
const char* const kTuskfang29Members[] = {
    "UPPER_JAW", "LOWER_JAW", "TAIL_A", "TAIL_B", "TAIL_C", "TAIL_D", "TAIL_E", "TAIL_F", "TAIL_G", "TAIL_H",
    "LEFT_TOE_A", "LEFT_TOE_B", "LEFT_TOE_C", "RIGHT_TOE_A", "RIGHT_TOE_B", "RIGHT_TOE_C", "COLLAR_A",
    "COLLAR_B", "COLLAR_C", "COLLAR_D", "MARK_LEFT_ANGULUS_ORIS", "MARK_RIGHT_ANGULUS_ORIS",
    "MARK_LEFT_PALATE", "MARK_RIGHT_PALATE", "MARK_LEFT_MAXILLA", "MARK_RIGHT_MAXILLA", "MARK_UPPER_JAW",
    "MARK_LOWER_JAW", "MARK_LEFT_UPPER_TOOTH", "MARK_RIGHT_UPPER_TOOTH", "MARK_LEFT_LOWER_TOOTH",
    "MARK_RIGHT_LOWER_TOOTH", "MARK_LEFT_CHEEK", "MARK_LEFT_EYE_A", "MARK_LEFT_EYE_B", "MARK_LEFT_EYE_C",
    "MARK_COLLAR_A", "MARK_COLLAR_B", "MARK_COLLAR_C", "MARK_COLLAR_D",
};

// Two members, at the run's first number and the one after it.
const char* const kEvilzephyrkin69Members[] = {
    "MARK_LEFT_UPPER_ARM_2", "MARK_LEFT_LOWER_ARM_2",
};

// Six tire, sword and lamp members come before the chain, so CHAIN_NODE_n is at position n + 5:
// CHAIN_NODE_01 at 6 and CHAIN_NODE_28 at 33.
const char* const kEvilcragwheel71Members[] = {
    "LEFT_FOOT_TIRE", "RIGHT_FOOT_TIRE", "MARK_LEFT_SWORD", "MARK_RIGHT_SWORD", "CAR_MARK_LEFT_LAMP",
    "CAR_MARK_RIGHT_LAMP", "CHAIN_NODE_01", "CHAIN_NODE_02", "CHAIN_NODE_03", "CHAIN_NODE_04",
    "CHAIN_NODE_05", "CHAIN_NODE_06", "CHAIN_NODE_07", "CHAIN_NODE_08", "CHAIN_NODE_09", "CHAIN_NODE_10",
    "CHAIN_NODE_11", "CHAIN_NODE_12", "CHAIN_NODE_13", "CHAIN_NODE_14", "CHAIN_NODE_15", "CHAIN_NODE_16",
    "CHAIN_NODE_17", "CHAIN_NODE_18", "CHAIN_NODE_19", "CHAIN_NODE_20", "CHAIN_NODE_21", "CHAIN_NODE_22",
    "CHAIN_NODE_23", "CHAIN_NODE_24", "CHAIN_NODE_25", "CHAIN_NODE_26", "CHAIN_NODE_27", "CHAIN_NODE_28",
};

// The right shoulder, at position 2, comes before the left at 3, the reverse of the shoulder order
// in most of the other lists.
const char* const kEvilvalorin105Members[] = {
    "FOREHEAD", "NOSE", "RIGHT_SHOULDER", "LEFT_SHOULDER",
};

// The unnamed entries must stay: they hold the places that give RIGHT_SAW_G its number, and the
// installer creates no global for them.
const char* const kVoidshriek109Members[] = {
    "LEFT_SHOULDER", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "RIGHT_SAW_G",
};

// Three groups follow one another: body members at 0 to 34, the _TRACE names at 35 to 44 and the
// TANK_ names at 45 to 58. A launcher's plain name comes after its A, B and C, so
// LEFT_MISSILE_LAUNCHER is at 5, not 2.
const char* const kThudd148Members[] = {
    "LEFT_SHOULDER", "LEFT_CATERPILLAR", "LEFT_MISSILE_LAUNCHER_A", "LEFT_MISSILE_LAUNCHER_B",
    "LEFT_MISSILE_LAUNCHER_C", "LEFT_MISSILE_LAUNCHER", "RIGHT_SHOULDER", "RIGHT_CATERPILLAR",
    "RIGHT_MISSILE_LAUNCHER_A", "RIGHT_MISSILE_LAUNCHER_B", "RIGHT_MISSILE_LAUNCHER_C",
    "RIGHT_MISSILE_LAUNCHER", "BODY_A", "BODY_B", "BODY_C", "BODY_D", "BODY_E", "BODY_F", "LEFT_HAND",
    "RIGHT_HAND", "RIGHT_GUN", "LEFT_KNEE", "RIGHT_KNEE", "LEFT_TOE", "RIGHT_TOE", "WAIST", "RIGHT_ELBOW",
    "RIGHT_HIP", "FACE_A", "FACE_B", "FACE_C", "FACE_D", "FACE_E", "FACE_F", "FACE_G", "HEAD_TRACE",
    "LEFT_HAND_TRACE", "RIGHT_HAND_TRACE", "LEFT_UPPER_ARM_TRACE", "RIGHT_HIP_TRACE", "PELVIS_TRACE",
    "WAIST_TRACE", "RIGHT_SHOULDER_TRACE", "RIGHT_UPPER_ARM_TRACE", "RIGHT_ELBOW_TRACE", "TANK_ROOT",
    "TANK_BARBETTE_A", "TANK_BARBETTE_B", "TANK_MUZZLE", "TANK_LEFT_TRACK_A", "TANK_LEFT_TRACK_B",
    "TANK_TIRE_LEFT_FRONT", "TANK_TIRE_LEFT_BEHIND", "TANK_TIRE_RIGHT_FRONT", "TANK_TIRE_RIGHT_BEHIND",
    "TANK_CHASSIS", "TANK_CANNON_BARBETTE_DOWN", "TANK_CANNON_BARREL", "TANK_CANNON_BARBETTE_UP",
};

// Cannon barrels go in pairs: LEFT_CANNONn_A is at 2n - 1 and RIGHT_CANNONn_A at 2n + 5, so
// RIGHT_CANNON2_A is at 9. Each left hand or finger member is 7 after its right counterpart, as
// with RIGHT_HAND at 23 and LEFT_HAND at 30.
const char* const kSandtyrannus207Members[] = {
    "LEFT_ELBOW", "LEFT_CANNON1_A", "LEFT_CANNON1_B", "LEFT_CANNON2_A", "LEFT_CANNON2_B", "LEFT_CANNON3_A",
    "LEFT_CANNON3_B", "RIGHT_CANNON1_A", "RIGHT_CANNON1_B", "RIGHT_CANNON2_A", "RIGHT_CANNON2_B",
    "RIGHT_CANNON3_A", "RIGHT_CANNON3_B", "TAIL_A", "TAIL_B", "TAIL_C", "TAIL_D", "TAIL_E", "TAIL_F",
    "TAIL_G", "TAIL_H", "TAIL_I", "DART", "RIGHT_HAND", "RIGHT_FINGER1_B", "RIGHT_FINGER1_C",
    "RIGHT_FINGER2_B", "RIGHT_FINGER2_C", "RIGHT_FINGER3_B", "RIGHT_FINGER3_C", "LEFT_HAND", "LEFT_FINGER1_B",
    "LEFT_FINGER1_C", "LEFT_FINGER2_B", "LEFT_FINGER2_C", "LEFT_FINGER3_B", "LEFT_FINGER3_C", "LEFT_EYE",
    "RIGHT_EYE", "MOUTH", "LEFT_LEG", "LEFT_KNEE", "LEFT_FOOT", "RIGHT_LEG", "RIGHT_KNEE", "RIGHT_FOOT",
    "RIGHT_ARM1", "RIGHT_ARM2", "RIGHT_ARM3", "RIGHT_ARM4",
};

// The sides change order within the list: the shoulders go left then right, while the speakers go
// right then left, with the right elbow at 2 to 5 and the left at 6 to 9.
const char* const kEchopulse257Members[] = {
    "LEFT_SHOULDER", "RIGHT_SHOULDER", "SPEAKER_R_ELBOW_1", "SPEAKER_R_ELBOW_2", "SPEAKER_R_ELBOW_3",
    "SPEAKER_R_ELBOW_4", "SPEAKER_L_ELBOW_1", "SPEAKER_L_ELBOW_2", "SPEAKER_L_ELBOW_3", "SPEAKER_L_ELBOW_4",
    "SPEAKER_R_CHEST", "SPEAKER_L_CHEST",
};

// Sides are written L_ and R_ here, and scripts have to use that spelling. Each finger takes three
// places from 6 on, so L_FINGER_3_B is at 6 + 2 * 3 + 1 = 13.
const char* const kJoltcrest269Members[] = {
    "R_CANNON", "L_ARM_1", "L_ARM_2", "L_ARM_3", "L_ARM_4", "L_HAND", "L_FINGER_1_A", "L_FINGER_1_B",
    "L_FINGER_1_C", "L_FINGER_2_A", "L_FINGER_2_B", "L_FINGER_2_C", "L_FINGER_3_A", "L_FINGER_3_B",
    "L_FINGER_3_C", "L_FINGER_4_A", "L_FINGER_4_B", "L_FINGER_4_C", "L_SHOULDER", "R_SHOULDER",
};

// After BODY at 0 the pairs alternate, with left members at odd positions and right ones at even
// positions.
const char* const kAircraft289Members[] = {
    "BODY", "LEFT_ENGINE", "RIGHT_ENGINE", "LEFT_CANNON", "RIGHT_CANNON", "LEFT_SUB_CANNON",
    "RIGHT_SUB_CANNON",
};

// As with the other list that has gaps, the unnamed entries keep the last name at its number and
// must not be removed.
const char* const kAerolis296Members[] = {
    "LEFT_SHOULDER", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "RIGHT_PART_OF_HEAD",
};

// A digit in a name is not its position: HEAD is at 2, HEAD0 at 3 and HEAD2 at 5. The fingers from
// 42 on have 3, 5, 4 and 5 members, so no single step leads from one finger to the next;
// LEFT_FINGER_03_01 is at 42 + 3 + 5 = 50.
const char* const kTyrantor315Members[] = {
    "LEFT_WING", "RIGHT_WING", "HEAD", "HEAD0", "HEAD1", "HEAD2", "HEAD3", "HEAD4", "CANNON_AXIS",
    "CANNON_MUZZLE", "CANNON_TOP", "MACHINEGUN_L", "MACHINEGUN_R", "RF_WHEEL", "RF_WHEEL1", "RF_WHEEL2",
    "LF_WHEEL", "LF_WHEEL1", "LF_WHEEL2", "RB_WHEEL1", "RB_WHEEL2", "LF_CATERPILLAR", "LB_CATERPILLAR",
    "RF_CATERPILLAR", "RB_CATERPILLAR", "ROOT", "ROBOT_RIGHT_SWORD", "ROBOT_RIGHT_SWORD2",
    "ROBOT_RIGHT_SWORD3", "ROBOT_RIGHT_SWORD4", "ROBOT_HEAD_BREAKAGE", "ROBOT_FOREHEAD", "ROBOT_NOSE",
    "ROBOT_MOUTH", "ROBOT_NECK", "RF_ENGINE", "LF_ENGINE", "CANNON_C", "CANNON_L", "CANNON_R", "CANNON_U",
    "CANNON_D", "LEFT_FINGER_01_01", "LEFT_FINGER_01_02", "LEFT_FINGER_01_03", "LEFT_FINGER_02_01",
    "LEFT_FINGER_02_02", "LEFT_FINGER_02_03", "LEFT_FINGER_02_04", "LEFT_FINGER_02_05", "LEFT_FINGER_03_01",
    "LEFT_FINGER_03_02", "LEFT_FINGER_03_03", "LEFT_FINGER_03_04", "LEFT_FINGER_04_01", "LEFT_FINGER_04_02",
    "LEFT_FINGER_04_03", "LEFT_FINGER_04_04", "LEFT_FINGER_04_05",
};

// A separate run from the other Echopulse list. Names count from 1 and positions from 0, so
// TENTACLE5 is the run's first number plus 4.
const char* const kEchopulse374Members[] = {
    "TENTACLE1", "TENTACLE2", "TENTACLE3", "TENTACLE4", "TENTACLE5",
};

// A bare number could not be a Lua identifier, but the installer puts BODY_PART_, the run's word
// and an underscore before it. Name n is at position n - 1, so "60" gets the first number plus 59.
const char* const kTower379Members[] = {
    "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13", "14", "15", "16", "17", "18", "19",
    "20", "21", "22", "23", "24", "25", "26", "27", "28", "29", "30", "31", "32", "33", "34", "35", "36",
    "37", "38", "39", "40", "41", "42", "43", "44", "45", "46", "47", "48", "49", "50", "51", "52", "53",
    "54", "55", "56", "57", "58", "59", "60",
};

// The names count from 1, so DOOR_ATTACK_MARK_2 is only one above the run's first number.
const char* const kMothership439Members[] = {
    "DOOR_ATTACK_MARK_1", "DOOR_ATTACK_MARK_2",
};

// The side comes before the word here, L_DOOR, while the next list has DOOR_L; the globals differ
// in the same way.
const char* const kElevator441Members[] = {
    "L_DOOR", "R_DOOR",
};

// The two doors come first, then the frame pieces at 2 to 4.
const char* const kOffice443Members[] = {
    "DOOR_L", "DOOR_R", "DOOR_FRAME_L", "DOOR_FRAME_R", "DOOR_FRAME_U",
};

// The wheels are grouped by side, not by axle: front and rear left at 3 and 4, front and rear
// right at 5 and 6. The marks begin at 9 and follow an order of their own.
const char* const kTransporter448Members[] = {
    "BODY", "FRONTAXLE", "HOOD", "FRONTWHEEL_L", "REARWHEEL_L", "FRONTWHEEL_R", "REARWHEEL_R", "ROPE",
    "TRUNKS", "MARK_THUNKS", "MARK_FRONTWHEEL_L", "MARK_LEFT_DOOR", "MARK_LEFT_SIDE", "MARK_REARWHEEL_L",
};

// Two halves of 16 members in the same order, so a right member is 16 above its left one:
// LEFT_TAIL_A at 5, RIGHT_TAIL_A at 21. A change to one half has to be made in the other to keep
// that step.
const char* const kPteranodon462Members[] = {
    "LEFT_JAW", "LEFT_HEAD", "LEFT_NECK", "LEFT_WING_A", "LEFT_WING_B", "LEFT_TAIL_A", "LEFT_TAIL_B",
    "LEFT_TAIL_C", "LEFT_TAIL_D", "LEFT_TAIL_E", "LEFT_TAIL_F", "LEFT_TAIL_G", "LEFT_TAIL_H", "LEFT_TAIL_I",
    "LEFT_TAIL_J", "LEFT_TAIL_K", "RIGHT_JAW", "RIGHT_HEAD", "RIGHT_NECK", "RIGHT_WING_A", "RIGHT_WING_B",
    "RIGHT_TAIL_A", "RIGHT_TAIL_B", "RIGHT_TAIL_C", "RIGHT_TAIL_D", "RIGHT_TAIL_E", "RIGHT_TAIL_F",
    "RIGHT_TAIL_G", "RIGHT_TAIL_H", "RIGHT_TAIL_I", "RIGHT_TAIL_J", "RIGHT_TAIL_K",
};

// The two saws are not mirror images: the left has blades A to F from 23, the right has A to G
// from 33 and a FAKE_ROOT as well, so no fixed step leads from a left saw member to the right one.
const char* const kTriplets494Members[] = {
    "LEFT_SHOULDER", "RIGHT_SHOULDER", "LEFT_WING", "RIGHT_WING", "LEFT_CHEST", "RIGHT_CHEST", "LEFT_HIP",
    "RIGHT_HIP", "LEFT_MIDDLE_LEG", "RIGHT_MIDDLE_LEG", "LEFT_WRIST", "RIGHT_WRIST", "LEFT_HAND",
    "RIGHT_HAND", "FRONT_CHEST", "MOUTH", "LEFT_FACE", "RIGHT_FACE", "NOSE", "LEFT_GUN", "RIGHT_GUN",
    "LEFT_SAW_ROOT", "LEFT_SAW_CENTER", "LEFT_SAW_A", "LEFT_SAW_B", "LEFT_SAW_C", "LEFT_SAW_D", "LEFT_SAW_E",
    "LEFT_SAW_F", "RIGHT_LOWER_ARM_TO_SAW", "RIGHT_SAW_ROOT", "RIGHT_SAW_FAKE_ROOT", "RIGHT_SAW_CENTER",
    "RIGHT_SAW_A", "RIGHT_SAW_B", "RIGHT_SAW_C", "RIGHT_SAW_D", "RIGHT_SAW_E", "RIGHT_SAW_F", "RIGHT_SAW_G",
};

}  // namespace

// The order must be that of kScriptBodyPartRuns, since the installer pairs the two by index; a
// swapped row would put one form's names on another form's numbers. Each span takes its length
// from its array, so a list can grow without a count to update. A missing row at the end would
// still compile and give an empty span, which installs nothing.
const std::span<const char* const> kScriptBodyPartMembers[kScriptBodyPartRunCount] = {
    kTuskfang29Members,
    kEvilzephyrkin69Members,
    kEvilcragwheel71Members,
    kEvilvalorin105Members,
    kVoidshriek109Members,
    kThudd148Members,
    kSandtyrannus207Members,
    kEchopulse257Members,
    kJoltcrest269Members,
    kAircraft289Members,
    kAerolis296Members,
    kTyrantor315Members,
    kEchopulse374Members,
    kTower379Members,
    kMothership439Members,
    kElevator441Members,
    kOffice443Members,
    kTransporter448Members,
    kPteranodon462Members,
    kTriplets494Members,
};
