// The light manager as the drawing passes and the game modes reach it. The manager registers
// itself (or a test its fake) as the target; without one every operation does nothing and the
// queries give the answers of no manager.
#pragma once

#include <cstdint>

class LightMgrTarget {
public:
    virtual ~LightMgrTarget() = default;
    virtual void SetLightScene(int32_t scene) = 0;
    virtual void GetLightDirection(float out[4]) = 0;
    // Both return 0 on failure, otherwise nonzero with the three floats filled.
    virtual int32_t GetLightParamA(float out[3]) = 0;
    virtual int32_t GetLightParamB(float out[3]) = 0;
    virtual void Finish() = 0;
};

// Null unregisters.
void LightMgr_SetTarget(LightMgrTarget* target);
LightMgrTarget* LightMgr_GetTarget();

// Applies light scene 0..4 to its channels when it differs from the current one.
void LightMgr_SetLightScene(int32_t scene);
// (0, 1, 0, 1) without a light manager.
void LightMgr_GetLightDirection(float out[4]);
// 0 and three zeros without a light manager.
int32_t LightMgr_GetLightParamA(float out[3]);
int32_t LightMgr_GetLightParamB(float out[3]);
// 1 with the colour and direction of an enabled record, else 0.
int32_t LightMgr_GetParallelLight(int32_t scene, int32_t index, float colour[3], float direction[4]);
// Releases the manager's light objects and empties the lights of every render channel; nothing
// without a light manager.
void LightMgr_Finish();
// The game modes' name for the same release.
inline void LightMgr_ResetAll() { LightMgr_Finish(); }

class MlTask;
// The light manager task under parent; null while the manager is not built.
MlTask* LightMgr_Create(MlTask* parent);
