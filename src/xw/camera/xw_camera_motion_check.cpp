#include "xw/camera/xw_camera_motion_check.h"

#include <cmath>

#include "framework/base/vo_debug.h"
#include "xw/motion/xw_motion_check.h"

namespace {

uint32_t CameraFloatStride(uint32_t kind) {
    switch (kind) {
        case XW_KEY_LINEAR:
        case XW_KEY_CONSTANT: return 8;
        case XW_KEY_BEZIER: return 24;
        case XW_KEY_HERMITE: return 16;
        default: return 0;
    }
}

// Vector keys when the whole group is set, else float keys of one component.
uint32_t GroupStride(uint32_t target, uint32_t group, uint32_t kind) {
    if ((target & group) == group) return kind == XW_KEY_LINEAR || kind == XW_KEY_CONSTANT ? 16 : 0;
    return CameraFloatStride(kind);
}

uint32_t AngleStride(uint32_t target, uint32_t kind) {
    if (target & 0x8) return CameraFloatStride(kind);
    if (target & 0x10) {
        if (kind == XW_KEY_LINEAR || kind == XW_KEY_CONSTANT) return 4;
        return kind == XW_KEY_HERMITE ? 12 : 0;
    }
    return 0;
}

bool CameraKeysInside(const void* p, uint64_t bytes, const void* image, size_t size) {
    const auto a = reinterpret_cast<uintptr_t>(p), base = reinterpret_cast<uintptr_t>(image);
    return a >= base && a - base <= size && bytes <= size - (a - base) && a % 4 == 0;
}

}  // namespace

uint32_t xwCameraChannelKeyStride(const XwMotionChannel* c, bool light) {
    const uint32_t t = c->m_Target;
    const uint32_t kind = c->m_KeyWord & XW_KEY_KIND_MASK;
    XwMotionChannel rotation = *c;
    rotation.m_Target = t & (0x7800 | 0x1c);  // the node evaluator's own rotation layouts
    if (light) {
        if (t & 0xe00000) return GroupStride(t, 0xe00000, kind);
        if (t & 0x2000000) return CameraFloatStride(kind);
        if (t & 0x700) return GroupStride(t, 0x700, kind);
        if (t & 0xc000000) return CameraFloatStride(kind);
        if (t & 0x1c0000) return GroupStride(t, 0x1c0000, kind);
        if (t & 0x30000000) return AngleStride(t, kind);
        if (t & 0x7800) return xwChannelKeyStride(&rotation, 0);
        if (t & 0xc0000000) return CameraFloatStride(kind);
        return 0;
    }
    if (t & 0x700) return GroupStride(t, 0x700, kind);
    if (t & 0x7800) return xwChannelKeyStride(&rotation, 0);
    if (t & 0x1c0000) return GroupStride(t, 0x1c0000, kind);
    if (t & 0x10000000) return AngleStride(t, kind);
    if (t & 0x200000) return AngleStride(t, kind);
    if (t & 0x1c00000) return GroupStride(t, 0x1c00000, kind);
    if (t & 0xe000000) return GroupStride(t, 0xe000000, kind);
    if (t & 0xe0000000) return CameraFloatStride(kind);
    return 0;
}

int32_t xwValidateCameraMotion(const XwMotion* motion, const void* image, size_t size, bool light) {
    if (!CameraKeysInside(motion, sizeof *motion, image, size)) {
        VoPrintf("xwValidateCameraMotion: the motion record lies outside the image\n");
        return 0;
    }
    if (!std::isfinite(motion->m_Start) || !std::isfinite(motion->m_End) || motion->m_Start > motion->m_End) {
        VoPrintf("xwValidateCameraMotion: bad frame range %f to %f\n", motion->m_Start, motion->m_End);
        return 0;
    }
    if (motion->m_ChannelCount < 0) {
        VoPrintf("xwValidateCameraMotion: negative channel count %d\n", motion->m_ChannelCount);
        return 0;
    }
    const XwMotionChannel* channels = motion->m_Channels.get();
    const uint64_t channelBytes = static_cast<uint64_t>(motion->m_ChannelCount) * sizeof(XwMotionChannel);
    if (motion->m_ChannelCount > 0 && !CameraKeysInside(channels, channelBytes, image, size)) {
        VoPrintf("xwValidateCameraMotion: %d channels do not fit in the image\n", motion->m_ChannelCount);
        return 0;
    }
    for (int32_t i = 0; i < motion->m_ChannelCount; ++i) {
        const XwMotionChannel& c = channels[i];
        const uint64_t bytes = static_cast<uint64_t>(c.m_KeyCount) * xwCameraChannelKeyStride(&c, light);
        if (bytes != 0 && !CameraKeysInside(c.m_Keys.get(), bytes, image, size)) {
            VoPrintf("xwValidateCameraMotion: channel %d: %u keys do not fit in the image\n", i, c.m_KeyCount);
            return 0;
        }
    }
    return 1;
}
