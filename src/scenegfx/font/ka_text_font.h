// The font operations a character grid draws through. KaFont answers them from its fixed page,
// its glyph cache and its primitive batch; tests record them.
#pragma once

#include <cstdint>

class KaTextFont {
public:
    virtual ~KaTextFont() = default;

    virtual int32_t GetTextCharWidth() const = 0;
    virtual int32_t GetTextCharHeight() const = 0;
    virtual bool HasWidthTable() const = 0;
    // Whether single-byte codes cover 256 entries, so codes 127 to 255 are characters too.
    virtual bool HasFullSingleByteTable() const = 0;
    virtual int32_t GetSingleByteWidth(int32_t code) const = 0;
    virtual bool HasSingleByteGlyphs() const = 0;

    virtual void SetTextDrawMode(int32_t mode) = 0;
    virtual void BeginText() = 0;
    virtual void EndText() = 0;
    virtual void DrawSingleByte(int32_t code, float x, float y, float z, uint32_t color, float scaleX,
                                float scaleY) = 0;
    // A part of a double-byte glyph: left edge and width in pixels of the glyph.
    virtual void DrawSjisGlyph(int32_t code, int32_t left, int32_t width, float x, float y, float z,
                               uint32_t color, float scaleX, float scaleY) = 0;
    virtual void DrawWideGlyph(int32_t code, int32_t left, int32_t width, float x, float y, float z,
                               uint32_t color, float scaleX, float scaleY) = 0;
    // A single-byte code or a Shift-JIS pair.
    virtual void RequestGlyph(int32_t code) = 0;
    virtual void RequestWideGlyph(int32_t code) = 0;

    void DrawSjisLeftHalf(int32_t code, float x, float y, float z, uint32_t color, float sx, float sy) {
        int32_t half = GetTextCharWidth() / 2;
        DrawSjisGlyph(code, 0, half, x, y, z, color, sx, sy);
    }
    void DrawSjisRightHalf(int32_t code, float x, float y, float z, uint32_t color, float sx, float sy) {
        int32_t half = GetTextCharWidth() / 2;
        DrawSjisGlyph(code, half, half, x, y, z, color, sx, sy);
    }
    void DrawSjisWhole(int32_t code, float x, float y, float z, uint32_t color, float sx, float sy) {
        DrawSjisGlyph(code, 0, GetTextCharWidth(), x, y, z, color, sx, sy);
    }
    void DrawWideWhole(int32_t code, float x, float y, float z, uint32_t color, float sx, float sy) {
        DrawWideGlyph(code, 0, GetTextCharWidth(), x, y, z, color, sx, sy);
    }
};

// The current font (KaGetFont) seen through these operations; null when there is none.
KaTextFont* KaGetDefaultTextFont();
