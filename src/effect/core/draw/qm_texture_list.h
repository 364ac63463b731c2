// Texture lists: the resource object of a texture resource (essence type 300), a small array of
// device textures with optional names, made from image data in memory (one image file, or a
// "DDM " pack of several), created empty as render targets, or wrapping a texture made elsewhere.
//
// "DDM " texture pack (little-endian):
// | offset | width  | meaning                                                              |
// | 0      | 4      | 'D' 'D' 'M' ' '                                                      |
// | 4      | u32    | header length L; the first sub-chunk starts at 8 + L                |
// | 10     | u16    | texture count                                                        |
// | 32     | text   | texture names, each ended by a zero byte, in texture order           |
// | 8 + L  | chunks | 4-byte tag, u32 length (next sub-chunk 8 + length further), data     |
// A "DSCK" sub-chunk holds one texture: u32 image size at its offset 8, the image file at 16.
// Other tags are stepped over. The reader checks every count, name, length and image size
// against the data and fails the list with a message.
#pragma once

#include <cstdint>

#include "effect/core/qmx_base.h"

class IDirect3DTexture9;
class IDirect3DSurface9;
class QmxTextureState;

class QmTextureListBase : public QmxBase {
public:
    ~QmTextureListBase() override = default;
    virtual uint32_t GetCount() const { return 0; }
    virtual int32_t LoadFromData(const void*, uint32_t, const char*) { return 0; }
    virtual int32_t BindToStage(const QmxTextureState*, uint32_t) { return 0; }
    virtual int32_t UploadRgb24(const uint8_t*, uint32_t, uint32_t) { return 0; }
};

class QmTextureList : public QmTextureListBase {
public:
    struct Slot {
        IDirect3DTexture9* texture;
        char* name;
        uint32_t owned;
    };

    // Empty, not yet ready.
    QmTextureList();
    // A render-target list of one owned texture: kinds 3 and 5 R32F with a 16-bit depth surface
    // of the same size, kinds 2, 4, 6 and 7 A8R8G8B8; kinds 0, 1 and above 7 fail.
    QmTextureList(int32_t kind, uint32_t width, uint32_t height);
    ~QmTextureList() override;
    QmTextureList(const QmTextureList&) = delete;
    QmTextureList& operator=(const QmTextureList&) = delete;

    // One slot holding the texture, not owned, no name; failed for a null texture.
    int32_t ConstructSingle(IDirect3DTexture9* texture, void* extra);

    uint32_t GetCount() const override { return m_Count; }
    int32_t LoadFromData(const void* data, uint32_t size, const char* name) override;
    int32_t BindToStage(const QmxTextureState* state, uint32_t stage) override;
    // Bottom-up rows of blue, green, red into texture 0 as ARGB with alpha 0xFF; 0.
    int32_t UploadRgb24(const uint8_t* pixels, uint32_t width, uint32_t height) override;

    // 0 when slots exist already; n zeroed slots otherwise (allocation failure marks it failed).
    int32_t Allocate(uint32_t n);
    int32_t Reserve(uint32_t n) { return Allocate(n); }
    int32_t SetItem(uint32_t index, IDirect3DTexture9* texture, const char* name);
    int32_t SetItemOwned(uint32_t index, IDirect3DTexture9* texture, const char* name, uint32_t owned);
    IDirect3DTexture9* GetItem(uint32_t index) const;
    const char* GetItemName(uint32_t index) const;
    // The texture of the first slot whose name's file-name part equals name; null when none.
    IDirect3DTexture9* FindByName(const char* name) const;
    // Releases what the list owns and empties it.
    void Reset();
    uint32_t IsMulti() const { return m_Multi; }
    void* GetExtra() const { return m_Extra; }
    // Non-null and at least one slot with a texture.
    bool IsUsable() const;

private:
    int32_t LoadPack(const uint8_t* data, uint32_t size);
    int32_t Fail(const char* why);

    uint32_t m_Count = 0;
    Slot* m_Slots = nullptr;
    uint32_t m_Multi = 0;
    uint32_t m_OwnsExtra = 0;
    void* m_Extra = nullptr;
};

// Whether the data (or, with a name, the name's extension) is texture data.
int32_t QmxIsTextureData(const void* data, uint32_t size, const char* name);
// The pack's texture count; 0 for data too short to hold one.
uint32_t QmxDdmTextureCount(const void* data, uint32_t size);
