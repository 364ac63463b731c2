/*
 * Cuts, joins and compares backslash paths held as Shift-JIS bytes, without touching the file
 * system. One walk over the separators underlies the functions that split a path or compare two of
 * them, so that the second byte of a character is not mistaken for a separator. Resolving applies
 * leading dot steps to a base directory, and the relative form resolves first and then counts the
 * base directories that are not shared. The environment functions build on both: expanding
 * resolves against a variable's value, encoding makes a path relative to it. Bases are expected to
 * end with a separator.
 */
#include "effect/atre/atr_path.h"

#include <cstdlib>
#include <cstring>

namespace {

// Byte positions of every "\" of the text, stepping over double-byte characters; calls visit
// with each until it returns false.
template <typename Visit>
void AtrForEachSeparator(const char* text, int32_t from, Visit visit) {
    // The walk starts at 0 even when "from" is larger, because a lead byte can only be told from a
    // second byte by counting from a known character start.
    for (int32_t i = 0; text[i] != '\0'; ++i) {
        if (AtrIsShiftJisLead(static_cast<uint8_t>(text[i])) != 0) {
            // A lead byte at the very end has no partner; stepping over it would carry the walk
            // past the terminator.
            if (text[i + 1] == '\0') return;
            ++i;
            continue;
        }
        if (text[i] == '\\' && i >= from && !visit(i)) return;
    }
}

// -1 when there is no separator. Callers add 1, which then gives the start of the text.
int32_t AtrLastSeparator(const char* text) {
    int32_t last = -1;
    AtrForEachSeparator(text, 0, [&last](int32_t at) {
        last = at;
        return true;
    });
    return last;
}

QmString AtrWithBackslashes(const char* path) {
    QmString out(path != nullptr ? path : "");
    // A plain search is enough here: "/" is below 0x40, where Shift-JIS second bytes begin, so it
    // cannot be half of a character.
    if (out.FindChar('/') >= 0) out.Replace("/", "\\");
    return out;
}

// Reads count bytes of both texts without looking for a terminator, so neither may be shorter than
// that.
bool AtrSameIgnoringCase(const char* a, const char* b, int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
        char x = a[i];
        char y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// The drive part: up to the first "\" from the third character on, or the whole text.
int32_t AtrDriveLength(const char* text) {
    // "C:\a" gives 2. In "\\server\share" the two leading separators are passed over and the one
    // after the server name gives 8.
    int32_t length = static_cast<int32_t>(std::strlen(text));
    AtrForEachSeparator(text, 2, [&length](int32_t at) {
        length = at;
        return false;
    });
    return length;
}

}  // namespace

int32_t AtrIsShiftJisLead(uint8_t byte) {
    return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC) ? 1 : 0;
}

QmString AtrSetDirectory(const char* path) {
    QmString out = AtrWithBackslashes(path);
    // Looks at the last real separator and not at the last byte: a name whose final character has
    // "\" as its second byte still gets one appended.
    if (out.Length() > 0 && AtrLastSeparator(out.CStr()) != out.Length() - 1) out.Append("\\");
    return out;
}

QmString AtrPathDirectory(const char* path) {
    const char* text = path != nullptr ? path : "";
    return QmString(text, text + AtrLastSeparator(text) + 1);
}

QmString AtrPathFileName(const char* path) {
    const char* text = path != nullptr ? path : "";
    return QmString(text + AtrLastSeparator(text) + 1);
}

QmString AtrPathParent(const char* path) {
    QmString directory = AtrSetDirectory(path);
    if (directory.Length() == 0) return directory;
    // Without its trailing separator, "C:\a\b\" becomes "C:\a\b", and cutting after the last
    // separator left gives "C:\a\". For "C:\" nothing is left to cut at, so the directory comes
    // back unchanged.
    QmString inner(directory.CStr(), directory.Length() - 1);
    const int32_t last = AtrLastSeparator(inner.CStr());
    if (last < 0) return directory;
    return QmString(inner.CStr(), inner.CStr() + last + 1);
}

QmString AtrResolvePath(const char* path, const char* base) {
    QmString rest = AtrWithBackslashes(path);
    const char* text = rest.CStr();
    if ((text[0] == '\\' && text[1] == '\\') || std::strchr(text, ':') != nullptr) return rest;
    QmString directory(base != nullptr ? base : "");
    // Each turn takes one leading step off the text: "..\..\x" against "C:\a\b\" goes through
    // "C:\a\" to "C:\" and gives "C:\x". Further "..\" steps at the drive stay there. A single
    // leading "\" is merely dropped, so "\x" lands under the base and not at the drive root.
    for (;;) {
        if (std::strncmp(text, "..\\", 3) == 0) {
            text += 3;
            directory = AtrPathParent(directory.CStr());
        } else if (std::strncmp(text, ".\\", 2) == 0) {
            text += 2;
        } else if (text[0] == '\\') {
            text += 1;
        } else {
            break;
        }
    }
    return directory + text;
}

QmString AtrMakeAbsolute(const char* path, const char* base) {
    return AtrResolvePath(path, base);
}

// With base "C:\a\b\", the path "C:\a\c\f.x" agrees up to the separator at 4. The base separator
// at 6 is not shared, so one "..\" is followed by the rest from 5, giving "..\c\f.x".
QmString AtrMakeRelative(const char* path, const char* base) {
    const QmString resolved = AtrResolvePath(path, base);
    const char* full = resolved.CStr();
    const char* root = base != nullptr ? base : "";
    const int32_t drive = AtrDriveLength(full);
    if (drive != AtrDriveLength(root) || !AtrSameIgnoringCase(full, root, drive))
        return QmString(path != nullptr ? path : "");
    const int32_t fullLength = resolved.Length();
    int32_t agreed = -1;
    int32_t upward = 0;
    AtrForEachSeparator(root, 0, [&](int32_t at) {
        // Once one directory differs, every later base separator counts as a step up, even if the
        // texts happen to match again. The length test comes first so that full is not read past
        // its end.
        if (upward == 0 && at < fullLength && full[at] == '\\' && AtrSameIgnoringCase(full, root, at + 1))
            agreed = at;
        else
            ++upward;
        return true;
    });
    QmString out;
    for (int32_t i = 0; i < upward; ++i) out.Append("..\\");
    out.Append(full + agreed + 1);
    return out;
}

// With ROOT set to "D:\data", "%ROOT%\a.x" becomes "D:\data\a.x": the value gains its separator
// and AtrResolvePath drops the one that follows the closing "%".
QmString& AtrExpandPath(QmString& out, const char* path) {
    const char* text = path != nullptr ? path : "";
    if (text[0] != '%') return out.Assign(text);
    int32_t close = -1;
    for (int32_t i = 1; text[i] != '\0'; ++i) {
        if (AtrIsShiftJisLead(static_cast<uint8_t>(text[i])) != 0) {
            if (text[i + 1] == '\0') break;
            ++i;
        } else if (text[i] == '%') {
            close = i;
            break;
        }
    }
    if (close < 0) {
        out.Clear();
        return out;
    }
    const QmString name(text + 1, text + close);
    // getenv: names are case-sensitive here, unlike on the system the paths come from.
    const char* value = std::getenv(name.CStr());
    if (value == nullptr) return out.Assign(text);
    const QmString directory = AtrSetDirectory(value);
    return out.AssignString(AtrResolvePath(text + close + 1, directory.CStr()));
}

QmString& AtrEncodePath(QmString& out, const char* path, const char* variable) {
    const char* value = variable != nullptr ? std::getenv(variable) : nullptr;
    if (value == nullptr) return out.Assign(path != nullptr ? path : "");
    const QmString directory = AtrSetDirectory(value);
    // Computed before out is cleared, so a path that points into out is still intact when it is
    // read.
    const QmString relative = AtrMakeRelative(path, directory.CStr());
    out.Clear();
    return out.Printf("%%%s%%\\%s", variable, relative.CStr());
}
