// Effect text laid out at a screen position: the font's image as a texture, drawn as one quad
// for the whole text (interval <= 0) or one quad per line that reveals the text glyph by glyph,
// one more each time the interval has passed (a typewriter effect).
#pragma once

#include <cstdint>

#include "effect/core/qmx_base.h"
#include "platform/d3d9/d3dx_math.h"

class QmTextureList;
class QmxFont;
class QmxQdtDynamicPrimitive;
class QmxQuimbel;
class QmxTextureState;

// Mode of a text message.
inline constexpr int32_t QMX_TEXT_PER_LINE = 0;
inline constexpr int32_t QMX_TEXT_WHOLE = 1;
inline constexpr int32_t QMX_TEXT_NONE = 2;

struct QmxTextVertex {
    float u, v;
    uint32_t colour;
    float x, y, z;
};
static_assert(sizeof(QmxTextVertex) == 24);

class QmxTextMessage : public QmxBase {
public:
    // Failed when the font or the primitive (bound to the node, or unbound without one) fails.
    QmxTextMessage(int32_t fontId, QmxQuimbel* node);
    ~QmxTextMessage() override;
    QmxTextMessage(const QmxTextMessage&) = delete;
    QmxTextMessage& operator=(const QmxTextMessage&) = delete;

    int32_t SetText(const char* text);
    void Update(float timeStep);
    int32_t Draw(const D3DXMATRIX* world);
    void ShowAll();
    void SetRevealed(int32_t n);

    void SetColor(uint32_t argb) { m_Color = argb; }
    void SetLineSpacing(float spacing) { m_LineSpacing = spacing; }
    void SetPosition(float x, float y, float z) { m_Position[0] = x, m_Position[1] = y, m_Position[2] = z; }
    void SetPosition4(float x, float y, float z, float w) { SetPosition(x, y, z), m_Position[3] = w; }
    void SetInterval(float interval) { m_Interval = interval; }
    // Font height in pixels and pitch (0 default, 1 fixed, 2 variable) for the next SetText.
    void SetSize(int32_t height);
    void SetLayout(int32_t pitch);
    // A render state shared with other messages, used instead of the message's own; not owned.
    void SetTextureState(QmxTextureState* state) { m_ExternalState = state; }
    // Font height plus line spacing: the distance from one line's top to the next.
    float GetLineHeight() const;
    int32_t GetLineCount() const;
    int32_t IsDone() const { return m_Done; }

    int32_t GetMode() const { return m_Mode; }
    int32_t GetVertexCount() const { return m_VertexCount; }
    int32_t GetRevealed() const { return m_Revealed; }
    const QmxTextVertex* GetVertices() const { return m_Vertices; }
    QmxFont* GetFont() const { return m_Font; }
    QmTextureList* GetTextureList() const { return m_TextureList; }
    QmxQdtDynamicPrimitive* GetPrimitive() const { return m_Primitive; }

private:
    bool AllocVertices(uint64_t count);
    void FreeVertices();
    void LayOutLine(int32_t line, float width);
    void SetRightU(int32_t line, float width);

    int32_t m_Reserved = 0;
    float m_Position[4] = {};
    QmxTextVertex* m_Vertices = nullptr;
    QmxFont* m_Font = nullptr;
    int32_t m_Mode = QMX_TEXT_NONE;
    int32_t m_VertexCount = 0;
    int32_t m_Revealed = 0;
    uint32_t m_Color = 0xFFFFFFFFu;
    float m_LineSpacing = 0.0f;
    float m_Interval = -1.0f;
    float m_Timer = 0.0f;
    int32_t m_Done = 0;
    QmTextureList* m_TextureList = nullptr;
    QmxTextureState* m_OwnState = nullptr;
    QmxTextureState* m_ExternalState = nullptr;
    QmxQdtDynamicPrimitive* m_Primitive = nullptr;
    int32_t m_RecordCount = 0;
};
