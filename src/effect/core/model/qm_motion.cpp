/*
 * Loads motion chunks and cameras from container images and samples camera motion. The node, morph
 * and material motions share one loader that finds, checks and records a chunk, while the camera
 * class first decides whether the container holds a camera or only a motion. The pointers kept
 * lead into the image. Evaluate then samples the camera at a frame and copies its placement and
 * lens values to the runtime camera.
 */
#include "effect/core/model/qm_motion.h"

#include <cstring>

#include "effect/core/model/qmx_xz_container.h"
#include "effect/core/qmx_camera.h"
#include "effect/core/qmx_heap.h"
#include "framework/base/vo_debug.h"
#include "framework/memory/arena.h"
#include "xw/camera/xw_camera.h"
#include "xw/camera/xw_camera_motion.h"
#include "xw/camera/xw_camera_motion_check.h"
#include "xw/motion/xw_motion_check.h"

namespace {

constexpr uint32_t kQmMotionEndsAtCount = 0x40000;
constexpr uint32_t kQmMotionLoopBits = 0x10000 | 0x20000;

// The copy through memcpy allows an offset that is not 4-aligned. The caller has to make sure that
// four bytes are there.
uint32_t QmMotionWord(const void* base, uint64_t offset) {
    uint32_t value;
    std::memcpy(&value, static_cast<const uint8_t*>(base) + offset, 4);
    return value;
}

// Runs before the library's validator, which reads through the pointer. The distance is widened to
// 64 bits so that adding the header size cannot wrap.
bool QmMotionInImage(const XwMotion* motion, const void* data, uint32_t size) {
    const auto* at = reinterpret_cast<const uint8_t*>(motion);
    return at >= static_cast<const uint8_t*>(data) &&
           uint64_t(at - static_cast<const uint8_t*>(data)) + sizeof(XwMotion) <= size;
}

bool QmCameraInImage(const XwCameraRecord* camera, const void* data, uint32_t size) {
    const auto* at = reinterpret_cast<const uint8_t*>(camera);
    // The record has to fit before m_Data and m_Type are read from it; the type then decides how
    // many data bytes must fit as well.
    if (uint64_t(at - static_cast<const uint8_t*>(data)) + sizeof(XwCameraRecord) > size) return false;
    const uint8_t* bytes = camera->m_Data.get();
    return bytes != nullptr && bytes >= static_cast<const uint8_t*>(data) &&
           uint64_t(bytes - static_cast<const uint8_t*>(data)) + xwCameraDataSize(camera->m_Type) <= size;
}

// Other containers (a camera resource may be "XMDM") are accepted and carry no chunk.
bool QmIsXzContainer(const void* data, uint32_t size) {
    return data != nullptr && size >= 4 && QmMotionWord(data, 0) == VoMakeTag("XZIF");
}

}  // namespace

int32_t QmLoadMotionChunk(QmxBase& owner, QmMotionChunk& chunk, QmxXzKind kind, void* data, uint32_t size) {
    // Cleared first, so each early exit leaves a null motion and end frame 0, even when an earlier
    // load had set them.
    chunk = {};
    if (!QmIsXzContainer(data, size)) return 0;
    void* found = nullptr;
    if (!QmxXzFind(kind, &found, nullptr, data, size)) {
        owner.AddFlags(QMX_FLAG_FAILED);
        return 0;
    }
    if (found == nullptr) return 0;
    auto* motion = static_cast<XwMotion*>(found);
    if (!QmMotionInImage(motion, data, size) || !xwValidateMotion(motion, data, size)) {
        owner.AddFlags(QMX_FLAG_FAILED);
        return 0;
    }
    chunk.motion = motion;
    chunk.endFrame = QmMotionEndFrame(motion);
    return 1;
}

// A count of 60 ends at frame 60 with flags 0x40000, but at 59 with flags 0 or 0x50000, because
// 0x10000 cancels the exception. The first 12 bytes of the chunk must be readable.
float QmMotionEndFrame(const void* motion) {
    const uint32_t flags = QmMotionWord(motion, 0);
    float count;
    std::memcpy(&count, static_cast<const uint8_t*>(motion) + 8, 4);
    if ((flags & kQmMotionEndsAtCount) != 0 && (flags & kQmMotionLoopBits) == 0) return count;
    return count - 1.0f;
}

int32_t QmCameraMotionBase::LoadFromData(void*, uint32_t) {
    return 0;
}

float QmCameraMotionBase::GetEndFrame() const {
    return 0.0f;
}

int32_t QmCameraMotionBase::Evaluate(QmxCamera*, float) {
    return 0;
}

int32_t QmCameraMotion::LoadFromData(void* data, uint32_t size) {
    m_Motion = nullptr;
    m_Camera = nullptr;
    m_EndFrame = 0.0f;
    // A container of another kind counts as loaded, with nothing kept; Evaluate then returns 0 and
    // leaves the runtime camera as it was.
    if (!QmIsXzContainer(data, size)) return 1;
    // A motion-only container opens its chunk list with the "XZMO" chunk (offset 32 of a
    // container with a 32-byte info chunk).
    const uint64_t firstChunk = size >= 24 ? QmMotionWord(data, 12) : size;
    // An image under 24 bytes has firstChunk equal to its size, so this test fails and the camera
    // search runs. The 64-bit sum keeps a large offset from wrapping back into range.
    const bool motionOnly = firstChunk + 4 <= size && QmMotionWord(data, firstChunk) == VoMakeTag("XZMO");
    void* camera = nullptr;
    void* motion = nullptr;
    const int32_t read = motionOnly ? QmxXzFind(QmxXzKind::Motion, &motion, nullptr, data, size)
                                    : QmxXzFind(QmxXzKind::CameraMotion, &camera, &motion, data, size);
    if (!read) {
        AddFlags(QMX_FLAG_FAILED);
        return 0;
    }
    auto* record = static_cast<XwCameraRecord*>(camera);
    auto* chunk = static_cast<XwMotion*>(motion);
    if (record != nullptr && !QmCameraInImage(record, data, size)) {
        VoPrintError("QmCameraMotion: the camera data lies outside the container");
        AddFlags(QMX_FLAG_FAILED);
        return 0;
    }
    if (chunk != nullptr && (!QmMotionInImage(chunk, data, size) || !xwValidateCameraMotion(chunk, data, size, false))) {
        AddFlags(QMX_FLAG_FAILED);
        return 0;
    }
    // Assigned only after both checks, so a failed load keeps the cleared members from the top. A
    // motion-only container leaves m_Camera null but still sets the end frame.
    m_Camera = record;
    m_Motion = chunk;
    if (chunk != nullptr) m_EndFrame = QmMotionEndFrame(chunk);
    return 1;
}

int32_t QmCameraMotion::Evaluate(QmxCamera* camera, float frame) {
    if (m_Camera == nullptr || camera == nullptr) return 0;
    // The scratch copy comes from the work heap; a host without one evaluates on the stack.
    XwCameraCopy local;
    auto* block = static_cast<XwCameraCopy*>(QmxWorkAlloc(sizeof(XwCameraCopy), 16, __FILE__, __LINE__));
    XwCameraCopy* scratch = block != nullptr ? block : &local;
    xwEvalCameraMotion(scratch, m_Camera, m_Motion, frame);
    XwCameraTargetUp desc;
    xwSetupCameraFromDataOf(&desc, scratch->m_Record.m_Type, scratch->m_Bytes);
    // The two points get w = 1 and the up direction w = 0, so a translation would move the points
    // but not the direction.
    const QmxVector position = {desc.m_Common.m_Position.x, desc.m_Common.m_Position.y,
                                desc.m_Common.m_Position.z, 1.0f};
    const QmxVector target = {desc.m_Target.x, desc.m_Target.y, desc.m_Target.z, 1.0f};
    const QmxVector up = {desc.m_Up.x, desc.m_Up.y, desc.m_Up.z, 0.0f};
    camera->SetPositionVec(&position);
    camera->SetTargetVec(&target);
    // The rotation vector carries the up direction; QmObjectCameraView reads it back as such.
    camera->SetRotationVec(&up);
    camera->m_FieldOfView = desc.m_Common.m_Fovy;
    camera->m_Aspect = desc.m_Common.m_Aspect;
    camera->m_Near = desc.m_Common.m_Near;
    camera->m_Far = desc.m_Common.m_Far;
    // The lens fields are written directly, so the flags that announce the change are raised by
    // hand.
    camera->m_ProjectionDirty = 1;
    camera->m_Changed = 1;
    // A null block means the stack copy was used, and there is nothing to free.
    if (block != nullptr) QmxWorkFree(block, __FILE__, __LINE__);
    return 1;
}
