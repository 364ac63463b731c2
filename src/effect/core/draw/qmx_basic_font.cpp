/*
 * Draws text from four glyph pages through one shared font object. DrawText splits the string into
 * one-byte and two-byte characters, counts them per page, writes a quad record for each and then
 * draws every page's records as one triangle strip. DrawBox cuts a string into lines that fit and
 * passes each to DrawText. The free print and set functions act on the shared font and do nothing
 * until it has been created.
 */
#include "effect/core/draw/qmx_basic_font.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "effect/core/draw/qmx_primitive.h"
#include "effect/core/qmx_chunk.h"
#include "effect/core/qmx_heap.h"
#include "effect/core/qmx_log.h"
#include "effect/scene/qmx_texture_state.h"

const char* const kQmxBasicFontSheet =
    " !'#$__'()*+,-._//0123456789:;<=>?//@ABCDEFGHIJKLMNO//PQRSTUVWXYZ[']_// abcdefghijklmno//"
    "pqrstuvwxyz{|}~ //________________//________________//________________//________________//"
    "________________//________________//________________//________________//";

namespace {

QmxBasicFont* g_BasicFont = nullptr;

constexpr int32_t kBasicTextBuffer = 1024;
constexpr uint32_t kBasicSpareBytes = 1536;
constexpr uint32_t kBasicFormatPT = 1;
// Row steps of the pages' grids (15, 50, 91 and 100 rows).
constexpr float kBasicRowStep[QMX_BASIC_FONT_PAGES] = {0.06666667f, 0.02f, 0.010989011f, 0.01f};
// The first and last corners are doubled, so the triangles joining one glyph to the next have no
// area and a whole page can be a single strip. This is why a glyph takes six vertices.
constexpr int32_t kBasicStripOrder[6] = {0, 0, 1, 2, 3, 3};

// In this font's text, any byte outside this range starts a two-byte character.
bool BasicIsPrintable(uint8_t byte) {
    return byte >= 0x20 && byte <= 0x7E;
}

}  // namespace

// The width table is optional: without it the font still works and glyphs are not shifted in their
// cells. A failed primitive or state, however, marks the whole font as failed.
QmxBasicFont::QmxBasicFont(QmTextureList* const lists[QMX_BASIC_FONT_PAGES], const QmxChunkHeader* widthChunk,
                           uint64_t available) {
    SetTag(QMX_TAG_BASIC_FONT);
    for (int32_t page = 0; page < QMX_BASIC_FONT_PAGES; ++page) {
        m_Lists[page] = lists[page];
        m_Primitives[page] = new QmxDynamicPrimitive();
        m_States[page] = new QmxTextureState();
        if (m_Primitives[page] == nullptr || m_States[page] == nullptr) {
            AddFlags(QMX_FLAG_FAILED);
            return;
        }
        QmxTextureState* s = m_States[page];
        s->m_Values[QMX_TS_MIN_FILTER] = 0;
        s->m_Values[QMX_TS_MAG_FILTER] = 0;
        s->m_Values[QMX_TS_ADDRESS_U] = 1;
        s->m_Values[QMX_TS_ADDRESS_V] = 1;
        m_Primitives[page]->SetTexture(0, lists[page], s);
    }
    if (widthChunk == nullptr) return;
    // Checked first, because the header's own fields are read just below.
    if (available < QMX_CHUNK_HEADER_SIZE) {
        QmxLogPrintf("QmxBasicFont: width chunk header cut short, no width table\n");
        return;
    }
    const uint64_t headerSize = widthChunk->GetHeaderSize();
    // The body must claim a full table and the table must also end within the available bytes.
    // headerSize is 64-bit, so the sum does not wrap.
    if (headerSize < QMX_CHUNK_HEADER_SIZE || widthChunk->GetSize() < QMX_BASIC_FONT_WIDTH_TABLE ||
        headerSize + QMX_BASIC_FONT_WIDTH_TABLE > available) {
        QmxLogPrintf("QmxBasicFont: width chunk (header %u, body %u bytes) holds no width table\n",
                     widthChunk->GetHeaderSize(), widthChunk->GetSize());
        return;
    }
    m_WidthTable = static_cast<uint8_t*>(QmxWorkAlloc(QMX_BASIC_FONT_WIDTH_TABLE, 0, __FILE__, __LINE__));
    m_Spare = static_cast<uint8_t*>(QmxWorkAlloc(kBasicSpareBytes, 0, __FILE__, __LINE__));
    if (m_WidthTable != nullptr) std::memcpy(m_WidthTable, widthChunk->GetData(), QMX_BASIC_FONT_WIDTH_TABLE);
    if (m_Spare != nullptr) std::memset(m_Spare, 0, kBasicSpareBytes);
}

// The texture lists are not deleted here; they stay the caller's and must outlive the font's
// drawing.
QmxBasicFont::~QmxBasicFont() {
    FreeRecords();
    for (int32_t page = 0; page < QMX_BASIC_FONT_PAGES; ++page) {
        delete m_Primitives[page];
        delete m_States[page];
    }
    if (m_WidthTable != nullptr) QmxWorkFree(m_WidthTable, __FILE__, __LINE__);
    if (m_Spare != nullptr) QmxWorkFree(m_Spare, __FILE__, __LINE__);
}

// Pointers and counts are cleared together because DrawText uses the counts as write positions and
// needs them to start at 0.
void QmxBasicFont::FreeRecords() {
    for (int32_t page = 0; page < QMX_BASIC_FONT_PAGES; ++page) {
        if (m_Records[page] != nullptr) QmxWorkFree(m_Records[page], __FILE__, __LINE__);
        m_Records[page] = nullptr;
        m_GlyphCounts[page] = 0;
    }
}

// The width is that of a two-byte character and ASCII gets half: 24 by 24 makes ASCII cells of 12
// by 24.
void QmxBasicFont::SetCellSize(float width, float height) {
    m_DoubleWidth = width;
    m_AsciiWidth = width * 0.5f;
    m_AsciiHeight = height;
    m_DoubleHeight = height;
}

int32_t QmxBasicFont::PageOf(uint32_t code) {
    if (code < 0x100) return BasicIsPrintable(static_cast<uint8_t>(code)) ? 0 : 3;
    // The 16-bit subtraction wraps codes below the start to large values, so one comparison tests
    // both ends. Page 1 covers 0x8140 to 0x839F and page 2 covers 0x8890 to 0x8FFF.
    if (static_cast<uint16_t>(code - 0x8140) <= 607) return 1;
    if (static_cast<uint16_t>(code - 0x8890) < 1904) return 2;
    return 3;
}

// Fills the corners and texture coordinates of one glyph. False means the code has no glyph and
// the record was not written.
bool QmxBasicFont::WriteRecord(uint32_t code, int32_t page, float x, float y, GlyphRecord* r) const {
    int32_t column, row;
    float x1, y0, y1;
    if (page == 0) {
        column = static_cast<int32_t>(code & 15);
        // The sheet starts at 0x20, hence the minus 2: 'A' (0x41) is in column 1, row 2.
        row = static_cast<int32_t>(code >> 4) - 2;
        float d = 0.0f;
        if (m_WidthTable != nullptr) {
            // Spare width is cut to an even number so that its half is whole: a cell of 12 and a
            // glyph of 7 leave 5, cut to 4, and d is 2. Page 0 comes only with printable codes, so
            // the table index runs from 0 to 94.
            const int32_t spare = static_cast<int32_t>(m_AsciiWidth - float(m_WidthTable[code - 0x20]));
            d = float(spare & ~1) / 2.0f;
        }
        x += d;
        x1 = x - d + m_AsciiWidth;
        y0 = y + m_AsciiOffset;
        y1 = y0 + m_AsciiHeight;
    } else {
        if (code < 0x8140 || code > 0x987F) return false;
        const int32_t lead = static_cast<int32_t>(code >> 8), trail = static_cast<int32_t>(code & 0xFF);
        int32_t index;
        // Each lead byte spans 192 cells, or 12 rows of 16. On page 1, 0x8260 gives 192 + 32 =
        // 224, which is column 0 of row 14.
        if (page == 1) index = (lead - 0x81) * 192 + (trail - 0x40);
        else if (page == 2) index = (lead - 0x88) * 192 + (trail - 0x90);
        else index = (lead - 0x90) * 192 + (trail - 0x40);
        column = index & 15;
        row = index >> 4;
        x1 = x + m_DoubleWidth;
        y0 = y;
        y1 = y + m_DoubleHeight;
    }
    const float u0 = float(column) / 16.0f, u1 = float(column + 1) / 16.0f;
    const float v0 = float(row) * kBasicRowStep[page], v1 = float(row + 1) * kBasicRowStep[page];
    // Top-left, bottom-left, top-right, bottom-right.
    const float xs[4] = {x, x, x1, x1}, ys[4] = {y0, y1, y0, y1};
    const float us[4] = {u0, u0, u1, u1}, vs[4] = {v0, v1, v0, v1};
    for (int i = 0; i < 4; ++i) r->x[i] = xs[i], r->y[i] = ys[i], r->u[i] = us[i], r->v[i] = vs[i];
    return true;
}

// Works in two passes over the text. The first counts characters per page to size the record
// arrays, the second fills them, so both must split the bytes in exactly the same way or the
// second could write past an array.
void QmxBasicFont::DrawText(float x, float y, const char* text) {
    if (IsFailed() || text == nullptr) return;
    const auto* bytes = reinterpret_cast<const uint8_t*>(text);
    const size_t length = std::strlen(text);
    int32_t counted[QMX_BASIC_FONT_PAGES] = {};
    for (size_t i = 0; i < length;) {
        if (BasicIsPrintable(bytes[i])) {
            ++counted[0], ++i;
            continue;
        }
        // A lead byte that ends the string is paired with 0 instead of reading further.
        const uint32_t code = (uint32_t{bytes[i]} << 8) | (i + 1 < length ? bytes[i + 1] : 0u);
        ++counted[PageOf(code)];
        i += 2;
    }
    FreeRecords();
    for (int32_t page = 0; page < QMX_BASIC_FONT_PAGES; ++page) {
        if (counted[page] == 0) continue;
        m_Records[page] = static_cast<GlyphRecord*>(QmxWorkAlloc(
            static_cast<uint32_t>(uint64_t(counted[page]) * sizeof(GlyphRecord)), 0, __FILE__, __LINE__));
        if (m_Records[page] == nullptr) {
            // One failed allocation drops the whole text, so no page is drawn without the others.
            FreeRecords();
            return;
        }
    }
    float pen = 0.0f;
    for (size_t i = 0; i < length;) {
        const bool ascii = BasicIsPrintable(bytes[i]);
        const uint32_t code =
            ascii ? bytes[i] : (uint32_t{bytes[i]} << 8) | (i + 1 < length ? bytes[i + 1] : 0u);
        const size_t next = ascii ? i + 1 : i + 2;
        const int32_t page = ascii ? 0 : PageOf(code);
        // The count moves on only for a written record, so a rejected code's place is used by the
        // next glyph. The pen still advances for it.
        if (WriteRecord(code, page, x + pen, y, &m_Records[page][m_GlyphCounts[page]])) ++m_GlyphCounts[page];
        pen += ascii ? m_AsciiWidth : m_DoubleWidth;
        // Kerning is taken off before a two-byte character and at the end of the text, but not
        // between two ASCII characters.
        if (next >= length || !BasicIsPrintable(bytes[next])) pen -= m_Kerning;
        i = next;
    }
    for (int32_t page = 0; page < QMX_BASIC_FONT_PAGES; ++page) {
        if (m_GlyphCounts[page] == 0 || m_Lists[page] == nullptr) continue;
        QmxDynamicPrimitive* p = m_Primitives[page];
        p->SetColor(m_Color);
        // Reserves for the characters counted, which can be more than the records written: 3
        // characters reserve 18 vertices. If Begin fails, this page is skipped and the others are
        // still tried.
        if (p->Begin(kBasicFormatPT, counted[page] * 6, 1, QMX_DRAW_SCREEN, QMX_KIND_TRIANGLE_STRIP, nullptr, 2) == 0)
            continue;
        for (int32_t g = 0; g < m_GlyphCounts[page]; ++g) {
            const GlyphRecord& r = m_Records[page][g];
            for (int32_t k : kBasicStripOrder) p->AddPixelPT(r.x[k], r.y[k], m_Depth, r.u[k], r.v[k]);
        }
        p->Draw();
    }
    FreeRecords();
}

// Lines break by width alone. A newline has no special meaning and is measured like the lead byte
// of a two-byte character.
void QmxBasicFont::DrawBox(float x, float y, float width, float height, const char* text) {
    if (IsFailed() || text == nullptr) return;
    const size_t length = std::strlen(text);
    char line[kBasicTextBuffer + 1];
    size_t start = 0;
    int32_t lineIndex = 0;
    while (start < length) {
        // A line is drawn only if its full height fits: with lines of 20, a box of 50 takes two,
        // since a third would need 60.
        if (float(lineIndex + 1) * m_AsciiHeight > height) return;
        float sum = 0.0f;
        size_t end = start;
        while (end < length) {
            const auto b = static_cast<uint8_t>(text[end]);
            const bool wide = b < 0x20 || b >= 0x7F;
            // With an ASCII width of 12 and a kerning of 2, a two-byte character takes 22.
            const float advance = wide ? 2.0f * m_AsciiWidth - m_Kerning : m_AsciiWidth;
            const size_t bytes = wide && end + 1 < length ? 2 : 1;
            // The second test keeps a line within 1024 bytes, leaving the buffer's extra byte for
            // the terminator.
            if (sum + advance > width || end + bytes - start > kBasicTextBuffer) break;
            sum += advance;
            end += bytes;
        }
        // A character wider than the box still takes a line of its own, so the walk moves on.
        if (end == start) end = start + 1;
        std::memcpy(line, text + start, end - start);
        line[end - start] = '\0';
        DrawText(x, y + float(lineIndex) * m_AsciiHeight, line);
        ++lineIndex;
        start = end;
    }
}

int32_t QmxCreateBasicFont(QmTextureList* page0, QmTextureList* page1, QmTextureList* page2, QmTextureList* page3,
                           const QmxChunkHeader* widthChunk) {
    // The largest value switches off the check against the available bytes, so the caller must be
    // sure that the chunk is complete.
    return QmxCreateBasicFontChecked(page0, page1, page2, page3, widthChunk, UINT64_MAX);
}

// Returns 0 and leaves the present font alone if there is one. A font that failed to build is
// deleted at once, so the shared pointer never stays on a failed one.
int32_t QmxCreateBasicFontChecked(QmTextureList* page0, QmTextureList* page1, QmTextureList* page2,
                                  QmTextureList* page3, const QmxChunkHeader* widthChunk, uint64_t available) {
    if (g_BasicFont != nullptr) return 0;
    QmTextureList* const lists[QMX_BASIC_FONT_PAGES] = {page0, page1, page2, page3};
    g_BasicFont = new QmxBasicFont(lists, widthChunk, available);
    if (g_BasicFont != nullptr && g_BasicFont->IsFailed()) {
        delete g_BasicFont;
        g_BasicFont = nullptr;
    }
    return g_BasicFont != nullptr ? 1 : 0;
}

int32_t QmxDestroyBasicFont() {
    if (g_BasicFont == nullptr) return 0;
    delete g_BasicFont;
    // Clearing the pointer turns later print calls into no-ops and lets a new font be created.
    g_BasicFont = nullptr;
    return 1;
}

QmxBasicFont* QmxGetBasicFont() {
    return g_BasicFont;
}

// Positions count in ASCII cells: column 10 with a cell width of 12 starts at x 120.
void QmxBasicFontPrintCell(int32_t column, int32_t row, float depth, const char* text) {
    if (g_BasicFont == nullptr) return;
    g_BasicFont->SetDepth(depth);
    g_BasicFont->DrawText(float(column) * g_BasicFont->GetAsciiCellWidth(),
                          float(row) * g_BasicFont->GetAsciiCellHeight(), text);
}

namespace {

// Formats into the 1024-byte text buffer (cut to fit) and moves the print by the offset.
void BasicPrintBoxV(bool box, float x, float y, float depth, float width, float height, const QmxVector* offset,
                    const char* format, va_list arguments) {
    if (g_BasicFont == nullptr || format == nullptr) return;
    char text[kBasicTextBuffer];
    std::vsnprintf(text, sizeof text, format, arguments);
    // The offset's z moves the depth, not the position on screen.
    if (offset != nullptr) x += offset->x, y += offset->y, depth += offset->z;
    // The depth stays set in the font after the call, so a direct DrawText later uses it too.
    g_BasicFont->SetDepth(depth);
    if (box) g_BasicFont->DrawBox(x, y, width, height, text);
    else g_BasicFont->DrawText(x, y, text);
}

}  // namespace

void QmxBasicFontPrintAt(float x, float y, float depth, const QmxVector* offset, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    // The zero width and height are not read, because box is false.
    BasicPrintBoxV(false, x, y, depth, 0.0f, 0.0f, offset, format, arguments);
    va_end(arguments);
}

void QmxBasicFontPrintBox(float x, float y, float depth, float width, float height, const QmxVector* offset,
                          const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    BasicPrintBoxV(true, x, y, depth, width, height, offset, format, arguments);
    va_end(arguments);
}

// The size is not remembered without a font, so create the font first.
void QmxBasicFontSetCellSize(float width, float height) {
    if (g_BasicFont != nullptr) g_BasicFont->SetCellSize(width, height);
}

void QmxBasicFontSetColor(uint32_t argb) {
    if (g_BasicFont != nullptr) g_BasicFont->SetColor(argb);
}
