// Font quads. Every character is a four-vertex strip appended to the open primitive batch; a
// change between the fixed page and the glyph cache ends the batch and starts a new one, since
// a batch carries one texture per run snapshot.
#include "scenegfx/font/ka_font.h"
#include "scenegfx/math/ka_matrix.h"
#include "scenegfx/prim/ka_prim_batch.h"

namespace {

constexpr int32_t kKaFontPageTexture = 0;
constexpr int32_t kKaFontCacheTexture = 1;

// Corners run from x0 to x1, first along y0 and then along y1, the order a strip needs for its two
// triangles to share the diagonal.
void KaFontFillQuad(KaFontVertex out[4], float x0, float y0, float x1, float y1, float z, const KaFontUV& uv,
                    uint32_t color) {
    out[0] = KaFontVertex{x0, y0, z, uv.u0, uv.v0, color};
    out[1] = KaFontVertex{x1, y0, z, uv.u1, uv.v0, color};
    out[2] = KaFontVertex{x0, y1, z, uv.u0, uv.v1, color};
    out[3] = KaFontVertex{x1, y1, z, uv.u1, uv.v1, color};
}

}  // namespace

bool KaFont::BuildCharQuad(int32_t code, float x, float y, float z, uint32_t color, float scaleX, float scaleY,
                           KaFontVertex out[4]) const {
    // Only the low byte counts. An extended page reads 0xB1 as 177; otherwise the signed cast
    // makes it -79, which the next test rejects.
    int32_t c = m_Extended ? (code & 0xFF) : static_cast<int8_t>(code & 0xFF);
    // Also keeps c - 32 at 1 or more for the table lookups below.
    if (c <= 32 || m_PageTexels == nullptr) return false;
    int32_t w = m_Widths != nullptr ? m_Widths[c - 32] : m_GlyphWidth;
    KaFontUV uv;
    if (m_UVs != nullptr) {
        uv = m_UVs[c - 32];
    } else {
        // Without a UV table the page is a grid of 16 columns starting at code 32. Code 65 lands
        // in column 1, row 2, so 16 by 24 glyphs put it at texel (16, 48).
        float u0 = static_cast<float>((c & 15) * m_GlyphWidth) * m_InvPageWidth;
        float v0 = static_cast<float>(((c - 32) / 16) * m_GlyphHeight) * m_InvPageHeight;
        uv = KaFontUV{u0, v0, u0 + m_GlyphWidth * m_InvPageWidth, v0 + m_GlyphHeight * m_InvPageHeight};
    }
    KaFontFillQuad(out, x, y, x + static_cast<float>(w) * scaleX, y + static_cast<float>(m_GlyphHeight) * scaleY, z,
                   uv, KaFontModulate(color, KaFontModeColor(m_ColorMode)));
    return true;
}

void KaFont::BuildCachedQuad(int32_t cell, int32_t xOffset, int32_t width, float x, float y, float z,
                             uint32_t color, float scaleX, float scaleY, KaFontVertex out[4]) const {
    // The cache texture is 8 cells wide and 16 high; with 32-texel cells that is 256 by 512.
    float invW = 1.0f / static_cast<float>(8 * m_CellSize);
    float invH = 1.0f / static_cast<float>(16 * m_CellSize);
    int32_t height = m_CacheHeight > 0 ? m_CacheHeight : m_HashHeight;
    // xOffset moves only the sampled area, not the quad, so columns left of the glyph can be
    // skipped while it still starts at x.
    float u0 = static_cast<float>(CellColumn(cell) * m_CellSize + xOffset) * invW;
    float v0 = static_cast<float>(CellRow(cell) * m_CellSize) * invH;
    KaFontUV uv{u0, v0, u0 + static_cast<float>(width) * invW, v0 + static_cast<float>(height) * invH};
    KaFontFillQuad(out, x, y, x + static_cast<float>(width) * scaleX, y + static_cast<float>(height) * scaleY, z, uv,
                   KaFontModulate(color, KaFontModeColor(m_ColorMode)));
}

void KaFont::BeginText() {
    // With no texture chosen yet, the first quad sets its own without ending the batch just
    // opened.
    m_BatchTexture = -1;
    if (KaPrimBegin() != 0) KaPrimSetType(3, 1);
}

void KaFont::EndText() {
    KaPrimEnd();
    m_BatchTexture = -1;
}

void KaFont::EmitQuad(const KaFontVertex quad[4], int32_t texture) {
    KaTextureSurface* surface = texture == kKaFontPageTexture ? m_PageSurface : m_CacheSurface;
    if (texture != m_BatchTexture) {
        // Quads in the order page, page, cache, page cost two restarts, at the third and the
        // fourth. Each new batch needs its type set again.
        if (m_BatchTexture != -1) {
            KaPrimEnd();
            if (KaPrimBegin() != 0) KaPrimSetType(3, 1);
        }
        KaPrimSetTexture(surface);
        m_BatchTexture = texture;
    }
    KaMatrix identity;
    KaMatrixIdentity(&identity);
    // The cast relies on KaFontVertex and KaPrimVertexPCT having the same layout.
    KaPrimAddVerticesPCT(reinterpret_cast<const KaPrimVertexPCT*>(quad), 4, 4, &identity);
}

void KaFont::DrawChar(int32_t code, float x, float y, float z, uint32_t color, float scaleX, float scaleY) {
    KaFontVertex quad[4];
    if (BuildCharQuad(code, x, y, z, color, scaleX, scaleY, quad)) EmitQuad(quad, kKaFontPageTexture);
}

void KaFont::DrawCell(int32_t cell, int32_t xOffset, int32_t width, float x, float y, float z, uint32_t color,
                      float scaleX, float scaleY) {
    // A negative cell means there is nothing to draw; returning here leaves the batch and its
    // texture untouched.
    if (cell < 0) return;
    KaFontVertex quad[4];
    BuildCachedQuad(cell, xOffset, width, x, y, z, color, scaleX, scaleY, quad);
    EmitQuad(quad, kKaFontCacheTexture);
}

void KaFont::DrawCachedChar(int32_t code, int32_t xOffset, int32_t width, float x, float y, float z,
                            uint32_t color, float scaleX, float scaleY) {
    // The cell is looked up at draw time; a newly rendered glyph reaches the texture through
    // Upload.
    DrawCell(PrepareChar(code), xOffset, width, x, y, z, color, scaleX, scaleY);
}

void KaFont::DrawCachedCharAlt(int32_t code, int32_t xOffset, int32_t width, float x, float y, float z,
                               uint32_t color, float scaleX, float scaleY) {
    DrawCell(PrepareCharAlt(code), xOffset, width, x, y, z, color, scaleX, scaleY);
}
