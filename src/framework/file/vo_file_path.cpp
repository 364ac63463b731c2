// Path joining and the checks on names that come from data and scripts.
#include <cstring>

#include "framework/base/vo_debug.h"
#include "framework/file/vo_file_server.h"

namespace vofs {

namespace {

bool IsSeparator(char c) {
    return c == '\\' || c == '/';
}

// An empty name stops at the letter test, so name[1] is read only after a letter.
bool HasDrivePrefix(const char* name) {
    char c = name[0];
    return ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) && name[1] == ':';
}

// Only a whole component equal to ".." counts: "a/.." matches at the end of the text, "a..b" does
// not.
bool HasParentComponent(const char* text) {
    const char* start = text;
    for (const char* p = text;; ++p) {
        if (*p == '\0' || IsSeparator(*p)) {
            if (p - start == 2 && start[0] == '.' && start[1] == '.') return true;
            if (*p == '\0') return false;
            start = p + 1;
        }
    }
}

}  // namespace

// An upper bound without the terminator: "/bgm" and "a.adx" give 11, while JoinPath appends at
// most 10 characters for them.
uint32_t JoinPathLength(const char* subDirectory, const char* fileName, bool) {
    // The leading separator, the sub-directory, its trailing separator and the file name.
    return 1 + static_cast<uint32_t>(std::strlen(subDirectory)) + 1 + static_cast<uint32_t>(std::strlen(fileName));
}

// Appends to the terminated string already in out. With separator set, "C:\data" followed by
// "a/b/" and "\x.bin" becomes "C:\data\a\b\x.bin".
void JoinPath(char* out, const char* subDirectory, const char* fileName, bool separator) {
    char* w = out + std::strlen(out);
    const char* sub = subDirectory;
    if (separator) {
        if (!IsSeparator(sub[0])) *w++ = '\\';
    } else {
        while (IsSeparator(*sub)) ++sub;
    }
    if (*sub != '\0') {
        for (; *sub != '\0'; ++sub) *w++ = *sub == '/' ? '\\' : *sub;
        if (w[-1] != '\\') *w++ = '\\';
    }
    const char* name = fileName;
    // The w > out test keeps w[-1] inside the buffer when out is still empty.
    if (w > out && w[-1] == '\\' && name[0] == '\\') ++name;
    std::strcpy(w, name);
}

bool IsSafeName(const char* directory, const char* fileName, bool noMount) {
    // One leading separator is accepted; a second one, or a drive prefix after it, is refused.
    // With noMount set, "x" with "/y" passes but an empty directory with "/y" does not.
    const char* name = IsSeparator(fileName[0]) ? fileName + 1 : fileName;
    bool unsafe = HasParentComponent(directory) || HasParentComponent(fileName) || IsSeparator(name[0]) ||
                  HasDrivePrefix(name) ||
                  (noMount && (IsSeparator(directory[0]) || HasDrivePrefix(directory) ||
                               (directory[0] == '\0' && IsSeparator(fileName[0]))));
    if (unsafe) VoPrintWarning("unsafe file name is rejected: \"%s\" \"%s\".", directory, fileName);
    return !unsafe;
}

}  // namespace vofs
