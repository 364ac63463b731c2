// The one texture system: counts the texture units, keeps the texture heap and the pending list
// of units whose Direct3D texture is created between frames (deferred creation).
#pragma once

#include <cstdint>

#include "framework/base/vo_base.h"

class VoHeap;
class KaTextureUnit;
struct VoHeapStats;

inline constexpr uint32_t KA_TAG_TEXTURE_SYSTEM = VoMakeTag("KTXS");

class KaTextureSystem : public VoBase {
public:
    explicit KaTextureSystem(VoHeap* heap);
    // Reports (2, 25) when units remain.
    ~KaTextureSystem() override;

    VoHeap* m_Heap;
    KaTextureUnit* m_Units = nullptr;  // every counted unit, newest first
    int32_t m_UnitCount = 0;
    KaTextureUnit* m_Loaded = nullptr;
    KaTextureUnit* m_PendingHead = nullptr;
    KaTextureUnit* m_PendingTail = nullptr;
    int32_t m_Deferred = 0;
    int32_t m_CopyImages = 1;
};

// Unit limit 10, count 0, no system.
void KaTextureSystemResetGlobals();
// 1; reports (3, 22) when a system exists and (4, 23) when it cannot be created (then 0).
// param is not read.
int32_t KaTextureSystemStart(VoHeap* heap, int32_t param);
// 1, or 0 after (3, 24) without a system; resets the texture-variant switch.
int32_t KaTextureSystemEnd();
int32_t KaTextureSystemExists();
KaTextureSystem* KaGetTextureSystem();
// (3, 24) and 0 without a system.
int32_t KaTextureSystemGetTextureCount();
// Unit n of the unit list (newest first), or null; (3, 24) without a system.
KaTextureUnit* KaTextureSystemGetUnit(int32_t n);
int32_t KaTextureSystemSetDeferred(int32_t on);
int32_t KaTextureSystemGetDeferred();
int32_t KaTextureSystemSetCopyImages(int32_t on);
int32_t KaTextureSystemGetCopyImages();
// Creates the first pending unit's texture: 1, or 0 without a system.
int32_t KaTextureSystem_FinishOnePending();
void KaTextureSystemFinishAllPending();
// (3, 24) and null without a system.
void* KaTexAlloc(int32_t size);
void KaTexFree(void* block);
VoHeap* KaGetTextureHeap();
// 1, or 0 after (3, 26) without a heap or (3, 24) without a system.
int32_t KaTextureSystemHeapInfo(VoHeapStats* out);
// Remembers whether INTZ depth textures can be made on the current adapter format.
void KaProbeDepthFormats();
int32_t KaDepthFormatIntzSupported();
// Counts a unit and links it at the head of its system's unit list, and the reverse.
void KaTextureSystemLinkUnit(KaTextureUnit* unit);
void KaTextureSystemUnlinkUnit(KaTextureUnit* unit);
// The memory report of the Win32 memory status.
void KaReportMemoryStatus();
