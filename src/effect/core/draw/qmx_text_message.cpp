/*
 * Turns a string into textured screen quads and reveals it over time. SetText has the font render
 * the string, loads the image as a texture, binds that to the primitive and allocates vertices
 * with their starting texture coordinates. Update then fills in positions and colours and sets
 * m_VertexCount, which stays 0 until then, so Draw needs at least one Update after each SetText.
 * In per-line mode Update also advances m_Revealed and finally sets m_Done. Quads are stored as
 * top-left, top-right, bottom-left, bottom-right, the order every helper here relies on.
 */
#include "effect/core/draw/qmx_text_message.h"

#include <algorithm>
#include <cstring>

#include "effect/core/draw/qm_texture_list.h"
#include "effect/core/draw/qmx_font.h"
#include "effect/core/draw/qmx_primitive.h"
#include "effect/core/draw/qmx_qdt_primitive.h"
#include "effect/core/qmx_heap.h"
#include "effect/scene/qmx_texture_state.h"

namespace {

// Per-line updates with a smaller step return early, so a paused effect keeps its last quads and
// its reveal timer.
constexpr float kTextMinStep = 1e-7f;
// Index of the PCT layout (position, colour, texture coordinates), matching the AddPixelPCT calls
// in Draw.
constexpr uint32_t kTextFormatPCT = 2;

}  // namespace

// A failure is recorded as a flag, not thrown; SetText, Update, Draw, ShowAll and SetRevealed test
// it before they use the font or the primitive.
QmxTextMessage::QmxTextMessage(int32_t fontId, QmxQuimbel* node) {
    m_Font = new QmxFont(fontId);
    m_Primitive = node != nullptr ? new QmxQdtDynamicPrimitive(node) : new QmxQdtDynamicPrimitive();
    if (m_Font == nullptr || m_Font->IsFailed() || m_Primitive == nullptr || m_Primitive->IsFailed())
        AddFlags(QMX_FLAG_FAILED);
}

QmxTextMessage::~QmxTextMessage() {
    // The primitive goes first because SetText gave it pointers to the texture list and the state.
    // m_ExternalState is not deleted, as it belongs to whoever set it.
    delete m_Primitive;
    delete m_TextureList;
    delete m_OwnState;
    delete m_Font;
    FreeVertices();
}

// Replaces the vertex array with a zeroed one. A count of 0 still frees the old array and then
// answers false, so a text without lines ends up with nothing to draw.
bool QmxTextMessage::AllocVertices(uint64_t count) {
    FreeVertices();
    // The product is formed in 64 bits so that the limit test below sees the true size before it
    // is narrowed for the allocator.
    const uint64_t bytes = count * sizeof(QmxTextVertex);
    if (count == 0 || bytes > UINT32_MAX) return false;
    m_Vertices = static_cast<QmxTextVertex*>(QmxWorkAlloc(static_cast<uint32_t>(bytes), 0, __FILE__, __LINE__));
    if (m_Vertices == nullptr) return false;
    std::memset(m_Vertices, 0, static_cast<size_t>(bytes));
    m_RecordCount = static_cast<int32_t>(count);
    return true;
}

void QmxTextMessage::FreeVertices() {
    if (m_Vertices != nullptr) QmxWorkFree(m_Vertices, __FILE__, __LINE__);
    m_Vertices = nullptr;
    m_RecordCount = 0;
    m_VertexCount = 0;
}

// Restarts the reveal and rebuilds texture and vertices. Answers 1 when the vertices are ready, 0
// on failure; the interval, colour and external state set beforehand are read here.
int32_t QmxTextMessage::SetText(const char* text) {
    if (IsFailed()) return 0;
    m_Revealed = 0;
    m_Done = 0;
    m_Font->SetText(text);
    delete m_TextureList;
    m_TextureList = new QmTextureList();
    if (m_TextureList == nullptr ||
        m_TextureList->LoadFromData(m_Font->GetImage(), m_Font->GetImageSize(), nullptr) == 0) {
        delete m_TextureList;
        m_TextureList = nullptr;
        // The old texture list is already deleted while the primitive may still refer to it;
        // without vertices Draw returns before reaching the primitive.
        FreeVertices();
        m_Mode = QMX_TEXT_NONE;
        return 0;
    }
    QmxTextureState* state = m_ExternalState;
    if (state != nullptr) {
        delete m_OwnState;
        m_OwnState = nullptr;
    } else {
        if (m_OwnState == nullptr) m_OwnState = new QmxTextureState();
        state = m_OwnState;
    }
    m_Primitive->GetPrimitive()->SetTexture(0, m_TextureList, state);
    // The timer starts full, so the first per-line Update already counts one glyph instead of
    // waiting an interval.
    m_Timer = m_Interval;
    const uint32_t c = m_Color;
    if (m_Interval <= 0.0f) {
        m_Mode = QMX_TEXT_WHOLE;
        if (!AllocVertices(4)) return 0;
        const float uv[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
        for (int i = 0; i < 4; ++i) m_Vertices[i] = {uv[i][0], uv[i][1], c, 0, 0, 0};
        return 1;
    }
    m_Mode = QMX_TEXT_PER_LINE;
    const int32_t lines = m_Font->GetLineCount();
    if (!AllocVertices(uint64_t(std::max(lines, 0)) * 4)) return 0;
    for (int32_t i = 0; i < lines; ++i) {
        const float top = float(i) / float(lines), bottom = float(i + 1) / float(lines);
        QmxTextVertex* v = m_Vertices + i * 4;
        v[0] = {0, top, c, 0, 0, 0};
        v[1] = {0, top, c, 0, 0, 0};
        v[2] = {0, bottom, c, 0, 0, 0};
        v[3] = {0, bottom, c, 0, 0, 0};
    }
    return 1;
}

void QmxTextMessage::LayOutLine(int32_t line, float width) {
    const QmxFontLine* l = m_Font->GetLine(line);
    if (l == nullptr || (line + 1) * 4 > m_RecordCount) return;
    const float x = m_Position[0], z = m_Position[2];
    const float top = m_Position[1] + float(line) * (float(m_Font->GetHeight()) + m_LineSpacing);
    const float bottom = top + l->height;
    QmxTextVertex* v = m_Vertices + line * 4;
    const float xs[4] = {x, x + width, x, x + width}, ys[4] = {top, top, bottom, bottom};
    for (int i = 0; i < 4; ++i) v[i].x = xs[i], v[i].y = ys[i], v[i].z = z, v[i].colour = m_Color;
}

// Matches the right-hand u to the visible width so the glyphs are cropped, not squeezed: 64 pixels
// of a 256-pixel image give 0.25. The line is not checked here, so callers must keep it within the
// allocated records.
void QmxTextMessage::SetRightU(int32_t line, float width) {
    const int32_t imageWidth = m_Font->GetImageWidth();
    const float u = imageWidth > 0 ? std::min(width / float(imageWidth), 1.0f) : 1.0f;
    m_Vertices[line * 4 + 1].u = u;
    m_Vertices[line * 4 + 3].u = u;
}

void QmxTextMessage::Update(float timeStep) {
    if (IsFailed() || m_Vertices == nullptr) return;
    if (m_Mode == QMX_TEXT_WHOLE) {
        const float x = m_Position[0], y = m_Position[1], z = m_Position[2];
        const float w = float(m_Font->GetImageWidth()), h = float(m_Font->GetFontObject()->GetImageHeight());
        const float xs[4] = {x, x + w, x, x + w}, ys[4] = {y, y, y + h, y + h};
        for (int i = 0; i < 4; ++i)
            m_Vertices[i].x = xs[i], m_Vertices[i].y = ys[i], m_Vertices[i].z = z, m_Vertices[i].colour = m_Color;
        m_VertexCount = 4;
        m_Done = 1;
        return;
    }
    if (m_Mode != QMX_TEXT_PER_LINE || timeStep < kTextMinStep) return;
    const int32_t lines = std::min(m_Font->GetLineCount(), m_RecordCount / 4);
    if (m_Done != 0) {
        // Once finished, the lines are still placed on each update, so later changes of position
        // or colour show; the vertex count and u values stay as the reveal left them.
        for (int32_t i = 0; i < lines; ++i) LayOutLine(i, m_Font->GetLine(i)->width);
        return;
    }
    m_VertexCount = 0;
    int32_t r = m_Revealed, base = 0;
    for (int32_t i = 0; i < lines; ++i) {
        const QmxFontLine* l = m_Font->GetLine(i);
        float width = 0.0f;
        if (r >= l->glyphCount) {
            width = l->width;
        } else {
            for (int32_t g = base; g < base + r; ++g)
                if (const QmxFontGlyph* glyph = m_Font->GetGlyph(g)) width += glyph->width;
        }
        LayOutLine(i, width);
        // Lines already passed keep the u they got when r equalled their glyph count, so just the
        // line at the reveal edge is written.
        if (r <= l->glyphCount) SetRightU(i, width);
        m_VertexCount += 4;
        r -= l->glyphCount;
        base += l->glyphCount;
        if (r <= 0) break;
    }
    if (m_Timer >= m_Interval) {
        ++m_Revealed;
        // The timer restarts at the current step and drops any excess, so one update reveals at
        // most one glyph. With interval 0.1 and step 0.04 it runs 0.04, 0.08, 0.12 and fires on
        // every third update.
        m_Timer = timeStep;
    } else {
        m_Timer += timeStep;
    }
    // Done comes one interval after the last glyph was counted, when the counter steps past the
    // total and is pulled back.
    if (m_Revealed > m_Font->GetGlyphCount()) {
        m_Revealed = m_Font->GetGlyphCount();
        m_Done = 1;
    }
}

int32_t QmxTextMessage::Draw(const D3DXMATRIX* world) {
    if (IsFailed() || m_Primitive == nullptr || m_VertexCount < 4 || m_Vertices == nullptr) return 0;
    if (m_Primitive->Begin(nullptr, kTextFormatPCT, m_VertexCount, QMX_DRAW_SCREEN, QMX_KIND_TRIANGLE_STRIP, world,
                           2) == 0)
        return 0;
    QmxDynamicPrimitive* p = m_Primitive->GetPrimitive();
    for (int32_t i = 0; i < m_VertexCount; ++i) {
        const QmxTextVertex& v = m_Vertices[i];
        p->AddPixelPCT(v.x, v.y, v.z, v.colour, v.u, v.v);
    }
    m_Primitive->Draw();
    return 1;
}

// Jumps the counter to the end. The lines jumped over need their right u set here, because Update
// writes it just at the reveal edge. The vertex count and m_Done follow in later updates.
void QmxTextMessage::ShowAll() {
    if (IsFailed()) return;
    if (m_Mode == QMX_TEXT_PER_LINE && m_Vertices != nullptr) {
        const int32_t lines = std::min(m_Font->GetLineCount(), m_RecordCount / 4);
        for (int32_t i = 0; i < lines; ++i) {
            const float width = m_Font->GetLine(i)->width;
            m_Vertices[i * 4 + 1].x = m_Position[0] + width;
            m_Vertices[i * 4 + 3].x = m_Position[0] + width;
            SetRightU(i, width);
        }
    }
    m_Revealed = m_Font->GetGlyphCount();
}

void QmxTextMessage::SetRevealed(int32_t n) {
    if (IsFailed()) return;
    const int32_t count = m_Font->GetGlyphCount();
    // A negative or too large n means the whole text.
    m_Revealed = n >= 0 && n <= count ? n : count;
}

void QmxTextMessage::SetSize(int32_t height) {
    if (m_Font != nullptr && m_Font->GetFontObject() != nullptr) m_Font->GetFontObject()->SetHeight(height);
}

void QmxTextMessage::SetLayout(int32_t pitch) {
    if (m_Font != nullptr && m_Font->GetFontObject() != nullptr) m_Font->GetFontObject()->SetPitch(pitch);
}

float QmxTextMessage::GetLineHeight() const {
    // Without a font the spacing alone is the distance.
    return m_Font != nullptr ? float(m_Font->GetHeight()) + m_LineSpacing : m_LineSpacing;
}

int32_t QmxTextMessage::GetLineCount() const {
    return m_Font != nullptr ? m_Font->GetLineCount() : 0;
}
