// Fonts and text of the GDI unit: FreeType faces found through fontconfig, code page 932 text.
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <map>
#include <string>

#include "platform/win32/debug_output.h"
#include "platform/win32/gdi.h"
#include "platform/win32/gdi_objects.h"

namespace win32::gdi {

// An opened face with its metrics in whole pixels: ascent is the distance from the top of a line
// to its baseline, cellHeight the distance from one line to the next. The Font that holds it owns
// it.
struct FontFace {
    FT_Face face = nullptr;
    int ascent = 0;
    int cellHeight = 0;
};

namespace {

struct GdiFaceFile {
    bool found = false;
    std::string path;
    int index = 0;
};

// The library is started once and never shut down; a failed start is remembered as null, and
// GdiOpenFace then gives no face.
FT_Library GdiFreeType() {
    static FT_Library library = [] {
        FT_Library l = nullptr;
        if (FT_Init_FreeType(&l) != 0) l = nullptr;
        return l;
    }();
    return library;
}

// A face that covers Japanese text for the pitch, asked of fontconfig once per pitch.
const GdiFaceFile& GdiJapaneseFaceFile(DWORD pitch) {
    // Failures are kept too, so the search and its message come at most once for each pitch.
    // References into a std::map stay valid when entries are added, which lets callers hold on to
    // the result.
    static std::map<DWORD, GdiFaceFile> s_Files;
    auto found = s_Files.find(pitch);
    if (found != s_Files.end()) return found->second;
    GdiFaceFile file;
    if (FcInit()) {
        FcPattern* pattern = FcPatternCreate();
        FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>("ja"));
        // Other pitch values, DEFAULT_PITCH among them, leave the spacing open to whatever
        // fontconfig prefers.
        if (pitch == FIXED_PITCH) FcPatternAddInteger(pattern, FC_SPACING, FC_MONO);
        if (pitch == VARIABLE_PITCH) FcPatternAddInteger(pattern, FC_SPACING, FC_PROPORTIONAL);
        // Both substitutions must come before FcFontMatch, which expects a pattern already
        // completed by the configuration and the defaults.
        FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        FcPattern* match = FcFontMatch(nullptr, pattern, &result);
        if (match != nullptr) {
            FcChar8* path = nullptr;
            FcCharSet* chars = nullptr;
            int index = 0;
            // fontconfig answers its best match even without any Japanese face; hiragana A
            // tells a real one apart.
            if (FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch &&
                FcPatternGetCharSet(match, FC_CHARSET, 0, &chars) == FcResultMatch &&
                FcCharSetHasChar(chars, 0x3042)) {
                FcPatternGetInteger(match, FC_INDEX, 0, &index);
                file.found = true;
                // The string belongs to the match, so it is copied before the pattern is
                // destroyed.
                file.path = reinterpret_cast<const char*>(path);
                file.index = index;
            }
            FcPatternDestroy(match);
        }
        FcPatternDestroy(pattern);
        // The answer is kept per pitch; fontconfig's caches need not outlive the question.
        FcFini();
    }
    if (!file.found) OutputDebugStringA("GDI: no Japanese font face found; text is measured, not drawn\n");
    return s_Files.emplace(pitch, file).first->second;
}

// Null means that no face could be found, opened or sized; the font then works by measured height
// alone. On success the caller owns the FontFace and the FT_Face in it.
FontFace* GdiOpenFace(int height, DWORD pitch) {
    const GdiFaceFile& file = GdiJapaneseFaceFile(pitch);
    FT_Library library = GdiFreeType();
    if (!file.found || library == nullptr) return nullptr;
    FT_Face face = nullptr;
    if (FT_New_Face(library, file.path.c_str(), file.index, &face) != 0) return nullptr;
    FT_Size_RequestRec request{};
    // GDI: a positive height is the cell (ascent + descent), a negative one the em.
    request.type = height > 0 ? FT_SIZE_REQUEST_TYPE_REAL_DIM : FT_SIZE_REQUEST_TYPE_NOMINAL;
    // FreeType sizes are in 1/64 pixel, so a height of 24 is asked for as 1536.
    request.height = static_cast<FT_Long>(std::abs(height)) << 6;
    if (FT_Request_Size(face, &request) != 0) {
        FT_Done_Face(face);
        return nullptr;
    }
    auto* result = new FontFace();
    result->face = face;
    // Adding 63 rounds up to whole pixels, so that no part of a glyph row is cut from the cell: an
    // ascender of 1300 gives 21. The descender is negative below the baseline, so its sign is
    // turned first: -300 gives 5.
    result->ascent = static_cast<int>((face->size->metrics.ascender + 63) >> 6);
    const int descent = static_cast<int>((-face->size->metrics.descender + 63) >> 6);
    // A positive height is kept exactly as requested, so rounding cannot change the line distance;
    // for an em height the cell is the sum, 21 + 5 = 26 in the example above.
    result->cellHeight = height > 0 ? height : result->ascent + descent;
    return result;
}

// Code page 932 bytes to code points; a byte that does not decode is dropped.
std::u32string GdiDecodeCp932(const char* text, int length) {
    // Opened once and reused by later calls. Naming the byte order keeps a byte order mark out of
    // the output and lets the bytes be read as char32_t on a little-endian host.
    static iconv_t s_Converter = iconv_open("UTF-32LE", "CP932");
    std::u32string out;
    if (s_Converter == reinterpret_cast<iconv_t>(-1)) {
        // Without a converter each byte stands for itself as a code point, which keeps ASCII text
        // readable.
        for (int i = 0; i < length; ++i) out.push_back(static_cast<unsigned char>(text[i]));
        return out;
    }
    // The converter outlives the call, so any state left by the previous text is cleared first.
    iconv(s_Converter, nullptr, nullptr, nullptr, nullptr);
    char* in = const_cast<char*>(text);
    size_t inLeft = static_cast<size_t>(length);
    while (inLeft > 0) {
        char32_t buffer[64];
        char* outPointer = reinterpret_cast<char*>(buffer);
        size_t outLeft = sizeof buffer;
        const size_t r = iconv(s_Converter, &in, &inLeft, &outPointer, &outLeft);
        out.append(buffer, (sizeof buffer - outLeft) / sizeof(char32_t));
        // A full buffer (E2BIG) just leads to another round; any other error skips one byte, so
        // the loop moves forward either way.
        if (r == static_cast<size_t>(-1) && errno != E2BIG) {
            ++in, --inLeft;
            iconv(s_Converter, nullptr, nullptr, nullptr, nullptr);
        }
    }
    return out;
}

int GdiAdvanceOf(FT_Face face, char32_t c) {
    if (FT_Load_Char(face, c, FT_LOAD_DEFAULT) != 0) return 0;
    // The advance is in 1/64 pixel and is rounded to the nearest pixel: 672, or 10.5 pixels, gives
    // 11. DrawTextLines rounds its pen the same way, so measured and drawn widths agree; change
    // both together.
    return static_cast<int>((face->glyph->advance.x + 32) >> 6);
}

// Moves each channel from the pixel towards the colour by coverage / 255.
uint32_t GdiBlend(uint32_t pixel, uint32_t colour, unsigned coverage) {
    uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const int from = int((pixel >> shift) & 0xFF), to = int((colour >> shift) & 0xFF);
        // Integer division cuts towards zero, so half the divisor is added in the direction of the
        // change to round to the nearest value. From 0 to 255 at coverage 128 gives 32767 / 255 =
        // 128; from 200 to 100 at coverage 51 gives 200 - 20 = 180.
        const int value = from + ((to - from) * int(coverage) + (to >= from ? 127 : -127)) / 255;
        out |= uint32_t(std::clamp(value, 0, 255)) << shift;
    }
    return out;
}

void GdiDrawGlyph(Bitmap* bitmap, const FT_GlyphSlot slot, int penX, int baseline, uint32_t colour) {
    const FT_Bitmap& b = slot->bitmap;
    // bitmap_left counts to the right from the pen and bitmap_top upwards from the baseline: with
    // the baseline at 20 and a bitmap_top of 15, the first row lands on y 5.
    const int left = penX + slot->bitmap_left, top = baseline - slot->bitmap_top;
    for (unsigned row = 0; row < b.rows; ++row) {
        const int y = top + int(row);
        // Glyphs may reach past any edge of the bitmap; rows and columns outside are skipped one
        // by one, which keeps the pixel index in range.
        if (y < 0 || y >= bitmap->height) continue;
        for (unsigned column = 0; column < b.width; ++column) {
            const int x = left + int(column);
            if (x < 0 || x >= bitmap->width) continue;
            // Rows lie pitch bytes apart, which can be more than the width, so the row offset must
            // use the pitch.
            const unsigned coverage = b.buffer[ptrdiff_t(row) * b.pitch + column];
            if (coverage == 0) continue;
            uint32_t& pixel = bitmap->pixels[size_t(y) * size_t(bitmap->width) + size_t(x)];
            pixel = GdiBlend(pixel, colour, coverage);
        }
    }
}

bool GdiIsSkippedControl(char32_t c) {
    return c < 0x20 || c == 0x7F;
}

}  // namespace

// DeleteObject gets here through the virtual destructor of Object. The FreeType face is released
// before the FontFace that holds its pointer; fonts without a face have nothing to free.
Font::~Font() {
    if (face != nullptr) {
        FT_Done_Face(face->face);
        delete face;
    }
}

// Measures the text as a single line: line feeds are skipped as control characters and add no
// height.
SIZE MeasureText(const Font* font, const char* text, int length) {
    if (font == nullptr || font->face == nullptr) {
        const int height = font != nullptr && font->height != 0 ? std::abs(font->height) : 16;
        // Half the height for each byte makes a two-byte character as wide as it is high: 5 bytes
        // at height 16 give 40. The 64-bit product keeps long texts from overflowing.
        return {static_cast<LONG>(int64_t{length} * height / 2), height};
    }
    LONG width = 0;
    for (char32_t c : GdiDecodeCp932(text, length))
        if (!GdiIsSkippedControl(c)) width += GdiAdvanceOf(font->face->face, c);
    return {width, font->face->cellHeight};
}

int DrawTextLines(DeviceContext* dc, const char* text, int length, const RECT& rect) {
    const Font* font = dc->font;
    const int lineHeight =
        font->face != nullptr ? font->face->cellHeight : (font->height != 0 ? std::abs(font->height) : 16);
    // One more than the number of line feeds, so empty text still counts as one line and a feed at
    // the end adds an empty one.
    int lines = 1;
    for (int i = 0; i < length; ++i)
        if (text[i] == '\n') ++lines;
    // The height is returned even when nothing can be drawn, so the caller's layout does not
    // depend on a face being present.
    if (font->face == nullptr || dc->bitmap == nullptr) return lines * lineHeight;
    const uint32_t colour = (uint32_t{GetRValue(dc->textColour)} << 16) |
                            (uint32_t{GetGValue(dc->textColour)} << 8) | GetBValue(dc->textColour);
    FT_Face face = font->face->face;
    int lineStart = 0, line = 0;
    // The loop runs one step past the text so that the last line, which has no feed after it, is
    // drawn too. Splitting the raw bytes cannot cut a character, because the second byte of a code
    // page 932 pair is never a line feed.
    for (int i = 0; i <= length; ++i) {
        if (i < length && text[i] != '\n') continue;
        int pen = rect.left;
        const int baseline = rect.top + line * lineHeight + font->face->ascent;
        if (dc->backgroundMode == OPAQUE) {
            // Opaque mode fills the line's cell with white first, as GDI's default background.
            const RECT cell{rect.left, rect.top + line * lineHeight, rect.right, rect.top + (line + 1) * lineHeight};
            Brush white;
            white.colour = RGB(255, 255, 255);
            // This has to come before the line's glyphs, which it would otherwise cover. A brush
            // on the stack will do, since FillRect only reads its colour and does not keep it.
            FillRect(reinterpret_cast<HDC>(dc), &cell, reinterpret_cast<HBRUSH>(static_cast<Object*>(&white)));
        }
        for (char32_t c : GdiDecodeCp932(text + lineStart, i - lineStart)) {
            if (GdiIsSkippedControl(c)) continue;
            if (FT_Load_Char(face, c, FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL) != 0) continue;
            GdiDrawGlyph(dc->bitmap, face->glyph, pen, baseline, colour);
            // The pen moves only past glyphs that loaded; MeasureText likewise counts 0 for one
            // that fails.
            pen += static_cast<int>((face->glyph->advance.x + 32) >> 6);
        }
        lineStart = i + 1;
        ++line;
    }
    return lines * lineHeight;
}

}  // namespace win32::gdi

namespace wgdi = win32::gdi;

// Only the height and the pitch bits are used. A font comes back even when no face could be
// opened, so a non-null handle does not mean that text will be drawn; HasJapaneseFace tells
// whether a face file was found.
HFONT CreateFontA(int height, int, int, int, int, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD,
                  DWORD pitchAndFamily, LPCSTR) {
    auto* font = new wgdi::Font();
    // Zero asks for the default height, and 16 matches the stock font.
    font->height = height == 0 ? 16 : height;
    font->pitch = pitchAndFamily & 3u;
    font->face = wgdi::GdiOpenFace(font->height, font->pitch);
    return reinterpret_cast<HFONT>(static_cast<wgdi::Object*>(font));
}

namespace win32 {

bool HasJapaneseFace(DWORD pitch) {
    // The same mask as in CreateFontA, so both share one remembered answer; the first question for
    // a pitch runs the fontconfig search.
    return gdi::GdiJapaneseFaceFile(pitch & 3u).found;
}

}  // namespace win32
