// KaFont: the program's one font. Single-byte characters come from a fixed page built at
// creation from a page image (laid out proportionally when a width table is given); Shift-JIS
// and 16-bit glyphs are rendered on demand into a 128-cell glyph cache from the cache source,
// the pair list or the hashed source (layouts in ka_font_format.h). Every source is checked
// against its size when it is set; a damaged one is refused with a message.
#pragma once

#include <cstdint>

#include "scenegfx/font/ka_font_format.h"
#include "scenegfx/font/ka_font_register.h"
#include "scenegfx/font/ka_text_font.h"

class KaTextureSurface;

// A textured vertex as the primitive batches take it: x, y, z, u, v, colour 0xAARRGGBB.
struct KaFontVertex {
    float x, y, z, u, v;
    uint32_t color;
};

struct KaFontUV {
    float u0, v0, u1, v1;
};

class KaFont : public KaFontRegister, public KaTextFont {
public:
    // Sources may be empty (null data); sizes are the readable bytes of each.
    KaFont(const KaFontBlob& page, const KaFontBlob& cacheSource, const KaFontBlob& pairs,
           const KaFontBlob& widths);
    ~KaFont() override;

    // Hashed source for variant 1; refuses (false, message) a damaged one and keeps the old.
    bool SetHashedSource(const KaFontBlob& header, const KaFontBlob& table);

    int32_t GetCharWidth(int32_t code) const;
    void SetColorMode(int32_t mode);
    int32_t GetColorMode() const { return m_ColorMode; }
    int32_t PrepareChar(int32_t code);
    int32_t PrepareCharAlt(int32_t code);

    // The quad of a fixed-page character; false when nothing is drawn for it.
    bool BuildCharQuad(int32_t code, float x, float y, float z, uint32_t color, float scaleX, float scaleY,
                       KaFontVertex out[4]) const;
    // The quad of a cached glyph in cell `cell`.
    void BuildCachedQuad(int32_t cell, int32_t xOffset, int32_t width, float x, float y, float z, uint32_t color,
                         float scaleX, float scaleY, KaFontVertex out[4]) const;
    void DrawChar(int32_t code, float x, float y, float z, uint32_t color, float scaleX, float scaleY);
    void DrawCachedChar(int32_t code, int32_t xOffset, int32_t width, float x, float y, float z, uint32_t color,
                        float scaleX, float scaleY);
    void DrawCachedCharAlt(int32_t code, int32_t xOffset, int32_t width, float x, float y, float z,
                           uint32_t color, float scaleX, float scaleY);

    // Cache upload once per frame: reloads the cache texture when a glyph was rendered.
    void Upload();

    bool HasPage() const { return m_PageTexels != nullptr; }
    bool IsExtended() const { return m_Extended != 0; }
    int32_t GetGlyphWidth() const { return m_GlyphWidth; }
    int32_t GetGlyphHeight() const { return m_GlyphHeight; }
    int32_t GetPageWidth() const { return m_PageWidth; }
    int32_t GetPageHeight() const { return m_PageHeight; }
    uint16_t PageTexel(int32_t x, int32_t y) const;
    int32_t GetCacheCellSize() const { return m_CellSize; }
    uint16_t CacheTexel(int32_t x, int32_t y) const;
    const KaFontUV* GetCharUV(int32_t code) const;
    // Column and row of a cache cell: bits 1, 3, 5 and bits 0, 2, 4, 6 of the index.
    static int32_t CellColumn(int32_t cell);
    static int32_t CellRow(int32_t cell);

    // The text grid's operations: the full single-byte table is the extended page, draw mode
    // is the colour mode, begin and end bracket the font's batch.
    // The character size of the grid: the fixed page's glyph, else the cache source's, else
    // the hashed source's (a font of 16-bit glyphs only).
    int32_t GetTextCharWidth() const override;
    int32_t GetTextCharHeight() const override;
    bool HasWidthTable() const override { return m_Widths != nullptr; }
    bool HasFullSingleByteTable() const override { return IsExtended(); }
    int32_t GetSingleByteWidth(int32_t code) const override { return GetCharWidth(code); }
    bool HasSingleByteGlyphs() const override { return HasPage(); }
    void SetTextDrawMode(int32_t mode) override { SetColorMode(mode); }
    void BeginText() override;
    void EndText() override;
    void DrawSingleByte(int32_t code, float x, float y, float z, uint32_t color, float sx, float sy) override {
        DrawChar(code, x, y, z, color, sx, sy);
    }
    void DrawSjisGlyph(int32_t code, int32_t left, int32_t width, float x, float y, float z, uint32_t color,
                       float sx, float sy) override {
        DrawCachedChar(code, left, width, x, y, z, color, sx, sy);
    }
    void DrawWideGlyph(int32_t code, int32_t left, int32_t width, float x, float y, float z, uint32_t color,
                       float sx, float sy) override {
        DrawCachedCharAlt(code, left, width, x, y, z, color, sx, sy);
    }
    void RequestGlyph(int32_t code) override { PrepareChar(code); }
    void RequestWideGlyph(int32_t code) override { PrepareCharAlt(code); }

    // Aliases of the names other pieces use.
    bool SetGlyphSource(const KaFontBlob& header, const KaFontBlob& table) { return SetHashedSource(header, table); }
    void UploadGlyphs() { Upload(); }
    void EndFrame() { FrameStep(); }

protected:
    bool RenderGlyph(int32_t cell, int32_t code, int32_t variant) override;

private:
    bool BuildPage(const KaFontBlob& page, const KaFontBlob& widths);
    bool SetCacheSource(const KaFontBlob& source, const KaFontBlob& pairs);
    void CreateCacheImage();
    // The glyph bitmap of (code, variant) and its readable bytes; null when there is none.
    const uint8_t* FindGlyph(int32_t code, int32_t variant, uint64_t* bytes) const;
    void EmitQuad(const KaFontVertex quad[4], int32_t texture);
    void DrawCell(int32_t cell, int32_t xOffset, int32_t width, float x, float y, float z, uint32_t color,
                  float scaleX, float scaleY);

    int32_t m_GlyphWidth = 0, m_GlyphHeight = 0;
    uint32_t m_PageFormat = 0;
    int32_t m_Extended = 0;
    int32_t m_PageWidth = 0, m_PageHeight = 0;
    float m_InvPageWidth = 0, m_InvPageHeight = 0;
    uint8_t* m_PageImage = nullptr;  // DDS header + texels
    uint16_t* m_PageTexels = nullptr;
    KaTextureSurface* m_PageSurface = nullptr;
    uint8_t* m_Widths = nullptr;
    KaFontUV* m_UVs = nullptr;

    KaFontBlob m_CacheSource;
    int32_t m_CacheWidth = 0, m_CacheHeight = 0;
    uint32_t m_CacheFormat = 0;
    KaFontBlob m_Pairs;
    uint64_t m_PairCount = 0;
    KaFontBlob m_HashHeader, m_HashTable;
    int32_t m_HashWidth = 0, m_HashHeight = 0;
    uint32_t m_HashFormat = 0;
    uint64_t m_HashBuckets = 0, m_HashEntries = 0, m_HashData = 0;
    int32_t m_CellSize = 0;
    uint8_t* m_CacheImage = nullptr;
    uint16_t* m_CacheTexels = nullptr;
    KaTextureSurface* m_CacheSurface = nullptr;

    int32_t m_ColorMode = 0;
    int32_t m_BatchTexture = -1;  // 0 page, 1 cache, -1 none
};

// The program's font. KaFontCreate trusts the sizes its headers imply (images the program
// built); KaFontCreateChecked takes the readable size of every source.
KaFont* KaFontCreate(const void* page, const void* cacheSource, int32_t pairListSize, const void* pairList,
                     const void* widths);
KaFont* KaFontCreateChecked(const KaFontBlob& page, const KaFontBlob& cacheSource, const KaFontBlob& pairs,
                            const KaFontBlob& widths);
void KaFontDestroy();
void KaFontForget();
KaFont* KaGetFont();
bool KaFontSetCacheSource(const KaFontBlob& header, const KaFontBlob& table);
void KaFontFrameStep();
void KaFontUpload();
