// Texture lists (KaTexture) that models and draw records bind, texture surfaces that share or own
// one unit, and the unimplemented pixel buffer.
#pragma once

#include <cstdint>

#include "scenegfx/container/ka_container.h"
#include "xw/texture/xw_texture_record.h"

class KaTextureUnit;
class KaTextureSurface;

inline constexpr uint32_t KA_TAG_TEXTURE = VoMakeTag("KTEX");
inline constexpr uint32_t KA_TAG_TEXTURE_SURFACE = VoMakeTag("KTSF");
inline constexpr uint32_t KA_TAG_BINDING_TABLE = VoMakeTag("KTTB");
inline constexpr uint32_t KA_BINDING_INDEX_MAX = 0xFFFFFF;

class KaTexture : public KaContainer {
public:
    // One unit per image of the `size`-byte image data (not copied).
    KaTexture(const void* data, uint32_t size);
    // Shares each surface's unit and copies its record.
    KaTexture(KaTextureSurface* const* surfaces, int32_t count);
    // A binding table ("KTTB", `size` bytes): entry i shares unit index[i] of source. The third
    // pointer lifts the count limit; its indexes are still checked against the source.
    KaTexture(const void* table, uint32_t size, KaTexture* source, const void* third, int32_t flag);
    ~KaTexture() override;

    void OnRelocateQuery(void*, void*) override {}
    void OnRelocated(void*, void*) override {}

    int32_t GetCount() const { return m_Count; }
    KaTextureUnit* GetUnit(int32_t i) const { return i >= 0 && i < m_Count ? m_Units[i] : nullptr; }
    XwTextureList* GetList() const { return m_List; }
    bool IsUsable() const { return GetReadiness() == KA_CONTAINER_USABLE; }

    // Points slot index at the surface's unit: 1, or 0 for an index outside the list and, after
    // (3, 49), for a surface without unit (the list is then marked failed).
    int32_t SetSurface(KaTextureSurface* surface, int32_t index);
    // Record index of the list's graphics-library texture list.
    XwTexture* GetRecord(int32_t index) const;
    // Refreshes the records from the units that hold a texture and makes the list current; 1, or 0
    // after (3, 48) without units.
    int32_t Apply();
    bool RecordsCurrent() const { return m_RecordsCurrent != 0; }

private:
    bool Allocate(int32_t count);
    void Adopt(int32_t i, KaTextureUnit* unit);
    void Fail();

    int32_t m_Count = 0;
    KaTextureUnit** m_Units = nullptr;
    XwTextureList* m_List = nullptr;
    int32_t m_RecordsCurrent = 0;
};

// Plain forms: the list's Apply, and a unit's Prepare.
int32_t KaTextureApply(KaTexture* texture);
int32_t KaTextureUnitPrepare(KaTextureUnit* unit);

class KaTextureSurface : public KaContainer {
public:
    // A new unit of that kind whose record is the surface's own.
    KaTextureSurface(int32_t width, int32_t height, uint32_t kind, const void* image, uint32_t size);
    // Shares unit n of a list.
    KaTextureSurface(KaTexture* list, int32_t n);
    // A unit from image data only.
    KaTextureSurface(const void* image, uint32_t size);
    ~KaTextureSurface() override;

    void OnRelocateQuery(void*, void*) override {}
    void OnRelocated(void*, void*) override {}
    // The unit's Prepare, or 0 after (3, 49) without one.
    int32_t Prepare();
    KaTextureUnit* GetUnit() const { return m_Unit; }
    XwTexture* GetRecord() const;

private:
    KaTextureUnit* m_Unit = nullptr;
    int32_t m_OwnsRecord = 0;
    XwTexture* m_OwnRecordRef = nullptr;
    [[maybe_unused]] XwTexture m_Record{};
};

// Reports (3, 119) "Not implemented function." at construction and destruction.
class KaPBuffer : public VoBase {
public:
    KaPBuffer();
    ~KaPBuffer() override;
};
