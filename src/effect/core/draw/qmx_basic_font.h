// The basic font: a fixed-cell bitmap font of up to four texture pages (page 0 ASCII 0x20-0x7E
// in a 16 x 15 grid; pages 1-3 the Shift-JIS ranges 0x8140-0x839F, 0x8890-0x8FFF and the rest up
// to 0x987F in grids of 16 x 50, 16 x 91 and 16 x 100 cells), drawn as one screen-space triangle
// strip per page. One basic font is global.
#pragma once

#include <cstdint>

#include "effect/core/qmx_base.h"
#include "effect/core/qmx_vector.h"

class QmTextureList;
class QmxDynamicPrimitive;
class QmxTextureState;
struct QmxChunkHeader;

inline constexpr uint32_t QMX_TAG_BASIC_FONT = VoMakeTag("QMBF");
inline constexpr int32_t QMX_BASIC_FONT_PAGES = 4;
inline constexpr uint32_t QMX_BASIC_FONT_WIDTH_TABLE = 96;

class QmxBasicFont : public QmxBase {
public:
    // The lists are not owned. With a width chunk (its body at least 96 bytes, inside the
    // `available` bytes from the chunk on), the ASCII glyph widths come from it; any other chunk
    // is refused with a message and no table is kept.
    QmxBasicFont(QmTextureList* const lists[QMX_BASIC_FONT_PAGES], const QmxChunkHeader* widthChunk,
                 uint64_t available = UINT64_MAX);
    ~QmxBasicFont() override;
    QmxBasicFont(const QmxBasicFont&) = delete;
    QmxBasicFont& operator=(const QmxBasicFont&) = delete;

    // Draws the text with its top-left corner at the pixel (x, y).
    void DrawText(float x, float y, const char* text);
    // Lines that fit the width, while they fit the height.
    void DrawBox(float x, float y, float width, float height, const char* text);

    void SetCellSize(float width, float height);
    void SetColor(uint32_t argb) { m_Color = argb; }
    void SetDepth(float depth) { m_Depth = depth; }
    void SetKerning(float kerning) { m_Kerning = kerning; }
    float GetAsciiCellWidth() const { return m_AsciiWidth; }
    float GetAsciiCellHeight() const { return m_AsciiHeight; }
    float GetDoubleCellWidth() const { return m_DoubleWidth; }
    float GetDoubleCellHeight() const { return m_DoubleHeight; }
    const uint8_t* GetWidthTable() const { return m_WidthTable; }
    QmxDynamicPrimitive* GetPagePrimitive(int32_t page) const { return m_Primitives[page]; }

    // The page of a code (0 for a printable ASCII byte, else the two-byte code's page).
    static int32_t PageOf(uint32_t code);

private:
    struct GlyphRecord {
        float x[4], y[4], u[4], v[4];
    };
    static_assert(sizeof(GlyphRecord) == 64);

    bool WriteRecord(uint32_t code, int32_t page, float x, float y, GlyphRecord* record) const;
    void FreeRecords();

    QmTextureList* m_Lists[QMX_BASIC_FONT_PAGES] = {};
    QmxTextureState* m_States[QMX_BASIC_FONT_PAGES] = {};
    QmxDynamicPrimitive* m_Primitives[QMX_BASIC_FONT_PAGES] = {};
    int32_t m_GlyphCounts[QMX_BASIC_FONT_PAGES] = {};
    GlyphRecord* m_Records[QMX_BASIC_FONT_PAGES] = {};
    float m_Kerning = 0.0f;
    float m_AsciiOffset = 1.0f;
    float m_AsciiWidth = 6.0f;
    float m_AsciiHeight = 12.0f;
    float m_DoubleWidth = 16.0f;
    float m_DoubleHeight = 20.0f;
    float m_Depth = 0.0f;
    uint32_t m_Color = 0xFFFFFFFFu;
    uint8_t* m_WidthTable = nullptr;
    uint8_t* m_Spare = nullptr;
};

// 0 when a basic font exists; otherwise makes it and answers whether that succeeded.
int32_t QmxCreateBasicFont(QmTextureList* page0, QmTextureList* page1, QmTextureList* page2, QmTextureList* page3,
                           const QmxChunkHeader* widthChunk);
// The same for a width chunk from outside data: `available` bytes from the chunk on.
int32_t QmxCreateBasicFontChecked(QmTextureList* page0, QmTextureList* page1, QmTextureList* page2,
                                  QmTextureList* page3, const QmxChunkHeader* widthChunk, uint64_t available);
// 1, or 0 when there was none.
int32_t QmxDestroyBasicFont();
QmxBasicFont* QmxGetBasicFont();

void QmxBasicFontPrintCell(int32_t column, int32_t row, float depth, const char* text);
// The offset's x and y move the text, its z is added to the depth.
void QmxBasicFontPrintAt(float x, float y, float depth, const QmxVector* offset, const char* format, ...)
    __attribute__((format(printf, 5, 6)));
void QmxBasicFontPrintBox(float x, float y, float depth, float width, float height, const QmxVector* offset,
                          const char* format, ...) __attribute__((format(printf, 7, 8)));
void QmxBasicFontSetCellSize(float width, float height);
void QmxBasicFontSetColor(uint32_t argb);

// The ASCII glyph sheet QmxDebugTextOpen renders: 15 lines of 16 cells.
extern const char* const kQmxBasicFontSheet;
