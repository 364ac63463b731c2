// CFont: one subtitle text window, a child task of the subtitle manager. It holds a relocated copy
// of a text table (a "VOCA" container: list 0 entry 0 the glyph header, 1 the glyph data, 2 the
// "MBUN" string table), a glyph font over it and a text grid drawn in render channel 70.
// The table comes from a bank, so the copy is checked before it is relocated and its string
// table before it is kept; a damaged table is refused and the window keeps its earlier one.
#pragma once

#include <cstdint>

#include "framework/task/ml_task.h"

class KaFont;
class MlText;

inline constexpr int32_t kSubtitleChannel = 70;
inline constexpr float kSubtitleDepth = -2.00001f;

class CFont : public MlTask {
public:
    CFont(MlTask* parent, int32_t style);
    ~CFont() override;

    void Draw() override;
    void DrawAfterChildren() override;

    // Copies, checks and relocates the table of `size` bytes; false (with a message, nothing
    // changed) for a damaged one.
    bool BindTable(const void* table, uint64_t size);
    void FreeTable();
    // A new grid of columns x rows on the glyph font, placed by the layout size; margins, row
    // offset and character size are held in display pixels, the font's drawing space.
    void Setup(int32_t columns, int32_t rows, float xFactor, float yFactor);
    // Nothing when the index is not below the string count.
    void SetText(int32_t index);
    void ClearText();

    bool HasTable() const { return m_Copy != nullptr; }
    int32_t GetStringCount() const;
    const void* GetStringTable() const { return m_StringTable; }
    MlText* GetText() const { return m_Text; }
    KaFont* GetFont() const { return m_Font; }
    // Display pixels.
    float GetLeft() const { return m_Left; }
    float GetTop() const { return m_Top; }
    int32_t GetStyle() const { return m_Style; }

private:
    KaFont* m_Font = nullptr;
    MlText* m_Text = nullptr;
    float m_Left = 0.0f;
    float m_Top = 0.0f;
    float m_OffsetY = 0.0f;
    const void* m_StringTable = nullptr;
    uint64_t m_StringTableSize = 0;
    void* m_Copy = nullptr;
    int32_t m_Style = 0;
};
