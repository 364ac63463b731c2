#include "xw/camera/xw_camera_motion.h"

#include <cmath>
#include <cstring>

#include "xw/math/xw_matrix.h"
#include "xw/motion/xw_motion_channels.h"
#include "xw/motion/xw_motion_keys.h"
#include "xw/motion/xw_motion_wrap.h"

namespace {

float GetF(const uint8_t* d, uint32_t at) {
    float v;
    std::memcpy(&v, d + at, sizeof v);
    return v;
}
void PutF(uint8_t* d, uint32_t at, float v) { std::memcpy(d + at, &v, sizeof v); }
int32_t GetI(const uint8_t* d, uint32_t at) {
    int32_t v;
    std::memcpy(&v, d + at, sizeof v);
    return v;
}
void PutI(uint8_t* d, uint32_t at, int32_t v) { std::memcpy(d + at, &v, sizeof v); }
XwVector3 GetV(const uint8_t* d, uint32_t at) { return {GetF(d, at), GetF(d, at + 4), GetF(d, at + 8)}; }
void PutV(uint8_t* d, uint32_t at, const XwVector3& v) {
    PutF(d, at, v.x);
    PutF(d, at + 4, v.y);
    PutF(d, at + 8, v.z);
}

uint32_t CameraKeyKind(const XwMotionChannel* c) { return c->m_KeyWord & XW_KEY_KIND_MASK; }

// Vector keys when all three bits of the group are set, else float keys for the component of the
// lowest set bit.
void EvalGroupVector(const XwMotionChannel* c, float frame, uint32_t x, uint32_t y, uint32_t z, XwVector3* v) {
    const uint32_t bits = c->m_Target & (x | y | z);
    if (bits == (x | y | z)) {
        const auto* keys = static_cast<const XwKeyVector*>(xwChannelKeys(c));
        if (keys == nullptr) return;
        if (CameraKeyKind(c) == XW_KEY_LINEAR) xwEvalVectorLinear(keys, c->m_KeyCount, frame, v);
        else if (CameraKeyKind(c) == XW_KEY_CONSTANT) xwEvalVectorConstant(keys, c->m_KeyCount, frame, v);
        return;
    }
    float value;
    if (!xwEvalFloatChannel(c, frame, &value)) return;
    if (bits & x) v->x = value;
    else if (bits & y) v->y = value;
    else if (bits & z) v->z = value;
}

// 32-bit angle keys with target bit 0x8, 16-bit keys (sign-extended) with 0x10, else nothing.
void EvalAngle(const XwMotionChannel* c, float frame, int32_t* angle) {
    const void* keys = xwChannelKeys(c);
    const uint32_t count = keys != nullptr ? c->m_KeyCount : 0;
    if (c->m_Target & 0x8) {
        const auto* k = static_cast<const XwKeyAngle*>(keys);
        switch (CameraKeyKind(c)) {
            case XW_KEY_LINEAR: xwEvalAngleLinear(k, count, frame, angle); break;
            case XW_KEY_CONSTANT: xwEvalAngleConstant(k, count, frame, angle); break;
            case XW_KEY_BEZIER: xwEvalAngleBezier(static_cast<const XwKeyAngleBezier*>(keys), count, frame, angle); break;
            case XW_KEY_HERMITE:
                xwEvalAngleHermite(static_cast<const XwKeyAngleHermite*>(keys), count, frame, angle);
                break;
            default: break;
        }
    } else if (c->m_Target & 0x10) {
        int16_t v;
        int32_t got = 0;
        const auto* k = static_cast<const XwKeyAngle16*>(keys);
        switch (CameraKeyKind(c)) {
            case XW_KEY_LINEAR: got = xwEvalAngle16Linear(k, count, frame, &v); break;
            case XW_KEY_CONSTANT: got = xwEvalAngle16Constant(k, count, frame, &v); break;
            case XW_KEY_HERMITE:
                got = xwEvalAngle16Hermite(static_cast<const XwKeyAngle16Hermite*>(keys), count, frame, &v);
                break;
            default: break;
        }
        if (got) *angle = v;
    }
}

void EvalFloat(const XwMotionChannel* c, float frame, float* value) {
    float v;
    if (xwEvalFloatChannel(c, frame, &v)) *value = v;
}

// Calls visit(channel, local frame) for each channel that applies at the motion frame.
template <class Visit>
void ForEachChannel(const XwMotion* motion, uint32_t kind, float frame, Visit visit) {
    float sampled;
    if (!(motion->m_Word & kind) || !xwWrapMotionFrame(&sampled, motion->m_Word, motion->m_Start, motion->m_End, frame))
        return;
    const XwMotionChannel* channels = motion->m_Channels.get();
    if (channels == nullptr) return;
    for (int32_t i = 0; i < motion->m_ChannelCount; ++i) {
        const XwMotionChannel* c = &channels[i];
        if (!(c->m_First <= sampled && sampled <= c->m_Last)) continue;
        float local;
        if (!xwWrapMotionFrame(&local, c->m_KeyWord, c->m_WrapStart, c->m_WrapEnd, sampled)) continue;
        visit(c, local);
    }
}

struct CameraValues {
    int32_t fovy, roll, order;
    float aspect, nearZ, farZ;
    XwVector3 position, target, up, upPoint;
    int32_t angles[3];
    XwQuaternion quat;
    bool quatLast;
};

int32_t Atan2Units(float y, float x) { return static_cast<int32_t>(std::atan2(y, x) * XW_RAD_TO_ANGLE); }
int32_t AsinUnits(float v) { return static_cast<int32_t>(std::asin(v) * XW_RAD_TO_ANGLE); }

}  // namespace

void xwCameraQuatToAngles(int32_t out[3], const XwQuaternion* q, int32_t order) {
    XwMatrix m;
    xwMatrixRotationQuaternion(&m, q);
    // R(i, j): row i, column j in the column-vector reading.
    auto R = [&m](int i, int j) { return m.m[j * 4 + i]; };
    constexpr int32_t kLimit = 16382;
    int32_t x, y, z;
    if (order == 1) {
        z = AsinUnits(R(1, 0));
        if (z > kLimit || z < -kLimit) {
            x = 0;
            y = Atan2Units(R(2, 1), R(2, 2));
            if (z < 0) y = -y;
        } else {
            x = Atan2Units(-R(1, 2), R(1, 1));
            y = Atan2Units(-R(2, 0), R(0, 0));
        }
    } else if (order == 4) {
        x = AsinUnits(-R(1, 2));
        if (x > kLimit || x < -kLimit) {
            z = 0;
            y = x > 0 ? Atan2Units(R(0, 1), R(0, 0)) : Atan2Units(-R(0, 1), R(0, 0));
        } else {
            y = Atan2Units(R(0, 2), R(2, 2));
            z = Atan2Units(R(1, 0), R(1, 1));
        }
    } else {
        y = AsinUnits(-R(2, 0));
        if (y > kLimit || y < -kLimit) {
            x = 0;
            z = Atan2Units(-R(0, 1), R(1, 1));
        } else {
            x = Atan2Units(R(2, 1), R(2, 2));
            z = Atan2Units(R(1, 0), R(0, 0));
        }
    }
    out[0] = x;
    out[1] = y;
    out[2] = z;
}

void xwEvalCameraMotionOf(uint8_t out[XW_CAMERA_DATA_MAX], uint32_t type, const void* data, const XwMotion* motion,
                          float frame) {
    std::memset(out, 0, XW_CAMERA_DATA_MAX);
    if (data == nullptr) return;
    std::memcpy(out, data, xwCameraDataSize(type));
    if (motion == nullptr) return;

    CameraValues v{};
    v.fovy = GetI(out, 4);
    v.aspect = GetF(out, 8);
    v.nearZ = GetF(out, 12);
    v.farZ = GetF(out, 16);
    v.position = GetV(out, 20);
    v.up = v.upPoint = {0.0f, 1.0f, 0.0f};
    if (type == XW_CAMERA_ROTATION) {
        v.order = GetI(out, 32);
        for (int i = 0; i < 3; ++i) v.angles[i] = GetI(out, 36 + 4 * i);
    } else {
        v.target = GetV(out, 32);
        if (type == XW_CAMERA_TARGET_ROLL) v.roll = GetI(out, 44);
        if (type == XW_CAMERA_TARGET_UP) v.up = GetV(out, 44);
        if (type == XW_CAMERA_TARGET_UP_POINT) v.upPoint = GetV(out, 44);
    }
    const uint32_t rotationOrder = v.order == 1 ? 0x100u : v.order == 4 ? 0x400u : 0u;

    ForEachChannel(motion, XW_MOTION_CAMERA, frame, [&](const XwMotionChannel* c, float local) {
        const uint32_t t = c->m_Target;
        if (t & 0x700) {
            xwEvalTranslationChannel(c, local, &v.position);
        } else if (t & 0x7800) {
            const int32_t got = xwEvalRotationChannel(c, local, v.angles, &v.quat, rotationOrder);
            if (got != 0) v.quatLast = got == 2;
        } else if (t & 0x1c0000) {
            EvalGroupVector(c, local, 0x40000, 0x80000, 0x100000, &v.target);
        } else if (t & 0x10000000) {
            EvalAngle(c, local, &v.fovy);
        } else if (t & 0x200000) {
            EvalAngle(c, local, &v.roll);
        } else if (t & 0x1c00000) {
            EvalGroupVector(c, local, 0x400000, 0x800000, 0x1000000, &v.upPoint);
        } else if (t & 0xe000000) {
            EvalGroupVector(c, local, 0x2000000, 0x4000000, 0x8000000, &v.up);
        } else if (t & 0x20000000) {
            EvalFloat(c, local, &v.nearZ);
        } else if (t & 0x40000000) {
            EvalFloat(c, local, &v.farZ);
        } else if (t & 0x80000000) {
            EvalFloat(c, local, &v.aspect);
        }
    });

    PutI(out, 4, v.fovy);
    PutF(out, 8, v.aspect);
    PutF(out, 12, v.nearZ);
    PutF(out, 16, v.farZ);
    PutV(out, 20, v.position);
    switch (type) {
        case XW_CAMERA_TARGET_UP:
            PutV(out, 32, v.target);
            PutV(out, 44, v.up);
            break;
        case XW_CAMERA_TARGET_ROLL:
            PutV(out, 32, v.target);
            PutI(out, 44, v.roll);
            break;
        case XW_CAMERA_TARGET_UP_POINT:
            PutV(out, 32, v.target);
            PutV(out, 44, v.upPoint);
            break;
        case XW_CAMERA_ROTATION:
            if (v.quatLast) xwCameraQuatToAngles(v.angles, &v.quat, v.order);
            for (int i = 0; i < 3; ++i) PutI(out, 36 + 4 * i, v.angles[i]);
            break;
        default:
            break;
    }
}

void xwEvalCameraMotion(XwCameraCopy* out, const XwCameraRecord* camera, const XwMotion* motion, float frame) {
    out->m_Record.m_Type = camera->m_Type;
    xwEvalCameraMotionOf(out->m_Bytes, camera->m_Type, camera->m_Data.get(), motion, frame);
    if (!out->m_Record.m_Data.trySet(out->m_Bytes)) out->m_Record.m_Data = nullptr;
}

uint32_t xwLightDataSize(uint32_t type) {
    switch (type) {
        case 1: return 36;
        case 2: return 44;
        case 4: return 64;
        default: return 68;
    }
}

namespace {

struct LightValues {
    XwVector3 colour, vector, target;
    float intensity, falloffStart, falloffEnd, extra[2];
    int32_t cone[2], angles[3];
};

// Byte offsets of the fields a light type has, 0 where it lacks one.
struct LightLayout {
    uint32_t falloff, target, cones, extras, angles;
};

LightLayout LightLayoutOf(uint32_t type) {
    switch (type) {
        case 2: return {36, 0, 0, 0, 0};
        case 4: return {56, 36, 48, 0, 0};
        case 8: return {60, 0, 52, 0, 40};
        case 16: return {56, 36, 0, 48, 0};
        case 32: return {60, 0, 0, 52, 40};
        default: return {0, 0, 0, 0, 0};
    }
}

}  // namespace

void xwApplyLightMotion(XwLightCopy* out, const XwLightRecord* light, const XwMotion* motion, float frame) {
    uint8_t* d = out->m_Bytes;
    std::memset(d, 0, XW_LIGHT_DATA_MAX);
    out->m_Record.m_Type = light->m_Type;
    if (!out->m_Record.m_Data.trySet(d)) out->m_Record.m_Data = nullptr;
    const uint8_t* source = light->m_Data.get();
    if (source == nullptr) return;
    std::memcpy(d, source, xwLightDataSize(light->m_Type));
    if (motion == nullptr) return;

    const LightLayout at = LightLayoutOf(light->m_Type);
    LightValues v{};
    v.colour = GetV(d, 4);
    v.intensity = GetF(d, 20);
    v.vector = GetV(d, 24);
    if (at.falloff) v.falloffStart = GetF(d, at.falloff), v.falloffEnd = GetF(d, at.falloff + 4);
    if (at.target) v.target = GetV(d, at.target);
    if (at.cones) v.cone[0] = GetI(d, at.cones), v.cone[1] = GetI(d, at.cones + 4);
    if (at.extras) v.extra[0] = GetF(d, at.extras), v.extra[1] = GetF(d, at.extras + 4);
    const uint32_t order = at.angles ? static_cast<uint32_t>(GetI(d, 36)) : 0u;
    if (at.angles)
        for (int i = 0; i < 3; ++i) v.angles[i] = GetI(d, at.angles + 4 * i);

    ForEachChannel(motion, XW_MOTION_LIGHT, frame, [&](const XwMotionChannel* c, float local) {
        const uint32_t t = c->m_Target;
        if (t & 0xe00000) {
            EvalGroupVector(c, local, 0x200000, 0x400000, 0x800000, &v.colour);
        } else if (t & 0x2000000) {
            EvalFloat(c, local, &v.intensity);
        } else if (t & 0x700) {
            xwEvalTranslationChannel(c, local, &v.vector);
        } else if (t & 0x4000000) {
            EvalFloat(c, local, &v.falloffStart);
        } else if (t & 0x8000000) {
            EvalFloat(c, local, &v.falloffEnd);
        } else if (t & 0x1c0000) {
            EvalGroupVector(c, local, 0x40000, 0x80000, 0x100000, &v.target);
        } else if (t & 0x10000000) {
            EvalAngle(c, local, &v.cone[0]);
        } else if (t & 0x20000000) {
            EvalAngle(c, local, &v.cone[1]);
        } else if (t & 0x7800) {
            XwQuaternion unused;
            xwEvalRotationChannel(c, local, v.angles, &unused, order);
        } else if (t & 0x40000000) {
            EvalFloat(c, local, &v.extra[0]);
        } else if (t & 0x80000000) {
            EvalFloat(c, local, &v.extra[1]);
        }
    });

    PutV(d, 4, v.colour);
    PutF(d, 20, v.intensity);
    PutV(d, 24, v.vector);
    if (at.falloff) PutF(d, at.falloff, v.falloffStart), PutF(d, at.falloff + 4, v.falloffEnd);
    if (at.target) PutV(d, at.target, v.target);
    if (at.cones) PutI(d, at.cones, v.cone[0]), PutI(d, at.cones + 4, v.cone[1]);
    if (at.extras) PutF(d, at.extras, v.extra[0]), PutF(d, at.extras + 4, v.extra[1]);
    if (at.angles)
        for (int i = 0; i < 3; ++i) PutI(d, at.angles + 4 * i, v.angles[i]);
}
