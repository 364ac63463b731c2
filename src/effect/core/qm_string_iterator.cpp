#include "effect/core/qm_string_iterator.h"

#include "effect/core/qm_string.h"
#include "framework/text/ml_string_iterator.h"

bool QmIsSJISLeadByte(uint8_t byte) {
    return MlStringIteratorSJIS::IsSJISLead(byte);
}

int32_t QmStringIteratorBase::Decode(const char* bytes) {
    m_Char[0] = bytes[0];
    m_Char[1] = 0;
    m_Char[2] = 0;
    if (bytes[0] == '\0') {
        m_Kind = QM_CHAR_END;
        return 0;
    }
    m_Kind = QM_CHAR_SINGLE;
    return 1;
}

int32_t QmStringIteratorSJIS::Decode(const char* bytes) {
    int32_t result = QmStringIteratorBase::Decode(bytes);
    if (result && QmIsSJISLeadByte(static_cast<uint8_t>(bytes[0]))) {
        // A lead byte right before the NUL takes the NUL as its second byte.
        m_Char[1] = bytes[1];
        m_Kind = QM_CHAR_DOUBLE;
    }
    return result;
}

int32_t QmStringIteratorBase::DecodeAt(int32_t position) {
    m_Position = position;
    return Decode(m_String->CStr() + position);
}

int32_t QmStringIteratorBase::Attach(const QmString* string) {
    m_String = string;
    return First();
}

int32_t QmStringIteratorBase::First() {
    if (m_String == nullptr) return 0;
    return DecodeAt(0);
}

int32_t QmStringIteratorBase::Last() {
    if (m_String == nullptr) return 0;
    if (!DecodeAt(0)) return 0;
    int32_t last = 0;
    while (Next(1)) last = m_Position;
    return DecodeAt(last);
}

int32_t QmStringIteratorBase::Next(int32_t count) {
    if (m_String == nullptr || m_Kind == QM_CHAR_END) return 0;
    if (count == 0) return DecodeAt(m_Position);
    int32_t result = 0;
    for (int32_t i = 0; i < count; ++i) {
        int32_t step = m_Kind == QM_CHAR_DOUBLE ? 2 : 1;
        // Never past the terminator, even after a lead byte that took it as its second byte.
        int32_t length = m_String->Length();
        int32_t position = m_Position + step > length ? length : m_Position + step;
        result = DecodeAt(position);
        if (!result) break;
    }
    return result;
}

int32_t QmStringIteratorBase::Prev(int32_t count, bool byteStep) {
    if (m_String == nullptr) return 0;
    if (count == 0) return DecodeAt(m_Position);
    int32_t result = 0;
    for (int32_t i = 0; i < count; ++i) {
        if (m_Position <= 0) {
            DecodeAt(0);
            return 0;
        }
        int32_t position = m_Position - 1;
        // The iterator's own decoding decides whether the byte two places back leads a character.
        if (!byteStep && m_Position >= 2) {
            Decode(m_String->CStr() + m_Position - 2);
            if (m_Kind == QM_CHAR_DOUBLE) position = m_Position - 2;
        }
        result = DecodeAt(position);
    }
    return result;
}

const char* QmStringIteratorBase::GetPointer() const {
    return m_String != nullptr ? m_String->CStr() + m_Position : nullptr;
}
