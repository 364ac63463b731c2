// KaFontRegister: the glyph cache directory. 128 cells hang in 32 buckets (by code AND 31),
// newest first. Each bucket keeps its head and the heads at the last two frame steps; the
// cells from the older mark to the end of the chain have not been used for two frame steps and
// may be taken for a new glyph, so a glyph drawn every frame is never evicted.
#pragma once

#include <cstdint>

#include "framework/base/vo_base.h"

inline constexpr int32_t KA_FONT_CACHE_CELLS = 128;
inline constexpr int32_t KA_FONT_CACHE_BUCKETS = 32;

struct KaFontCacheCell {
    uint16_t index;
    uint16_t code;
    uint16_t variant;
    int16_t next;  // -1 ends the chain
};

struct KaFontCacheBucket {
    int16_t head;
    int16_t lastHead;   // the head at the last frame step
    int16_t olderHead;  // the head at the step before: from here on the cells are free
};

class KaFontRegister : public VoBase {
public:
    KaFontRegister();
    ~KaFontRegister() override = default;

    // The cell index holding (code, variant), rendering the glyph on a miss; -1 when every cell
    // was used within the last two frame steps or the glyph cannot be rendered.
    int32_t RegisterGlyph(int32_t code, int32_t variant);
    // Ages the marks and clears the page-dirty flag.
    void FrameStep();
    // Forgets every glyph (a new cache source).
    void ResetCache();
    bool IsPageDirty() const { return m_PageDirty != 0; }

    const KaFontCacheCell& Cell(int32_t index) const { return m_Cells[index]; }
    const KaFontCacheBucket& Bucket(int32_t index) const { return m_Buckets[index]; }

protected:
    // Draws glyph (code, variant) into cell `cell` of the cache image; false when it has none.
    virtual bool RenderGlyph(int32_t cell, int32_t code, int32_t variant) = 0;

private:
    void Unlink(int32_t bucket, int32_t cell);
    void PushFront(int32_t bucket, int32_t cell);

    KaFontCacheCell m_Cells[KA_FONT_CACHE_CELLS];
    KaFontCacheBucket m_Buckets[KA_FONT_CACHE_BUCKETS];
    int32_t m_PageDirty = 0;
};
