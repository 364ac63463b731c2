#include "effect/core/qm_string.h"

#include <cstdio>
#include <cstring>

#include "effect/core/qm_string_iterator.h"
#include "effect/core/qmx_heap.h"

namespace {

constexpr char kQmStringSource[] = "qmx_string";
const char kEmptyText[1] = {0};

QmStringBuffer* NewBuffer(int32_t roomFor) {
    int32_t capacity = qmx::StringCapacityFor(roomFor);
    if (capacity == 0) return nullptr;
    auto* buffer = static_cast<QmStringBuffer*>(QmxStringAlloc(sizeof(QmStringBuffer), 0, kQmStringSource, __LINE__));
    if (buffer == nullptr) return nullptr;
    auto* characters =
        static_cast<char*>(QmxStringAlloc(static_cast<uint32_t>(capacity), 0, kQmStringSource, __LINE__));
    if (characters == nullptr) {
        QmxStringFree(buffer, kQmStringSource, __LINE__);
        return nullptr;
    }
    buffer->capacity = capacity;
    buffer->length = 0;
    buffer->refCount = 1;
    buffer->characters = characters;
    characters[0] = '\0';
    return buffer;
}

QmStringBuffer* NewBufferFrom(const char* bytes, int32_t count, int32_t roomFor) {
    QmStringBuffer* buffer = NewBuffer(count > roomFor ? count : roomFor);
    if (buffer == nullptr) return nullptr;
    if (count > 0) std::memcpy(buffer->characters, bytes, static_cast<size_t>(count));
    buffer->characters[count] = '\0';
    buffer->length = count;
    return buffer;
}

void Release(QmStringBuffer* buffer) {
    if (buffer == nullptr) return;
    if (--buffer->refCount > 0) return;
    QmxStringFree(buffer->characters, kQmStringSource, __LINE__);
    QmxStringFree(buffer, kQmStringSource, __LINE__);
}

// Formats into the stack buffer, or into ever larger string-heap blocks when the text is longer,
// and hands the bytes to `use`. False when no block could be had or the formatter failed.
template <class Use>
bool FormatText(const char* format, va_list arguments, Use use) {
    constexpr int32_t kStackSize = 512;
    char stackText[kStackSize];
    stackText[kStackSize - 1] = '\0';
    va_list copy;
    va_copy(copy, arguments);
    int result = std::vsnprintf(stackText, kStackSize, format, copy);
    va_end(copy);
    if (result >= 0 && result <= kStackSize - 1) {
        use(stackText, result);
        return true;
    }
    // A negative result is an encoding error: more room would not help.
    if (result < 0) return false;
    for (uint32_t size = 1024; size != 0; size <<= 1) {
        auto* block = static_cast<char*>(QmxStringAlloc(size, 0, kQmStringSource, __LINE__));
        if (block == nullptr) return false;
        block[size - 1] = '\0';
        va_copy(copy, arguments);
        result = std::vsnprintf(block, size, format, copy);
        va_end(copy);
        bool fits = result >= 0 && static_cast<uint32_t>(result) <= size - 1;
        if (fits) use(block, result);
        QmxStringFree(block, kQmStringSource, __LINE__);
        if (fits) return true;
        if (result < 0) return false;
    }
    return false;
}

int32_t TextLength(const char* text, int32_t length) {
    return length > 0 ? length : static_cast<int32_t>(std::strlen(text));
}

}  // namespace

namespace qmx {

int32_t StringCapacityFor(int32_t bytes) {
    if (bytes >= (1 << 30)) return 0;
    int32_t capacity = 32;
    while (capacity <= bytes) capacity <<= 1;
    return capacity;
}

}  // namespace qmx

QmString::QmString(const QmString& other) : QmxBase(other), m_Buffer(other.m_Buffer) {
    if (m_Buffer != nullptr) m_Buffer->refCount++;
}

QmString::QmString(const char* text, int32_t length) : m_Buffer(nullptr) {
    Assign(text, length);
}

QmString::QmString(const char* begin, const char* end) : m_Buffer(nullptr) {
    AssignRange(begin, end);
}

QmString::QmString(const char* text, int32_t first, int32_t last) : m_Buffer(nullptr) {
    AssignRange(text, first, last);
}

QmString::QmString(int32_t count, char ch) : m_Buffer(nullptr) {
    AssignRepeat(count, ch);
}

QmString::~QmString() {
    Release(m_Buffer);
}

void QmString::AssignBytes(const char* bytes, int32_t count) {
    QmStringBuffer* fresh = count > 0 ? NewBufferFrom(bytes, count, count) : nullptr;
    Release(m_Buffer);
    m_Buffer = fresh;
}

QmString& QmString::Assign(const char* text, int32_t length) {
    if (text == nullptr || text[0] == '\0')
        Clear();
    else
        AssignBytes(text, TextLength(text, length));
    return *this;
}

QmString& QmString::AssignString(const QmString& other) {
    if (other.m_Buffer == m_Buffer) return *this;
    if (other.m_Buffer != nullptr) other.m_Buffer->refCount++;
    Release(m_Buffer);
    m_Buffer = other.m_Buffer;
    return *this;
}

QmString& QmString::AssignRange(const char* begin, const char* end) {
    if (begin == nullptr || end - begin < 1)
        Clear();
    else
        AssignBytes(begin, static_cast<int32_t>(end - begin));
    return *this;
}

QmString& QmString::AssignRange(const char* text, int32_t first, int32_t last) {
    if (text == nullptr || static_cast<int64_t>(last) - first < 1)
        Clear();
    else
        AssignBytes(text + first, last - first);
    return *this;
}

QmString& QmString::AssignRepeat(int32_t count, char ch) {
    Clear();
    AppendRepeat(count, ch);
    return *this;
}

void QmString::Clear() {
    Release(m_Buffer);
    m_Buffer = nullptr;
}

QmStringBuffer* QmString::MakeWritable(int32_t length, QmStringBuffer** release) {
    *release = nullptr;
    if (m_Buffer == nullptr) {
        if (length > 0) m_Buffer = NewBuffer(length);
        return m_Buffer;
    }
    QmStringBuffer* old = m_Buffer;
    if (old->refCount > 1) {
        // Other holders keep the shared buffer alive while the caller reads from it.
        old->refCount--;
        m_Buffer = NewBufferFrom(old->characters, old->length, old->length > length ? old->length : length);
        return m_Buffer;
    }
    if (length + 1 <= old->capacity || length <= 0) return old;
    m_Buffer = NewBufferFrom(old->characters, old->length, length);
    *release = old;
    return m_Buffer;
}

void QmString::AppendBytes(const char* bytes, int32_t count) {
    int32_t length = Length();
    if (count < 1 || count > INT32_MAX - 1 - length) return;
    QmStringBuffer* release;
    QmStringBuffer* buffer = MakeWritable(length + count, &release);
    if (buffer != nullptr) {
        std::memmove(buffer->characters + length, bytes, static_cast<size_t>(count));
        buffer->characters[length + count] = '\0';
        buffer->length = length + count;
    }
    Release(release);
}

QmString& QmString::Append(const char* text, int32_t length) {
    if (text != nullptr && text[0] != '\0') AppendBytes(text, TextLength(text, length));
    return *this;
}

QmString& QmString::AppendString(const QmString& other) {
    if (m_Buffer == nullptr)
        AssignString(other);
    else if (other.m_Buffer != nullptr)
        AppendBytes(other.m_Buffer->characters, other.m_Buffer->length);
    return *this;
}

QmString& QmString::AppendRange(const char* begin, const char* end) {
    if (begin != nullptr && end - begin >= 1) AppendBytes(begin, static_cast<int32_t>(end - begin));
    return *this;
}

QmString& QmString::AppendRange(const char* text, int32_t first, int32_t last) {
    if (text != nullptr && static_cast<int64_t>(last) - first >= 1) AppendBytes(text + first, last - first);
    return *this;
}

QmString& QmString::AppendRepeat(int32_t count, char ch) {
    int32_t length = Length();
    if (count < 1 || count > INT32_MAX - 1 - length) return *this;
    QmStringBuffer* release;
    QmStringBuffer* buffer = MakeWritable(length + count, &release);
    if (buffer != nullptr) {
        std::memset(buffer->characters + length, ch, static_cast<size_t>(count));
        buffer->characters[length + count] = '\0';
        buffer->length = length + count;
    }
    Release(release);
    return *this;
}

QmString& QmString::PrintfV(const char* format, va_list arguments) {
    FormatText(format, arguments, [this](const char* text, int32_t count) { AppendBytes(text, count); });
    return *this;
}

QmString& QmString::FormatV(const char* format, va_list arguments) {
    if (!FormatText(format, arguments, [this](const char* text, int32_t count) { AssignBytes(text, count); }))
        Clear();
    return *this;
}

QmString& QmString::Printf(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    PrintfV(format, arguments);
    va_end(arguments);
    return *this;
}

QmString& QmString::Format(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    FormatV(format, arguments);
    va_end(arguments);
    return *this;
}

const char* QmString::CStr() const {
    return m_Buffer != nullptr ? m_Buffer->characters : kEmptyText;
}

signed char QmString::GetAt(int32_t index) const {
    if (m_Buffer == nullptr || index < 0 || index >= m_Buffer->length) return 0;
    return static_cast<signed char>(m_Buffer->characters[index]);
}

void QmString::Reserve(int32_t n) {
    if (n <= 0) return;
    if (m_Buffer != nullptr && m_Buffer->capacity > n) return;
    if (m_Buffer == nullptr) {
        m_Buffer = NewBuffer(n);
        return;
    }
    QmStringBuffer* release;
    MakeWritable(n, &release);
    Release(release);
}

int32_t QmString::FindChar(int32_t ch, int32_t start) const {
    QmStringIteratorSJIS it;
    for (int32_t more = it.Attach(this); more; more = it.Next(1))
        if (it.GetPosition() >= start && it.GetFirstByte() == static_cast<uint8_t>(ch))
            return it.GetPosition();
    return -1;
}

int32_t QmString::FindText(const char* text, int32_t start) const {
    if (text == nullptr) return -1;
    size_t count = std::strlen(text);
    QmStringIteratorSJIS it;
    for (int32_t more = it.Attach(this); more; more = it.Next(1))
        if (it.GetPosition() >= start && std::strncmp(it.GetPointer(), text, count) == 0)
            return it.GetPosition();
    return -1;
}

int32_t QmString::FindCharReverse(int32_t ch) const {
    QmStringIteratorSJIS it;
    it.Attach(this);
    if (!it.Last()) return -1;
    // After the last character every byte is looked at as if a character began there, so a
    // double-byte character's second byte can match.
    while (true) {
        if (it.GetFirstByte() == static_cast<uint8_t>(ch)) return it.GetPosition();
        if (it.GetPosition() == 0) return -1;
        it.Prev(1, true);
    }
}

int32_t QmString::FindTextReverse(const char* text) const {
    if (text == nullptr) return -1;
    size_t count = std::strlen(text);
    QmStringIteratorSJIS it;
    it.Attach(this);
    if (!it.Last()) return -1;
    while (true) {
        if (std::strncmp(it.GetPointer(), text, count) == 0) return it.GetPosition();
        if (it.GetPosition() == 0) return -1;
        it.Prev(1, false);
    }
}

QmString QmString::Left(int32_t n) const {
    if (n <= 0 || m_Buffer == nullptr) return QmString();
    if (n >= m_Buffer->length) return *this;
    return QmString(m_Buffer->characters, n);
}

QmString QmString::Right(int32_t n) const {
    if (n <= 0 || m_Buffer == nullptr) return QmString();
    if (n >= m_Buffer->length) return *this;
    return QmString(m_Buffer->characters + m_Buffer->length - n, n);
}

QmString QmString::Mid(int32_t start, int32_t count) const {
    if (m_Buffer == nullptr) return QmString();
    // A negative start lies outside the contract; it is read as 0 so the copy stays inside.
    if (start < 0) start = 0;
    if (static_cast<int64_t>(start) + count > m_Buffer->length) count = m_Buffer->length - start;
    if (count <= 0) return QmString();
    return QmString(m_Buffer->characters + start, count);
}

void QmString::RemoveLeft(int32_t n) {
    if (n >= Length())
        Clear();
    else if (n > 0)
        AssignBytes(m_Buffer->characters + n, m_Buffer->length - n);
}

void QmString::RemoveRight(int32_t n) {
    if (n >= Length())
        Clear();
    else if (n > 0)
        AssignBytes(m_Buffer->characters, m_Buffer->length - n);
}

void QmString::Insert(int32_t position, const char* text) {
    if (text == nullptr || text[0] == '\0') return;
    uint32_t length = static_cast<uint32_t>(Length());
    if (static_cast<uint32_t>(position) < length) {
        QmString tail = Right(static_cast<int32_t>(length) - position);
        RemoveRight(static_cast<int32_t>(length) - position);
        Append(text);
        AppendString(tail);
    } else {
        Append(text);
    }
}

void QmString::Replace(const char* from, const char* to) {
    // An empty pattern lies outside the contract and changes nothing.
    if (from == nullptr || from[0] == '\0') return;
    int32_t patternLength = static_cast<int32_t>(std::strlen(from));
    QmString work(CStr(), Length());
    QmString result;
    for (int32_t at = work.FindText(from, 0); at >= 0; at = work.FindText(from, 0)) {
        if (at > 0) {
            result.Append(work.CStr(), at);
            work.RemoveLeft(at);
        }
        result.Append(to);
        work.RemoveLeft(patternLength);
    }
    result.AppendString(work);
    AssignString(result);
}

void QmString::ChangeCase(bool upper) {
    if (m_Buffer == nullptr) return;
    QmStringBuffer* release;
    QmStringBuffer* buffer = MakeWritable(m_Buffer->length, &release);
    Release(release);
    if (buffer == nullptr) return;
    QmStringIteratorSJIS it;
    for (int32_t more = it.Attach(this); more; more = it.Next(1)) {
        if (it.GetKind() != QM_CHAR_SINGLE) continue;
        char& c = buffer->characters[it.GetPosition()];
        if (upper && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (!upper && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
}

void QmString::ToLower() {
    ChangeCase(false);
}

void QmString::ToUpper() {
    ChangeCase(true);
}

QmString operator+(const QmString& left, const QmString& right) {
    QmString result(left);
    result.AppendString(right);
    return result;
}

QmString operator+(const QmString& left, const char* right) {
    QmString result(left);
    result.Append(right);
    return result;
}

QmString operator+(const char* left, const QmString& right) {
    QmString result(left);
    result.AppendString(right);
    return result;
}
