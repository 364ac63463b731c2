/*
 * Finds the cache cell of a glyph or recycles an old one, with every chain ordered from most to
 * least recently used. A hit moves its cell to the front; a miss renders into a free cell, which
 * may come from another bucket, and hangs it in the glyph's home bucket. Cells become free again
 * as FrameStep ages the marks, so without it a busy cache runs out and RegisterGlyph returns -1.
 */
#include "scenegfx/font/ka_font_register.h"

KaFontRegister::KaFontRegister() {
    ResetCache();
}

void KaFontRegister::ResetCache() {
    constexpr int32_t perBucket = KA_FONT_CACHE_CELLS / KA_FONT_CACHE_BUCKETS;
    for (int32_t b = 0; b < KA_FONT_CACHE_BUCKETS; ++b) {
        for (int32_t k = 0; k < perBucket; ++k) {
            int32_t i = b * perBucket + k;
            m_Cells[i] = KaFontCacheCell{static_cast<uint16_t>(i), 0xFFFF, 0xFFFF,
                                         static_cast<int16_t>(k + 1 < perBucket ? i + 1 : -1)};
        }
        // All three marks start at the first cell, so the whole chain is free; bucket 1, for
        // example, holds cells 4, 5, 6 and 7.
        int16_t head = static_cast<int16_t>(b * perBucket);
        m_Buckets[b] = KaFontCacheBucket{head, head, head};
    }
    m_PageDirty = 0;
}

void KaFontRegister::Unlink(int32_t bucket, int32_t cell) {
    KaFontCacheBucket& b = m_Buckets[bucket];
    int16_t next = m_Cells[cell].next;
    // A mark on the cell moves on to what followed it: the cells after it stay as old as they were.
    if (b.lastHead == cell) b.lastHead = next;
    if (b.olderHead == cell) b.olderHead = next;
    if (b.head == cell) {
        b.head = next;
    } else {
        for (int16_t i = b.head; i >= 0; i = m_Cells[i].next) {
            if (m_Cells[i].next == cell) {
                m_Cells[i].next = next;
                break;
            }
        }
    }
    m_Cells[cell].next = -1;
}

void KaFontRegister::PushFront(int32_t bucket, int32_t cell) {
    m_Cells[cell].next = m_Buckets[bucket].head;
    m_Buckets[bucket].head = static_cast<int16_t>(cell);
}

int32_t KaFontRegister::RegisterGlyph(int32_t code, int32_t variant) {
    int32_t home = code & (KA_FONT_CACHE_BUCKETS - 1);
    for (int16_t i = m_Buckets[home].head; i >= 0; i = m_Cells[i].next) {
        if (m_Cells[i].code == static_cast<uint16_t>(code) && m_Cells[i].variant == static_cast<uint16_t>(variant)) {
            Unlink(home, i);
            PushFront(home, i);
            return m_Cells[i].index;
        }
    }
    for (int32_t step = 0; step < KA_FONT_CACHE_BUCKETS; ++step) {
        // The search starts at home and wraps round: code 31 tries bucket 31, then bucket 0.
        int32_t b = (home + step) & (KA_FONT_CACHE_BUCKETS - 1);
        if (m_Buckets[b].olderHead < 0) continue;
        int16_t last = m_Buckets[b].olderHead;
        while (m_Cells[last].next >= 0) last = m_Cells[last].next;
        // Rendering comes before any bookkeeping, so a failure leaves the cell's directory entry
        // and chain as they were.
        if (!RenderGlyph(m_Cells[last].index, code, variant)) return -1;
        m_Cells[last].code = static_cast<uint16_t>(code);
        m_Cells[last].variant = static_cast<uint16_t>(variant);
        m_PageDirty = 1;
        Unlink(b, last);
        // The cell lands ahead of both marks, so it cannot be taken before two more frame steps.
        PushFront(home, last);
        return m_Cells[last].index;
    }
    return -1;
}

void KaFontRegister::FrameStep() {
    for (KaFontCacheBucket& b : m_Buckets) {
        // The older mark must take the previous one before that is overwritten.
        b.olderHead = b.lastHead;
        b.lastHead = b.head;
    }
    m_PageDirty = 0;
}
