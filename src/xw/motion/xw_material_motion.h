// Material motions: animated material colours, shininess, texture parameters, texture indices
// (flip-books) and UV offsets, written into a copy of the object whose animated materials are its
// own. Each frame the animated materials are restored from the base object, then the channels
// are applied.
//
// Channel subject: for texture-stage targets (0x1e00000) the low 16 bits are the material index
// and the high 16 bits the stage; for the others the whole word is the material index. Channels
// are sorted by material index. Target bits, first match wins:
//   0x100 skipped | 0xe00 diffuse r/g/b (0x200/0x400/0x800, all three: vector) | 0x1000 diffuse
//   alpha | 0xe000 specular r/g/b | 0x20000 shininess | 0x1c0000 ambient r/g/b | 0x200000 texture
//   index (constant keys) | 0x400000 texture parameter | 0x1800000 UV offset u/v (both: pair)
#pragma once

#include <cstdint>

struct XwMotion;
struct XwMotionChannel;
struct XwObject;

inline constexpr uint32_t XW_MOTION_MATERIAL = 0x10;

// 88 + 8 x materials + per animated material (every material without a motion) 132, + 4 with the
// user-profile word, + 64 per texture stage.
int32_t xwGetAnimatedMaterialsSize(const XwObject* object, const XwMotion* motion);
// The object header, its own material list, and own material data, colour block, blend block and
// stages for the animated materials; the rest stays the base object's. Nothing for a null pointer.
// The destination must lie in the arena.
void xwCopyAnimatedMaterials(void* destination, const XwObject* object, const XwMotion* motion);
// The effect runtime's material-motion work is the object copy with its own animated materials.
inline int32_t xwGetMaterialMotionWorkSize(const XwObject* object, const XwMotion* motion) { return xwGetAnimatedMaterialsSize(object, motion); }
inline void xwInitMaterialMotionWork(void* block, const XwObject* object, const XwMotion* motion) { xwCopyAnimatedMaterials(block, object, motion); }
// 1 when some channel's material part equals the index.
int32_t xwIsMaterialAnimated(int32_t material, const XwMotion* motion);
// Nothing unless the motion has the material kind and its wrap applies at the frame; otherwise
// restores the animated materials from the base and applies the channels at the wrapped frame.
void xwApplyMaterialMotion(XwObject* copy, const XwObject* base, const XwMotion* motion, float frame);
inline void xwEvalMaterialMotion(XwObject* work, const XwObject* base, const XwMotion* motion, float frame) { xwApplyMaterialMotion(work, base, motion, frame); }
// Bytes per key the material evaluators read for this channel (0 when none are read).
uint32_t xwMaterialChannelKeyStride(const XwMotionChannel* channel);
