// A second model fixture for copies, instances and drawing: three materials (two standard ones
// sharing one colour block and one blend block, the second with a user-profile word, and one that
// is not standard), a rigid and a skinned vertex array of three vertices each, one strip set of
// one triangle, one root node, and one group (flags 0x207) of two sub-meshes. Object flag 0x10.
#pragma once

#include <cstdint>
#include <vector>

namespace xwtest {

inline constexpr uint32_t kRigidFormat = 0x1000D;  // position, packed normal, colour 0, one UV set
inline constexpr int32_t kRigidStride = 28;
inline constexpr uint32_t kSkinnedFormat = 0x17409;  // position, weights, indices, colour 0, one UV set
inline constexpr int32_t kSkinnedStride = 40;
inline constexpr int32_t kModelVertices = 3;

// userProfile: the second material's user-profile word.
std::vector<uint8_t> MakeSharedBlockModel(uint32_t userProfile = 0x37);

}  // namespace xwtest
