/*
 * Implements a byte string over a counted buffer that copies share; an empty string may have no
 * buffer, and CStr then points at a constant empty text. Code that writes bytes calls Reserve
 * first, then sets the terminator and the length together. When no room can be had, the edit is
 * skipped and m_Buffer stays as it was. Lengths and positions count bytes, while searches and case
 * changes step through characters with the Shift-JIS iterator, so the second byte of a double-byte
 * character is not taken for a letter or the start of a match.
 */
#include "framework/text/ml_string.h"

#include <cstdio>
#include <cstring>

#include "framework/base/vo_debug.h"
#include "framework/base/vo_error_trap.h"
#include "framework/memory/vo_memory.h"
#include "framework/text/ml_string_iterator.h"

namespace {

const char kEmptyText[] = "";

constexpr int32_t kFormatStackBytes = 512;
constexpr int32_t kFormatHeapBytes = 1024;

int32_t TextLength(const char* text) { return text != nullptr ? static_cast<int32_t>(strlen(text)) : 0; }

}  // namespace

MlString::MlString(const char* text) { Assign(text); }

MlString::MlString(const MlString& other) : m_Buffer(other.m_Buffer) { VoRefStringAddRef(m_Buffer); }

MlString::MlString(MlString&& other) noexcept : m_Buffer(other.m_Buffer) { other.m_Buffer = nullptr; }

MlString::MlString(int32_t count, char c) { Fill(count, c); }

MlString::~MlString() { Release(); }

MlString& MlString::operator=(const MlString& other) {
    Assign(other);
    return *this;
}

MlString& MlString::operator=(MlString&& other) noexcept {
    // Releasing first on a self-move would lose the text that is about to be taken.
    if (this != &other) {
        Release();
        m_Buffer = other.m_Buffer;
        other.m_Buffer = nullptr;
    }
    return *this;
}

MlString& MlString::operator=(const char* text) {
    Assign(text);
    return *this;
}

MlString& MlString::operator+=(const MlString& other) {
    Append(other);
    return *this;
}

MlString& MlString::operator+=(const char* text) {
    Append(text);
    return *this;
}

void MlString::Release() {
    VoRefStringRelease(m_Buffer);
    m_Buffer = nullptr;
}

bool MlString::Reserve(int32_t size) {
    // Null is a valid result only for an empty string that needs no room.
    bool needBuffer = size > 0 || Length() > 0;
    // Kept in a local until checked, so a failed request does not overwrite m_Buffer with null.
    VoRefString* buffer = VoRefStringReserve(m_Buffer, size);
    if (buffer == nullptr && needBuffer) return false;
    m_Buffer = buffer;
    return true;
}

const char* MlString::CStr() const { return m_Buffer != nullptr ? VoRefStringText(m_Buffer) : kEmptyText; }

void MlString::Assign(const MlString& other) {
    // Covers self-assignment and strings that already share the buffer, so the count is left
    // alone.
    if (other.m_Buffer == m_Buffer) return;
    VoRefStringAddRef(other.m_Buffer);
    Release();
    m_Buffer = other.m_Buffer;
}

void MlString::Assign(const char* text) { Assign(text, TextLength(text)); }

void MlString::Assign(const char* text, int32_t length) {
    if (length <= 0 || text == nullptr) {
        Release();
        return;
    }
    // A text inside this buffer stays valid: an unshared buffer already has the room, and a
    // shared one is left alive by its other owners when this string takes a copy.
    if (!Reserve(length)) return;
    char* out = VoRefStringText(m_Buffer);
    // memmove allows overlap: assigning 3 bytes from offset 2 of "abcdef" to the string itself
    // gives "cde". The terminator follows the move, since writing it earlier could destroy a
    // source byte.
    memmove(out, text, static_cast<size_t>(length));
    out[length] = 0;
    m_Buffer->length = static_cast<uint32_t>(length);
}

void MlString::AssignRange(const char* begin, const char* end) {
    Assign(begin, end > begin ? static_cast<int32_t>(end - begin) : 0);
}

void MlString::Fill(int32_t count, char c) {
    if (count <= 0) {
        Release();
        return;
    }
    if (!Reserve(count)) return;
    char* out = VoRefStringText(m_Buffer);
    memset(out, c, static_cast<size_t>(count));
    out[count] = 0;
    m_Buffer->length = static_cast<uint32_t>(count);
}

void MlString::Append(const MlString& other) {
    // An empty string takes on the other's buffer instead of copying its bytes.
    if (Length() == 0) {
        Assign(other);
        return;
    }
    Append(other.CStr(), other.Length());
}

void MlString::Append(const char* text) { Append(text, TextLength(text)); }

void MlString::Append(const char* text, int32_t length) {
    if (length <= 0 || text == nullptr) return;
    VoRefString* buffer = VoRefStringAppend(m_Buffer, text, length);
    if (buffer != nullptr) m_Buffer = buffer;
}

void MlString::AppendRange(const char* begin, const char* end) {
    if (end > begin) Append(begin, static_cast<int32_t>(end - begin));
}

void MlString::AppendFill(int32_t count, char c) {
    if (count <= 0) return;
    int32_t length = Length();
    // Subtracting avoids the overflow that length + count could cause, and this test runs before
    // the sum is formed.
    if (count > INT32_MAX - length || !Reserve(length + count)) return;
    char* out = VoRefStringText(m_Buffer);
    memset(out + length, c, static_cast<size_t>(count));
    out[length + count] = 0;
    m_Buffer->length = static_cast<uint32_t>(length + count);
}

// Formats into a stack area first, then into heap areas of 1024 bytes doubling until the text
// fits; a separate area keeps arguments that point into this string valid.
void MlString::AppendFormatted(bool replace, const char* format, va_list args) {
    char stackArea[kFormatStackBytes];
    va_list copy;
    va_copy(copy, args);
    // Each vsnprintf uses up its argument list, so both passes work on a copy of args. The first
    // pass also yields n, the full length without the terminator, even when the text was cut.
    int n = vsnprintf(stackArea, sizeof(stackArea), format, copy);
    va_end(copy);
    if (n < 0) return;
    // 511 bytes plus the terminator fill the area exactly; 512 go to the heap.
    if (n < kFormatStackBytes) {
        if (replace) Assign(stackArea, n);
        else Append(stackArea, n);
        return;
    }
    for (int64_t size = kFormatHeapBytes; size <= INT32_MAX; size *= 2) {
        // n is known, so sizes too small are passed over and one allocation is made: 3000 skips
        // 1024 and 2048 and uses 4096. The 64-bit size can double past INT32_MAX without
        // overflowing, which ends the loop.
        if (size <= n) continue;
        auto* area = static_cast<char*>(VoMemAlloc(static_cast<size_t>(size)));
        if (area == nullptr) return;
        va_copy(copy, args);
        vsnprintf(area, static_cast<size_t>(size), format, copy);
        va_end(copy);
        if (replace) Assign(area, n);
        else Append(area, n);
        VoMemFree(area);
        return;
    }
}

void MlString::Format(const char* format, ...) {
    va_list args;
    va_start(args, format);
    AppendFormatted(true, format, args);
    va_end(args);
}

void MlString::AppendFormat(const char* format, ...) {
    va_list args;
    va_start(args, format);
    AppendFormatted(false, format, args);
    va_end(args);
}

// Asking for the whole string or more returns a copy sharing the buffer; zero or less gives an
// empty string.
MlString MlString::Left(int32_t count) const {
    if (count >= Length()) return *this;
    MlString result;
    if (count > 0) result.Assign(CStr(), count);
    return result;
}

MlString MlString::Right(int32_t count) const {
    if (count >= Length()) return *this;
    MlString result;
    if (count > 0) result.Assign(CStr() + Length() - count, count);
    return result;
}

MlString MlString::Mid(int32_t start, int32_t count) const {
    int32_t length = Length();
    if (start < 0) start = 0;
    if (start > length) start = length;
    // start is already within 0 to length, so the subtraction cannot go negative: Mid(4, 10) of
    // "abcdef" is cut to 2 bytes. A negative start became 0 without shortening count.
    if (count > length - start) count = length - start;
    if (start == 0 && count == length) return *this;
    MlString result;
    if (count > 0) result.Assign(CStr() + start, count);
    return result;
}

int32_t MlString::Find(int32_t byte, int32_t start) const {
    MlStringIteratorSJIS it;
    for (int32_t more = it.Attach(*this); more; more = it.Next(1)) {
        if (it.Position() >= start && it.FirstByte() == static_cast<uint8_t>(byte)) return it.Position();
    }
    return -1;
}

int32_t MlString::FindText(const char* text, int32_t start) const {
    if (text == nullptr) return -1;
    size_t n = strlen(text);
    MlStringIteratorSJIS it;
    for (int32_t more = it.Attach(*this); more; more = it.Next(1)) {
        // strncmp stops at the terminator, so a longer text near the end compares unequal without
        // reading on. An empty text matches at the first character visited from start.
        if (it.Position() >= start && strncmp(CStr() + it.Position(), text, n) == 0) return it.Position();
    }
    return -1;
}

int32_t MlString::ReverseFind(int32_t byte) const {
    MlStringIteratorSJIS it;
    it.Attach(*this);
    // Walks back from the last character, so the first hit is the rightmost.
    for (int32_t more = it.Last(); more; more = it.Prev(1)) {
        if (it.FirstByte() == static_cast<uint8_t>(byte)) return it.Position();
    }
    return -1;
}

int32_t MlString::ReverseFindText(const char* text) const {
    if (text == nullptr) return -1;
    size_t n = strlen(text);
    MlStringIteratorSJIS it;
    it.Attach(*this);
    for (int32_t more = it.Last(); more; more = it.Prev(1)) {
        if (strncmp(CStr() + it.Position(), text, n) == 0) return it.Position();
    }
    return -1;
}

namespace {

void ChangeCase(MlString* string, char from, char to) {
    char* text = const_cast<char*>(string->CStr());
    MlStringIteratorSJIS it;
    for (int32_t more = it.Attach(text); more; more = it.Next(1)) {
        char& c = text[it.Position()];
        // Only single-byte characters in a run of 26 letters change: 'C' - 'A' + 'a' is 'c'.
        if (it.Kind() == ML_CHAR_SINGLE && c >= from && c <= from + 25) c = static_cast<char>(c - from + to);
    }
}

}  // namespace

void MlString::MakeLower() {
    // ChangeCase writes through CStr's const pointer, so Reserve goes first, as the buffer may be
    // shared with other strings.
    if (Length() > 0 && Reserve(0)) ChangeCase(this, 'A', 'a');
}

void MlString::MakeUpper() {
    if (Length() > 0 && Reserve(0)) ChangeCase(this, 'a', 'A');
}

void MlString::MakeSJIS() { VoErrorTrap("MlString::MakeSJIS() is not support yet..."); }

MlString operator+(const MlString& a, const MlString& b) {
    MlString result(a);
    // When a is empty, Append shares b's buffer.
    result.Append(b);
    return result;
}

MlString operator+(const MlString& a, const char* b) {
    MlString result(a);
    result.Append(b);
    return result;
}

MlString operator+(const char* a, const MlString& b) {
    MlString result(a);
    result.Append(b);
    return result;
}
