// Builds polygon collision files in memory, valid or damaged on request, and a scope that makes
// a temporary folder the current directory (collision files load relative to it).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

using ColTri = std::array<float, 9>;  // three vertices of x, y, z

// Two triangles of a unit floor sharing the edge (1,0,0)-(0,0,1).
inline constexpr ColTri kColFloorA = {0, 0, 0, 1, 0, 0, 0, 0, 1};
inline constexpr ColTri kColFloorB = {1, 0, 0, 1, 0, 1, 0, 0, 1};

struct ColGroupDesc {
    ColGroupDesc(uint32_t attr, std::vector<ColTri> tris, std::optional<int32_t> claimed = std::nullopt)
        : attribute(attr), triangles(std::move(tris)), claimedCount(claimed) {}

    uint32_t attribute = 0;
    std::vector<ColTri> triangles;
    std::optional<int32_t> claimedCount;  // written in place of the real triangle count
};

struct ColFileDesc {
    ColFileDesc() = default;
    ColFileDesc(std::vector<ColGroupDesc> groupList) : groups(std::move(groupList)) {}

    std::vector<ColGroupDesc> groups;
    std::optional<int32_t> claimedGroupCount;  // written in place of the real group count
    bool wrongMagic = false;
    bool wrongVersion = false;
    std::optional<size_t> truncateTo;  // cut the file at this many bytes
};

std::string BuildColFile(const ColFileDesc& layout);

// Changes the current directory for its lifetime.
class CurrentDirScope {
public:
    explicit CurrentDirScope(const std::string& path);
    ~CurrentDirScope();
    CurrentDirScope(const CurrentDirScope&) = delete;
    CurrentDirScope& operator=(const CurrentDirScope&) = delete;

private:
    std::string m_Saved;
};

}  // namespace testsupport
