#include "effect/core/qmx_file_name.h"

#include <cstdlib>
#include <cstring>

namespace {

bool IsSeparator(char c) {
    return c == '/' || c == '\\';
}

const char* OrEmpty(const char* text) {
    return text != nullptr ? text : "";
}

int32_t TextLength(const char* text) {
    return static_cast<int32_t>(std::strlen(text));
}

// The first component: the text before the first separator at index 2 or later.
QmString FirstComponent(const char* text) {
    int32_t at = QmxFileName::FindSeparator(text, 2, -1);
    if (at < 0) return QmString(text);
    return QmString(text, text + at);
}

bool SamePrefixIgnoringCase(const char* a, const char* b, int32_t length) {
    for (int32_t i = 0; i < length; ++i) {
        char x = a[i] == '/' ? '\\' : a[i];
        char y = b[i] == '/' ? '\\' : b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

}  // namespace

void QmxFileName::SetBaseFolder(const char* text) {
    text = OrEmpty(text);
    m_BaseFolder.Assign(text);
    int32_t length = TextLength(text);
    if (length > 0 && !IsSeparator(text[length - 1])) m_BaseFolder.Append("\\");
}

QmString QmxFileName::GetFolder(const char* path) {
    path = OrEmpty(path);
    int32_t at = FindLastSeparator(path);
    if (at < 0) return QmString(path);
    return QmString(path, path + at + 1);
}

QmString QmxFileName::GetParentFolder(const char* path) {
    QmString folder = GetFolder(path);
    int32_t length = folder.Length();
    if (length > 0 && IsSeparator(folder.CStr()[length - 1])) folder.RemoveRight(1);
    int32_t at = FindLastSeparator(folder.CStr());
    if (at >= 0) return folder.Left(at + 1);
    return folder;
}

QmString QmxFileName::GetFileName(const char* path) {
    path = OrEmpty(path);
    int32_t at = FindLastSeparator(path);
    return QmString(path + (at < 0 ? 0 : at + 1));
}

QmString QmxFileName::GetExtension(const char* path) {
    const char* dot = std::strrchr(OrEmpty(path), '.');
    return dot != nullptr ? QmString(dot + 1) : QmString();
}

QmString QmxFileName::ChangeExtension(const char* path, const char* extension) {
    path = OrEmpty(path);
    const char* dot = std::strrchr(path, '.');
    QmString result = dot != nullptr ? QmString(path, dot + 1) : QmString(path) + ".";
    result.Append(OrEmpty(extension));
    return result;
}

int32_t QmxFileName::SamePath(const char* a, const char* b) {
    QmString x(OrEmpty(a));
    QmString y(OrEmpty(b));
    x.ToLower();
    y.ToLower();
    return std::strcmp(x.CStr(), y.CStr()) == 0 ? 1 : 0;
}

QmString QmxFileName::MakeAbsolute(const char* path, const char* base) {
    path = OrEmpty(path);
    int32_t length = TextLength(path);
    if (length >= 2) {
        if (IsSeparator(path[0]) && IsSeparator(path[1])) return QmString(path);
        const char* colon = std::strchr(path, ':');
        if (colon != nullptr && colon > path) {
            int32_t h = static_cast<int32_t>(colon - path);
            if (h < 2 || FindSeparator(path, 0, h - 1) < 0) return QmString(path);
        }
    }
    QmString folder(OrEmpty(base));
    const char* p = path;
    for (;;) {
        int32_t rest = TextLength(p);
        if (rest >= 3 && p[0] == '.' && p[1] == '.' && IsSeparator(p[2])) {
            folder = GetParentFolder(folder.CStr());
            p += 3;
        } else if (rest >= 2 && p[0] == '.' && IsSeparator(p[1])) {
            p += 2;
        } else if (rest >= 1 && IsSeparator(p[0])) {
            p += 1;
        } else {
            break;
        }
    }
    return folder + p;
}

QmString QmxFileName::MakeAbsoluteFromBase(const char* path) const {
    return MakeAbsolute(path, m_BaseFolder.CStr());
}

QmString QmxFileName::MakeRelative(const char* path, const char* base) const {
    path = OrEmpty(path);
    base = OrEmpty(base);
    QmString absolute = MakeAbsoluteFromBase(path);
    const char* a = absolute.CStr();
    if (SamePath(FirstComponent(a).CStr(), FirstComponent(base).CStr()) == 0) return QmString(path);

    int32_t last = -1;
    int32_t atA = FindSeparator(a, 0, -1);
    int32_t atB = FindSeparator(base, 0, -1);
    while (atA >= 0 && atB >= 0 && atA == atB && SamePrefixIgnoringCase(a, base, atA)) {
        last = atA;
        atA = FindSeparator(a, atA + 1, -1);
        atB = FindSeparator(base, atB + 1, -1);
    }
    QmString result;
    for (; atB >= 0; atB = FindSeparator(base, atB + 1, -1)) {
        result.Append("..");
        result.Append(base + atB, 1);
    }
    result.Append(a + last + 1);
    return result;
}

QmString QmxFileName::MakeRelativeToBase(const char* path) const {
    return MakeRelative(path, m_BaseFolder.CStr());
}

int32_t QmxFileName::FindSeparator(const char* text, int32_t start, int32_t end) {
    text = OrEmpty(text);
    int32_t length = TextLength(text);
    if (start < 0 || start >= length) return -1;
    if (end < 0 || end > length) end = length;
    for (int32_t i = start; i < end; ++i) {
        if (IsSeparator(text[i])) return i;
    }
    return -1;
}

int32_t QmxFileName::FindLastSeparator(const char* text) {
    text = OrEmpty(text);
    for (int32_t i = TextLength(text) - 1; i >= 1; --i) {
        if (IsSeparator(text[i])) return i;
    }
    return -1;
}

void QmxFileName::ToBackslashes(QmString& text) {
    text.Replace("/", "\\");
}

int32_t QmxIsSjisLeadByte(uint8_t byte) {
    return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC) ? 1 : 0;
}

QmString QmxExpandPathVariable(const char* text) {
    text = OrEmpty(text);
    if (text[0] != '%') return QmString(text);
    const char* close = nullptr;
    for (const char* p = text + 1; *p != '\0'; ++p) {
        if (*p == '%') {
            close = p;
            break;
        }
        if (QmxIsSjisLeadByte(static_cast<uint8_t>(*p)) != 0 && p[1] != '\0') ++p;
    }
    if (close == nullptr) return QmString();
    QmString name(text + 1, close);
    const char* value = std::getenv(name.CStr());
    if (value == nullptr) return QmString(text);
    QmxFileName names;
    names.SetBaseFolder(value);
    return names.MakeAbsoluteFromBase(close + 1);
}

QmString QmxCollapsePathVariable(const char* path, const char* variable) {
    const char* value = variable != nullptr ? std::getenv(variable) : nullptr;
    if (value == nullptr) return QmString(OrEmpty(path));
    QmxFileName names;
    names.SetBaseFolder(value);
    QmString relative = names.MakeRelativeToBase(path);
    QmString result;
    result.Format("%%%s%%%s%s", variable, "\\", relative.CStr());
    return result;
}

namespace QmStringCompare {
int32_t Equals(const char* a, const char* b) {
    return std::strcmp(OrEmpty(a), OrEmpty(b)) == 0 ? 1 : 0;
}
int32_t Differs(const char* a, const char* b) {
    return Equals(a, b) == 0 ? 1 : 0;
}
}  // namespace QmStringCompare
