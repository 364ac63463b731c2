// The registry of named camera motions: one record per authored camera motion, tying its bank and
// data number to the bank's and the motion's names. Boot loading fills it once.
#pragma once

#include <cstdint>

struct CameraIndexInfo {
    int32_t GlobalIdx;  // running number, never reset across registrations
    int32_t BankNo;
    int32_t DataNo;
    char BankName[32];
    char DataName[128];
};

// Empties the registry and appends every record, each with the next running number.
void CameraIndex_RegisterAll();
inline void RegisterCameraMotions() {
    CameraIndex_RegisterAll();
}
// The first record of the current camera motion's bank and data number; null without a camera
// manager, with an empty registry or when none matches.
const CameraIndexInfo* CameraIndex_FindCurrent();
// The found record's running number, or -1.
int32_t CameraIndex_GetCurrentGlobalIdx();
// The found record's motion name, or an empty string.
const char* CameraIndex_GetCurrentDataName();
inline const char* GetCurrentCameraMotionName() { return CameraIndex_GetCurrentDataName(); }
int32_t CameraIndex_GetCount();
// Record i in registration order; null outside the registry.
const CameraIndexInfo* CameraIndex_GetRecord(int32_t index);
