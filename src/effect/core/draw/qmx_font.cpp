/*
 * Holds the parts of effect text that do not touch the GDI: pixel conversion, the DDS header, the
 * buffers of a font and the wrapper that callers use. QmxFont asks the environment's font server
 * for a loader by id, owns the object that loader makes and forwards every query to it. If any
 * step of that lookup fails, the wrapper is flagged as failed and its queries answer 0 or null.
 * The game font must therefore be registered before a QmxFont with its id is constructed.
 */
#include "effect/core/draw/qmx_font.h"

#include <cstring>

#include "effect/core/qmx_env.h"
#include "effect/core/qmx_font_server.h"
#include "effect/core/qmx_heap.h"

namespace qmxfont {

// These are the Shift-JIS lead ranges. The gap from 0xA0 to 0xDF holds the single-byte katakana,
// which must not take the next byte with them.
bool IsLeadByte(uint8_t byte) {
    return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

uint32_t ImagePixel(uint32_t dibPixel, uint32_t background) {
    const uint32_t rgb = dibPixel & 0x00FFFFFFu;
    // Tested before white, so a white background also becomes transparent. On a black background
    // the grey 0x808080 sums to 384, giving alpha 128 and the pixel 0x80FFFFFF.
    if (rgb == (background & 0x00FFFFFFu)) return 0;
    if (rgb == 0x00FFFFFFu) return 0xFFFFFFFFu;
    const uint32_t sum = ((rgb >> 16) & 0xFF) + ((rgb >> 8) & 0xFF) + (rgb & 0xFF);
    return 0x00FFFFFFu | ((sum / 3) << 24);
}

namespace {

void FontPutWord(uint8_t* out, uint32_t offset, uint32_t value) {
    // The copy works at any alignment of the byte buffer.
    std::memcpy(out + offset, &value, sizeof value);
}

}  // namespace

void WriteDdsHeader(uint8_t* out, uint32_t width, uint32_t height) {
    // Zeroing first supplies the reserved, depth and mip-map fields that are not written below.
    // The buffer must hold at least the full header size.
    std::memset(out, 0, QMX_FONT_DDS_HEADER_SIZE);
    std::memcpy(out, "DDS ", 4);
    FontPutWord(out, 4, 124);
    FontPutWord(out, 8, 0x100F);
    FontPutWord(out, 12, height);
    FontPutWord(out, 16, width);
    FontPutWord(out, 20, width * 4);
    FontPutWord(out, 76, 32);
    FontPutWord(out, 80, 0x41);
    FontPutWord(out, 88, 32);
    FontPutWord(out, 92, 0x00FF0000u);
    FontPutWord(out, 96, 0x0000FF00u);
    FontPutWord(out, 100, 0x000000FFu);
    FontPutWord(out, 104, 0xFF000000u);
    FontPutWord(out, 108, 0x1000);
}

}  // namespace qmxfont

QmxFontBase::QmxFontBase() {
    SetTag(QMX_TAG_FONT);
}

QmxFontBase::~QmxFontBase() {
    if (m_Glyphs != nullptr) QmxWorkFree(m_Glyphs, __FILE__, __LINE__);
    if (m_Lines != nullptr) QmxWorkFree(m_Lines, __FILE__, __LINE__);
    FreeImage();
}

void QmxFontBase::FreeImage() {
    if (m_Image != nullptr) QmxWorkFree(m_Image, __FILE__, __LINE__);
    // Cleared along with the size, so a repeated call or the destructor does not free the block
    // twice.
    m_Image = nullptr;
    m_ImageSize = 0;
}

QmxFont::QmxFont(int32_t fontId) {
    QmxFontServer* server = g_QmxEnv != nullptr ? g_QmxEnv->GetFontServer() : nullptr;
    QmxFontLoader loader = server != nullptr ? server->Find(fontId, nullptr) : nullptr;
    // The loader returns a void pointer, so the QmxFontBase part of what it makes must start at
    // that very address.
    m_Font = loader != nullptr ? static_cast<QmxFontBase*>(loader()) : nullptr;
    if (m_Font == nullptr) AddFlags(QMX_FLAG_FAILED);
}

QmxFont::~QmxFont() {
    // The wrapper owns the font, so pointers from GetGlyph, GetLine or GetImage end with it.
    delete m_Font;
}

const QmxFontGlyph* QmxFont::GetGlyph(int32_t i) const {
    // An index out of range gives null, as does a table that was not allocated.
    if (m_Font == nullptr || i < 0 || i >= m_Font->GetGlyphCount() || m_Font->GetGlyphs() == nullptr) return nullptr;
    return &m_Font->GetGlyphs()[i];
}

const QmxFontLine* QmxFont::GetLine(int32_t i) const {
    if (m_Font == nullptr || i < 0 || i >= m_Font->GetLineCount() || m_Font->GetLines() == nullptr) return nullptr;
    return &m_Font->GetLines()[i];
}

int32_t QmxFont::SetText(const char* text) {
    return m_Font != nullptr ? m_Font->SetText(text) : 0;
}

int32_t QmxFont::GetGlyphCount() const {
    return m_Font != nullptr ? m_Font->GetGlyphCount() : 0;
}

int32_t QmxFont::GetHeight() const {
    return m_Font != nullptr ? m_Font->GetHeight() : 0;
}

int32_t QmxFont::GetLineCount() const {
    return m_Font != nullptr ? m_Font->GetLineCount() : 0;
}

const uint8_t* QmxFont::GetImage() const {
    return m_Font != nullptr ? m_Font->GetImage() : nullptr;
}

uint32_t QmxFont::GetImageSize() const {
    return m_Font != nullptr ? m_Font->GetImageSize() : 0;
}

int32_t QmxFont::GetImageWidth() const {
    return m_Font != nullptr ? m_Font->GetImageWidth() : 0;
}

void* QmxLoadGameFont() {
    return new QmxFontDDS();
}

int32_t QmxRegisterGameFont() {
    QmxFontServer* server = g_QmxEnv != nullptr ? g_QmxEnv->GetFontServer() : nullptr;
    return server != nullptr ? server->AddFont(QmxLoadGameFont, 0, nullptr) : 0;
}
