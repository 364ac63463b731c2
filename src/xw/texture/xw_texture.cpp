#include "xw/texture/xw_texture.h"

#include <cstring>
#include <vector>

#include "framework/base/vo_debug.h"
#include "platform/d3d9/d3d9_resources.h"
#include "platform/d3d9/d3d9_texture_source.h"
#include "xw/device/xw_device.h"
#include "xw/device/xw_state_cache.h"
#include "xw/texture/xw_image_header.h"
#include "xw/texture/xw_texture_loader.h"

namespace {

XwTextureList* g_CurrentList = nullptr;
int32_t g_FilterLock = 0;

constexpr DWORD kMaxStage = 15;

struct FilterSet {
    uint8_t min, mip, anisotropy;
};

// Record mapping, minification modes 0..11 (any other: point, none, 4).
constexpr FilterSet kRecordMin[12] = {
    {1, 0, 4}, {2, 0, 1}, {1, 1, 1}, {1, 2, 1}, {2, 1, 1}, {2, 2, 1},
    {3, 0, 2}, {3, 1, 2}, {3, 2, 2}, {3, 0, 4}, {3, 1, 4}, {3, 2, 4},
};
// Table-driven mapping of xwApplyFilterModes.
constexpr FilterSet kAppliedMin[18] = {
    {1, 0, 4}, {2, 0, 1}, {1, 1, 1}, {1, 2, 1}, {2, 1, 1}, {2, 2, 1}, {3, 0, 2}, {3, 1, 2}, {3, 2, 2},
    {3, 0, 0}, {3, 0, 0}, {3, 0, 0}, {3, 0, 4}, {3, 1, 4}, {3, 2, 4}, {3, 0, 0}, {3, 0, 0}, {3, 0, 0},
};
constexpr DWORD kAppliedMag[4] = {D3DTEXF_POINT, D3DTEXF_LINEAR, D3DTEXF_ANISOTROPIC, D3DTEXF_NONE};

void StoreUserValues(XwTexture* record, uint32_t u1, uint32_t u2, uint32_t u3) {
    record->m_User1 = u1;
    record->m_User2 = u2;
    record->m_User3 = u3;
}

// Takes a created texture into the record (width and height of level 0).
void Adopt(XwTexture* record, IDirect3DTexture9* texture) {
    record->m_TextureId = texture != nullptr ? texture->Handle() : 0;
    if (texture == nullptr) return;
    D3DSURFACE_DESC desc{};
    texture->GetLevelDesc(0, &desc);
    record->m_Width = static_cast<uint16_t>(desc.Width);
    record->m_Height = static_cast<uint16_t>(desc.Height);
}

// Bytes a raw image of the record holds: every level the record names, DXT by 4x4 blocks.
size_t RawImageBytes(const XwTexture& record) {
    const uint32_t layout = xwTextureLayoutCode(record.m_FormatWord);
    const uint32_t bits = xwImageBitsPerPixel(xwTexturePixelCode(record.m_FormatWord));
    const bool compressed = layout >= 0x73 && layout <= 0x7c;
    const bool mips = layout == kXwLayoutTwiddledMips || (compressed && (layout & 1) == 0);
    const uint32_t levels = mips && xwTextureLevelCount(record) > 0 ? xwTextureLevelCount(record) : 1;
    size_t total = 0;
    uint32_t w = record.m_Width, h = record.m_Height;
    for (uint32_t i = 0; i < levels; ++i) {
        if (compressed)
            total += size_t((w + 3) / 4) * ((h + 3) / 4) * (layout <= 0x74 ? 8 : 16);
        else
            total += size_t(w) * h * bits / 8;
        w = w > 1 ? w / 2 : 1;
        h = h > 1 ? h / 2 : 1;
    }
    return total;
}

}  // namespace

int32_t xwCreateTexture(XwTexture* record, uint32_t width, uint32_t height, uint32_t levels, DWORD usage,
                        D3DFORMAT format, D3DPOOL pool, uint32_t minMode, uint32_t magMode, uint32_t u1,
                        uint32_t u2, uint32_t u3) {
    StoreUserValues(record, u1, u2, u3);
    xwSetTextureFilterModes(record, minMode, magMode);
    IDirect3DTexture9* texture = nullptr;
    IDirect3DDevice9* device = xwGetDevice();
    const HRESULT hr = device != nullptr ? device->CreateTexture(width, height, levels, usage, format, pool,
                                                                 &texture, nullptr)
                                         : D3DERR_INVALIDCALL;
    record->m_TextureId = texture != nullptr ? texture->Handle() : 0;
    if (hr < 0) return -1;
    record->m_Width = static_cast<uint16_t>(width);
    record->m_Height = static_cast<uint16_t>(height);
    return 1;
}

int32_t xwCreateTextureFromMemory(XwTexture* record, const void* data, uint32_t minMode, uint32_t magMode,
                                  uint32_t u1, uint32_t u2, uint32_t u3, uint32_t dataSize) {
    return xwCreateTextureFromMemoryEx(record, data, minMode, magMode, u1, u2, u3, dataSize, 0,
                                       D3DPOOL_DEFAULT);
}

int32_t xwCreateTextureFromMemoryEx(XwTexture* record, const void* data, uint32_t minMode, uint32_t magMode,
                                    uint32_t u1, uint32_t u2, uint32_t u3, uint32_t dataSize, DWORD usage,
                                    D3DPOOL pool) {
    StoreUserValues(record, u1, u2, u3);
    xwSetTextureFilterModes(record, minMode, magMode);
    IDirect3DTexture9* texture = nullptr;
    int32_t result;
    if (record->m_FormatWord != 0) {
        const uint32_t size = xwGetDDSImageSize(record->m_Width, record->m_Height, record->m_FormatWord);
        if (size == 0) {
            VoPrintError("xwCreateTextureFromMemoryEx: unsupported image format 0x%x%s\n", record->m_FormatWord,
                         d3d9::TextureSourceSuffix().c_str());
            return -1;
        }
        std::vector<uint8_t> image(size);
        if (!xwWriteDDSImage(image.data(), image.size(), data, dataSize, *record)) return -1;
        result = xwLoadTexture(image.data(), size, usage, pool, &texture);
    } else {
        result = xwLoadTexture(data, dataSize, usage, pool, &texture);
    }
    Adopt(record, texture);
    return result;
}

int32_t xwCreateTextureFromImage(XwTexture* record, const void* image, uint32_t minMode, uint32_t magMode,
                                 uint32_t u1, uint32_t u2, uint32_t u3) {
    return xwCreateTextureFromMemoryEx(record, image, minMode, magMode, u1, u2, u3,
                                       static_cast<uint32_t>(RawImageBytes(*record)), 0, D3DPOOL_DEFAULT);
}

IDirect3DTexture9* xwGetRecordTexture(const XwTexture* record) {
    if (record == nullptr || record->m_TextureId == 0) return nullptr;
    return dynamic_cast<IDirect3DTexture9*>(d3d9::ObjectFromHandle(record->m_TextureId));
}

int32_t xwReleaseTexture(XwTexture* record) {
    if (IDirect3DTexture9* texture = xwGetRecordTexture(record)) texture->Release();
    record->m_User1 = 0xffffffffu;
    record->m_User2 = 0;
    record->m_User3 = 0;
    record->m_MinFilter = 0;
    record->m_MagFilter = 0;
    record->m_MipFilter = 0;
    return 1;
}

uint32_t xwGetTextureListSize(int32_t count) {
    return static_cast<uint32_t>(count) * sizeof(XwTexture) + 8;
}

void xwInitTextureList(XwTextureList** out, int32_t count, void* memory) {
    auto* list = static_cast<XwTextureList*>(memory);
    std::memset(memory, 0, xwGetTextureListSize(count < 0 ? 0 : count));
    list->m_Count = count;
    auto* entries = reinterpret_cast<XwTexture*>(static_cast<uint8_t*>(memory) + sizeof(XwTextureList));
    list->m_Entries.set(entries);
    if (count > 0) entries[0].m_User1 = 0xffffffffu;
    if (out != nullptr) *out = list;
}

int32_t xwSetCurrentTextureList(XwTextureList* list) {
    g_CurrentList = list;
    return list != nullptr ? 1 : -1;
}

int32_t xwGetCurrentTextureList(XwTextureList** out) {
    if (out == nullptr || g_CurrentList == nullptr) return -1;
    *out = g_CurrentList;
    return 1;
}

void xwForgetTextureList(const XwTextureList* list) {
    if (list != nullptr && g_CurrentList == list) g_CurrentList = nullptr;
}

int32_t xwBindTexture(DWORD stage, const XwTexture* record) {
    if (stage > kMaxStage) return -1;
    if (record == nullptr) {
        xwSetTexture(stage, nullptr);
        return 1;
    }
    if (!g_FilterLock) xwApplyTextureFilters(stage, record);
    if (xwTextureLayoutCode(record->m_FormatWord) == kXwLayoutRowOrder)
        xwSetTextureWrap(stage, D3DTADDRESS_CLAMP, D3DTADDRESS_CLAMP);
    xwSetTexture(stage, xwGetRecordTexture(record));
    return 1;
}

void xwBindTextureListEntry(DWORD stage, XwTextureList* list, int32_t index) {
    if (list == nullptr) {
        g_CurrentList = nullptr;
        xwBindTexture(stage, nullptr);
        return;
    }
    if (index < 0) {
        xwBindTexture(stage, nullptr);
        return;
    }
    g_CurrentList = list;
    xwBindCurrentTextureListEntry(stage, index);
}

void xwBindCurrentTextureListEntry(DWORD stage, int32_t index) {
    // An index past the count unbinds too: the entries behind the list are not its own.
    if (g_CurrentList == nullptr || index < 0 || index >= g_CurrentList->m_Count) {
        xwBindTexture(stage, nullptr);
        return;
    }
    xwBindTexture(stage, g_CurrentList->m_Entries.get() + index);
}

void xwApplyFilterModes(DWORD stage, uint32_t minMode, uint32_t magMode) {
    if (minMode < 18) {
        const FilterSet& f = kAppliedMin[minMode];
        xwSetSamplerState(stage, D3DSAMP_MINFILTER, f.min);
        xwSetSamplerState(stage, D3DSAMP_MIPFILTER, f.mip);
        xwSetSamplerState(stage, D3DSAMP_MAXANISOTROPY, f.anisotropy);
    }
    if (magMode < 4) xwSetSamplerState(stage, D3DSAMP_MAGFILTER, kAppliedMag[magMode]);
}

void xwSetTextureFilterModes(XwTexture* record, uint32_t minMode, uint32_t magMode) {
    record->m_MagMode = static_cast<uint16_t>(magMode);
    if (magMode <= 2) record->m_MagFilter = magMode + 1;  // point, linear, anisotropic
    record->m_MinMode = static_cast<uint16_t>(minMode);
    const FilterSet& f = minMode < 12 ? kRecordMin[minMode] : kRecordMin[0];
    record->m_MinFilter = f.min;
    record->m_MipFilter = f.mip;
    record->m_MaxAnisotropy = f.anisotropy;
}

void xwApplyTextureFilters(DWORD stage, const XwTexture* record) {
    xwSetSamplerState(stage, D3DSAMP_MINFILTER, record->m_MinFilter);
    xwSetSamplerState(stage, D3DSAMP_MIPFILTER, record->m_MipFilter);
    xwSetSamplerState(stage, D3DSAMP_MAXANISOTROPY, record->m_MaxAnisotropy);
    xwSetSamplerState(stage, D3DSAMP_MAGFILTER, record->m_MagFilter);
}

int32_t xwSetFilterLock(int32_t on) {
    g_FilterLock = on;
    return on;
}

void xwSetTextureWrap(DWORD stage, DWORD uMode, DWORD vMode) {
    xwSetSamplerState(stage, D3DSAMP_ADDRESSU, uMode);
    xwSetSamplerState(stage, D3DSAMP_ADDRESSV, vMode);
}

void xwSetTextureLodBias(DWORD stage, DWORD bias) {
    xwSetSamplerState(stage, D3DSAMP_MIPMAPLODBIAS, bias);
}
void xwSetTextureMaxMipLevel(DWORD stage, DWORD level) {
    xwSetSamplerState(stage, D3DSAMP_MAXMIPLEVEL, level);
}
