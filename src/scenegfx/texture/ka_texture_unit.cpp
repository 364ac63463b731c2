#include "scenegfx/texture/ka_texture_unit.h"

#include <cstring>

#include "app/app_alloc.h"
#include "framework/base/vo_debug.h"
#include "framework/memory/vo_memory.h"
#include "platform/d3d9/d3d9_texture_source.h"
#include "scenegfx/ka_report_error.h"
#include "scenegfx/store_error_hooks.h"
#include "scenegfx/system/ka_system.h"
#include "scenegfx/texture/ka_texture_image.h"
#include "scenegfx/texture/ka_texture_system.h"
#include "xw/texture/xw_texture.h"

namespace {

struct KnownResult {
    uint32_t value;
    const char* name;
};
constexpr KnownResult kKnownResults[] = {
    {0x8876086C, "D3DERR_INVALIDCALL"},      {0x88760B59, "D3DXERR_INVALIDDATA"},
    {0x8876086A, "D3DERR_NOTAVAILABLE"},     {0x8007000E, "E_OUTOFMEMORY"},
    {0x8876017C, "D3DERR_OUTOFVIDEOMEMORY"},
};

// The DDS file of an image and its size, or false after the image reports.
bool LocateDds(const void* image, uint32_t size, const void** dds, uint32_t* ddsSize) {
    uint32_t available = 0;
    *dds = KaXwFindImage(image, size, &available);
    if (*dds == nullptr) return false;
    *ddsSize = KaXwGetDDSSize(*dds, available);
    if (*ddsSize == 0) {
        KaStoreError(3, 8);
        return false;
    }
    return true;
}

}  // namespace

uint32_t KaAdjustMinMode(uint32_t mode, bool hasMipMaps, bool variant) {
    if (hasMipMaps) {
        switch (mode) {
            case 0:
                return 2;
            case 1:
                return variant ? 5 : 4;
            case 6:
                return variant ? 8 : 7;
            case 9:
                return variant ? 11 : 10;
            case 12:
                return variant ? 14 : 13;
            default:
                return mode;
        }
    }
    switch (mode) {
        case 2:
        case 3:
            return 0;
        case 4:
        case 5:
            return 1;
        case 7:
        case 8:
            return 6;
        case 10:
        case 11:
        case 13:
        case 14:
            return 9;
        default:
            return mode;
    }
}

XwTexture* KaGetXwTexture(const KaTextureUnit* unit) {
    return unit ? unit->m_Holder.record : nullptr;
}

KaTextureUnit::KaTextureUnit(KaTextureSystem* system, XwTexture* record, int32_t width, int32_t height,
                             uint32_t kind, const void* image, uint32_t size)
    : m_System(system) {
    m_Tag = KA_TAG_TEXTURE_UNIT;
    m_Flags = 0;
    if (record == nullptr) {
        record = m_OwnedRecord = static_cast<XwTexture*>(App_Alloc(sizeof(XwTexture)));
        if (record == nullptr) {
            KaReportError(3, 36);
            AddFlags(VO_FLAG_FAILED);
            return;
        }
    }
    std::memset(record, 0, sizeof(XwTexture));
    m_Holder.record = record;
    const uint32_t high = kind >> 24;
    if (high >= KA_KIND_EXTERNAL && high <= KA_KIND_DEPTH_D24S8 && high != 0xF4) {
        CreateOwnTexture(kind, width, height);
    } else if (!CreateFromImage(image, size)) {
        KaReportError(3, 36);
        AddFlags(VO_FLAG_FAILED);
        return;
    }
    AddFlags(KA_UNIT_COUNTED);
    m_Kind = kind;
    KaTextureSystemLinkUnit(this);
}

KaTextureUnit::KaTextureUnit(KaTextureSystem* system, const void* image, uint32_t size, XwTexture* record)
    : KaTextureUnit(system, record, 0, 0, 0, image, size) {}

KaTextureUnit::~KaTextureUnit() {
    Unlist();
    if (GetFlags() & KA_UNIT_COUNTED) KaTextureSystemUnlinkUnit(this);
    if (m_Holder.record != nullptr && xwGetRecordTexture(m_Holder.record) != nullptr)
        xwReleaseTexture(m_Holder.record);
    if (m_StagedCopy != nullptr) VoMemFree(m_StagedCopy);
    if (m_OwnedRecord != nullptr) App_Free(m_OwnedRecord);
    m_Tag = VO_TAG_DEAD;
}

void KaTextureUnit::CreateOwnTexture(uint32_t kind, int32_t width, int32_t height) {
    const uint32_t high = kind >> 24, low = kind & 0xFF;
    m_Holder.width = width;
    m_Holder.height = height;
    m_Holder.minMode = m_Holder.magMode = 1;
    m_Created = 1;
    XwTexture* record = m_Holder.record;
    if (high == KA_KIND_EXTERNAL) {
        record->m_Width = static_cast<uint16_t>(width);
        record->m_Height = static_cast<uint16_t>(height);
        xwSetTextureFilterModes(record, 1, 1);
        return;
    }
    DWORD usage = D3DUSAGE_RENDERTARGET;
    D3DFORMAT format = D3DFMT_A8R8G8B8;
    switch (high) {
        case KA_KIND_DYNAMIC:
            usage = D3DUSAGE_DYNAMIC;
            format = low == 16 ? D3DFMT_L8 : low == 17 ? D3DFMT_A8L8 : D3DFMT_A8R8G8B8;
            break;
        case KA_KIND_RENDER_TARGET:
            format = low == 8    ? D3DFMT_X8R8G8B8
                     : low == 20 ? D3DFMT_A16B16G16R16F
                     : low == 21 ? D3DFMT_A32B32G32R32F
                                 : D3DFMT_A8R8G8B8;
            break;
        case KA_KIND_RENDER_TARGET_G16R16F:
            format = D3DFMT_G16R16F;
            break;
        case KA_KIND_DEPTH:
            usage = D3DUSAGE_DEPTHSTENCIL;
            format = KaDepthFormatIntzSupported() ? D3DFMT_INTZ : D3DFMT_D24S8;
            break;
        default:
            usage = D3DUSAGE_DEPTHSTENCIL;
            format = D3DFMT_D24S8;
            break;
    }
    if (xwCreateTexture(record, static_cast<uint32_t>(width), static_cast<uint32_t>(height), 1, usage, format,
                        D3DPOOL_DEFAULT, 1, 1, 0, 0, 1) != 1)
        KaReportError(3, 108);
}

bool KaTextureUnit::CreateFromImage(const void* image, uint32_t size) {
    const void* dds = nullptr;
    uint32_t ddsSize = 0;
    if (!LocateDds(image, size, &dds, &ddsSize)) return false;
    m_Holder.minMode = m_Holder.magMode = 1;
    if (m_System != nullptr && m_System->m_Deferred) {
        if (m_System->m_CopyImages) {
            const uint32_t rounded = (ddsSize + 3) & ~3u;
            // The game's init block gives no texture heap: the copy then comes from the default
            // heap (VoMemFree returns a block to its own heap either way).
            m_StagedCopy = KaGetTextureHeap() != nullptr ? KaTexAlloc(static_cast<int32_t>(rounded))
                                                         : VoMemAlloc(rounded);
            if (m_StagedCopy == nullptr) {
                KaReportError(3, 32);
                return false;
            }
            std::memcpy(m_StagedCopy, dds, ddsSize);
            m_Staged = m_StagedCopy;
        } else {
            m_Staged = dds;
        }
        m_StagedSize = ddsSize;
        m_StagedSource = d3d9::CurrentTextureSource();
        if (m_System->m_PendingTail != nullptr)
            m_System->m_PendingTail->m_Next = this;
        else
            m_System->m_PendingHead = this;
        m_Prev = m_System->m_PendingTail;
        m_System->m_PendingTail = this;
        return true;
    }
    uint32_t flags;
    std::memcpy(&flags, static_cast<const uint8_t*>(dds) + 8, 4);
    const KaDdsInfo info = KaReadDdsInfo(dds);
    if (info.mipCount != 0) {
        // The header's mip-count flag is set in the caller's image, as the loader expects it.
        flags |= KA_DDS_MIPMAP_COUNT_FLAG;
        std::memcpy(const_cast<uint8_t*>(static_cast<const uint8_t*>(dds)) + 8, &flags, 4);
    }
    if (xwCreateTextureFromMemory(m_Holder.record, dds, 5, m_Holder.magMode, 0, 0, 1, ddsSize) != 1)
        return false;
    m_Holder.lastMinMode = 5;
    m_Holder.lastMagMode = m_Holder.magMode;
    m_Holder.width = static_cast<int32_t>(info.width);
    m_Holder.height = static_cast<int32_t>(info.height);
    m_Created = 1;
    return true;
}

void KaTextureUnit::CreateReporting(const void* dds, uint32_t ddsSize) {
    const KaDdsInfo info = KaReadDdsInfo(dds);
    const uint32_t minMode =
        KaAdjustMinMode(m_Holder.minMode, info.mipCount != 0, KaGetTextureVariantSwitch() != 0);
    const int32_t result =
        xwCreateTextureFromMemory(m_Holder.record, dds, minMode, m_Holder.magMode, 0, 0, 1, ddsSize);
    m_Holder.lastMinMode = static_cast<uint16_t>(minMode);
    m_Holder.lastMagMode = m_Holder.magMode;
    if (result == -1) {
        // The library keeps no device result of its own; the creation's result stands for it.
        const uint32_t code = static_cast<uint32_t>(result);
        VoPrintInfo("result = 0x%x", code);
        VoPrintInfo("(w, h) = (%d, %d)", static_cast<int32_t>(info.width), static_cast<int32_t>(info.height));
        VoPrintInfo("KaXwGetDDSSize() = %4.2fMB", static_cast<double>(ddsSize / 1048576));
        VoPrintInfo("KaTextureSystemGetTextureCount(%d)", KaTextureSystemGetTextureCount());
        for (const KnownResult& known : kKnownResults)
            if (known.value == code) VoPrintInfo("%s", known.name);
        KaReportMemoryStatus();
    }
    m_Holder.width = static_cast<int32_t>(info.width);
    m_Holder.height = static_cast<int32_t>(info.height);
}

void KaTextureUnit::Unlist() {
    KaTextureSystem* system = m_System;
    if (system == nullptr) return;
    const bool pending = m_Staged != nullptr;
    KaTextureUnit*& head = pending ? system->m_PendingHead : system->m_Loaded;
    if (m_Prev != nullptr)
        m_Prev->m_Next = m_Next;
    else if (head == this)
        head = m_Next;
    if (m_Next != nullptr)
        m_Next->m_Prev = m_Prev;
    else if (pending && system->m_PendingTail == this)
        system->m_PendingTail = m_Prev;
    m_Next = m_Prev = nullptr;
}

void KaTextureUnit::FinishPending() {
    if (m_Staged == nullptr) return;
    {
        const d3d9::TextureSourceScope named(m_StagedSource.c_str());
        CreateReporting(m_Staged, m_StagedSize);
    }
    m_StagedSource.clear();
    Unlist();
    if (m_StagedCopy != nullptr) VoMemFree(m_StagedCopy);
    m_StagedCopy = nullptr;
    m_Staged = nullptr;
    m_Created = 1;
    if (m_System != nullptr) {
        m_Next = m_System->m_Loaded;
        if (m_Next != nullptr) m_Next->m_Prev = this;
        m_System->m_Loaded = this;
    }
}

int32_t KaTextureUnit::Reload(XwTexture* recordCopy, const void* image, uint32_t size) {
    if (m_Holder.record == nullptr) {
        KaReportError(3, 37);
        return 0;
    }
    FinishPending();
    const bool hadTexture = xwGetRecordTexture(m_Holder.record) != nullptr;
    if (hadTexture && recordCopy != nullptr) std::memcpy(recordCopy, m_Holder.record, sizeof(XwTexture));
    const void* dds = nullptr;
    uint32_t ddsSize = 0;
    if (!LocateDds(image, size, &dds, &ddsSize)) {
        KaReportError(3, 36);
        return 0;
    }
    if (hadTexture) {
        xwReleaseTexture(m_Holder.record);
        m_Holder.record->m_TextureId = 0;
        CreateReporting(dds, ddsSize);
        return 1;
    }
    if (xwCreateTextureFromMemory(m_Holder.record, dds, 5, m_Holder.magMode, 0, 0, 1, ddsSize) != 1) {
        KaReportError(3, 36);
        return 0;
    }
    const KaDdsInfo info = KaReadDdsInfo(dds);
    m_Holder.width = static_cast<int32_t>(info.width);
    m_Holder.height = static_cast<int32_t>(info.height);
    return 1;
}
