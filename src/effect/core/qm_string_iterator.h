// Character iterators over a QmString. The base iterator sees one byte per character;
// QmStringIteratorSJIS reads a Shift-JIS lead byte and the byte after it as one character. Neither
// holds a reference: the string must outlive the iterator and stay unchanged while it walks.
#pragma once

#include <cstdint>

class QmString;

inline constexpr int32_t QM_CHAR_SINGLE = 0;
inline constexpr int32_t QM_CHAR_DOUBLE = 1;
inline constexpr int32_t QM_CHAR_END = 2;

class QmStringIteratorBase {
public:
    QmStringIteratorBase() = default;
    QmStringIteratorBase(const QmStringIteratorBase&) = default;
    QmStringIteratorBase& operator=(const QmStringIteratorBase&) = default;
    virtual ~QmStringIteratorBase() = default;

    // Reads the character at `bytes`; 1 for a character, 0 at the terminating NUL.
    virtual int32_t Decode(const char* bytes);

    // Each returns 1 while it stands on a character, 0 at the end or without a string.
    int32_t Attach(const QmString* string);
    int32_t First();
    int32_t Last();
    int32_t Next(int32_t count = 1);
    // With byteStep false a step goes back two bytes when the byte two places back is a lead byte.
    int32_t Prev(int32_t count = 1, bool byteStep = false);

    const char* GetPointer() const;
    int32_t GetPosition() const { return m_Position; }
    int32_t GetKind() const { return m_Kind; }
    // The current character as a NUL-terminated text.
    const char* GetCharBytes() const { return m_Char; }
    uint8_t GetFirstByte() const { return static_cast<uint8_t>(m_Char[0]); }

protected:
    int32_t DecodeAt(int32_t position);

    const QmString* m_String = nullptr;
    int32_t m_Position = 0;
    char m_Char[3] = {0, 0, 0};
    int32_t m_Kind = QM_CHAR_END;
};

class QmStringIteratorSJIS : public QmStringIteratorBase {
public:
    int32_t Decode(const char* bytes) override;
};

// Shift-JIS lead bytes, as the framework's iterator reads them.
bool QmIsSJISLeadByte(uint8_t byte);
