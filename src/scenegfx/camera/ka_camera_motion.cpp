#include "scenegfx/camera/ka_camera_motion.h"

#include "scenegfx/container/ka_xw_container.h"
#include "scenegfx/ka_report_error.h"
#include "xw/camera/xw_camera.h"
#include "xw/camera/xw_camera_motion_check.h"
#include "xw/motion/xw_motion_data.h"

bool KaCameraRecordInBlock(const void* record, const void* block, size_t blockSize) {
    const auto* start = static_cast<const uint8_t*>(block);
    const auto* at = static_cast<const uint8_t*>(record);
    if (record == nullptr || at < start || static_cast<uint64_t>(at - start) + sizeof(XwCameraRecord) > blockSize)
        return false;
    const auto* camera = static_cast<const XwCameraRecord*>(record);
    const auto* data = camera->m_Data.get();
    return data != nullptr && data >= start &&
           static_cast<uint64_t>(data - start) + xwCameraDataSize(camera->m_Type) <= blockSize;
}

KaCameraMotion::KaCameraMotion(const void* data) : KaContainer(data) {
    Find(false, GetDataBlock() != nullptr ? DataBlockSize(GetDataBlock()) : 0);
}

KaCameraMotion::KaCameraMotion(const void* data, size_t size)
    : KaContainer(data, size <= UINT32_MAX ? DataBlockSizeChecked(data, static_cast<uint32_t>(size)) : 0) {
    Find(true, GetDataBlock() != nullptr ? DataBlockSize(GetDataBlock()) : 0);
}

void KaCameraMotion::Find(bool checked, size_t blockSize) {
    SetTag(KA_TAG_CAMERA_MOTION);
    void* block = GetDataBlock();
    if (IsFailed() || block == nullptr) {
        KaReportError(3, 76);
        AddFlags(VO_FLAG_FAILED);
        return;
    }
    void* camera = nullptr;
    void* motion = nullptr;
    if (checked) {
        if (!KaXwFindCameraChecked(&camera, &motion, block, blockSize) ||
            !KaCameraRecordInBlock(camera, block, blockSize) || motion == nullptr ||
            !xwValidateCameraMotion(static_cast<const XwMotion*>(motion), block, blockSize, false)) {
            KaReportError(3, 76);
            AddFlags(VO_FLAG_FAILED);
            return;
        }
    } else {
        KaXwFindCamera(&camera, &motion, block);
    }
    m_Camera = static_cast<const XwCameraRecord*>(camera);
    m_Motion = static_cast<const XwMotion*>(motion);
    AddFlags(VO_FLAG_READY);
}

float KaCameraMotion::GetStartFrame() const { return IsReady() && m_Motion != nullptr ? m_Motion->m_Start : 0.0f; }

float KaCameraMotion::GetEndFrame() const { return IsReady() && m_Motion != nullptr ? m_Motion->m_End : 0.0f; }
