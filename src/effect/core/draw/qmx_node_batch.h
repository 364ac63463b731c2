// What both node-bound primitives take from their node: the texture essences with their current
// lists, the node's own texture, the render state of the node data and node flags, the material
// essences; and the sibling batch both of them draw.
#pragma once

#include <cstdint>

class QmxDynamicPrimitive;
class QmxEssence;
class QmxPrimitive;
class QmxQuimbel;

namespace qmxbatch {

// Blend factors and operations of the separate alpha blend.
inline constexpr uint32_t kBlendZero = 1;
inline constexpr uint32_t kBlendOne = 2;
inline constexpr uint32_t kBlendDestAlpha = 7;
inline constexpr uint32_t kBlendOpAdd = 1;
inline constexpr uint32_t kBlendOpRevSubtract = 3;
inline constexpr uint32_t kBlendModeAdditive = 4;
inline constexpr uint32_t kNodeSpareValue = 32;
inline constexpr uint32_t kDepthFuncLessEqual = 3;
inline constexpr uint32_t kDepthFuncAlways = 7;
inline constexpr uint32_t kDataNoDepthWrite = 0x10;
inline constexpr uint32_t kDataNoDepthTest = 0x20;

struct RenderState {
    uint32_t blendMode = 3;
    uint32_t depthTest = 1;
    uint32_t depthWrite = 1;
    uint32_t spare = kNodeSpareValue;
    uint32_t depthFunc = kDepthFuncLessEqual;
    uint32_t separateEnable = 0;
    uint32_t separateSource = 0;
    uint32_t separateDestination = 0;
    uint32_t separateOperation = 0;
};

// The render state of a node (null: the defaults of a node-less primitive).
RenderState RenderStateOf(const QmxQuimbel* node);
void Apply(const RenderState& state, QmxDynamicPrimitive* primitive);
void Apply(const RenderState& state, QmxPrimitive* primitive);

struct NodeTextures {
    QmxEssence* essences[3] = {};
    uint32_t count = 0;  // stages whose essence has a current list
};

// The node's texture essences of indices 0-2.
NodeTextures TexturesOf(QmxQuimbel* node);
// Every stage with an essence gets its current list and the essence's state; the node's own
// list (when it has one) goes to stage `count` with the node's texture state.
void BindTextures(const NodeTextures& textures, QmxQuimbel* node, QmxDynamicPrimitive* primitive);
void BindTextures(const NodeTextures& textures, QmxQuimbel* node, QmxPrimitive* primitive);
// Material essences and the draw hook of a node.
void ApplyMaterials(QmxQuimbel* node, QmxDynamicPrimitive* primitive);
void ApplyMaterials(QmxQuimbel* node, QmxPrimitive* primitive);

// Draws, in one call, every child of the group head and of its following siblings whose node data
// is the node's, marking each drawn in a batch. Returns 0 (nothing more is to be done).
int32_t DrawSiblingBatch(QmxQuimbel* node, const NodeTextures& textures, uint32_t format, uint32_t drawFlags,
                         uint32_t kind, uint8_t spare);

// Sum of vertex counts in 64 bits; over INT32_MAX answers -1 so that no arena takes it.
int32_t ClampVertexSum(uint64_t sum);

}  // namespace qmxbatch
