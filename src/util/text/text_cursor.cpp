/*
 * Appends text and decimal integers at a cursor that moves through a caller's array and stops at
 * its end, dropping what does not fit.
 */
#include "util/text/text_cursor.h"

#include "util/text/format_output.h"

namespace prj {

char* TextCursor::AppendText(const char* text) {
    while (*text != '\0' && m_Cursor < m_End) *m_Cursor++ = *text++;
    return m_Cursor;
}

char* TextCursor::AppendInt(int value) {
    const std::size_t room = static_cast<std::size_t>(m_End - m_Cursor);
    const int produced = format_buffer(m_Cursor, room, "%d", value);
    if (room > 0 && produced > 0) {
        // With 3 places left, 1234 advances the cursor by 2.
        const std::size_t stored = static_cast<std::size_t>(produced) < room - 1 ? static_cast<std::size_t>(produced) : room - 1;
        m_Cursor += stored;
    }
    return m_Cursor;
}

}  // namespace prj
