// Camera data of the model containers and the library's cameras: the type layouts, the view
// matrix of each type, the position-target-up form and the camera manipulations on that form.
//
// Camera data (every type starts with these 32 bytes):
//   0  u32      copied, not interpreted
//   4  i32      vertical field of view (65536 units per turn)
//   8  f32      aspect
//   12 f32      near
//   16 f32      far
//   20 3 x f32  position
// From byte 32, by type code:
//   255  (48 bytes) target, i32 roll at 44
//   383  (56 bytes) target, up vector at 44
//   639  (56 bytes) target, up target point at 44
//   3135 (48 bytes) i32 rotation order at 32 (0, 1 or 4), i32 angles x, y, z at 36
#pragma once

#include <cstddef>
#include <cstdint>

#include "framework/memory/ptr32.h"
#include "xw/math/xw_math_types.h"

inline constexpr uint32_t XW_CAMERA_TARGET_ROLL = 255;
inline constexpr uint32_t XW_CAMERA_TARGET_UP = 383;
inline constexpr uint32_t XW_CAMERA_TARGET_UP_POINT = 639;
inline constexpr uint32_t XW_CAMERA_ROTATION = 3135;
inline constexpr uint32_t XW_CAMERA_DATA_MAX = 56;

struct XwCameraCommon {
    uint32_t m_Word;       // 0
    int32_t m_Fovy;        // 4
    float m_Aspect;        // 8
    float m_Near;          // 12
    float m_Far;           // 16
    XwVector3 m_Position;  // 20
};
static_assert(sizeof(XwCameraCommon) == 32);

struct XwCameraTargetRoll {
    XwCameraCommon m_Common;  // 0
    XwVector3 m_Target;       // 32
    int32_t m_Roll;           // 44
};
static_assert(sizeof(XwCameraTargetRoll) == 48);

// Also the layout of type 639, whose m_Up is the up target point.
struct XwCameraTargetUp {
    XwCameraCommon m_Common;  // 0
    XwVector3 m_Target;       // 32
    XwVector3 m_Up;           // 44
};
static_assert(sizeof(XwCameraTargetUp) == 56);
static_assert(offsetof(XwCameraTargetUp, m_Up) == 44);

struct XwCameraRotation {
    XwCameraCommon m_Common;  // 0
    int32_t m_Order;          // 32
    int32_t m_Angles[3];      // 36
};
static_assert(sizeof(XwCameraRotation) == 48);

// A camera record of a container: type code and data.
struct XwCameraRecord {
    uint32_t m_Type;         // 0
    Ptr32<uint8_t> m_Data;   // 4
};
static_assert(sizeof(XwCameraRecord) == 8);

// 48 for types 255 and 3135, 56 for every other code.
uint32_t xwCameraDataSize(uint32_t type);

// View matrix by type; an unknown type leaves out untouched.
void xwCameraViewMatrix(XwMatrix* out, const XwCameraRecord* camera);
void xwCameraViewMatrixOf(XwMatrix* out, uint32_t type, const void* data);
void xwCameraLookAtUp(XwMatrix* out, const XwCameraTargetUp* data);
void xwCameraLookAtRoll(XwMatrix* out, const XwCameraTargetRoll* data);
void xwCameraLookAtUpPoint(XwMatrix* out, const XwCameraTargetUp* data);
void xwCameraRotationView(XwMatrix* out, const XwCameraRotation* data);
// Right-handed perspective of a camera; zeros for an unknown type.
void xwCameraProjectionMatrix(XwMatrix* out, const XwCameraRecord* camera);

// Any camera in the position-target-up form (an unknown type gives only the first 32 bytes).
void xwSetupCameraFromData(XwCameraTargetUp* out, const XwCameraRecord* camera);
void xwSetupCameraFromDataOf(XwCameraTargetUp* out, uint32_t type, const void* data);

// Manipulations of the position-target-up form (angles in library units).
void xwCameraTruck(XwCameraTargetUp* camera, float side, float up, float forward);
void xwCameraRoll(XwCameraTargetUp* camera, int32_t angle);
void xwCameraOrbitVertical(XwCameraTargetUp* camera, int32_t angle);
void xwCameraOrbitHorizontal(XwCameraTargetUp* camera, int32_t angle);
void xwCameraDolly(XwCameraTargetUp* camera, float amount);
void xwCameraDollyTarget(XwCameraTargetUp* camera, float amount);
void xwCameraDollyFlat(XwCameraTargetUp* camera, float amount);
void xwCameraTilt(XwCameraTargetUp* camera, int32_t angle);
void xwCameraOrbitUp(XwCameraTargetUp* camera, int32_t angle);
void xwCameraPan(XwCameraTargetUp* camera, int32_t angle);
