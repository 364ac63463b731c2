#include "effect/core/qmx_text_parse.h"

#include <cstring>

#include "effect/core/qm_string.h"

namespace {

uint8_t Byte(int32_t ch) {
    return static_cast<uint8_t>(ch);
}

int32_t DigitValue(char c, int32_t base) {
    if (c >= '0' && c <= '9') return c - '0';
    if (base == 16 && c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (base == 16 && c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

int32_t QmxIsAlpha(int32_t ch) {
    uint8_t c = Byte(ch);
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ? 1 : 0;
}

int32_t QmxIsDigit(int32_t ch) {
    uint8_t c = Byte(ch);
    return c >= '0' && c <= '9' ? 1 : 0;
}

int32_t QmxIsHexChar(int32_t ch) {
    uint8_t c = Byte(ch);
    return QmxIsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || c == 'x' || c == 'X' ? 1 : 0;
}

int32_t QmxIsIdentChar(int32_t ch) {
    return QmxIsAlpha(ch) || QmxIsDigit(ch) || Byte(ch) == '_' ? 1 : 0;
}

int32_t QmxIsSpace(int32_t ch) {
    uint8_t c = Byte(ch);
    return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ' ? 1 : 0;
}

int32_t QmxIsOperatorChar(int32_t ch) {
    uint8_t c = Byte(ch);
    return c != 0 && std::strchr("!%&*+-/<=>|", c) != nullptr ? 1 : 0;
}

int32_t QmxIsDelimiterChar(int32_t ch) {
    uint8_t c = Byte(ch);
    return c != 0 && std::strchr("(),:;[]{}", c) != nullptr ? 1 : 0;
}

int32_t QmxParseInt(const char* text) {
    if (text == nullptr) return 0;
    while (*text == ' ' || *text == '\t') ++text;
    int32_t base = 10;
    bool negative = false;
    if (*text == '$') {
        base = 16;
        ++text;
    } else if (text[0] == '0' && text[1] == 'x') {
        base = 16;
        text += 2;
    } else if (*text == '-') {
        negative = true;
        ++text;
    }
    uint32_t value = 0;
    for (int32_t digit; (digit = DigitValue(*text, base)) >= 0; ++text)
        value = value * static_cast<uint32_t>(base) + static_cast<uint32_t>(digit);
    return static_cast<int32_t>(negative ? 0u - value : value);
}

void QmxSkipSpaceAndComments(const char** cursor) {
    const char* p = *cursor;
    while (true) {
        while (QmxIsSpace(*p)) ++p;
        if (p[0] != '/') break;
        if (p[1] == '/') {
            p += 2;
            while (*p != '\0' && *p != '\n' && *p != '\r') ++p;
            if (*p != '\0') ++p;
        } else if (p[1] == '*') {
            p += 2;
            while (*p != '\0' && !(p[0] == '*' && p[1] == '/')) ++p;
            if (*p != '\0') p += 2;
        } else {
            break;
        }
    }
    *cursor = p;
}

int32_t QmxSkipToChar(const char** cursor, int32_t ch) {
    const char* p = *cursor;
    while (*p != '\0' && Byte(*p) != Byte(ch)) ++p;
    *cursor = p;
    return *p != '\0' ? 1 : 0;
}

QmString* QmxSplitString(const char* text, const char* separator, int32_t* count) {
    if (text == nullptr) text = "";
    char split = separator != nullptr ? separator[0] : '\0';
    int32_t pieces = 1;
    if (split != '\0')
        for (const char* p = text; *p != '\0'; ++p)
            if (*p == split) ++pieces;
    if (count != nullptr) *count = pieces;
    QmString* result = new QmString[pieces];
    if (result == nullptr) return nullptr;
    const char* p = text;
    for (int32_t i = 0; i < pieces; ++i) {
        for (; *p != '\0' && (split == '\0' || *p != split); ++p)
            if (*p != '\t' && *p != '\n' && *p != ' ') result[i].Append(p, 1);
        if (*p != '\0') ++p;
    }
    return result;
}
