// The rules the texture-variant tables are built from: per variant group, which texture slots
// take which variant of the scene's texture family, in which scenes, with the exceptions.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace dptex {

// (group, scene), ordered by group and then scene.
using Key = std::pair<int32_t, int32_t>;
struct SlotTexture {
    int32_t slot;
    std::string name;
};
using EntryTable = std::map<Key, std::vector<SlotTexture>>;

inline constexpr int32_t kSceneCount = 13;  // scenes 0 to 12; 9 has no family
inline constexpr int32_t kNoScene = 13;      // the scene before any is set

// "ZEZ2_T_" + family of the scene + "_DP" + the variant's suffix; empty for a scene without a
// family.
std::string TextureName(int32_t scene, int32_t variant);
// Every entry of every group.
EntryTable BuildEntryTable();
// The thirteen families' five names each, in ascending byte order (model i of the bank is
// name i).
std::vector<std::string> BuildNameList();

}  // namespace dptex
