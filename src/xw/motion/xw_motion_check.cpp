#include "xw/motion/xw_motion_check.h"

#include <algorithm>

#include "framework/base/vo_debug.h"
#include "xw/motion/xw_material_motion.h"

namespace {

uint32_t FloatStride(uint32_t kind) {
    switch (kind) {
        case XW_KEY_LINEAR:
        case XW_KEY_CONSTANT:
            return 8;
        case XW_KEY_BEZIER:
            return 24;
        case XW_KEY_HERMITE:
            return 16;
        default:
            return 0;
    }
}

uint32_t RotationStride(uint32_t target, uint32_t kind) {
    const bool width16 = (target & XW_TARGET_ANGLE_WIDTH_MASK) == XW_TARGET_ANGLE_16;
    const bool quatKind =
        kind == XW_KEY_QUAT_LINEAR || kind == XW_KEY_QUAT_SLERP || kind == XW_KEY_QUAT_SPLINE;
    switch (target & XW_TARGET_ROTATION_MASK) {
        case XW_TARGET_ANGLE_X:
        case XW_TARGET_ANGLE_Y:
        case XW_TARGET_ANGLE_Z:
            if (!width16) return FloatStride(kind);
            return (kind == XW_KEY_LINEAR || kind == XW_KEY_CONSTANT) ? 4 : kind == XW_KEY_HERMITE ? 12 : 0;
        case XW_TARGET_ANGLES:
            if (kind == XW_KEY_LINEAR || kind == XW_KEY_CONSTANT || quatKind) return width16 ? 8 : 16;
            return 0;
        case XW_TARGET_QUATERNION:
            return (kind == XW_KEY_CONSTANT || quatKind) ? 20 : 0;
        default:
            return 0;
    }
}

uint32_t AxisStride(uint32_t bits, uint32_t all, uint32_t kind) {
    if (bits == all) return (kind == XW_KEY_LINEAR || kind == XW_KEY_CONSTANT) ? 16 : 0;
    return bits ? FloatStride(kind) : 0;
}

bool Inside(const void* p, uint64_t bytes, const void* image, size_t size) {
    const auto a = reinterpret_cast<uintptr_t>(p), base = reinterpret_cast<uintptr_t>(image);
    return a >= base && a - base <= size && bytes <= size - (a - base) && a % 4 == 0;
}

}  // namespace

namespace {

uint32_t TargetKeyStride(const XwMotionChannel* c) {
    const uint32_t kind = c->m_KeyWord & XW_KEY_KIND_MASK;
    const uint32_t t = c->m_Target;
    if (t & XW_TARGET_ROTATION_MASK) return RotationStride(t, kind);
    if (t & XW_TARGET_TRANSLATION_MASK)
        return AxisStride(t & XW_TARGET_TRANSLATION_MASK, XW_TARGET_TRANSLATION_MASK, kind);
    if (t & XW_TARGET_SCALE_MASK) return AxisStride(t & XW_TARGET_SCALE_MASK, XW_TARGET_SCALE_MASK, kind);
    if (t & XW_TARGET_USER_MASK) {
        if (t & XW_TARGET_USER_INT)
            return (kind == XW_KEY_LINEAR || kind == XW_KEY_CONSTANT || kind == XW_KEY_EVENTS) ? 8 : 0;
        return FloatStride(kind);
    }
    if (t & XW_TARGET_VISIBILITY) return kind == XW_KEY_CONSTANT ? 8 : 0;
    return 0;
}

}  // namespace

uint32_t xwChannelKeyStride(const XwMotionChannel* c, uint32_t motionWord) {
    // A word may name several kinds, and each evaluator of a kind it names reads the keys in its
    // own layout: the keys must hold the widest.
    constexpr uint32_t kOwnLayouts = XW_MOTION_MATERIAL | XW_MOTION_MORPH;
    uint32_t stride = 0;
    if (motionWord & XW_MOTION_MATERIAL) stride = xwMaterialChannelKeyStride(c);
    if ((motionWord & XW_MOTION_MORPH) && (c->m_Target & XW_TARGET_MORPH_ENABLE))
        stride = std::max(stride, FloatStride(c->m_KeyWord & XW_KEY_KIND_MASK));
    const uint32_t targetKinds = XW_MOTION_NODE | XW_MOTION_CAMERA | XW_MOTION_LIGHT;
    if ((motionWord & targetKinds) || !(motionWord & kOwnLayouts)) stride = std::max(stride, TargetKeyStride(c));
    return stride;
}

int32_t xwValidateMotion(const XwMotion* motion, const void* image, size_t size) {
    if (motion->m_ChannelCount < 0) {
        VoPrintf("xwValidateMotion: negative channel count %d\n", motion->m_ChannelCount);
        return 0;
    }
    const XwMotionChannel* channels = motion->m_Channels.get();
    const uint64_t channelBytes = static_cast<uint64_t>(motion->m_ChannelCount) * sizeof(XwMotionChannel);
    if (motion->m_ChannelCount > 0 && !Inside(channels, channelBytes, image, size)) {
        VoPrintf("xwValidateMotion: %d channels do not fit in the image\n", motion->m_ChannelCount);
        return 0;
    }
    for (int32_t i = 0; i < motion->m_ChannelCount; ++i) {
        const XwMotionChannel& c = channels[i];
        const uint64_t bytes = static_cast<uint64_t>(c.m_KeyCount) * xwChannelKeyStride(&c, motion->m_Word);
        if (bytes != 0 && !Inside(c.m_Keys.get(), bytes, image, size)) {
            VoPrintf("xwValidateMotion: channel %d: %u keys do not fit in the image\n", i, c.m_KeyCount);
            return 0;
        }
    }
    return 1;
}
