// The shadow manager as entities reach it: the two shadow maps, their caster environments and the
// receiver and caster bits of an environment's flag word 0. The manager registers itself (a test
// its fake) as the target; without one every call does nothing or answers 0 or null.
#pragma once

#include <cstdint>

class KaEnv;

inline constexpr uint32_t kShadowCasterBit = 1u << 21;
inline constexpr uint32_t kShadowReceiverBits = 0xFu << 17;  // bits 17 to 20
inline constexpr int32_t kShadowMapCount = 2;
inline constexpr int32_t kShadowCasterEnvsPerMap = 2;

class ShadowMgrTarget {
public:
    virtual ~ShadowMgrTarget() = default;
    virtual void ResetMap(int32_t map) = 0;
    virtual void SetMapActive(int32_t map, int32_t count) = 0;
    virtual int32_t IsMapActive(int32_t map) = 0;
    virtual int32_t GetMapCount(int32_t map) = 0;
    // Asked only for map < 2 and i < 2.
    virtual KaEnv* GetCasterEnv(int32_t map, int32_t i) = 0;
    virtual void BeginCaster(KaEnv* env) = 0;
    virtual void EndCaster(KaEnv* env) = 0;
    virtual void BeginReceiver(KaEnv* env) = 0;
    virtual void EndReceiver(KaEnv* env) = 0;
};

// Null unregisters.
void ShadowMgr_SetTarget(ShadowMgrTarget* target);

void ShadowMgr_ResetMap(int32_t map);
void ShadowMgr_SetMapActive(int32_t map, int32_t count);
int32_t ShadowMgr_IsMapActive(int32_t map);
int32_t ShadowMgr_GetMapCount(int32_t map);
// Null unless map < 2 and i < 2.
KaEnv* ShadowMgr_GetCasterEnv(int32_t map, int32_t i);
// Sets the caster bit of the environment's flag word 0; EndCaster clears it.
void ShadowMgr_BeginCaster(KaEnv* env);
void ShadowMgr_EndCaster(KaEnv* env);
// Replaces the receiver bits of flag word 0 by the manager's while it is enabled; EndReceiver
// clears them.
void ShadowMgr_BeginReceiver(KaEnv* env);
void ShadowMgr_EndReceiver(KaEnv* env);
