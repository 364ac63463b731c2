/*
 * Expands packed glyphs into two A8L8 texture images: a page of single-byte characters, built by
 * the constructor, and a cache of 8 by 16 cells for other glyphs. RenderGlyph fills a cell from
 * what FindGlyph locates in the cache source, its pair list or the hashed table, and Upload sends
 * the cache image to its texture. Cache sources are checked when set and then kept by pointer, so
 * their memory has to outlive the font. The free functions at the end work on one shared font,
 * g_font.
 */
#include "scenegfx/font/ka_font.h"

#include <cstring>
#include <new>

#include "app/app_alloc.h"
#include "framework/base/vo_debug.h"
#include "scenegfx/texture/ka_texture.h"
#include "scenegfx/texture/ka_texture_system.h"
#include "scenegfx/texture/ka_texture_unit.h"

namespace {

constexpr uint32_t kKaFontSurfaceKind = 0x2002;
// The 4-byte "DDS " mark plus the 124-byte header.
constexpr int32_t kKaFontDdsHeader = 128;
// 8 columns by 16 rows make 128 cells; CellColumn and CellRow are written for exactly this shape.
constexpr int32_t kKaFontCacheColumns = 8;
constexpr int32_t kKaFontCacheRows = 16;
constexpr int32_t kKaFontMaxGlyphSide = 256;
// Codes 0x8140 to 0x839F with 192 places per high byte: the last is 607 - 2 * 64 = 479.
constexpr uint64_t kKaFontSjisTableGlyphs = 480;

KaFont* g_font = nullptr;

void KaFontPutWord(uint8_t* at, uint32_t value) {
    std::memcpy(at, &value, 4);
}

// A DDS image of A8L8 texels in memory; returns the texel area (filled with empty texels).
uint16_t* KaFontMakeImage(uint8_t*& image, int32_t width, int32_t height) {
    // Multiplied in 64 bits. The image belongs to the caller, who frees it through the pointer set
    // here; the returned texels point into the same block.
    uint64_t texels = static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
    image = static_cast<uint8_t*>(App_Alloc(kKaFontDdsHeader + texels * 2));
    if (image == nullptr) return nullptr;
    std::memset(image, 0, kKaFontDdsHeader);
    std::memcpy(image, "DDS ", 4);
    KaFontPutWord(image + 4, 124);
    KaFontPutWord(image + 8, 0x1007);
    KaFontPutWord(image + 12, static_cast<uint32_t>(height));
    KaFontPutWord(image + 16, static_cast<uint32_t>(width));
    // The pixel format starts at byte 76: 16 bits per texel, luminance in the low byte and alpha
    // in the high one.
    KaFontPutWord(image + 76, 32);
    KaFontPutWord(image + 80, 0x20001);
    KaFontPutWord(image + 88, 16);
    KaFontPutWord(image + 92, 0xFF);
    KaFontPutWord(image + 104, 0xFF00);
    KaFontPutWord(image + 108, 0x1002);
    uint16_t* out = reinterpret_cast<uint16_t*>(image + kKaFontDdsHeader);
    for (uint64_t i = 0; i < texels; ++i) out[i] = KA_FONT_EMPTY_TEXEL;
    return out;
}

KaTextureSurface* KaFontMakeSurface(const uint8_t* image, int32_t width, int32_t height) {
    // The surface is made with deferring off, whatever the caller had set, and the earlier setting
    // is put back afterwards. The result is null when the allocation fails.
    int32_t saved = KaTextureSystemSetDeferred(0);
    uint32_t size = static_cast<uint32_t>(kKaFontDdsHeader + static_cast<uint64_t>(width) * height * 2);
    auto* surface = new (std::nothrow) KaTextureSurface(width, height, kKaFontSurfaceKind, image, size);
    KaTextureSystemSetDeferred(saved);
    return surface;
}

void KaFontDropSurface(KaTextureSurface*& surface) {
    if (surface == nullptr) return;
    // A failed surface was never handed out: it is deleted at once (its container leaves the
    // object manager's list on deletion).
    if (surface->IsFailed()) {
        delete surface;
    } else {
        surface->Release();
    }
    surface = nullptr;
}

bool KaFontGlyphHeaderOk(const KaFontBlob& blob, const char* what, int32_t* width, int32_t* height,
                         uint32_t* format) {
    // Has to come first, since the fields read below lie within these 32 bytes.
    if (!blob.Has(0, 32)) {
        VoPrintWarning("KaFont: %s is shorter than its header.\n", what);
        return false;
    }
    *height = blob.U16(16);
    *width = blob.U16(18);
    *format = blob.U32(28);
    // Sides of 1 to 256 also bound the images made later: a page row of 16 glyphs is at most 4096
    // texels, and so are 16 cache rows.
    if (*width <= 0 || *height <= 0 || *width > kKaFontMaxGlyphSide || *height > kKaFontMaxGlyphSide ||
        KaFontBitsPerPixel(*format) == 0) {
        VoPrintWarning("KaFont: %s has glyphs of %d x %d in format %u.\n", what, *width, *height, *format);
        return false;
    }
    return true;
}

}  // namespace

// A null page or cache source is left out and does not count as a failure. The cache source is
// still tried after a bad page, but one failure is enough to mark the font failed.
KaFont::KaFont(const KaFontBlob& page, const KaFontBlob& cacheSource, const KaFontBlob& pairs,
               const KaFontBlob& widths) {
    bool pageOk = page.data == nullptr || BuildPage(page, widths);
    bool cacheOk = cacheSource.data == nullptr || SetCacheSource(cacheSource, pairs);
    if (pageOk && cacheOk) {
        AddFlags(VO_FLAG_READY);
    } else {
        AddFlags(VO_FLAG_FAILED);
    }
}

KaFont::~KaFont() {
    // The surfaces go before the images they were created from.
    KaFontDropSurface(m_PageSurface);
    KaFontDropSurface(m_CacheSurface);
    App_Free(m_PageImage);
    App_Free(m_CacheImage);
    App_Free(m_Widths);
    App_Free(m_UVs);
    SetTag(VO_TAG_DEAD);
}

// Builds the page in three steps: check the source, give each glyph a place, then expand the
// glyphs there. A false return leaves the members allocated so far to the destructor.
bool KaFont::BuildPage(const KaFontBlob& page, const KaFontBlob& widths) {
    int32_t w = 0, h = 0;
    uint32_t format = 0;
    if (!KaFontGlyphHeaderOk(page, "page image", &w, &h, &format)) return false;
    // Bit 1 of the word at byte 14 chooses codes 32 to 255 (224 glyphs) instead of 32 to 127 (96
    // glyphs).
    int32_t extended = (page.U16(14) & 2) != 0 ? 1 : 0;
    int32_t count = extended ? 224 : 96;
    uint64_t stride = KaFontPageStride(w, h, format);
    if (!page.Has(32, stride * static_cast<uint64_t>(count))) {
        VoPrintWarning("KaFont: page image of %llu bytes is shorter than its %d glyphs.\n",
                       static_cast<unsigned long long>(page.size), count);
        return false;
    }
    m_GlyphWidth = w;
    m_GlyphHeight = h;
    m_PageFormat = format;
    m_Extended = extended;
    // Room for 16 full-width glyphs in a row: width 12 needs 192 texels and gets 256.
    m_PageWidth = KaFontNextPow2(16 * w);

    // The width table is optional: a refused one only warns, and the page is then laid out with
    // fixed columns.
    if (widths.data != nullptr) {
        uint32_t offset = widths.U32(8);
        if (!widths.Has(0, 12) || std::memcmp(widths.data, "KFPR", 4) != 0 || !widths.Has(offset, count)) {
            VoPrintWarning("KaFont: width table refused (no \"KFPR\" or shorter than %d widths).\n", count);
        } else {
            m_Widths = static_cast<uint8_t*>(App_Alloc(count));
            m_UVs = static_cast<KaFontUV*>(App_Alloc(sizeof(KaFontUV) * count));
            if (m_Widths == nullptr || m_UVs == nullptr) return false;
            std::memcpy(m_Widths, widths.data + offset, count);
        }
    }

    // Positions first: the proportional page's height follows from its rows.
    int32_t* placeX = static_cast<int32_t*>(App_Alloc(sizeof(int32_t) * 2 * count));
    if (placeX == nullptr) return false;
    // Both arrays share one allocation, so freeing placeX frees placeY too.
    int32_t* placeY = placeX + count;
    if (m_Widths != nullptr) {
        int32_t x = 0, y = 0;
        for (int32_t i = 0; i < count; ++i) {
            int32_t cw = m_Widths[i];
            // Each glyph takes its own width plus a one-texel gap. On a page 256 wide, a glyph of
            // width 10 at x = 250 would need 261, so it starts the next row.
            if (x + cw + 1 > m_PageWidth) {
                x = 0;
                y += h + 1;
            }
            placeX[i] = x;
            placeY[i] = y;
            x += cw + 1;
        }
        // y is the top of the last row, so this leaves one spare row below it: with h = 16 and y =
        // 51 the page needs 85 texels and gets 128.
        m_PageHeight = KaFontNextPow2(y + 2 * (h + 1));
    } else {
        for (int32_t i = 0; i < count; ++i) {
            // The column is the code's low four bits, and rows start at code 32. Code 65 has i =
            // 33, so it goes to column 1, row 2; at 12 by 16 texels that is (12, 32).
            placeX[i] = ((i + 32) & 15) * w;
            placeY[i] = (i / 16) * h;
        }
        // 224 glyphs fill 14 rows of 16, and 96 glyphs fill 6.
        m_PageHeight = KaFontNextPow2((extended ? 14 : 6) * h);
    }
    m_InvPageWidth = 1.0f / static_cast<float>(m_PageWidth);
    m_InvPageHeight = 1.0f / static_cast<float>(m_PageHeight);
    m_PageTexels = KaFontMakeImage(m_PageImage, m_PageWidth, m_PageHeight);
    if (m_PageTexels == nullptr) {
        App_Free(placeX);
        return false;
    }
    for (int32_t i = 0; i < count; ++i) {
        // Places follow the glyph's own width but expanding covers the full width w, so near the
        // right edge the write is cut. At x = 250 of 256 with w = 12 only 6 columns are written;
        // more would run into the next texel row.
        int32_t writeWidth = m_PageWidth - placeX[i] < w ? m_PageWidth - placeX[i] : w;
        KaFontExpandGlyph(page.data + 32 + stride * i, stride, w, h, format,
                          m_PageTexels + static_cast<int64_t>(placeY[i]) * m_PageWidth + placeX[i], m_PageWidth,
                          writeWidth, true);
        if (m_UVs != nullptr) {
            // The rectangle covers the glyph's own width without the gap: at x = 64 with width 8
            // on a page 256 wide, u runs from 0.25 to 0.28125.
            m_UVs[i] = KaFontUV{placeX[i] * m_InvPageWidth, placeY[i] * m_InvPageHeight,
                                (placeX[i] + m_Widths[i]) * m_InvPageWidth, (placeY[i] + h) * m_InvPageHeight};
        }
    }
    App_Free(placeX);
    m_PageSurface = KaFontMakeSurface(m_PageImage, m_PageWidth, m_PageHeight);
    return true;
}

// The members change only after every check has passed, so a refused source leaves the earlier one
// in use.
bool KaFont::SetCacheSource(const KaFontBlob& source, const KaFontBlob& pairs) {
    int32_t w = 0, h = 0;
    uint32_t format = 0;
    if (!KaFontGlyphHeaderOk(source, "cache source", &w, &h, &format)) return false;
    // Only the starts of the two kanji tables are checked here; FindGlyph checks that the glyph it
    // wants ends inside the source.
    if (source.U32(20) > source.size || source.U32(24) > source.size) {
        VoPrintWarning("KaFont: cache source kanji tables lie outside its %llu bytes.\n",
                       static_cast<unsigned long long>(source.size));
        return false;
    }
    uint64_t stride = KaFontCacheStride(w, h, format);
    uint64_t pairCount = 0;
    if (pairs.data != nullptr) {
        // The pair list holds its byte count at 4 and pairs of code and offset, 8 bytes each, from
        // 16 on.
        uint64_t bytes = pairs.U32(4);
        if (!pairs.Has(16, bytes)) {
            VoPrintWarning("KaFont: pair list of %llu bytes is shorter than its pairs.\n",
                           static_cast<unsigned long long>(pairs.size));
            return false;
        }
        pairCount = bytes / 8;
        for (uint64_t i = 0; i < pairCount; ++i) {
            // Offsets count from byte 16, so offset 800 means byte 816. FindGlyph relies on this
            // check and returns pair glyphs without another.
            if (!pairs.Has(16 + static_cast<uint64_t>(pairs.U32(16 + 8 * i + 4)), stride)) {
                VoPrintWarning("KaFont: pair %llu points outside the pair list.\n", static_cast<unsigned long long>(i));
                return false;
            }
        }
    }
    m_CacheSource = source;
    m_CacheWidth = w;
    m_CacheHeight = h;
    m_CacheFormat = format;
    m_Pairs = pairs;
    m_PairCount = pairCount;
    CreateCacheImage();
    return m_CacheTexels != nullptr;
}

// At the offset stored in byte 8, the table has one 4-byte first-entry index per bucket and then
// entries of code and offset, 8 bytes each. The glyphs lie in header, not in table. As with
// SetCacheSource, a refused source changes nothing.
bool KaFont::SetHashedSource(const KaFontBlob& header, const KaFontBlob& table) {
    int32_t w = 0, h = 0;
    uint32_t format = 0;
    if (!KaFontGlyphHeaderOk(header, "hashed source", &w, &h, &format)) return false;
    uint64_t data = table.U32(8);
    uint64_t buckets = table.U32(16);
    uint64_t entryBytes = table.U32(20);
    // Zero buckets are refused because FindGlyph takes the code modulo this count.
    if (!table.Has(0, 24) || buckets == 0 || !table.Has(data, 4 * buckets + entryBytes)) {
        VoPrintWarning("KaFont: hashed table refused (%llu buckets, %llu entry bytes in %llu bytes).\n",
                       static_cast<unsigned long long>(buckets), static_cast<unsigned long long>(entryBytes),
                       static_cast<unsigned long long>(table.size));
        return false;
    }
    uint64_t entries = entryBytes / 8;
    uint64_t entryStart = data + 4 * buckets;
    uint64_t stride = KaFontCacheStride(w, h, format);
    for (uint64_t b = 0; b < buckets; ++b) {
        // An index equal to the entry count is allowed: it is an empty bucket, and the search in
        // FindGlyph ends at once.
        if (table.U32(data + 4 * b) > entries) {
            VoPrintWarning("KaFont: hashed bucket %llu starts past the entries.\n", static_cast<unsigned long long>(b));
            return false;
        }
    }
    for (uint64_t e = 0; e < entries; ++e) {
        uint32_t code = table.U32(entryStart + 8 * e);
        uint32_t offset = table.U32(entryStart + 8 * e + 4);
        // An entry of two zeros ends a chain and points to no glyph, so its offset is not checked.
        if ((code != 0 || offset != 0) && !header.Has(16 + static_cast<uint64_t>(offset), stride)) {
            VoPrintWarning("KaFont: hashed entry %llu points outside the source.\n", static_cast<unsigned long long>(e));
            return false;
        }
    }
    m_HashHeader = header;
    m_HashTable = table;
    m_HashWidth = w;
    m_HashHeight = h;
    m_HashFormat = format;
    m_HashBuckets = buckets;
    m_HashEntries = entries;
    m_HashData = data;
    CreateCacheImage();
    return m_CacheTexels != nullptr;
}

// Replaces the cache image with an empty one whose square cells hold the largest glyph of both
// sources. With 24 by 24 and 28 by 30 glyphs the side is 30, the cell 32 and the image 256 by 512.
// It has to run after the glyph sizes are set, and glyphs rendered earlier are lost.
void KaFont::CreateCacheImage() {
    KaFontDropSurface(m_CacheSurface);
    App_Free(m_CacheImage);
    m_CacheImage = nullptr;
    m_CacheTexels = nullptr;
    int32_t side = m_CacheWidth > m_CacheHeight ? m_CacheWidth : m_CacheHeight;
    if (m_HashWidth > side) side = m_HashWidth;
    if (m_HashHeight > side) side = m_HashHeight;
    m_CellSize = KaFontNextPow2(side);
    // The cells recorded so far belong to the image just freed, and the cell size may have
    // changed.
    ResetCache();
    m_CacheTexels = KaFontMakeImage(m_CacheImage, kKaFontCacheColumns * m_CellSize, kKaFontCacheRows * m_CellSize);
    if (m_CacheTexels != nullptr) {
        m_CacheSurface = KaFontMakeSurface(m_CacheImage, kKaFontCacheColumns * m_CellSize, kKaFontCacheRows * m_CellSize);
    }
}

// Returns a pointer into the source, not a copy, or null when the code has no glyph. Variant 1
// searches the hashed table, other values the cache source; bytes is written only on success.
const uint8_t* KaFont::FindGlyph(int32_t code, int32_t variant, uint64_t* bytes) const {
    if (variant == 1) {
        if (m_HashBuckets == 0) return nullptr;
        uint64_t stride = KaFontCacheStride(m_HashWidth, m_HashHeight, m_HashFormat);
        uint64_t entryStart = m_HashData + 4 * m_HashBuckets;
        uint64_t bucket = static_cast<uint32_t>(code) % m_HashBuckets;
        // The chain ends at a zero entry or, for a table without one, at the last entry.
        for (uint64_t e = m_HashTable.U32(m_HashData + 4 * bucket); e < m_HashEntries; ++e) {
            uint32_t entryCode = m_HashTable.U32(entryStart + 8 * e);
            uint32_t offset = m_HashTable.U32(entryStart + 8 * e + 4);
            if (entryCode == 0 && offset == 0) break;
            if (entryCode == static_cast<uint32_t>(code)) {
                *bytes = stride;
                return m_HashHeader.data + 16 + offset;
            }
        }
        return nullptr;
    }
    if (m_CacheSource.data == nullptr) return nullptr;
    uint64_t stride = KaFontCacheStride(m_CacheWidth, m_CacheHeight, m_CacheFormat);
    int32_t low = code & 0xFF, high = (code >> 8) & 0xFF;
    // Counts 192 places per high byte, as the kanji tables do. Code 0x889F gives 159 + 192 * 136 =
    // 26271, which is glyph 15 of the first table; 26256 and 27712 are the values for 0x8890 and
    // 0x9040.
    int32_t d = low + 192 * high;
    uint64_t offset = 0;
    bool inTables = true;
    if (code >= 0x8140 && code <= 0x839F) {
        int32_t rel = code - 0x8140;
        // Skips the 64 unused places after each 192. Code 0x8260 has rel = 288, less 64 is 224, so
        // its glyph starts 224 strides after the 32-byte header.
        offset = 32 + static_cast<uint64_t>(rel - 64 * (rel / 256)) * stride;
        inTables = static_cast<uint64_t>(rel - 64 * (rel / 256)) < kKaFontSjisTableGlyphs;
    } else if (code >= 0x8890 && code <= 0x8FFF && d >= 26256) {
        offset = m_CacheSource.U32(20) + static_cast<uint64_t>(d - 26256) * stride;
    } else if (code >= 0x9040 && code <= 0x987F && d >= 27712) {
        offset = m_CacheSource.U32(24) + static_cast<uint64_t>(d - 27712) * stride;
    } else {
        // Codes outside the three ranges are looked up one pair after another; the first match
        // wins.
        for (uint64_t i = 0; i < m_PairCount; ++i) {
            if (m_Pairs.U32(16 + 8 * i) == static_cast<uint32_t>(code)) {
                *bytes = stride;
                return m_Pairs.data + 16 + m_Pairs.U32(16 + 8 * i + 4);
            }
        }
        return nullptr;
    }
    // Catches a table that starts inside the source but ends before this glyph.
    if (!inTables || !m_CacheSource.Has(offset, stride)) return nullptr;
    *bytes = stride;
    return m_CacheSource.data + offset;
}

// Bits 1, 3 and 5 of the cell number form the column, and CellRow takes bits 0, 2, 4 and 6. Cell
// 11 (binary 1011) is thus column 3, row 1, and cell 127 is column 7, row 15, so no two of the 128
// cells share a place.
int32_t KaFont::CellColumn(int32_t cell) {
    return ((cell >> 1) & 1) | ((cell >> 2) & 2) | ((cell >> 3) & 4);
}

int32_t KaFont::CellRow(int32_t cell) {
    return (cell & 1) | ((cell >> 1) & 2) | ((cell >> 2) & 4) | ((cell >> 3) & 8);
}

bool KaFont::RenderGlyph(int32_t cell, int32_t code, int32_t variant) {
    if (m_CacheTexels == nullptr) return false;
    uint64_t bytes = 0;
    const uint8_t* glyph = FindGlyph(code, variant, &bytes);
    // The lookup comes before the clearing, so an unknown code leaves the cell's old glyph in
    // place.
    if (glyph == nullptr) return false;
    int32_t pitch = kKaFontCacheColumns * m_CellSize;
    // The pitch counts texels, not bytes: with cells of 32 it is 256, and cell 11 starts at 1 * 32
    // * 256 + 3 * 32 = 8288.
    uint16_t* origin = m_CacheTexels + static_cast<int64_t>(CellRow(cell)) * m_CellSize * pitch +
                       CellColumn(cell) * m_CellSize;
    // The whole cell is emptied, because a smaller glyph would leave the edges of the previous one
    // visible.
    for (int32_t y = 0; y < m_CellSize; ++y) {
        for (int32_t x = 0; x < m_CellSize; ++x) origin[static_cast<int64_t>(y) * pitch + x] = KA_FONT_EMPTY_TEXEL;
    }
    int32_t w = variant == 1 ? m_HashWidth : m_CacheWidth;
    int32_t h = variant == 1 ? m_HashHeight : m_CacheHeight;
    uint32_t format = variant == 1 ? m_HashFormat : m_CacheFormat;
    return KaFontExpandGlyph(glyph, bytes, w, h, format, origin, pitch, w, false);
}

// The width table starts at code 32, so code 65 reads entry 33. Codes outside the page, and pages
// without a table, get the fixed glyph width.
int32_t KaFont::GetCharWidth(int32_t code) const {
    int32_t last = m_Extended ? 255 : 127;
    if (m_Widths != nullptr && code >= 32 && code <= last) return m_Widths[code - 32];
    return m_GlyphWidth;
}

// The page's size comes first, then the cache source's, then the hashed source's;
// GetTextCharHeight follows the same order.
int32_t KaFont::GetTextCharWidth() const {
    if (HasPage()) return m_GlyphWidth;
    return m_CacheWidth > 0 ? m_CacheWidth : m_HashWidth;
}

int32_t KaFont::GetTextCharHeight() const {
    if (HasPage()) return m_GlyphHeight;
    return m_CacheHeight > 0 ? m_CacheHeight : m_HashHeight;
}

// Modes outside 0 to 15 fall back to 0.
void KaFont::SetColorMode(int32_t mode) {
    m_ColorMode = mode >= 0 && mode < 16 ? mode : 0;
}

// The 0 is the variant that makes FindGlyph search the cache source; PrepareCharAlt passes 1 for
// the hashed table. Both give -1 when their source is not set.
int32_t KaFont::PrepareChar(int32_t code) {
    if (m_CacheSource.data == nullptr) return -1;
    return RegisterGlyph(code, 0);
}

int32_t KaFont::PrepareCharAlt(int32_t code) {
    // Code 0x3000 is turned away before it can take up a cell.
    if (m_HashBuckets == 0 || code == 0x3000) return -1;
    return RegisterGlyph(code, 1);
}

// Coordinates outside the page, or a page that was not built, read as 0.
uint16_t KaFont::PageTexel(int32_t x, int32_t y) const {
    if (m_PageTexels == nullptr || x < 0 || y < 0 || x >= m_PageWidth || y >= m_PageHeight) return 0;
    return m_PageTexels[static_cast<int64_t>(y) * m_PageWidth + x];
}

uint16_t KaFont::CacheTexel(int32_t x, int32_t y) const {
    int32_t w = kKaFontCacheColumns * m_CellSize, h = kKaFontCacheRows * m_CellSize;
    if (m_CacheTexels == nullptr || x < 0 || y < 0 || x >= w || y >= h) return 0;
    return m_CacheTexels[static_cast<int64_t>(y) * w + x];
}

// Null without a width table: only proportional pages store rectangles.
const KaFontUV* KaFont::GetCharUV(int32_t code) const {
    int32_t last = m_Extended ? 255 : 127;
    if (m_UVs == nullptr || code < 32 || code > last) return nullptr;
    return &m_UVs[code - 32];
}

// Sends the whole cache image, header included, not just the changed cells. With cells of 32 that
// is 128 + 256 * 512 * 2 = 262272 bytes. The dirty check concerns this image; the character page
// is not sent again here.
void KaFont::Upload() {
    if (!IsPageDirty() || m_CacheSurface == nullptr || m_CacheSurface->GetUnit() == nullptr) return;
    uint32_t size = static_cast<uint32_t>(kKaFontDdsHeader +
                                          static_cast<uint64_t>(kKaFontCacheColumns * m_CellSize) *
                                              (kKaFontCacheRows * m_CellSize) * 2);
    m_CacheSurface->GetUnit()->Reload(nullptr, m_CacheImage, size);
}

KaFont* KaFontCreateChecked(const KaFontBlob& page, const KaFontBlob& cacheSource, const KaFontBlob& pairs,
                            const KaFontBlob& widths) {
    // An existing shared font is returned as it is and the arguments are ignored.
    if (g_font != nullptr) return g_font;
    auto* font = new (std::nothrow) KaFont(page, cacheSource, pairs, widths);
    if (font == nullptr) return nullptr;
    // A failed font is returned but not installed, so KaFontDestroy will not delete it; the caller
    // has to check it and owns it.
    if (font->IsReady()) g_font = font;
    return font;
}

KaFont* KaFontCreate(const void* page, const void* cacheSource, int32_t pairListSize, const void* pairList,
                     const void* widths) {
    // Sizes implied by the headers themselves: these images were built by the program.
    KaFontBlob pageBlob{static_cast<const uint8_t*>(page), 0};
    if (page != nullptr) {
        // Just enough of a view to read the header, from which the full size then follows.
        KaFontBlob header{pageBlob.data, 32};
        int32_t count = (header.U16(14) & 2) != 0 ? 224 : 96;
        pageBlob.size = 32 + KaFontPageStride(header.U16(18), header.U16(16), header.U32(28)) * count;
    }
    KaFontBlob cacheBlob{static_cast<const uint8_t*>(cacheSource), 0};
    if (cacheSource != nullptr) {
        KaFontBlob header{cacheBlob.data, 32};
        uint64_t stride = KaFontCacheStride(header.U16(18), header.U16(16), header.U32(28));
        // The source has to reach the farthest end of its three tables. The kanji counts match
        // FindGlyph's ranges: 0x8FFF is glyph 1455 of the first table and 0x987F is glyph 1599 of
        // the second.
        uint64_t end = 32 + kKaFontSjisTableGlyphs * stride;
        uint64_t first = header.U32(20) + 1456 * stride, second = header.U32(24) + 1600 * stride;
        cacheBlob.size = end > first ? (end > second ? end : second) : (first > second ? first : second);
    }
    KaFontBlob pairBlob{static_cast<const uint8_t*>(pairList), pairListSize > 0 ? 16 + static_cast<uint64_t>(pairListSize) : 0};
    KaFontBlob widthBlob{static_cast<const uint8_t*>(widths), 0};
    // Allows for the longer table of 224 widths, whichever page it goes with.
    if (widths != nullptr) widthBlob.size = 12 + static_cast<uint64_t>(KaFontBlob{widthBlob.data, 12}.U32(8)) + 224;
    return KaFontCreateChecked(pageBlob, cacheBlob, pairBlob, widthBlob);
}

void KaFontDestroy() {
    delete g_font;
    g_font = nullptr;
}

// Drops the pointer without deleting the font, unlike KaFontDestroy; a new shared font can then be
// created.
void KaFontForget() {
    g_font = nullptr;
}

KaFont* KaGetFont() {
    return g_font;
}

KaTextFont* KaGetDefaultTextFont() {
    return g_font;
}

// False without a shared font, so the font has to be created before its hashed source is set.
bool KaFontSetCacheSource(const KaFontBlob& header, const KaFontBlob& table) {
    return g_font != nullptr && g_font->SetHashedSource(header, table);
}

void KaFontFrameStep() {
    if (g_font != nullptr) g_font->FrameStep();
}

void KaFontUpload() {
    if (g_font != nullptr) g_font->Upload();
}
