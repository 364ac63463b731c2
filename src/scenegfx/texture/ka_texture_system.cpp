#include "scenegfx/texture/ka_texture_system.h"

#include <new>

#include "framework/memory/vo_heap.h"
#include "platform/d3d9/d3d9_direct3d.h"
#include "scenegfx/ka_report_error.h"
#include "scenegfx/system/ka_system.h"
#include "scenegfx/texture/ka_texture_unit.h"

namespace {
struct TextureSystemGlobals {
    int32_t unitLimit = 10;
    int32_t unitCount = 0;
    KaTextureSystem* system = nullptr;
};
TextureSystemGlobals g_textures;
int32_t g_intzSupported = 1;

KaTextureSystem* SystemOrReport() {
    if (g_textures.system == nullptr) KaReportError(3, 24);
    return g_textures.system;
}
}  // namespace

KaTextureSystem::KaTextureSystem(VoHeap* heap) : m_Heap(heap) {
    m_Tag = KA_TAG_TEXTURE_SYSTEM;
}

KaTextureSystem::~KaTextureSystem() {
    if (m_UnitCount != 0) KaReportError(2, 25);
    m_Tag = VO_TAG_DEAD;
}

void KaTextureSystemResetGlobals() {
    g_textures = TextureSystemGlobals{};
}

int32_t KaTextureSystemStart(VoHeap* heap, int32_t param) {
    (void)param;
    if (g_textures.system != nullptr) {
        KaReportError(3, 22);
        return 0;
    }
    g_textures.system = new (std::nothrow) KaTextureSystem(heap);
    if (g_textures.system == nullptr) {
        KaReportError(4, 23);
        return 0;
    }
    return 1;
}

int32_t KaTextureSystemEnd() {
    KaTextureSystem* system = SystemOrReport();
    if (system == nullptr) return 0;
    // Units left behind stay valid objects but no longer belong to a system.
    for (KaTextureUnit* u = system->m_Units; u != nullptr; u = u->m_NextUnit) u->m_System = nullptr;
    for (KaTextureUnit* u = system->m_PendingHead; u != nullptr; u = u->m_Next) u->m_System = nullptr;
    delete system;
    g_textures.system = nullptr;
    KaSetTextureVariantSwitch(0);
    return 1;
}

int32_t KaTextureSystemExists() {
    return g_textures.system != nullptr ? 1 : 0;
}

KaTextureSystem* KaGetTextureSystem() {
    return g_textures.system;
}

int32_t KaTextureSystemGetTextureCount() {
    KaTextureSystem* system = SystemOrReport();
    return system ? system->m_UnitCount : 0;
}

KaTextureUnit* KaTextureSystemGetUnit(int32_t n) {
    KaTextureSystem* system = SystemOrReport();
    if (system == nullptr) return nullptr;
    KaTextureUnit* unit = system->m_Units;
    for (int32_t i = 0; i < n && unit != nullptr; ++i) unit = unit->m_NextUnit;
    return unit;
}

int32_t KaTextureSystemSetDeferred(int32_t on) {
    if (g_textures.system == nullptr) return 0;
    return g_textures.system->m_Deferred = on;
}
int32_t KaTextureSystemGetDeferred() {
    return g_textures.system ? g_textures.system->m_Deferred : 0;
}
int32_t KaTextureSystemSetCopyImages(int32_t on) {
    if (g_textures.system == nullptr) return 0;
    return g_textures.system->m_CopyImages = on;
}
int32_t KaTextureSystemGetCopyImages() {
    return g_textures.system ? g_textures.system->m_CopyImages : 0;
}

int32_t KaTextureSystem_FinishOnePending() {
    KaTextureSystem* system = g_textures.system;
    if (system == nullptr) return 0;
    if (system->m_PendingHead != nullptr) system->m_PendingHead->FinishPending();
    return 1;
}

void KaTextureSystemFinishAllPending() {
    KaTextureSystem* system = g_textures.system;
    while (system != nullptr && system->m_PendingHead != nullptr) system->m_PendingHead->FinishPending();
}

void* KaTexAlloc(int32_t size) {
    KaTextureSystem* system = SystemOrReport();
    if (system == nullptr || system->m_Heap == nullptr || size < 0) return nullptr;
    return system->m_Heap->Alloc(static_cast<uint32_t>(size), 0);
}

void KaTexFree(void* block) {
    KaTextureSystem* system = g_textures.system;
    if (block != nullptr && system != nullptr && system->m_Heap != nullptr) system->m_Heap->Free(block, 0);
}

VoHeap* KaGetTextureHeap() {
    return g_textures.system ? g_textures.system->m_Heap : nullptr;
}

int32_t KaTextureSystemHeapInfo(VoHeapStats* out) {
    KaTextureSystem* system = SystemOrReport();
    if (system == nullptr) return 0;
    if (system->m_Heap == nullptr) {
        KaReportError(3, 26);
        return 0;
    }
    system->m_Heap->GetStats(out, 0);
    return 1;
}

void KaProbeDepthFormats() {
    IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
    if (d3d == nullptr) return;
    D3DDISPLAYMODE mode{};
    d3d->GetAdapterDisplayMode(0, &mode);
    g_intzSupported = d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, mode.Format, D3DUSAGE_DEPTHSTENCIL,
                                             D3DRTYPE_TEXTURE, D3DFMT_INTZ) == D3D_OK
                          ? 1
                          : 0;
    d3d->Release();
}

int32_t KaDepthFormatIntzSupported() {
    return g_intzSupported;
}

void KaTextureSystemLinkUnit(KaTextureUnit* unit) {
    KaTextureSystem* system = unit->m_System;
    if (system == nullptr) return;
    unit->m_PrevUnit = nullptr;
    unit->m_NextUnit = system->m_Units;
    if (system->m_Units != nullptr) system->m_Units->m_PrevUnit = unit;
    system->m_Units = unit;
    ++system->m_UnitCount;
    ++g_textures.unitCount;
}

void KaTextureSystemUnlinkUnit(KaTextureUnit* unit) {
    KaTextureSystem* system = unit->m_System;
    if (system == nullptr) return;
    if (unit->m_PrevUnit != nullptr)
        unit->m_PrevUnit->m_NextUnit = unit->m_NextUnit;
    else if (system->m_Units == unit)
        system->m_Units = unit->m_NextUnit;
    else
        return;  // not linked
    if (unit->m_NextUnit != nullptr) unit->m_NextUnit->m_PrevUnit = unit->m_PrevUnit;
    unit->m_NextUnit = unit->m_PrevUnit = nullptr;
    --system->m_UnitCount;
    --g_textures.unitCount;
}
