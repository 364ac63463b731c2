// The texture-variant tables as the group rules generate them: their totals, the names, the
// exceptions and the sky scene's rule.
#include "render/background/dp_tex_tables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace {

using dptex::EntryTable;
using dptex::SlotTexture;

// Builds the entry table once, on first use, and shares it between the tests, which only read it.
// The table maps a group and scene to an ordered list of slots with texture names. Some tests
// sweep the whole table for rules such as known names and permitted scenes, others compare chosen
// entries through Pairs with lists written out by hand.
const EntryTable& Table() {
    static const EntryTable table = dptex::BuildEntryTable();
    return table;
}

// Flattens one entry into slot and name pairs in table order. A key that is not in the table gives
// an empty list, which can't be mistaken for an entry, since the totals test requires at least one
// pair in each.
std::vector<std::pair<int32_t, std::string>> Pairs(int32_t group, int32_t scene) {
    std::vector<std::pair<int32_t, std::string>> out;
    const auto it = Table().find({group, scene});
    if (it == Table().end()) return out;
    for (const SlotTexture& p : it->second) out.emplace_back(p.slot, p.name);
    return out;
}

TEST(DPTexTables, GeneratedTotalsAndNameOrder) {
    EXPECT_EQ(Table().size(), 196u);
    const std::vector<std::string> names = dptex::BuildNameList();
    ASSERT_EQ(names.size(), 65u);
    // Sorting alone would let equal neighbours through, so the set's size below shows that the 65
    // names are distinct.
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), 65u);
    // Every name an entry uses is in the name table.
    const std::set<std::string> known(names.begin(), names.end());
    size_t pairs = 0;
    for (const auto& [key, list] : Table()) {
        EXPECT_GE(list.size(), 1u);
        EXPECT_LE(list.size(), 5u);
        for (const SlotTexture& p : list) {
            EXPECT_EQ(known.count(p.name), 1u) << p.name;
            ++pairs;
        }
    }
    // More pairs than entries means that at least one entry fills several slots.
    EXPECT_GT(pairs, Table().size());
    // Byte order: the "B_" families sort before the "St" ones.
    EXPECT_EQ(names.front(), "ZEZ2_T_B_St3_LS_C1_DP");
    EXPECT_EQ(names.back(), "ZEZ2_T_St2_YM_c02_sky_DP05");
}

TEST(DPTexTables, NamesOfTheVariants) {
    // Variant 1 has the bare suffix "_DP" in scene 0 but "_DP1" in scene 8, while variants from 2
    // up have two digits. Scenes 9 and 13 have no family and give an empty name.
    const struct {
        int32_t scene, variant;
        const char* name;
    } cases[] = {
        {0, 1, "ZEZ2_T_St1_YM_town_DP"},        {0, 2, "ZEZ2_T_St1_YM_town_DP02"},
        {3, 5, "ZEZ2_T_St2_YM_c01_02B_DP05"},   {8, 1, "ZEZ2_T_B_St3_YZ_C4_DP1"},
        {8, 3, "ZEZ2_T_B_St3_YZ_C4_DP03"},      {12, 4, "ZEZ2_T_B_St4_YZ_C5_DP04"},
        {9, 1, ""},                             {13, 1, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(dptex::TextureName(c.scene, c.variant), c.name) << c.scene;
    const std::vector<std::string> names = dptex::BuildNameList();
    EXPECT_NE(std::find(names.begin(), names.end(), "ZEZ2_T_B_St4_LR_C1_DP03"), names.end());
    // Scene 8's first variant is listed as "_DP1", so the bare form must not appear as well.
    EXPECT_EQ(std::find(names.begin(), names.end(), "ZEZ2_T_B_St3_YZ_C4_DP"), names.end());
}

TEST(DPTexTables, EntriesWithTheirExceptions) {
    using P = std::vector<std::pair<int32_t, std::string>>;
    // The lists are compared in order, not as sets: group 31 names slot 5 first, then 4, then 2.
    // An empty list stands for a group without an entry in that scene.
    const struct {
        int32_t group, scene;
        P pairs;
    } cases[] = {
        // Group 0 takes scene 3's family in scene 2.
        {0, 2, {{2, "ZEZ2_T_St2_YM_c01_02B_DP05"}}},
        {0, 3, {{2, "ZEZ2_T_St2_YM_c01_02B_DP05"}}},
        {0, 12, {{2, "ZEZ2_T_B_St4_YZ_C5_DP05"}}},
        {1, 6, {{2, "ZEZ2_T_B_St3_YZ_C2_DP05"}, {3, "ZEZ2_T_B_St3_YZ_C2_DP04"}, {4, "ZEZ2_T_B_St3_YZ_C2_DP03"}}},
        {17, 8,
         {{2, "ZEZ2_T_B_St3_YZ_C4_DP05"},
          {3, "ZEZ2_T_B_St3_YZ_C4_DP04"},
          {4, "ZEZ2_T_B_St3_YZ_C4_DP03"},
          {5, "ZEZ2_T_B_St3_YZ_C4_DP02"}}},
        // Group 21 uses scene 10's family in its one scene, 11.
        {21, 11, {{2, "ZEZ2_T_B_St4_YZ_C2_DP05"}}},
        {31, 7, {{5, "ZEZ2_T_B_St3_YZ_C3_DP04"}, {4, "ZEZ2_T_B_St3_YZ_C3_DP03"}, {2, "ZEZ2_T_B_St3_YZ_C3_DP05"}}},
        {28, 4, {{2, "ZEZ2_T_St2_YM_c02_sky_DP03"}, {6, "ZEZ2_T_St2_YM_c02_sky_DP03"}, {8, "ZEZ2_T_St2_YM_c02_sky_DP"}}},
        // Scenes a group has no entry for.
        {6, 4, {}},
        {23, 1, {}},
        {8, 1, {}},
        {13, 0, {}},
        {35, 0, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(Pairs(c.group, c.scene), c.pairs) << c.group << "/" << c.scene;
    // Scene 9 has no entry in any group, and 12 is the highest scene that has one.
    for (const auto& [key, list] : Table()) {
        EXPECT_NE(key.second, 9) << key.first;
        EXPECT_LT(key.second, 13) << key.first;
    }
}

TEST(DPTexTables, TheSkySceneTakesVariantOneWhereOthersTakeFive) {
    using P = std::vector<std::pair<int32_t, std::string>>;
    // These are the entries of scene 4. Group 0, for example, puts "_DP05" into slot 2 in scene 3
    // but the bare "_DP" here.
    const struct {
        int32_t group;
        P pairs;
    } cases[] = {
        {0, {{2, "ZEZ2_T_St2_YM_c02_sky_DP"}}},
        {3, {{2, "ZEZ2_T_St2_YM_c02_sky_DP03"}, {4, "ZEZ2_T_St2_YM_c02_sky_DP"}}},
        {4, {{0, "ZEZ2_T_St2_YM_c02_sky_DP04"}, {1, "ZEZ2_T_St2_YM_c02_sky_DP03"}, {4, "ZEZ2_T_St2_YM_c02_sky_DP"}}},
        // Group 5 takes variant 2 there.
        {5, {{2, "ZEZ2_T_St2_YM_c02_sky_DP02"}}},
        {8, {{2, "ZEZ2_T_St2_YM_c02_sky_DP02"}}},
        {18, {{5, "ZEZ2_T_St2_YM_c02_sky_DP"}}},
    };
    for (const auto& c : cases) EXPECT_EQ(Pairs(c.group, 4), c.pairs) << c.group;
    // The name list does contain a "_DP05" for the sky family, its last name, so the sweep checks
    // that no scene 4 entry uses it.
    for (const auto& [key, list] : Table()) {
        if (key.second != 4) continue;
        for (const SlotTexture& p : list) EXPECT_EQ(p.name.find("_DP05"), std::string::npos) << key.first;
    }
    // Outside the sky scene variant 5 stays.
    EXPECT_EQ(Pairs(5, 5), (P{{2, "ZEZ2_T_B_St3_LS_C1_DP05"}}));
}

}  // namespace
