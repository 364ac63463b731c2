// MlString: the framework's reference-counted 8-bit string with copy-on-write. Searches and case
// changes walk the text with the Shift-JIS iterator, so they never match or change the trail
// byte of a double-byte character; lengths and positions are in bytes.
#pragma once

#include <cstdarg>
#include <cstdint>

#include "framework/text/vo_ref_string.h"

class MlString {
public:
    MlString() = default;
    MlString(const char* text);  // NOLINT: converts like a string literal
    MlString(const MlString& other);
    MlString(MlString&& other) noexcept;
    MlString(int32_t count, char c);
    ~MlString();

    MlString& operator=(const MlString& other);
    MlString& operator=(MlString&& other) noexcept;
    MlString& operator=(const char* text);
    MlString& operator+=(const MlString& other);
    MlString& operator+=(const char* text);

    // Every modifying operation first makes the buffer unshared. When memory runs out the
    // content stays as it was (the allocator has printed why).
    void Assign(const MlString& other);
    void Assign(const char* text);
    void Assign(const char* text, int32_t length);
    // Bytes [begin, end); empty when the range is not positive.
    void AssignRange(const char* begin, const char* end);
    // count copies of c (empty for count <= 0).
    void Fill(int32_t count, char c);

    // Shares the other buffer when this string is empty.
    void Append(const MlString& other);
    void Append(const char* text);
    void Append(const char* text, int32_t length);
    void AppendRange(const char* begin, const char* end);
    void AppendFill(int32_t count, char c);

    void Format(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void AppendFormat(const char* format, ...) __attribute__((format(printf, 2, 3)));

    int32_t Length() const { return m_Buffer != nullptr ? static_cast<int32_t>(m_Buffer->length) : 0; }
    bool IsEmpty() const { return Length() == 0; }
    // The characters, or a static empty text.
    const char* CStr() const;
    const VoRefString* RefString() const { return m_Buffer; }

    MlString Left(int32_t count) const;
    MlString Right(int32_t count) const;
    // count bytes from start, both clamped to the string.
    MlString Mid(int32_t start, int32_t count) const;

    // Byte position of the first character at or after start whose first byte is the value; -1.
    int32_t Find(int32_t byte, int32_t start = 0) const;
    // First character boundary at or after start where the text follows; -1.
    int32_t FindText(const char* text, int32_t start = 0) const;
    int32_t ReverseFind(int32_t byte) const;
    int32_t ReverseFindText(const char* text) const;

    // Change A to Z (or a to z) in single-byte characters only.
    void MakeLower();
    void MakeUpper();
    // Not provided: warns and enters the error trap.
    [[noreturn]] void MakeSJIS();

private:
    bool Reserve(int32_t size);
    void Release();
    void AppendFormatted(bool replace, const char* format, va_list args);

    VoRefString* m_Buffer = nullptr;
};

MlString operator+(const MlString& a, const MlString& b);
MlString operator+(const MlString& a, const char* b);
MlString operator+(const char* a, const MlString& b);
