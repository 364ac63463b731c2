// Effect text fonts. QmxFontBase holds a text's measured layout (glyph and line tables) and its
// image, a DDS file in memory that a texture list reads back; QmxFontDDS renders the text with
// the GDI into a 32-bit bitmap; QmxFont finds a renderer through the font server by font id.
//
// Image (little-endian): "DDS ", header size 124, flags 0x100F, height, width, pitch width x 4,
// depth 0, mip-map count 0, 44 reserved bytes, pixel format {size 32, flags 0x41 (alpha, RGB),
// FourCC 0, 32 bits, masks R 0x00FF0000 G 0x0000FF00 B 0x000000FF A 0xFF000000}, caps 0x1000,
// 16 zero bytes; then width x height ARGB pixels, top row first. Size = width x height x 4 + 128.
#pragma once

#include <cstdint>

#include "effect/core/qm_string.h"
#include "effect/core/qmx_base.h"

inline constexpr uint32_t QMX_TAG_FONT = VoMakeTag("FONT");
inline constexpr uint32_t QMX_FONT_DDS_HEADER_SIZE = 128;
inline constexpr int32_t QMX_FONT_DEFAULT_HEIGHT = 36;

struct QmxFontGlyph {
    float width;
    uint8_t byteCount;  // 1 or 2
    uint8_t reserved[3];
};
static_assert(sizeof(QmxFontGlyph) == 8);

struct QmxFontLine {
    int32_t glyphCount;
    float width;
    float height;
};
static_assert(sizeof(QmxFontLine) == 12);

class QmxFontBase : public QmxBase {
public:
    QmxFontBase();
    ~QmxFontBase() override;
    QmxFontBase(const QmxFontBase&) = delete;
    QmxFontBase& operator=(const QmxFontBase&) = delete;

    // 1 when the image was made.
    virtual int32_t SetText(const char* text) = 0;

    const QmString& GetText() const { return m_Text; }
    const QmxFontGlyph* GetGlyphs() const { return m_Glyphs; }
    const QmxFontLine* GetLines() const { return m_Lines; }
    int32_t GetGlyphCount() const { return m_GlyphCount; }
    int32_t GetLineCount() const { return m_LineCount; }
    int32_t GetHeight() const { return m_Height; }
    void SetHeight(int32_t height) { m_Height = height; }
    int32_t GetPitch() const { return m_Pitch; }
    void SetPitch(int32_t pitch) { m_Pitch = pitch; }
    const uint8_t* GetImage() const { return m_Image; }
    uint32_t GetImageSize() const { return m_ImageSize; }
    int32_t GetImageWidth() const { return m_ImageWidth; }
    int32_t GetImageHeight() const { return m_ImageHeight; }

protected:
    void FreeImage();

    QmString m_Text;
    QmxFontGlyph* m_Glyphs = nullptr;
    QmxFontLine* m_Lines = nullptr;
    int32_t m_Height = QMX_FONT_DEFAULT_HEIGHT;
    int32_t m_Pitch = 0;  // 0 default, 1 fixed, 2 variable
    float m_FixedAdvance = 0.0f;
    float m_FixedImageHeight = 0.0f;
    uint32_t m_Background = 0;
    int32_t m_GlyphCount = 0;
    int32_t m_LineCount = 0;
    uint8_t* m_Image = nullptr;
    uint32_t m_ImageSize = 0;
    int32_t m_Reserved[2] = {};
    // Kept across texts: a font that once held a wide text keeps that width.
    int32_t m_ImageWidth = 0;
    int32_t m_ImageHeight = 0;
};

class QmxFontDDS : public QmxFontBase {
public:
    QmxFontDDS();
    ~QmxFontDDS() override = default;
    // 0 for a failed font or a null or empty text; "//" breaks lines. Sets the ready flag on
    // success and clears it otherwise.
    int32_t SetText(const char* text) override;

private:
    void Render(const char* text);
    void Measure(const char* text);
    void BuildImage(uint32_t* pixels);

    void* m_Bits = nullptr;
    void* m_Window = nullptr;
    void* m_WindowDc = nullptr;
    void* m_MemoryDc = nullptr;
    void* m_Brush = nullptr;
    void* m_OldBrush = nullptr;
    void* m_Bitmap = nullptr;
    void* m_OldBitmap = nullptr;
    void* m_Font = nullptr;
    void* m_OldFont = nullptr;
    int32_t m_FillRect[4] = {};
    uint32_t m_AlphaLow;
    uint32_t m_AlphaMid;
};

class QmxFont : public QmxBase {
public:
    // The font server's loader for the id; failed without an environment, font server, loader
    // or font object.
    explicit QmxFont(int32_t fontId);
    ~QmxFont() override;
    QmxFont(const QmxFont&) = delete;
    QmxFont& operator=(const QmxFont&) = delete;

    const QmxFontGlyph* GetGlyph(int32_t i) const;
    const QmxFontLine* GetLine(int32_t i) const;
    int32_t SetText(const char* text);
    int32_t GetGlyphCount() const;
    int32_t GetHeight() const;
    int32_t GetLineCount() const;
    const uint8_t* GetImage() const;
    uint32_t GetImageSize() const;
    int32_t GetImageWidth() const;
    QmxFontBase* GetFontObject() const { return m_Font; }

private:
    QmxFontBase* m_Font = nullptr;
};

// The game's font source: id 0, no name, each load a new QmxFontDDS.
void* QmxLoadGameFont();
// Registers it with the environment's font server; 0 without one.
int32_t QmxRegisterGameFont();

namespace qmxfont {

bool IsLeadByte(uint8_t byte);
// A DIB pixel (0x00RRGGBB) as an image pixel: the background becomes 0, white opaque white,
// anything else white with alpha (r + g + b) / 3.
uint32_t ImagePixel(uint32_t dibPixel, uint32_t background);
void WriteDdsHeader(uint8_t* out, uint32_t width, uint32_t height);

}  // namespace qmxfont
