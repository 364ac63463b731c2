/*
 * Walks a text one character at a time, keeping the current character's bytes, its kind and its
 * byte position. Attach stores only the pointer, so the text must stay alive and unchanged during
 * the walk. Moves set the position and then call the virtual Decode, and the kind it leaves tells
 * Next how far to step.
 */
#include "framework/text/ml_string_iterator.h"

#include "framework/text/ml_string.h"

void MlStringIteratorBase::SetEnd() {
    m_Kind = ML_CHAR_END;
    m_Char[0] = m_Char[1] = m_Char[2] = 0;
}

int32_t MlStringIteratorBase::Decode(const char* p) {
    if (*p == 0) {
        SetEnd();
        return 0;
    }
    m_Kind = ML_CHAR_SINGLE;
    m_Char[0] = *p;
    m_Char[1] = m_Char[2] = 0;
    return 1;
}

int32_t MlStringIteratorSJIS::Decode(const char* p) {
    auto lead = static_cast<uint8_t>(*p);
    // A lead byte with no trail byte counts as the end, so Next can't take a two-byte step past
    // the terminator.
    if (lead == 0 || (IsSJISLead(lead) && p[1] == 0)) {
        SetEnd();
        return 0;
    }
    if (!IsSJISLead(lead)) return MlStringIteratorBase::Decode(p);
    m_Kind = ML_CHAR_DOUBLE;
    m_Char[0] = p[0];
    m_Char[1] = p[1];
    m_Char[2] = 0;
    return 1;
}

int32_t MlStringIteratorBase::Attach(const MlString& string) { return Attach(string.CStr()); }

int32_t MlStringIteratorBase::Attach(const char* text) {
    m_Text = text;
    return First();
}

int32_t MlStringIteratorBase::First() {
    m_Position = 0;
    if (m_Text == nullptr) {
        SetEnd();
        return 0;
    }
    return Decode(m_Text);
}

int32_t MlStringIteratorBase::Last() {
    if (!First()) return 0;
    for (;;) {
        int32_t position = m_Position;
        if (!Next(1)) {
            // Next has already moved onto the end, so the saved position is decoded again to make
            // the last character current.
            m_Position = position;
            return Decode(m_Text + position);
        }
    }
}

int32_t MlStringIteratorBase::Next(int32_t count) {
    if (m_Text == nullptr) return 0;
    for (int32_t i = 0; i < count; ++i) {
        if (m_Kind == ML_CHAR_END) return 0;
        m_Position += m_Kind == ML_CHAR_DOUBLE ? 2 : 1;
        Decode(m_Text + m_Position);
    }
    return Decode(m_Text + m_Position);
}

// A byte outside the lead range always ends a character (it is a single byte or a trail byte),
// so the character before a position starts after the nearest such byte, found by walking
// forward from there.
int32_t MlStringIteratorBase::StartBefore(int32_t position) const {
    int32_t start = position - 1;
    while (start > 0 && IsLeadByte(static_cast<uint8_t>(m_Text[start - 1]))) --start;
    // For the bytes 41 83 83 42 and position 3, the scan back stops at 1; the pair there reaches
    // 3, so 1 is returned.
    for (;;) {
        int32_t length = IsLeadByte(static_cast<uint8_t>(m_Text[start])) && m_Text[start + 1] != 0 ? 2 : 1;
        if (start + length >= position) return start;
        start += length;
    }
}

int32_t MlStringIteratorBase::Prev(int32_t count) {
    if (m_Text == nullptr) return 0;
    for (int32_t i = 0; i < count; ++i) {
        if (m_Position <= 0) {
            // Moving back from the start returns 0 but leaves the first character current.
            m_Position = 0;
            Decode(m_Text);
            return 0;
        }
        m_Position = StartBefore(m_Position);
    }
    return Decode(m_Text + m_Position);
}
