// A texture unit: one graphics-library texture record with its Direct3D texture, shared by
// texture lists and surfaces through a reference count.
#pragma once

#include <cstdint>
#include <string>

#include "framework/base/vo_base.h"

class KaTextureSystem;
struct XwTexture;

inline constexpr uint32_t KA_TAG_TEXTURE_UNIT = VoMakeTag("KTXU");
inline constexpr uint32_t KA_UNIT_COUNTED = 0x1000;

// Kind high bytes that create a texture of their own instead of reading an image.
inline constexpr uint32_t KA_KIND_EXTERNAL = 0xF2;
inline constexpr uint32_t KA_KIND_DYNAMIC = 0xF3;
inline constexpr uint32_t KA_KIND_RENDER_TARGET = 0xF5;
inline constexpr uint32_t KA_KIND_RENDER_TARGET_G16R16F = 0xF6;
inline constexpr uint32_t KA_KIND_DEPTH = 0xF7;
inline constexpr uint32_t KA_KIND_DEPTH_D24S8 = 0xF8;
constexpr uint32_t KaTextureKind(uint32_t high, uint32_t low = 0) {
    return high << 24 | low;
}

struct KaTextureHolder {
    XwTexture* record = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    int32_t one = 1;
    uint16_t magMode = 1;
    uint16_t minMode = 1;
    uint16_t lastMagMode = 0;
    uint16_t lastMinMode = 0;
};

class KaTextureUnit : public VoBase {
public:
    // The image of `size` bytes is read for kinds without a texture of their own. A null
    // record gives the unit a record of its own.
    KaTextureUnit(KaTextureSystem* system, XwTexture* record, int32_t width, int32_t height, uint32_t kind,
                  const void* image, uint32_t size);
    KaTextureUnit(KaTextureSystem* system, const void* image, uint32_t size, XwTexture* record);
    ~KaTextureUnit() override;

    int32_t GetWidth() const { return m_Holder.width; }
    int32_t GetHeight() const { return m_Holder.height; }
    // 1, or 0 after (3, 36) when the new texture cannot be made or (3, 37) without a holder.
    int32_t Reload(XwTexture* recordCopy, const void* image, uint32_t size);
    int32_t Prepare() { return 1; }
    // Creates a pending unit's texture and moves it to the loaded list.
    void FinishPending();
    bool IsCreated() const { return m_Created != 0; }
    bool IsPending() const { return m_Staged != nullptr; }

    KaTextureHolder m_Holder;
    int32_t m_RefCount = 0;
    KaTextureSystem* m_System;
    uint32_t m_Kind = 0;
    KaTextureUnit* m_Next = nullptr;  // pending or loaded list
    KaTextureUnit* m_Prev = nullptr;
    KaTextureUnit* m_NextUnit = nullptr;  // the system's unit list
    KaTextureUnit* m_PrevUnit = nullptr;

private:
    bool CreateFromImage(const void* image, uint32_t size);
    void CreateOwnTexture(uint32_t kind, int32_t width, int32_t height);
    // Creation with the minification adjusted to the image and the failure report.
    void CreateReporting(const void* dds, uint32_t ddsSize);
    void Unlist();

    XwTexture* m_OwnedRecord = nullptr;
    const void* m_Staged = nullptr;
    uint32_t m_StagedSize = 0;
    void* m_StagedCopy = nullptr;
    std::string m_StagedSource;  // the image's name while staged, for the creation's messages
    int32_t m_Created = 0;
};

XwTexture* KaGetXwTexture(const KaTextureUnit* unit);
// The reporting creation's minification mode for an image with or without mip maps.
uint32_t KaAdjustMinMode(uint32_t mode, bool hasMipMaps, bool variant);
