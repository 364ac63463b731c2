/*
 * Expands a compact rule table into the texture names that each (group, scene) entry puts in its
 * slots, and lists the names of the families. BuildEntryTable walks the rules scene by scene. Both
 * public builders form names through FamilyName, so the table and the sorted list agree on
 * spelling. Nothing is cached: each call builds its result anew.
 */
#include "render/background/dp_tex_tables.h"

#include <algorithm>
#include <initializer_list>

namespace dptex {

namespace {

// Indexed by scene number. The null at 9 keeps scenes 10 to 12 at their indices; TextureName and
// BuildNameList test for it.
constexpr const char* kFamilies[kSceneCount] = {
    "St1_YM_town", "St1_YM_hill",  "St2_YM_c01_01", "St2_YM_c01_02B", "St2_YM_c02_sky", "B_St3_LS_C1", "B_St3_YZ_C2",
    "B_St3_YZ_C3", "B_St3_YZ_C4",  nullptr,         "B_St4_YZ_C2",    "B_St4_YZ_C4",    "B_St4_YZ_C5",
};
// In the name table, used by no entry.
constexpr const char* kSpareFamily = "B_St4_LR_C1";
// The one family whose variant 1 is written with a suffix.
constexpr const char* kSuffixedFamily = "B_St3_YZ_C4";
constexpr int32_t kSkyScene = 4;

struct SlotVariant {
    int32_t slot;
    int32_t variant;
};

struct GroupRule {
    int32_t group;
    std::vector<SlotVariant> pattern;
    std::vector<int32_t> scenes;
    // The scene whose family an entry of `familyFrom.first` uses instead of its own (-1: none).
    std::pair<int32_t, int32_t> familyFrom{-1, -1};
};

std::vector<int32_t> Scenes(std::initializer_list<std::pair<int32_t, int32_t>> ranges) {
    std::vector<int32_t> out;
    for (const auto& [first, last] : ranges) {
        for (int32_t s = first; s <= last; ++s) out.push_back(s);
    }
    return out;
}

// The suffix holds one digit, so the variant must stay below 10. Variant 5 of St1_YM_town gives
// ZEZ2_T_St1_YM_town_DP05 and variant 1 gives ZEZ2_T_St1_YM_town_DP, while variant 1 of the
// suffixed family ends in _DP1, without a zero.
std::string FamilyName(const char* family, int32_t variant) {
    std::string name = std::string("ZEZ2_T_") + family + "_DP";
    if (variant >= 2) {
        name += '0';
        name += static_cast<char>('0' + variant);
    } else if (std::string(family) == kSuffixedFamily) {
        name += '1';
    }
    return name;
}

// Each row reads group, slot pattern, scenes, then an optional family swap. A plain list such as
// {0, 1, 7, 11} names single scenes; ranges, with both ends included, go through Scenes.
std::vector<GroupRule> Rules() {
    const std::vector<int32_t> all = Scenes({{0, 8}, {10, 12}});
    const std::vector<int32_t> first9 = Scenes({{0, 8}});
    const std::vector<SlotVariant> slot2v5 = {{2, 5}};
    const std::vector<SlotVariant> carPattern = {{0, 4}, {1, 3}, {4, 5}};
    const std::vector<SlotVariant> bodyPattern = {{2, 5}, {4, 4}, {5, 3}};
    return {
        {0, slot2v5, all, {2, 3}},
        {1, {{2, 5}, {3, 4}, {4, 3}}, all},
        {2, {{2, 5}, {6, 4}, {7, 3}}, {0, 1, 7, 11}},
        {3, {{2, 3}, {4, 5}}, all},
        {4, carPattern, all},
        {5, slot2v5, all},
        {6, slot2v5, Scenes({{0, 3}, {5, 8}, {10, 12}})},
        {7, bodyPattern, first9},
        {8, {{2, 2}}, {0, 4, 5, 6, 10}},
        {9, slot2v5, all},
        {10, slot2v5, first9},
        {11, slot2v5, first9},
        {12, slot2v5, Scenes({{0, 4}})},
        {13, slot2v5, Scenes({{2, 8}})},
        {14, slot2v5, all},
        {15, bodyPattern, Scenes({{2, 8}})},
        {16, carPattern, Scenes({{2, 8}})},
        {17, {{2, 5}, {3, 4}, {4, 3}, {5, 2}}, first9},
        {18, {{5, 5}}, first9},
        {19, {{2, 4}}, {0, 1}},
        {20, slot2v5, {0, 1, 7}},
        {21, slot2v5, {11}, {11, 10}},
        {22, slot2v5, {0}},
        {23, slot2v5, {0}},
        {24, slot2v5, {10, 11}},
        {25, {{2, 4}}, {1}},
        {26, {{2, 1}}, {4}},
        {27, {{2, 1}, {3, 4}, {4, 3}}, {4}},
        {28, {{2, 3}, {6, 3}, {8, 1}}, {4}},
        {29, slot2v5, {5, 6}},
        {30, carPattern, {7}},
        {31, {{5, 4}, {4, 3}, {2, 5}}, {7}},
        {32, slot2v5, {7}},
        {33, slot2v5, {7}},
        {34, slot2v5, {7}},
    };
}

}  // namespace

std::string TextureName(int32_t scene, int32_t variant) {
    if (scene < 0 || scene >= kSceneCount || kFamilies[scene] == nullptr) return {};
    return FamilyName(kFamilies[scene], variant);
}

EntryTable BuildEntryTable() {
    EntryTable table;
    for (const GroupRule& rule : Rules()) {
        for (int32_t scene : rule.scenes) {
            // Only the family changes; the key below keeps the real scene. Group 0 in scene 2 is
            // stored under (0, 2) but takes its names from scene 3's family.
            const int32_t familyScene = scene == rule.familyFrom.first ? rule.familyFrom.second : scene;
            std::vector<SlotTexture> list;
            for (const SlotVariant& sv : rule.pattern) {
                int32_t variant = sv.variant;
                // The sky scene has no dark variant 5: variant 1 stands in (variant 2 for group 5).
                if (scene == kSkyScene && variant == 5) variant = rule.group == 5 ? 2 : 1;
                list.push_back({sv.slot, TextureName(familyScene, variant)});
            }
            table[{rule.group, scene}] = std::move(list);
        }
    }
    return table;
}

std::vector<std::string> BuildNameList() {
    std::vector<std::string> names;
    for (const char* family : kFamilies) {
        if (family == nullptr) continue;
        for (int32_t v = 1; v <= 5; ++v) names.push_back(FamilyName(family, v));
    }
    for (int32_t v = 1; v <= 5; ++v) names.push_back(FamilyName(kSpareFamily, v));
    // Byte order puts a bare _DP name before its _DP02, but the suffixed family's _DP1 after its
    // _DP05, so variant 1 comes last there.
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace dptex
