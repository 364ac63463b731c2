// Node flag bits read by the posing, chain and culling code.
#pragma once

#include <cstdint>

inline constexpr uint32_t XW_NODE_NO_TRANSLATION = 0x1;
inline constexpr uint32_t XW_NODE_NO_ROTATION = 0x2;
inline constexpr uint32_t XW_NODE_NO_SCALE = 0x4;
inline constexpr uint32_t XW_NODE_BIND_IDENTITY = 0x8;
inline constexpr uint32_t XW_NODE_ALWAYS_HIDDEN = 0x10;
inline constexpr uint32_t XW_NODE_HIDE_SUBTREE = 0x20;
inline constexpr uint32_t XW_NODE_BIND_TRANSLATION = 0x40;
inline constexpr uint32_t XW_NODE_BIND_RIGID = 0x80;
inline constexpr uint32_t XW_NODE_ORDER_MASK = 0xf00;
inline constexpr uint32_t XW_NODE_ORDER_YZX = 0x100;
inline constexpr uint32_t XW_NODE_ORDER_YXZ = 0x400;
inline constexpr uint32_t XW_NODE_BASE_ORIENTATION = 0x1000;
inline constexpr uint32_t XW_NODE_BASE_TRANSLATION = 0x2000;  // also the effector of a chain variant
inline constexpr uint32_t XW_NODE_AIM_ROOT = 0x4000;          // also the joint of a chain variant
inline constexpr uint32_t XW_NODE_THREE_ROOT = 0x8000;        // also the first joint of a chain variant
inline constexpr uint32_t XW_NODE_CHAIN_MIDDLE = 0x10000;
inline constexpr uint32_t XW_NODE_BEND = 0x20000;
inline constexpr uint32_t XW_NODE_RENORM_X = 0x40000;
inline constexpr uint32_t XW_NODE_RENORM_Y = 0x80000;
inline constexpr uint32_t XW_NODE_RENORM_Z = 0x100000;
inline constexpr uint32_t XW_NODE_CULL_BOX = 0x200000;
inline constexpr uint32_t XW_NODE_CULL_SPHERE = 0x400000;
inline constexpr uint32_t XW_NODE_VARIANT_AIM = 0x2000000;
inline constexpr uint32_t XW_NODE_VARIANT_THREE = 0x4000000;
inline constexpr uint32_t XW_NODE_VARIANT_HANDLE = 0x8000000;

// Nodes whose own angles start at zero under a motion.
inline constexpr uint32_t XW_NODE_CHAIN_ANGLES = XW_NODE_AIM_ROOT | XW_NODE_THREE_ROOT | XW_NODE_CHAIN_MIDDLE;
// Every chain bit: nodes without any of them are posed one by one.
inline constexpr uint32_t XW_NODE_CHAIN_ANY =
    XW_NODE_BASE_TRANSLATION | XW_NODE_AIM_ROOT | XW_NODE_THREE_ROOT | XW_NODE_CHAIN_MIDDLE | XW_NODE_BEND |
    XW_NODE_VARIANT_AIM | XW_NODE_VARIANT_THREE | XW_NODE_VARIANT_HANDLE;

inline bool xwNodeIsVariantHandle(uint32_t flags) {
    return (flags & XW_NODE_VARIANT_HANDLE) && (flags & (XW_NODE_VARIANT_AIM | XW_NODE_VARIANT_THREE));
}
