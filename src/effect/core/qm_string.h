// QmString: the effect runtime's byte string. Its characters live in a reference-counted buffer
// from the string heap, shared by copies and copied on the first write; searches and case
// conversions step over Shift-JIS double-byte characters. Lengths and positions are in bytes.
// Allocation failures are silent: the string ends up empty (Printf and ToFullWidth: unchanged).
#pragma once

#include <cstdarg>
#include <cstdint>

#include "effect/core/qmx_base.h"

// Shared by every string that holds it; the record and its characters are two string-heap blocks.
struct QmStringBuffer {
    int32_t capacity;  // bytes allocated for the characters
    int32_t length;    // bytes in use; characters[length] is NUL
    int32_t refCount;
    char* characters;
};

class QmString : public QmxBase {
public:
    QmString() : m_Buffer(nullptr) {}
    // Shares the other's buffer.
    QmString(const QmString& other);
    // A copy of length bytes of text (up to its NUL when length <= 0); empty for null or "".
    QmString(const char* text, int32_t length = 0);
    // The bytes from begin up to end; empty when begin is null or end - begin < 1.
    QmString(const char* begin, const char* end);
    // The bytes of text from index first up to index last.
    QmString(const char* text, int32_t first, int32_t last);
    // count copies of ch.
    QmString(int32_t count, char ch);
    ~QmString() override;

    QmString& operator=(const QmString& other) { return AssignString(other); }

    QmString& Assign(const char* text, int32_t length = 0);
    // Shares the other's buffer.
    QmString& AssignString(const QmString& other);
    QmString& AssignRange(const char* begin, const char* end);
    QmString& AssignRange(const char* text, int32_t first, int32_t last);
    QmString& AssignRepeat(int32_t count, char ch);
    void Clear();

    QmString& Append(const char* text, int32_t length = 0);
    // Shares the other's buffer when this string is empty.
    QmString& AppendString(const QmString& other);
    QmString& AppendRange(const char* begin, const char* end);
    QmString& AppendRange(const char* text, int32_t first, int32_t last);
    QmString& AppendRepeat(int32_t count, char ch);
    // Printf appends formatted text, Format replaces the contents with it.
    QmString& Printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
    QmString& Format(const char* format, ...) __attribute__((format(printf, 2, 3)));
    QmString& PrintfV(const char* format, va_list arguments);
    QmString& FormatV(const char* format, va_list arguments);

    // Never null: an empty string gives a shared read-only "".
    const char* CStr() const;
    const char* Data() const { return CStr(); }
    int32_t Length() const { return m_Buffer != nullptr ? m_Buffer->length : 0; }
    // The byte at index; 0 outside the string.
    signed char GetAt(int32_t index) const;
    // Room for n bytes (capacity > n) without changing the text.
    void Reserve(int32_t n);

    // Byte positions, -1 when nothing is found.
    int32_t FindChar(int32_t ch, int32_t start = 0) const;
    int32_t FindText(const char* text, int32_t start = 0) const;
    int32_t FindCharReverse(int32_t ch) const;
    int32_t FindTextReverse(const char* text) const;

    QmString Left(int32_t n) const;
    QmString Right(int32_t n) const;
    QmString Mid(int32_t start, int32_t count) const;
    void RemoveLeft(int32_t n);
    void RemoveRight(int32_t n);
    void Insert(int32_t position, const char* text);
    void Replace(const char* from, const char* to);
    void ToLower();
    void ToUpper();
    void ToFullWidth();

    // The shared buffer (tests and the iterators); null for the empty string.
    const QmStringBuffer* GetBuffer() const { return m_Buffer; }

private:
    // Makes the buffer this string's own with room for `length` bytes. A buffer that must stay
    // alive until the caller has copied from it is handed back through `release`.
    QmStringBuffer* MakeWritable(int32_t length, QmStringBuffer** release);
    void AppendBytes(const char* bytes, int32_t count);
    // Replaces the contents with a fresh copy of the bytes (which may be this string's own).
    void AssignBytes(const char* bytes, int32_t count);
    void ChangeCase(bool upper);

    QmStringBuffer* m_Buffer;
};

QmString operator+(const QmString& left, const QmString& right);
QmString operator+(const QmString& left, const char* right);
QmString operator+(const char* left, const QmString& right);

namespace qmx {
// Smallest of 32, 64, 128, ... strictly greater than `bytes`.
int32_t StringCapacityFor(int32_t bytes);
}  // namespace qmx
