// A bounded writing cursor over a caller-owned character array. It never writes past the end and
// writes no terminator of its own; the text so far is [begin, cursor).
#pragma once

#include <cstddef>

namespace prj {

class TextCursor {
public:
    TextCursor(char* array, std::size_t size) : m_Begin(array), m_Cursor(array), m_End(array + size) {}

    void Rewind() { m_Cursor = m_Begin; }
    std::size_t Written() const { return static_cast<std::size_t>(m_Cursor - m_Begin); }

    // Copies up to the text's NUL or the end; answers the new cursor.
    char* AppendText(const char* text);
    // The decimal form, cut to the room less one (the formatter's terminator takes the last place).
    char* AppendInt(int value);

    char* m_Begin;
    char* m_Cursor;
    char* m_End;
};

}  // namespace prj
