/*
 * Manages an array of device textures from creation to release. Allocate makes the zeroed slots
 * once, SetItemOwned fills them, and each slot's owned flag decides whether Reset releases its
 * texture. Slots are filled by loading image data, by creating a render target or by wrapping a
 * caller's texture. BindToStage then sends a texture and the sampling settings of a state to a
 * device stage. Most load and creation errors go through Fail, which logs them and sets the failed
 * flag.
 */
#include "effect/core/draw/qm_texture_list.h"

#include <cstring>

#include "effect/core/draw/qmx_directx_device.h"
#include "effect/core/qmx_ext_texture.h"
#include "effect/core/qm_string.h"
#include "effect/core/qmx_file_name.h"
#include "effect/core/qmx_heap.h"
#include "effect/scene/qmx_texture_state.h"
#include "framework/base/vo_debug.h"
#include "platform/d3d9/d3d9_resources.h"
#include "platform/d3d9/d3d9_texture_source.h"
#include "xw/device/xw_state_cache.h"

namespace {

// Null comes back both for a null name and for a failed copy, so the caller must check its own
// argument to tell them apart. The copy is freed with QmxWorkFree.
char* TextureListCopyName(const char* name) {
    if (name == nullptr) return nullptr;
    const size_t length = std::strlen(name);
    if (length >= 0xFFFFFFFFu) return nullptr;
    char* copy = static_cast<char*>(QmxWorkAlloc(static_cast<uint32_t>(length + 1), 0, __FILE__, __LINE__));
    if (copy != nullptr) std::memcpy(copy, name, length + 1);
    return copy;
}

// The lower-case extension of a name (what follows its last dot, as QmxFileName::GetExtension
// gives it, without needing the string heap), at most 7 characters; longer ones match nothing.
void TextureListExtension(const char* name, char out[8]) {
    out[0] = 0;
    const char* dot = name != nullptr ? std::strrchr(name, '.') : nullptr;
    if (dot == nullptr) return;
    const char* text = dot + 1;
    size_t i = 0;
    // "Sky.DDS" gives "dds". An eight-letter extension stops at seven with text left over, and the
    // result is then emptied so that a cut extension cannot match by chance.
    for (; text[i] != 0 && i < 7; ++i) out[i] = static_cast<char>(text[i] >= 'A' && text[i] <= 'Z' ? text[i] + 32 : text[i]);
    out[i] = 0;
    if (text[i] != 0) out[0] = 0;
}

bool TextureListIsMovie(const char* extension) {
    return std::strcmp(extension, "avi") == 0 || std::strcmp(extension, "wmv") == 0 ||
           std::strcmp(extension, "mpg") == 0;
}

}  // namespace

// With a name only the extension decides and the bytes are not looked at; without one the leading
// bytes decide, each signature compared only when the data is long enough to hold it.
int32_t QmxIsTextureData(const void* data, uint32_t size, const char* name) {
    if (name == nullptr) {
        const auto* d = static_cast<const uint8_t*>(data);
        if (d == nullptr) return 0;
        if (size >= 3 && (std::memcmp(d, "DDS", 3) == 0 || std::memcmp(d, "DDM", 3) == 0)) return 1;
        if (size >= 2 && std::memcmp(d, "BM", 2) == 0) return 1;
        return size >= 4 && d[0] == 0xFF && d[1] == 0xD8 && d[2] == 0xFF && d[3] == 0xE0;
    }
    char extension[8];
    TextureListExtension(name, extension);
    static const char* const kExtensions[] = {"dds", "ddm", "bmp", "jpg", "png", "tga", "avi", "wmv", "mpg"};
    for (const char* known : kExtensions)
        if (std::strcmp(extension, known) == 0) return 1;
    return 0;
}

uint32_t QmxDdmTextureCount(const void* data, uint32_t size) {
    const auto* d = static_cast<const uint8_t*>(data);
    if (d == nullptr || size < 12) return 0;
    // Low byte first: bytes 03 00 at offsets 10 and 11 give 3. The size test above keeps offset 11
    // inside the data.
    return uint32_t(d[10]) | uint32_t(d[11]) << 8;
}

QmTextureList::QmTextureList() = default;

// A constructor returns nothing, so callers learn of a failure from QMX_FLAG_FAILED.
QmTextureList::QmTextureList(int32_t kind, uint32_t width, uint32_t height) {
    QmxDirectXDevice* device = QmxGetDirectXDevice();
    if (device == nullptr || kind <= 1 || kind > 7) {
        VoPrintWarning("QmTextureList: render-target kind %d refused", kind);
        AddFlags(QMX_FLAG_FAILED);
        return;
    }
    if (!Allocate(1)) return;
    IDirect3DTexture9* texture = nullptr;
    int32_t made = 0;
    // These kinds need the texture and the depth surface together. If the depth surface fails,
    // made goes back to 0 and the texture is released below.
    if (kind == 3 || kind == 5) {
        made = device->CreateFloatRenderTexture(&texture, width, height);
        IDirect3DSurface9* depth = nullptr;
        if (made && device->CreateDepthSurface(&depth, width, height)) {
            m_Extra = depth;
            m_OwnsExtra = 1;
        } else {
            made = 0;
        }
    } else {
        made = device->CreateRenderTexture(&texture, width, height);
    }
    if (!made) {
        // No slot holds the texture yet, so Reset would not find it and it has to be released
        // here.
        if (texture != nullptr) texture->Release();
        Fail("the render target cannot be created");
        return;
    }
    SetItemOwned(0, texture, nullptr, 1);
}

QmTextureList::~QmTextureList() {
    Reset();
}

// Names go before the array that points to them. m_Extra is released only if this list created it.
// With m_Slots back at null, Allocate can be used again; the flags stay as they were.
void QmTextureList::Reset() {
    for (uint32_t i = 0; i < m_Count && m_Slots != nullptr; ++i) {
        if (m_Slots[i].owned && m_Slots[i].texture != nullptr) m_Slots[i].texture->Release();
        if (m_Slots[i].name != nullptr) QmxWorkFree(m_Slots[i].name, __FILE__, __LINE__);
    }
    if (m_Slots != nullptr) QmxWorkFree(m_Slots, __FILE__, __LINE__);
    m_Slots = nullptr;
    m_Count = 0;
    if (m_OwnsExtra && m_Extra != nullptr) static_cast<IDirect3DSurface9*>(m_Extra)->Release();
    m_OwnsExtra = 0;
    m_Extra = nullptr;
    m_Multi = 0;
}

// Returns 0 so that a caller can log, mark the list and leave in one statement.
int32_t QmTextureList::Fail(const char* why) {
    VoPrintWarning("QmTextureList: %s", why);
    AddFlags(QMX_FLAG_FAILED);
    return 0;
}

// The extra pointer is stored even when the texture is null. A fresh list has m_OwnsExtra at 0, so
// the extra stays the caller's to release.
int32_t QmTextureList::ConstructSingle(IDirect3DTexture9* texture, void* extra) {
    m_Extra = extra;
    if (texture == nullptr) return Fail("no texture to wrap");
    if (!Allocate(1)) return 0;
    return SetItem(0, texture, nullptr);
}

int32_t QmTextureList::Allocate(uint32_t n) {
    // This refusal does not set the failed flag, unlike the ones below; callers that need it set
    // must call Fail themselves.
    if (m_Slots != nullptr) return 0;
    const uint64_t bytes = uint64_t(n) * sizeof(Slot);
    if (n == 0 || bytes > 0xFFFFFFFFu) return Fail("slot count out of range");
    m_Slots = static_cast<Slot*>(QmxWorkAlloc(static_cast<uint32_t>(bytes), 0, __FILE__, __LINE__));
    if (m_Slots == nullptr) return Fail("no memory for the slots");
    // Zeroed slots have no texture, no name and no ownership, so Reset can run on a list that was
    // only partly filled.
    std::memset(m_Slots, 0, static_cast<size_t>(bytes));
    m_Count = n;
    return 1;
}

int32_t QmTextureList::SetItem(uint32_t index, IDirect3DTexture9* texture, const char* name) {
    return SetItemOwned(index, texture, name, 0);
}

int32_t QmTextureList::SetItemOwned(uint32_t index, IDirect3DTexture9* texture, const char* name, uint32_t owned) {
    if (m_Slots == nullptr || index >= m_Count) return 0;
    // The copy is made before the slot is touched: a failed allocation leaves the old entry whole,
    // and a name taken from this same slot is still readable while it is copied.
    char* copy = TextureListCopyName(name);
    if (name != nullptr && copy == nullptr) return 0;
    Slot& slot = m_Slots[index];
    if (slot.name != nullptr) QmxWorkFree(slot.name, __FILE__, __LINE__);
    slot = {texture, copy, owned};
    return 1;
}

IDirect3DTexture9* QmTextureList::GetItem(uint32_t index) const {
    return m_Slots != nullptr && index < m_Count ? m_Slots[index].texture : nullptr;
}

const char* QmTextureList::GetItemName(uint32_t index) const {
    return m_Slots != nullptr && index < m_Count ? m_Slots[index].name : nullptr;
}

// The comparison is case-sensitive, and among equal names the lowest slot wins.
IDirect3DTexture9* QmTextureList::FindByName(const char* name) const {
    if (name == nullptr || m_Slots == nullptr) return nullptr;
    for (uint32_t i = 0; i < m_Count; ++i) {
        if (m_Slots[i].name == nullptr) continue;
        const QmString fileName = QmxFileName::GetFileName(m_Slots[i].name);
        if (std::strcmp(fileName.CStr(), name) == 0) return m_Slots[i].texture;
    }
    return nullptr;
}

// A movie list is ready but has no slots, so it is not usable by this test.
bool QmTextureList::IsUsable() const {
    for (uint32_t i = 0; i < m_Count && m_Slots != nullptr; ++i)
        if (m_Slots[i].texture != nullptr) return true;
    return false;
}

int32_t QmTextureList::LoadFromData(const void* data, uint32_t size, const char* name) {
    QmxDirectXDevice* device = QmxGetDirectXDevice();
    if (device == nullptr) return Fail("no device");
    // Movies are recognised before the data is checked, so one succeeds even with null data. Its
    // list is ready with a count of 0.
    if (name != nullptr) {
        char extension[8];
        TextureListExtension(name, extension);
        // Movie textures are made elsewhere.
        if (TextureListIsMovie(extension)) {
            AddFlags(QMX_FLAG_READY);
            return 1;
        }
    }
    const auto* d = static_cast<const uint8_t*>(data);
    if (d == nullptr) return Fail("no data");
    const d3d9::TextureSourceScope named(name);
    // The leading bytes choose the pack reader whatever the extension says.
    if (size >= 3 && std::memcmp(d, "DDM", 3) == 0) return LoadPack(d, size);
    // Allocate refuses silently when slots exist, so loading twice into one list without a Reset
    // is marked as failed here.
    if (!Allocate(1)) return Fail("no slot");
    IDirect3DTexture9* texture = nullptr;
    if (!device->CreateTextureFromMemory(&texture, d, size)) return Fail("the image cannot be made a texture");
    if (!SetItemOwned(0, texture, name, 1)) {
        // SetItemOwned took nothing over when it failed, so the new reference is still ours to
        // release.
        texture->Release();
        return Fail("no memory for the name");
    }
    AddFlags(QMX_FLAG_READY);
    return 1;
}

// Returns 1 once the state has been sent to the stage, even if the texture found is null; 0 means
// no device, no state or no external texture.
int32_t QmTextureList::BindToStage(const QmxTextureState* state, uint32_t stage) {
    QmxDirectXDevice* device = QmxGetDirectXDevice();
    if (device == nullptr) return 0;
    if (state == nullptr) {
        xwSetTexture(stage, nullptr);
        return 0;
    }
    const int32_t source = state->m_Values[QMX_TS_SOURCE];
    IDirect3DTexture9* texture = nullptr;
    // Source 0 uses this list's slot 0, and 2 to 7 look up an external list, with 6 and 7 both
    // searched as kind 6. Other values leave the texture null.
    if (source == 0) {
        texture = GetItem(0);
    } else if (source >= 2 && source <= 7) {
        const int32_t kind = source >= 6 ? 6 : source;
        // The cast through uint32_t stops sign extension where pointers have 64 bits: an id of -1
        // is looked up as 0xFFFFFFFF.
        const QmTextureList* external =
            QmxFindExtTexture(kind, static_cast<uintptr_t>(static_cast<uint32_t>(state->m_Values[QMX_TS_EXTERNAL_ID])));
        if (external == nullptr) {
            xwSetTexture(stage, nullptr);
            return 0;
        }
        texture = external->GetItem(0);
    }
    device->SetStageTexture(stage, texture);
    device->SetStageColorMode(stage, static_cast<uint32_t>(state->m_Values[QMX_TS_BLEND_MODE]));
    device->SetStageMinFilter(stage, static_cast<uint32_t>(state->m_Values[QMX_TS_MIN_FILTER]));
    device->SetStageMagFilter(stage, static_cast<uint32_t>(state->m_Values[QMX_TS_MAG_FILTER]));
    device->SetStageAddressU(stage, static_cast<uint32_t>(state->m_Values[QMX_TS_ADDRESS_U]));
    device->SetStageAddressV(stage, static_cast<uint32_t>(state->m_Values[QMX_TS_ADDRESS_V]));
    // These are the two floats that EscTexture's setters change while it has no per-item offsets.
    device->SetStageUvOffset(stage, state->m_Floats[0], state->m_Floats[1]);
    return 1;
}

int32_t QmTextureList::UploadRgb24(const uint8_t* pixels, uint32_t width, uint32_t height) {
    IDirect3DTexture9* texture = GetItem(0);
    if (texture == nullptr || pixels == nullptr) return 0;
    // Rows and columns beyond the texture's own size are not written.
    D3DSURFACE_DESC desc{};
    if (texture->GetLevelDesc(0, &desc) != D3D_OK) return 0;
    // Kept before clamping because it gives the source row stride: a 300-pixel source going into a
    // 256-pixel texture copies 256 pixels a row but still steps 900 bytes.
    const uint32_t sourceWidth = width;
    if (width > desc.Width) width = desc.Width;
    if (height > desc.Height) height = desc.Height;
    D3DLOCKED_RECT locked{};
    if (texture->LockRect(0, &locked, nullptr, D3DLOCK_DISCARD) != D3D_OK) return 0;
    const uint64_t rowBytes = uint64_t(sourceWidth) * 3;
    for (uint32_t y = 0; y < height; ++y) {
        // The first source row lands on the last texture row.
        const uint8_t* src = pixels + rowBytes * y;
        // Height is clamped by now, so with 4 rows source row 0 goes to row 3 and row 3 to row 0.
        // The step is the locked pitch, which may be wider than the pixels of a row.
        auto* dst = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.pBits) +
                                                int64_t(locked.Pitch) * (height - 1 - y));
        uint32_t x = 0;
        // Whole groups of four go first and the loop below takes the rest: a width of 10 leaves
        // pixels 8 and 9.
        for (; x + 4 <= width; x += 4)
            for (uint32_t k = 0; k < 4; ++k) {
                const uint8_t* p = src + (x + k) * 3;
                // Bytes 10 20 30 (hex) become 0xFF302010.
                dst[x + k] = 0xFF000000u | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
            }
        for (; x < width; ++x) {
            const uint8_t* p = src + x * 3;
            dst[x] = 0xFF000000u | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
        }
    }
    texture->UnlockRect(0);
    return 0;
}
