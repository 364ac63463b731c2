// Camera and light motions: the evaluated copy of a camera or light with the motion's channels
// applied at a frame.
//
// Light data (type 1 parallel, 2 point, 4 spot at a target point, 8 spot by angles, 16 parallel
// at a target point, 32 parallel by angles; 36 bytes for type 1, 44 for 2, 64 for 4, 68 others):
//   0 u32 not animated; 4 colour r, g, b; 16 alpha (not animated); 20 intensity;
//   24 3 x f32 direction (type 1) or position;
//   type 2: fall-off start, end at 36, 40
//   types 4, 16: target point at 36; 48, 52 cone angles (4) or extra values (16); fall-off at 56, 60
//   types 8, 32: rotation order at 36, angles at 40; 52, 56 cone angles (8) or extra values (32);
//                fall-off at 60, 64
#pragma once

#include <cstdint>

#include "xw/camera/xw_camera.h"
#include "xw/motion/xw_motion_data.h"

inline constexpr uint32_t XW_LIGHT_DATA_MAX = 68;

struct XwLightRecord {
    uint32_t m_Type;        // 0
    Ptr32<uint8_t> m_Data;  // 4
};
static_assert(sizeof(XwLightRecord) == 8);

// An evaluated copy: the record, then the data it points at (when the copy lies in the arena;
// m_Bytes is the data either way).
struct XwCameraCopy {
    XwCameraRecord m_Record;
    uint8_t m_Bytes[XW_CAMERA_DATA_MAX];
};
struct XwLightCopy {
    XwLightRecord m_Record;
    uint8_t m_Bytes[XW_LIGHT_DATA_MAX];
};

uint32_t xwLightDataSize(uint32_t type);

// Copies the camera into out and applies the motion when it is a camera motion whose wrap
// applies at frame. A null motion only copies.
void xwEvalCameraMotion(XwCameraCopy* out, const XwCameraRecord* camera, const XwMotion* motion, float frame);
void xwEvalCameraMotionOf(uint8_t out[XW_CAMERA_DATA_MAX], uint32_t type, const void* data, const XwMotion* motion,
                          float frame);
// The same for lights, with the light motion kind.
void xwApplyLightMotion(XwLightCopy* out, const XwLightRecord* light, const XwMotion* motion, float frame);

// Angles of a quaternion in a camera rotation order (0, 1 or 4).
void xwCameraQuatToAngles(int32_t out[3], const XwQuaternion* q, int32_t order);
