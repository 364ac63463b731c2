/*
 * Holds the bank names and residency classes in two arrays that share the bank number as index,
 * with range-checked lookups over them. A change of order in one array must be made in the other
 * too, or banks take on the wrong class. The names also serve as the entry names of the data
 * archive, so a bank number is an entry index there as well.
 */
#include "game/bank_names.h"

#include <cstring>

// The number behind each row is the bank of its first name, so "SUV" is bank 10 and "missile" bank
// 14. A list that is too short would still compile and end in null pointers, which the strcmp in
// Bank_FindByName cannot take.
const char* const kBankNames[BANK_COUNT] = {
    "common", "common_camera", "common_effect", "primitive", "se_test",  // 0
    "Zephyrkin", "Cragwheel", "Valorin", "Vask", "Truck",  // 5
    "SUV", "Player", "PlayerGun", "Object", "missile",  // 10
    "plixomen_test", "E01", "E02", "E03", "E05",  // 15
    "E06", "E07", "E08", "E09", "EShield",  // 20
    "F04", "F40", "F50", "C01", "C02",  // 25
    "C03", "C04", "C08", "C11", "C11_F",  // 30
    "C14", "B7C", "Bus", "B8C", "B4R",  // 35
    "Chain", "M8C", "M8R", "MisHole", "Hole",  // 40
    "Glass", "M6R", "M7C", "M7R", "M4R",  // 45
    "M5C", "M5R", "M6C", "Meteorolite", "Stage1",  // 50
    "Stage1_CB", "Stage1_Boss", "Stage1_ED", "Stage1_BG1", "Stage1_BG2",  // 55
    "Stage1_BG3", "Stage1_Sky", "Stage2", "Stage2_CB", "Stage2_Boss",  // 60
    "Stage2_BG1", "Stage2_BG3", "Stage2_BG2", "Stage2_Event", "Stage2_BreakObj",  // 65
    "Stage2_Sky", "Stage2_ED", "Stage3", "Stage3_BG1", "Stage3_BG2",  // 70
    "Stage3_BG3", "Stage3_BG4", "Stage3_BG_Boss", "Stage3_Sky", "Stage3_CB",  // 75
    "Stage3_Boss", "Stage3_ED", "Stage4", "Stage4_BG1", "Stage4_BG2",  // 80
    "Stage4_BG3", "Stage4_BG4", "Stage4_BG5", "Stage4_BG8", "Stage4_Sky",  // 85
    "Stage4_CB", "Stage4_Boss", "Stage4_ED", "Drumcan", "VoidShriek",  // 90
    "Thudd", "SandTyrannus", "EchoPulse", "JoltCrest", "Aerolis",  // 95
    "MotherShip", "Tyrantor", "Tower", "Soldier", "se_bcev",  // 100
    "se_bossattack", "se_enemyattack", "se_enemydie", "se_enemywounded", "se_engine",  // 105
    "se_environment", "se_gunattack", "se_hit", "se_pcwounded", "se_system",  // 110
    "se_transform", "se_vohuman", "se_vomechanobeast", "se_vokv2human", "se_vokv2mechanobeast",  // 115
    "se_vokv2special", "STONE", "KV2DPTex", "DPTex", "Select_3D",  // 120
    "BulletMark", "NameEntry", "Ranking", "WoodBox", "Cone",  // 125
    "Oildrum", "Fence", "Wood", "SoilStone", "IceStone",  // 130
    "Subtitle_Common", "Subtitle_St1", "Subtitle_St2", "Subtitle_St3", "Subtitle_St4",  // 135
    "KV2Weapon", "Trailer", "Torpedo", "Transporter", "Tuskfang",  // 140
    "EvilZephyrkin", "EvilValorin", "EvilCragwheel", "Flag", "Parachute",  // 145
};

// Ten classes to a row: the fifth value of the row marked 80 gives bank 84, "Stage4_BG2", class 4.
// Values missing at the end would become 0, which is a resident class.
const int32_t kBankResidency[BANK_COUNT] = {
    1, 1, 1, 0, 5, 1, 1, 1, 3, 3,  // 0
    3, 1, 1, 1, 1, 5, 1, 1, 1, 3,  // 10
    1, 1, 1, 3, 1, 3, 1, 3, 1, 1,  // 20
    1, 3, 3, 1, 1, 3, 1, 1, 3, 3,  // 30
    3, 3, 3, 1, 3, 1, 3, 3, 3, 3,  // 40
    3, 3, 3, 1, 1, 3, 3, 3, 1, 3,  // 50
    3, 1, 1, 3, 3, 1, 3, 3, 1, 1,  // 60
    1, 3, 1, 1, 3, 3, 3, 3, 1, 3,  // 70
    3, 3, 1, 1, 4, 3, 3, 3, 4, 1,  // 80
    3, 3, 3, 3, 3, 3, 3, 3, 3, 3,  // 90
    1, 3, 3, 1, 1, 1, 1, 1, 1, 1,  // 100
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1,  // 110
    1, 3, 1, 1, 1, 1, 5, 5, 1, 1,  // 120
    1, 3, 3, 3, 3, 1, 1, 1, 1, 1,  // 130
    1, 3, 3, 3, 3, 3, 3, 3, 1, 3,  // 140
};

const char* Bank_GetName(int32_t bank) {
    return bank >= 0 && bank < BANK_COUNT ? kBankNames[bank] : nullptr;
}

int32_t Bank_FindByName(const char* name) {
    if (name == nullptr) return -1;
    for (int32_t bank = 0; bank < BANK_COUNT; ++bank) {
        // The whole name must match, so "Stage1" does not find "Stage1_CB".
        if (strcmp(kBankNames[bank], name) == 0) return bank;
    }
    return -1;
}

// The -1 for an unknown bank lies below BANK_RESIDENCY_MAX_RESIDENT, so a caller comparing with
// that limit must rule it out first.
int32_t Bank_GetResidency(int32_t bank) {
    return bank >= 0 && bank < BANK_COUNT ? kBankResidency[bank] : -1;
}

int32_t Bank_GetShaderOptions(int32_t bank) {
    if (bank < 0 || bank >= BANK_COUNT) return -1;
    // The literal 3 is the position of "primitive" in kBankNames and must follow it if the table
    // changes.
    return bank == 3 ? 0 : 1;
}

int32_t Bank_GetLoadFlag(int32_t bank) {
    return bank >= 0 && bank < BANK_COUNT ? 1 : 0;
}
