// A light taking the light of a light motion, evaluated at the motion's frame.
#include <cmath>
#include <cstring>

#include "app/app_alloc.h"
#include "scenegfx/light/ka_light.h"
#include "scenegfx/math/ka_math_types.h"
#include "scenegfx/model/ka_model.h"
#include "xw/camera/xw_camera_motion.h"
#include "xw/math/xw_angle.h"

namespace {

// The work record the evaluated light is written into.
constexpr size_t kLightMotionWorkBytes = 144;
static_assert(sizeof(XwLightCopy) <= kLightMotionWorkBytes);

float MotionFloat(const uint8_t* d, uint32_t offset) {
    float v;
    std::memcpy(&v, d + offset, sizeof v);
    return v;
}

int32_t MotionInt(const uint8_t* d, uint32_t offset) {
    int32_t v;
    std::memcpy(&v, d + offset, sizeof v);
    return v;
}

KaVector MotionVector(const uint8_t* d, uint32_t offset) {
    return {MotionFloat(d, offset), MotionFloat(d, offset + 4), MotionFloat(d, offset + 8), 1.0f};
}

// The rotation of the angles at 40, 44 and 48 in the order word's sequence applied to (0, 0, 1).
KaVector MotionRotatedAxis(const uint8_t* d) {
    float sx, cx, sy, cy, sz, cz;
    xwSinCos(MotionInt(d, 40), &sx, &cx);
    xwSinCos(MotionInt(d, 44), &sy, &cy);
    xwSinCos(MotionInt(d, 48), &sz, &cz);
    switch (MotionInt(d, 36)) {
        case 1: return {sz * cy * sx + sy * cx, -cz * sx, cy * cx - sz * sy * sx, 1.0f};   // Ry Rz Rx
        case 4: return {sy * cx, -sx, cy * cx, 1.0f};                                      // Ry Rx Rz
        default: return {cz * sy * cx + sz * sx, sz * sy * cx - cz * sx, cy * cx, 1.0f};  // Rz Ry Rx
    }
}

}  // namespace

int32_t KaLight::ApplyMotion(KaLightMotion* motion) {
    if (motion == nullptr || !IsReady() || !motion->IsReady() || motion->GetLight() == nullptr) return 0;
    auto* work = static_cast<XwLightCopy*>(App_Alloc(kLightMotionWorkBytes));
    if (work == nullptr) return 0;
    std::memset(static_cast<void*>(work), 0, kLightMotionWorkBytes);
    xwApplyLightMotion(work, static_cast<const XwLightRecord*>(motion->GetLight()),
                       static_cast<const XwMotion*>(motion->GetLightMotionData()), motion->GetFrame());
    const uint8_t* d = work->m_Bytes;
    float colour[4];
    std::memcpy(colour, d + 4, sizeof colour);
    const float intensity = MotionFloat(d, 20);
    switch (work->m_Record.m_Type) {
        case 1: {
            const KaVector direction = MotionVector(d, 24);
            SetParallel(&direction, colour);
            break;
        }
        case 2: {
            const KaVector position = MotionVector(d, 24);
            SetPoint(&position, colour, MotionFloat(d, 36), MotionFloat(d, 40));
            break;
        }
        case 4: {
            const KaVector position = MotionVector(d, 24);
            const KaVector direction = MotionVector(d, 36);
            SetSpot(&position, &direction, colour, MotionFloat(d, 56), MotionFloat(d, 60), MotionInt(d, 48),
                    MotionInt(d, 52));
            break;
        }
        case 16: {
            const KaVector direction = MotionVector(d, 36).Sub(MotionVector(d, 24));
            SetParallel(&direction, colour);
            break;
        }
        case 32: {
            KaVector direction = MotionRotatedAxis(d);
            KaVecNormalize(&direction, nullptr);
            SetParallel(&direction, colour);
            break;
        }
        default: {
            // Type 8 (a spot by angles) leaves the light as it is; other types are unknown.
            const int32_t result = work->m_Record.m_Type == 8 ? 1 : 0;
            App_Free(work);
            return result;
        }
    }
    m_Record.intensity = intensity;
    App_Free(work);
    return 1;
}
