// The GDI renderer of effect text.
#include <cstring>
#include <string>

#include "effect/core/draw/qmx_font.h"
#include "effect/core/qmx_heap.h"
#include "platform/win32/gdi.h"

namespace {

// Heights come from whole GDI units, so anything below this means that no glyph has set the line's
// height.
constexpr float kFontEmptyHeight = 1e-7f;

// Pairs are taken from the left: "a//b" becomes two lines, and "a///b" gives "a" and "/b". Working
// byte by byte cannot split a Shift-JIS character, since '/' is 0x2F and second bytes start at
// 0x40.
std::string FontBreakLines(const char* text) {
    std::string out;
    for (const char* p = text; *p != '\0'; ++p) {
        if (p[0] == '/' && p[1] == '/') {
            out.push_back('\n');
            ++p;
        } else {
            out.push_back(*p);
        }
    }
    return out;
}

// Bytes of the glyph at p; a lead byte at the end of the text stands alone.
int FontGlyphBytes(const char* p) {
    return qmxfont::IsLeadByte(static_cast<uint8_t>(p[0])) && p[1] != '\0' ? 2 : 1;
}

}  // namespace

QmxFontDDS::QmxFontDDS() {
    const uint32_t alpha = m_Background >> 24;
    m_AlphaLow = alpha;
    // With the default background of 0 the low value is 0 and this one is 255 / 2, or 127.
    m_AlphaMid = (alpha + 255) / 2;
}

int32_t QmxFontDDS::SetText(const char* text) {
    if (IsFailed() || text == nullptr || text[0] == '\0') {
        ClearFlags(QMX_FLAG_READY);
        return 0;
    }
    m_Text = QmString(text);
    const std::string lines = FontBreakLines(text);
    // Starts at 1 because the last line has no break after it: two breaks make three lines.
    int32_t lineCount = 1;
    for (char c : lines)
        if (c == '\n') ++lineCount;
    if (m_Lines != nullptr) QmxWorkFree(m_Lines, __FILE__, __LINE__);
    // Zeroed before the allocation, so a failure leaves a count that agrees with the null table.
    m_LineCount = 0;
    m_Lines = static_cast<QmxFontLine*>(
        QmxWorkAlloc(static_cast<uint32_t>(uint64_t(lineCount) * sizeof(QmxFontLine)), 0, __FILE__, __LINE__));
    // Must come before Render, because BuildImage stores a new pointer without freeing the old
    // one.
    FreeImage();
    if (m_Lines == nullptr) {
        ClearFlags(QMX_FLAG_READY);
        return 0;
    }
    // Measure adds to the glyph counts and takes a zero height to mean not measured, so the table
    // has to start cleared.
    std::memset(m_Lines, 0, size_t(lineCount) * sizeof(QmxFontLine));
    m_LineCount = lineCount;
    Render(lines.c_str());
    AddFlags(QMX_FLAG_READY);
    return 1;
}

// The order matters: the font must be selected before Measure, whose extents depend on it, and
// Measure must run before the bitmap is created, since it sets the image size. BuildImage then
// copies the pixels out before the GDI objects are destroyed.
void QmxFontDDS::Render(const char* text) {
    HWND window = GetActiveWindow();
    HDC windowDc = GetDC(window);
    HDC memoryDc = CreateCompatibleDC(windowDc);
    m_Window = window, m_WindowDc = windowDc, m_MemoryDc = memoryDc;
    // The background is stored as 0xRRGGBB while a GDI colour has red in the low byte, so the
    // channels are taken apart and passed through RGB.
    HBRUSH brush = CreateSolidBrush(RGB(BYTE(m_Background >> 16), BYTE(m_Background >> 8), BYTE(m_Background)));
    HGDIOBJ oldBrush = SelectObject(memoryDc, brush);
    static constexpr DWORD kPitches[] = {DEFAULT_PITCH, FIXED_PITCH, VARIABLE_PITCH};
    const DWORD pitch = m_Pitch >= 0 && m_Pitch <= 2 ? kPitches[m_Pitch] : DEFAULT_PITCH;
    // A positive height asks for the cell height, not the character height. Antialiasing produces
    // the grey edge pixels that ImagePixel turns into partial alpha.
    HFONT font = CreateFontA(m_Height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, SHIFTJIS_CHARSET, OUT_DEFAULT_PRECIS,
                             CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, pitch, nullptr);
    HGDIOBJ oldFont = SelectObject(memoryDc, font);
    m_Brush = brush, m_OldBrush = oldBrush, m_Font = font, m_OldFont = oldFont;

    Measure(text);

    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = m_ImageWidth;
    // A negative height makes the bitmap top-down, so its rows already have the order the DDS
    // image needs.
    info.bmiHeader.biHeight = -m_ImageHeight;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    // The pixel memory belongs to the bitmap and goes away with it. If creation fails, bits stays
    // null and BuildImage writes a header without pixels.
    HBITMAP bitmap = CreateDIBSection(memoryDc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ oldBitmap = bitmap != nullptr ? SelectObject(memoryDc, bitmap) : nullptr;
    m_Bits = bits, m_Bitmap = bitmap, m_OldBitmap = oldBitmap;
    RECT rect{0, 0, m_ImageWidth, m_ImageHeight};
    m_FillRect[0] = 0, m_FillRect[1] = 0, m_FillRect[2] = m_ImageWidth, m_FillRect[3] = m_ImageHeight;
    if (bitmap != nullptr) {
        FillRect(memoryDc, &rect, brush);
        SetBkMode(memoryDc, TRANSPARENT);
        SetTextColor(memoryDc, 0x00FFFFFF);
        DrawTextA(memoryDc, text, -1, &rect, 0);
    }
    BuildImage(static_cast<uint32_t*>(bits));

    // The old objects are selected back first, because GDI does not delete a brush, font or bitmap
    // that is still selected into a device context.
    SelectObject(memoryDc, oldBrush);
    DeleteObject(brush);
    SelectObject(memoryDc, oldFont);
    DeleteObject(font);
    if (bitmap != nullptr) {
        SelectObject(memoryDc, oldBitmap);
        DeleteObject(bitmap);
    }
    DeleteDC(memoryDc);
    ReleaseDC(window, windowDc);
    m_Bits = m_Bitmap = m_OldBitmap = m_Brush = m_OldBrush = m_Font = m_OldFont = nullptr;
    m_MemoryDc = m_WindowDc = m_Window = nullptr;
}

// Goes through the text twice: the first pass counts glyphs so the table can be allocated once,
// the second measures them. Both must skip breaks and tabs and step over glyph bytes in the same
// way, or the second would write outside the table.
void QmxFontDDS::Measure(const char* text) {
    int32_t glyphCount = 0;
    int32_t line = 0;
    for (const char* p = text; *p != '\0';) {
        if (*p == '\n') {
            ++line, ++p;
            continue;
        }
        // A tab gets no glyph entry and adds no width.
        if (*p == '\t') {
            ++p;
            continue;
        }
        ++glyphCount;
        ++m_Lines[line].glyphCount;
        p += FontGlyphBytes(p);
    }
    if (m_Glyphs != nullptr) QmxWorkFree(m_Glyphs, __FILE__, __LINE__);
    m_GlyphCount = 0;
    m_Glyphs = glyphCount > 0 ? static_cast<QmxFontGlyph*>(QmxWorkAlloc(
                                    static_cast<uint32_t>(uint64_t(glyphCount) * sizeof(QmxFontGlyph)), 0, __FILE__,
                                    __LINE__))
                              : nullptr;
    if (glyphCount > 0 && m_Glyphs == nullptr) return;
    m_GlyphCount = glyphCount;
    HDC dc = static_cast<HDC>(m_MemoryDc);
    const float fontHeight = static_cast<float>(m_Height);
    int32_t glyph = 0;
    line = 0;
    for (const char* p = text; *p != '\0';) {
        if (*p == '\n') {
            // An empty line still takes up room: with height 36, "a////b" has three lines and the
            // middle one is 36 high.
            if (m_Lines[line].height < kFontEmptyHeight) m_Lines[line].height = fontHeight;
            ++line, ++p;
            continue;
        }
        if (*p == '\t') {
            ++p;
            continue;
        }
        const int bytes = FontGlyphBytes(p);
        SIZE size{};
        GetTextExtentPoint32A(dc, p, bytes, &size);
        m_Glyphs[glyph] = {static_cast<float>(size.cx), static_cast<uint8_t>(bytes), {}};
        ++glyph;
        QmxFontLine& l = m_Lines[line];
        if (m_FixedAdvance > 0.0f) l.width = m_FixedAdvance;
        else l.width += static_cast<float>(size.cx);
        if (static_cast<float>(size.cy) > l.height) l.height = static_cast<float>(size.cy);
        if (static_cast<int32_t>(l.width) > m_ImageWidth) m_ImageWidth = static_cast<int32_t>(l.width);
        p += bytes;
    }
    // The last line ends at the terminator, not at a break, so its empty case is handled here.
    if (m_Lines[line].height < kFontEmptyHeight) m_Lines[line].height = fontHeight;
    if (m_FixedImageHeight > 0.0f) {
        m_ImageHeight = static_cast<int32_t>(m_FixedImageHeight);
    } else {
        m_ImageHeight = 0;
        // Without a fixed height the image is as tall as its lines together, so three lines of 36
        // give 108. Unlike the width, this is worked out afresh for each text.
        for (int32_t i = 0; i < m_LineCount; ++i) m_ImageHeight += static_cast<int32_t>(m_Lines[i].height);
    }
}

void QmxFontDDS::BuildImage(uint32_t* pixels) {
    const uint64_t count = pixels != nullptr ? uint64_t(m_ImageWidth) * uint64_t(m_ImageHeight) : 0;
    // Computed in 64 bits so that the limit test sees the true size: 256 x 108 pixels need 110592
    // bytes plus 128, or 110720. A size beyond 32 bits leaves the image null, as SetText has
    // already freed the old one.
    const uint64_t size = count * 4 + QMX_FONT_DDS_HEADER_SIZE;
    if (size > UINT32_MAX) return;
    m_Image = static_cast<uint8_t*>(QmxWorkAlloc(static_cast<uint32_t>(size), 0, __FILE__, __LINE__));
    if (m_Image == nullptr) return;
    m_ImageSize = static_cast<uint32_t>(size);
    qmxfont::WriteDdsHeader(m_Image, static_cast<uint32_t>(m_ImageWidth), static_cast<uint32_t>(m_ImageHeight));
    for (uint64_t i = 0; i < count; ++i) {
        // The DIB is converted in place and then copied behind the header, so its original colours
        // are gone afterwards.
        pixels[i] = qmxfont::ImagePixel(pixels[i], m_Background);
        std::memcpy(m_Image + QMX_FONT_DDS_HEADER_SIZE + i * 4, &pixels[i], 4);
    }
}
