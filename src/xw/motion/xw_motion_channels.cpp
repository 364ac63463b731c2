#include "xw/motion/xw_motion_channels.h"

#include <cstring>

#include "xw/motion/xw_motion_keys.h"
#include "xw/motion/xw_motion_wrap.h"

namespace {

uint32_t KeyKind(const XwMotionChannel* c) {
    return c->m_KeyWord & XW_KEY_KIND_MASK;
}

template <class K>
const K* Keys(const XwMotionChannel* c) {
    return static_cast<const K*>(xwChannelKeys(c));
}

// The vector of one axis bit (x first), or -1 for no axis.
int AxisOf(uint32_t bits, uint32_t x, uint32_t y, uint32_t z) {
    if (bits & x) return 0;
    if (bits & y) return 1;
    if (bits & z) return 2;
    return -1;
}

int32_t EvalVectorChannel(const XwMotionChannel* c, float frame, XwVector3* out, uint32_t all, uint32_t x,
                          uint32_t y, uint32_t z) {
    const uint32_t bits = c->m_Target & all;
    if (bits == all) {
        const auto* keys = Keys<XwKeyVector>(c);
        if (!keys) return 0;
        switch (KeyKind(c)) {
            case XW_KEY_LINEAR:
                return xwEvalVectorLinear(keys, c->m_KeyCount, frame, out);
            case XW_KEY_CONSTANT:
                return xwEvalVectorConstant(keys, c->m_KeyCount, frame, out);
            default:
                return 0;
        }
    }
    const int axis = AxisOf(bits, x, y, z);
    if (axis < 0) return 0;
    float v;
    if (!xwEvalFloatChannel(c, frame, &v)) return 0;
    (axis == 0 ? out->x : axis == 1 ? out->y : out->z) = v;
    return 1;
}

int32_t EvalSingleAngle(const XwMotionChannel* c, float frame, int32_t* angle, bool width16) {
    const uint32_t count = xwChannelKeys(c) ? c->m_KeyCount : 0;
    if (width16) {
        int16_t v;
        int32_t got;
        switch (KeyKind(c)) {
            case XW_KEY_LINEAR:
                got = xwEvalAngle16Linear(Keys<XwKeyAngle16>(c), count, frame, &v);
                break;
            case XW_KEY_CONSTANT:
                got = xwEvalAngle16Constant(Keys<XwKeyAngle16>(c), count, frame, &v);
                break;
            case XW_KEY_HERMITE:
                got = xwEvalAngle16Hermite(Keys<XwKeyAngle16Hermite>(c), count, frame, &v);
                break;
            default:
                // An unsupported kind still reports angles, writing none.
                return 1;
        }
        if (!got) return 0;
        *angle = v;
        return 1;
    }
    switch (KeyKind(c)) {
        case XW_KEY_LINEAR:
            return xwEvalAngleLinear(Keys<XwKeyAngle>(c), count, frame, angle);
        case XW_KEY_CONSTANT:
            return xwEvalAngleConstant(Keys<XwKeyAngle>(c), count, frame, angle);
        case XW_KEY_BEZIER:
            return xwEvalAngleBezier(Keys<XwKeyAngleBezier>(c), count, frame, angle);
        case XW_KEY_HERMITE:
            return xwEvalAngleHermite(Keys<XwKeyAngleHermite>(c), count, frame, angle);
        default:
            return 0;
    }
}

int32_t EvalThreeAngles(const XwMotionChannel* c, float frame, int32_t angles[3], XwQuaternion* quat,
                        uint32_t order, bool width16) {
    const uint32_t count = xwChannelKeys(c) ? c->m_KeyCount : 0;
    if (width16) {
        const auto* keys = Keys<XwKeyAngles16>(c);
        switch (KeyKind(c)) {
            case XW_KEY_LINEAR:
                return xwEvalAngles16Linear(keys, count, frame, angles);
            case XW_KEY_CONSTANT:
                return xwEvalAngles16Constant(keys, count, frame, angles);
            case XW_KEY_QUAT_LINEAR:
                return 2 * xwEvalAngles16QuatLinear(keys, count, frame, quat, order);
            case XW_KEY_QUAT_SLERP:
                return 2 * xwEvalAngles16QuatSlerp(keys, count, frame, quat, order);
            case XW_KEY_QUAT_SPLINE:
                return 2 * xwEvalAngles16QuatSpline(keys, count, frame, quat, order);
            default:
                return 0;
        }
    }
    const auto* keys = Keys<XwKeyAngles32>(c);
    switch (KeyKind(c)) {
        case XW_KEY_LINEAR:
            return xwEvalAngles32Linear(keys, count, frame, angles);
        case XW_KEY_CONSTANT:
            return xwEvalAngles32Constant(keys, count, frame, angles);
        case XW_KEY_QUAT_LINEAR:
            return 2 * xwEvalAngles32QuatLinear(keys, count, frame, quat, order);
        case XW_KEY_QUAT_SLERP:
            return 2 * xwEvalAngles32QuatSlerp(keys, count, frame, quat, order);
        case XW_KEY_QUAT_SPLINE:
            return 2 * xwEvalAngles32QuatSpline(keys, count, frame, quat, order);
        default:
            return 0;
    }
}

int32_t EvalQuaternionKeys(const XwMotionChannel* c, float frame, XwQuaternion* quat) {
    const auto* keys = Keys<XwKeyQuat>(c);
    const uint32_t count = keys ? c->m_KeyCount : 0;
    switch (KeyKind(c)) {
        case XW_KEY_CONSTANT:
            return 2 * xwEvalQuatConstant(keys, count, frame, quat);
        case XW_KEY_QUAT_LINEAR:
            return 2 * xwEvalQuatLinear(keys, count, frame, quat);
        case XW_KEY_QUAT_SLERP:
            return 2 * xwEvalQuatSlerp(keys, count, frame, quat);
        case XW_KEY_QUAT_SPLINE:
            return 2 * xwEvalQuatSpline(keys, count, frame, quat);
        default:
            return 0;
    }
}

}  // namespace

const void* xwChannelKeys(const XwMotionChannel* channel) {
    if (channel->m_KeyCount == 0) return nullptr;
    const void* keys = channel->m_Keys.get();
    if (reinterpret_cast<uintptr_t>(keys) % 4 != 0) return nullptr;
    return keys;
}

int32_t xwEvalFloatChannel(const XwMotionChannel* c, float frame, float* out) {
    const uint32_t count = xwChannelKeys(c) ? c->m_KeyCount : 0;
    switch (KeyKind(c)) {
        case XW_KEY_LINEAR:
            return xwEvalFloatLinear(Keys<XwKeyFloat>(c), count, frame, out);
        case XW_KEY_CONSTANT:
            return xwEvalFloatConstant(Keys<XwKeyFloat>(c), count, frame, out);
        case XW_KEY_BEZIER:
            return xwEvalFloatBezier(Keys<XwKeyFloatBezier>(c), count, frame, out);
        case XW_KEY_HERMITE:
            return xwEvalFloatHermite(Keys<XwKeyFloatHermite>(c), count, frame, out);
        default:
            return 0;
    }
}

int32_t xwEvalTranslationChannel(const XwMotionChannel* channel, float frame, XwVector3* out) {
    return EvalVectorChannel(channel, frame, out, XW_TARGET_TRANSLATION_MASK, 0x100, 0x200, 0x400);
}

int32_t xwEvalScaleChannel(const XwMotionChannel* channel, float frame, XwVector3* out) {
    return EvalVectorChannel(channel, frame, out, XW_TARGET_SCALE_MASK, 0x8000, 0x10000, 0x20000);
}

int32_t xwEvalRotationChannel(const XwMotionChannel* channel, float frame, int32_t angles[3],
                              XwQuaternion* quat, uint32_t order) {
    const bool width16 = (channel->m_Target & XW_TARGET_ANGLE_WIDTH_MASK) == XW_TARGET_ANGLE_16;
    switch (channel->m_Target & XW_TARGET_ROTATION_MASK) {
        case XW_TARGET_ANGLE_X:
            return EvalSingleAngle(channel, frame, &angles[0], width16);
        case XW_TARGET_ANGLE_Y:
            return EvalSingleAngle(channel, frame, &angles[1], width16);
        case XW_TARGET_ANGLE_Z:
            return EvalSingleAngle(channel, frame, &angles[2], width16);
        case XW_TARGET_ANGLES:
            return EvalThreeAngles(channel, frame, angles, quat, order, width16);
        case XW_TARGET_QUATERNION:
            return EvalQuaternionKeys(channel, frame, quat);
        default:
            return 0;
    }
}

void xwEvalMorphMotion(float* weights, const void* morph, const XwMotion* motion, float frame) {
    if (!(motion->m_Word & XW_MOTION_MORPH)) return;
    int32_t targets;
    std::memcpy(&targets, morph, sizeof targets);
    float local;
    const int32_t applies = xwWrapMotionFrame(&local, motion->m_Word, motion->m_Start, motion->m_End, frame);
    for (int32_t i = 0; i < targets; ++i) weights[i] = 0.0f;
    if (!applies) return;
    const XwMotionChannel* channels = motion->m_Channels.get();
    for (int32_t i = 0; i < motion->m_ChannelCount; ++i) {
        const XwMotionChannel& c = channels[i];
        if (!(c.m_Target & XW_TARGET_MORPH_ENABLE) || !(c.m_First <= local && local <= c.m_Last)) continue;
        // A subject outside the target set has no weight to write.
        if (c.m_Subject < 0 || c.m_Subject >= targets) continue;
        float channelFrame;
        if (!xwWrapMotionFrame(&channelFrame, c.m_KeyWord, c.m_WrapStart, c.m_WrapEnd, local)) continue;
        float v;
        if (xwEvalFloatChannel(&c, channelFrame, &v)) weights[c.m_Subject] = v;
    }
}
