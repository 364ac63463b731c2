// The shadow manager as entities, the light manager, the game flow and the stage scripts reach
// it: two depth maps of one or two cascades each, drawn from the scene's parallel light by shadow
// cameras that follow the game camera. Casters draw into a map's channel between Begin/EndCasterPass;
// receivers are drawn with the receive feature bits between Begin/EndReceive. The manager
// registers itself (a test its fake) as the target; without one every call does nothing and
// answers 0 or null.
#pragma once

#include <cstdint>

#include "render/light/shadow_map_size.h"
#include "xw/math/xw_math_types.h"

class KaEnv;

inline constexpr int32_t kShadowMapCount = 2;
inline constexpr int32_t kShadowCascadeSlots = 2;
inline constexpr int32_t kShadowCasterEnvsPerMap = kShadowCascadeSlots;
// Flags word 0 of an environment's attribute block.
inline constexpr uint32_t kShadowCasterBit = 0x200000u;
inline constexpr uint32_t kShadowReceiverBits = 0x1E0000u;
// Receive feature bits: map 0, map 1, and the second cascades of each.
inline constexpr uint32_t kShadowReceiveMap0 = 0x20000u;
inline constexpr uint32_t kShadowReceiveMap1 = 0x40000u;
inline constexpr uint32_t kShadowReceiveMap0Cascade1 = 0x80000u;
inline constexpr uint32_t kShadowReceiveMap1Cascade1 = 0x100000u;

// The light manager's shadow set hands one of these per light.
struct ShadowLightRecord {
    int32_t type;  // 1 perspective (spot) light, any other a parallel light
    float position[4];
    float direction[4];
    int32_t fieldOfView;  // 16-bit angle units
    float nearZ;
    float farZ;
    float colour[3];
};

// The manager's operations behind the free functions; the defaults answer as no manager does.
class ShadowMgrTarget {
public:
    virtual ~ShadowMgrTarget() = default;
    virtual void ResetMap(int32_t /*map*/) {}
    virtual int32_t EnableMap(int32_t /*map*/, int32_t /*count*/) { return 0; }
    virtual int32_t IsMapEnabled(int32_t /*map*/) { return 0; }
    virtual int32_t GetCascadeCount(int32_t /*map*/) { return 0; }
    // Asked only for map < 2 and cascade < 2.
    virtual KaEnv* GetCasterEnv(int32_t /*map*/, int32_t /*cascade*/) { return nullptr; }
    // Asked only with an environment.
    virtual void BeginCasterPass(KaEnv* /*env*/) {}
    virtual void EndCasterPass(KaEnv* /*env*/) {}
    virtual void BeginReceive(KaEnv* /*env*/) {}
    virtual void EndReceive(KaEnv* /*env*/) {}
    // map -1: both maps.
    virtual void SetOrthoWindow(int32_t /*map*/, float /*window*/, float /*distance*/, int32_t /*cascade*/) {}
    virtual void SetColor(float /*r*/, float /*g*/, float /*b*/) {}
    virtual void SetupFromLight(const ShadowLightRecord& /*light*/, int32_t /*map*/, int32_t /*cascade*/) {}
};

// Null unregisters.
void ShadowMgr_SetTarget(ShadowMgrTarget* target);
ShadowMgrTarget* ShadowMgr_GetTarget();

void ShadowMgr_ResetMapC(int32_t map);
// 1 with a manager.
int32_t ShadowMgr_EnableMapC(int32_t map, int32_t count);
int32_t ShadowMgr_IsMapEnabled(int32_t map);
int32_t ShadowMgr_GetCascadeCount(int32_t map);
// The caster channel's environment; null for a map or cascade outside 0..1.
KaEnv* ShadowMgr_GetCasterEnv(int32_t map, int32_t cascade);
// Set / clear the caster bit of flags word 0; both clear flags word 1.
void ShadowMgr_BeginCasterPass(KaEnv* env);
void ShadowMgr_EndCasterPass(KaEnv* env);
// While the manager is enabled the receiver bits of flags word 0 become its receive flags;
// EndReceive clears them. Both clear flags word 1.
void ShadowMgr_BeginReceive(KaEnv* env);
void ShadowMgr_EndReceive(KaEnv* env);
// Cascade c of both maps covers window units, its focus distance units in front of the camera.
void ShadowMgr_SetOrthoProjection(float window, float distance, int32_t cascade);
void ShadowMgr_SetOrthoWindowOfMap(int32_t map, float window, float distance, int32_t cascade);
void ShadowMgr_SetColor(float r, float g, float b);
void ShadowMgr_SetupFromLight(const ShadowLightRecord* light, int32_t map, int32_t cascade);

// Render channel and camera slot of a map's cascade: 2 + cascade for map 0, 4 + cascade for
// map 1, 2 for any other map.
int32_t ShadowMgr_GetChannel(int32_t map, int32_t cascade);
// Main-camera view space to shadow-map coordinates: the inverse game view, the light view, the
// light projection, the optional extra matrix, then x, y from -1..1 to 0..1 (y downwards) and
// z moved by the depth offset.
void ShadowMgr_BuildTextureMatrix(XwMatrix* out, const XwMatrix* gameView, const XwMatrix* lightView,
                                  const XwMatrix* lightProjection, const XwMatrix* extra);
// Process-wide; -0.00025 at start.
void ShadowMgr_SetShadowDepthOffset(float offset);
float ShadowMgr_GetShadowDepthOffset();

class MlTask;
MlTask* NewShadowMgr(MlTask* parent);
inline MlTask* ShadowMgr_Create(MlTask* parent) { return NewShadowMgr(parent); }

// The stage script's form: cascade 0 of both maps.
inline void ShadowMgr_SetOrthoProjectionParams(float window, float distance) {
    ShadowMgr_SetOrthoProjection(window, distance, 0);
}
// The game manager's and the entity drawing's names.
inline void ShadowMgr_SetShadowColor(float r, float g, float b) { ShadowMgr_SetColor(r, g, b); }
inline void ShadowMgr_SetMapProjection(int32_t map, float window, float distance) {
    ShadowMgr_SetOrthoWindowOfMap(map, window, distance, 0);
}
inline void ShadowMgr_ResetMap(int32_t map) { ShadowMgr_ResetMapC(map); }
inline void ShadowMgr_SetMapActive(int32_t map, int32_t count) { ShadowMgr_EnableMapC(map, count); }
inline int32_t ShadowMgr_IsMapActive(int32_t map) { return ShadowMgr_IsMapEnabled(map); }
inline int32_t ShadowMgr_GetMapCount(int32_t map) { return ShadowMgr_GetCascadeCount(map); }
inline void ShadowMgr_BeginCaster(KaEnv* env) { ShadowMgr_BeginCasterPass(env); }
inline void ShadowMgr_EndCaster(KaEnv* env) { ShadowMgr_EndCasterPass(env); }
inline void ShadowMgr_BeginReceiver(KaEnv* env) { ShadowMgr_BeginReceive(env); }
inline void ShadowMgr_EndReceiver(KaEnv* env) { ShadowMgr_EndReceive(env); }
