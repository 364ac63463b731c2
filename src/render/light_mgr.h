// The light manager as the rest of the game reaches it. The manager (src/render/light/) registers
// itself, or a test its fake, as the target of the drawing passes' calls; without one every
// operation does nothing and the queries give the answers of no manager. The other operations go
// to the live manager and likewise do nothing, or return 0, without it.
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
    virtual void SetParallelLight(int32_t /*scene*/, int32_t /*index*/, float /*r*/, float /*g*/, float /*b*/,
                                  const float /*direction*/[4], float /*frames*/, int32_t /*sourceScene*/,
                                  int32_t /*sourceIndex*/) {}
    virtual void LightOff(int32_t /*scene*/, int32_t /*index*/) {}
};

// Null unregisters.
void LightMgr_SetTarget(LightMgrTarget* target);
LightMgrTarget* LightMgr_GetTarget();

class MlTask;
// The light manager task under parent; null while one exists or without a parent.
MlTask* LightMgr_Create(MlTask* parent);

// --- Light scenes (0 common, 1 background, 2 characters, 3 effects, 4 the rest) ---

// Applies light scene 1..4 to the lit channels when it differs from the current one.
void LightMgr_SetLightScene(int32_t scene);
void LightMgr_ApplySceneToChannel(int32_t scene, int32_t channel);
void LightMgr_ClearChannelLights(int32_t channel);
// A parallel light, faded over frames from the light of (sourceScene, sourceIndex) when that
// exists (scenes 1 to 4; scene 0 is set at once).
void LightMgr_SetParallelLight(int32_t scene, int32_t index, float r, float g, float b, const float direction[4],
                               float frames, int32_t sourceScene, int32_t sourceIndex);
// The game manager's form: colour r, g, b, a on the 0-1 scale, direction x, y, z, strength the
// fade frames.
void LightMgr_SetParallelLight(int32_t group, int32_t index, const float* colour, const float* direction,
                               float strength, int32_t sourceScene, int32_t sourceIndex);
inline void LightMgr_SetDirectionalLight(int32_t group, int32_t index, const float* colour, const float* direction,
                                         float strength, int32_t sourceScene, int32_t sourceIndex) {
    LightMgr_SetParallelLight(group, index, colour, direction, strength, sourceScene, sourceIndex);
}
int32_t LightMgr_SetPointLight(int32_t scene, int32_t index, float r, float g, float b, const float position[4],
                               float start, float end);
void LightMgr_LightOff(int32_t scene, int32_t index);
// The game manager's name for switching a light off.
inline void LightMgr_ResetLight(int32_t scene, int32_t index) { LightMgr_LightOff(scene, index); }
void LightMgr_SetAmbient(int32_t scene, float r, float g, float b, float frames);
// Index -1 or an entry that is not a light motion detaches the record's motion. The motion
// operations serve the stage scripts too: while the checker runs, SetMotion only reports the bank
// to it and the others do nothing.
void LightMgr_SetMotion(int32_t scene, int32_t index, int32_t bank, int32_t resource);
// The stage select's form: the light takes the light motion of a bank entry (the value is not
// used by light motions).
inline void LightMgr_SetFromBank(int32_t group, int32_t light, int32_t bank, int32_t data, float /*value*/) {
    LightMgr_SetMotion(group, light, bank, data);
}
void LightMgr_SetMotionFrame(int32_t scene, int32_t index, float frame);
void LightMgr_ResetMotion(int32_t scene, int32_t index);
float LightMgr_GetMotionFrame(int32_t scene, int32_t index);
float LightMgr_GetMaxMotionFrame(int32_t scene, int32_t index);
// 1 with the colour and direction of an enabled record, else 0.
int32_t LightMgr_GetParallelLight(int32_t scene, int32_t index, float colour[3], float direction[4]);
// Releases the manager's light objects and empties the lights of every render channel.
void LightMgr_Finish();
// The game modes' name for the same release.
inline void LightMgr_ResetAll() { LightMgr_Finish(); }

// --- Entity light constants ---

// (0, 1, 0, 1) without a light manager.
void LightMgr_GetEntityVector(float out[4]);
// 0 and black without a light manager.
int32_t LightMgr_GetEntityColorA(float out[3]);
int32_t LightMgr_GetEntityColorB(float out[3]);
// The entity-drawing passes' names for the same constants.
void LightMgr_GetLightDirection(float out[4]);
int32_t LightMgr_GetLightParamA(float out[3]);
int32_t LightMgr_GetLightParamB(float out[3]);

// --- Effect lights ---

// Adds or updates the point light owned by owner; 0 when channel 11 has no environment.
int32_t LightMgr_AddEffectLight(const void* owner, float r, float g, float b, const float position[4], float start,
                                float end);
void LightMgr_RemoveEffectLight(const void* owner);

// --- Stage-script operations: each does nothing while the stage-script checker runs ---

void LightMgr_Init();
void LightMgr_Off(int32_t scene, int32_t index);
// Fades over 60 frames in scenes 1 to 4.
void LightMgr_SetParallelLight(int32_t scene, int32_t index, float r, float g, float b, float dx, float dy, float dz);
// The +Z axis turned by angleX about X and then by angleY about Y (16-bit angle units).
void LightMgr_SetParallelLightByAngles(int32_t scene, int32_t index, float r, float g, float b, int32_t angleX,
                                       int32_t angleY);
void LightMgr_SetPointLight(int32_t scene, int32_t index, float r, float g, float b, float x, float y, float z,
                            float start, float end);
void LightMgr_SetGlobalAmbient(int32_t scene, float r, float g, float b);

// Background point lights 0 to 7; any other index changes nothing, reads 0 and logs once.
void LightMgr_AddBGPointLight(int32_t index, float x, float y, float z);
void LightMgr_AddBGPointLightColor(int32_t index, float x, float y, float z, float r, float g, float b, float range1,
                                   float range2);
// For kinds 4 and 5 a start other than 0 begins the sequence at its fifth step.
void LightMgr_AddBGPointLightFull(int32_t index, float x, float y, float z, float r, float g, float b, float range1,
                                  float range2, float kind, float start);
void LightMgr_RemoveBGPointLight(int32_t index);
// Also the light updaters' per-frame move.
void LightMgr_SetBGPointLightPos(int32_t index, float x, float y, float z);
void LightMgr_SetBGPointLightEnable(int32_t flag);
void LightMgr_SetBGPointLightPause(int32_t flag);
void LightMgr_SetBGPointLightRGBScale(float scale);
float LightMgr_GetOnOffChange(int32_t index);
// An effect light under a random key no other script light holds; script lights are never
// removed.
void LightMgr_AddEffect(float r, float g, float b, float x, float y, float z, float start, float end);
void LightMgr_EnableSpotLight(int32_t flag);
void LightMgr_SetSpotLightParam(float a, float b, float c, float d);
void LightMgr_SetSpotLightClamp(float value1, float value2, float target, float frames);
void LightMgr_SetSpecularScale(float scale);
void LightMgr_SetDualparaboloidScale(float scale);
