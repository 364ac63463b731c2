// The background movie manager as the game modes reach it. The manager is not built yet: a test
// (or the manager once it exists) registers a target that takes every call; without one no movie
// plays and each call answers as the absent manager does.
#pragma once

#include <cstdint>

class MlTask;

class SofdecMgrTarget {
public:
    virtual ~SofdecMgrTarget() = default;
    virtual int32_t Play(int32_t slot, int32_t movie, int32_t loop, int32_t layoutMode, int32_t twoTrack) = 0;
    virtual int32_t Start(int32_t slot) = 0;
    virtual int32_t IsPlaying(int32_t slot) = 0;
    virtual float GetFrame(int32_t slot) = 0;
    virtual int32_t Close(int32_t slot) = 0;
    virtual void SetFade(int32_t slot, int32_t mode, float startTime, float endTime) = 0;
    virtual void SetVolume(int32_t slot, int32_t volume) = 0;
};

// Null unregisters.
void SofdecMgr_SetTarget(SofdecMgrTarget* target);

// The manager task under parent; null while the manager is not built.
MlTask* NewSofdecMgr(MlTask* parent);
void SofdecMgr_KillTask();
void SofdecMgr_Shutdown();

// Opens movie `movie` (0-8) in the slot, replacing what it held; 0 without a manager.
int32_t SofdecMgr_Play(int32_t slot, int32_t movie, int32_t loop, int32_t layoutMode, int32_t twoTrack);
// Asks the slot's opened movie to start; 0 without a manager.
int32_t SofdecMgr_Start(int32_t slot);
int32_t SofdecMgr_IsPlaying(int32_t slot);  // 0 without a manager
float SofdecMgr_GetFrame(int32_t slot);     // -1.0 without a manager
int32_t SofdecMgr_Close(int32_t slot);      // 0 without a manager
void SofdecMgr_SetFade(int32_t slot, int32_t mode, float startTime, float endTime);
// Volume in tenths of a decibel: 0 full, -960 silent.
void SofdecMgr_SetVolume(int32_t slot, int32_t volume);

// The names the game flow uses for the same operations.
inline MlTask* SofdecMgr_Create(MlTask* parent) { return NewSofdecMgr(parent); }
inline void SofdecMgr_Kill() { SofdecMgr_KillTask(); }
inline int32_t SofdecMgr_Open(int32_t slot, int32_t movie, int32_t loop, int32_t layoutMode, int32_t twoTrack) {
    return SofdecMgr_Play(slot, movie, loop, layoutMode, twoTrack);
}
inline int32_t SofdecMgr_StopLayer(int32_t slot) { return SofdecMgr_Close(slot); }
