/*
 * Builds the list of camera motion records from a constant source table and finds the current
 * motion in it by bank and data number. CameraIndex_RegisterAll fills the list, and the lookups
 * for the current motion all go through CameraIndex_FindCurrent. Record and name pointers given
 * out hold only until the next registration, which empties the list.
 */
#include "scene/camera/camera_index.h"

#include <cstdio>
#include <vector>

#include "game/game_log.h"
#include "scene/camera/cam_ctrl_services.h"
#include "scene/camera/camera_index_records.h"

namespace {

std::vector<CameraIndexInfo>& CameraIndexRecords() {
    static std::vector<CameraIndexInfo> records;
    return records;
}

// Hands out GlobalIdx; lives as long as the program.
int32_t g_CameraIndexCounter = 0;

}  // namespace

void CameraIndex_RegisterAll() {
    std::vector<CameraIndexInfo>& records = CameraIndexRecords();
    records.clear();
    for (const CameraIndexSource& source : kCameraIndexSources) {
        CameraIndexInfo info{};
        // The counter outlives the clear above: registering three records twice numbers the second
        // set 3 to 5, while their positions in the list start at 0 again.
        info.GlobalIdx = g_CameraIndexCounter++;
        info.BankNo = source.bank;
        info.DataNo = source.data;
        // Longer names are cut to fit, 31 characters here and 127 below, and stay terminated.
        std::snprintf(info.BankName, sizeof info.BankName, "%s", source.bankName);
        std::snprintf(info.DataName, sizeof info.DataName, "%s", source.dataName);
        records.push_back(info);
        GameLog_CameraIndex(info.GlobalIdx, info.BankNo, info.DataNo, info.BankName, info.DataName);
    }
}

const CameraIndexInfo* CameraIndex_FindCurrent() {
    int32_t bank = 0, data = 0;
    if (CamCtrlMgr_GetMotionId(&bank, &data) == 0) return nullptr;
    for (const CameraIndexInfo& info : CameraIndexRecords())
        if (info.BankNo == bank && info.DataNo == data) return &info;
    return nullptr;
}

int32_t CameraIndex_GetCurrentGlobalIdx() {
    const CameraIndexInfo* info = CameraIndex_FindCurrent();
    return info != nullptr ? info->GlobalIdx : -1;
}

const char* CameraIndex_GetCurrentDataName() {
    const CameraIndexInfo* info = CameraIndex_FindCurrent();
    return info != nullptr ? info->DataName : "";
}

int32_t CameraIndex_GetCount() {
    return static_cast<int32_t>(CameraIndexRecords().size());
}

const CameraIndexInfo* CameraIndex_GetRecord(int32_t index) {
    const std::vector<CameraIndexInfo>& records = CameraIndexRecords();
    if (index < 0 || static_cast<size_t>(index) >= records.size()) return nullptr;
    return &records[static_cast<size_t>(index)];
}
