// Windows-style path names as runtime strings: split, join, resolve against a base folder and
// make relative. "/" and "\" both separate; "\" is what the functions add.
#pragma once

#include <cstdint>

#include "effect/core/qm_string.h"

class QmxFileName : public QmxBase {
public:
    QmxFileName() = default;

    // The text plus "\" unless it is empty or already ends in a separator.
    void SetBaseFolder(const char* text);
    const QmString& GetBaseFolder() const { return m_BaseFolder; }

    static QmString GetFolder(const char* path);
    static QmString GetParentFolder(const char* path);
    static QmString GetFileName(const char* path);
    static QmString GetExtension(const char* path);
    static QmString ChangeExtension(const char* path, const char* extension);
    static int32_t SamePath(const char* a, const char* b);
    static QmString MakeAbsolute(const char* path, const char* base);
    QmString MakeAbsoluteFromBase(const char* path) const;
    QmString MakeRelative(const char* path, const char* base) const;
    QmString MakeRelativeToBase(const char* path) const;
    // First separator in [start, end) (end < 0: the length); -1 when none or start is outside.
    static int32_t FindSeparator(const char* text, int32_t start, int32_t end);
    // Examines the characters from the last down to the second; -1 when none.
    static int32_t FindLastSeparator(const char* text);
    static void ToBackslashes(QmString& text);

private:
    QmString m_BaseFolder;
};

int32_t QmxIsSjisLeadByte(uint8_t byte);
// "%NAME%rest" becomes rest made absolute against the variable's value.
QmString QmxExpandPathVariable(const char* text);
QmString QmxCollapsePathVariable(const char* path, const char* variable);

namespace QmStringCompare {
int32_t Equals(const char* a, const char* b);
int32_t Differs(const char* a, const char* b);
}  // namespace QmStringCompare
