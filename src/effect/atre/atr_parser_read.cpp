// The text reader: white space and comments, tokens, values, elements and content. Every cursor
// stops on the terminating zero at the latest.
#include <cstdarg>
#include <cstring>

#include "effect/atre/atr_converter.h"
#include "effect/atre/atr_def_analyzer.h"
#include "effect/atre/atr_node.h"
#include "effect/atre/atr_parser.h"
#include "effect/core/qmx_log.h"
#include "effect/core/qmx_text_parse.h"

// "トークンが不正です。", "不正な終了。" and "%sが閉じられる前に%sが閉じられています。".
const char kAtrMessageInvalidToken[] =
    "\x83\x67\x81\x5b\x83\x4e\x83\x93\x82\xaa\x95\x73\x90\xb3\x82\xc5\x82\xb7\x81\x42";
const char kAtrMessageInvalidEnd[] = "\x95\x73\x90\xb3\x82\xc8\x8f\x49\x97\xb9\x81\x42";
const char kAtrMessageClosedBefore[] =
    "%s\x82\xaa\x95\xc2\x82\xb6\x82\xe7\x82\xea\x82\xe9\x91\x4f\x82\xc9"
    "%s\x82\xaa\x95\xc2\x82\xb6\x82\xe7\x82\xea\x82\xc4\x82\xa2\x82\xdc\x82\xb7\x81\x42";

namespace {

// "[%d行目] : " in front of every message.
constexpr char kAtrErrorLinePrefix[] = "[%d\x8d\x73\x96\xda] : ";

// What the attribute list of an element ended with.
constexpr int32_t kAtrAttributesFailed = 0;
constexpr int32_t kAtrContentFollows = 1;
constexpr int32_t kAtrElementClosed = 2;

// A byte can be in several classes: a tab is white space and control (0x30), the zero byte control
// and delimiter (0x12). Bytes from 0x80 up get no class, so they cannot be part of a name or
// number.
constexpr uint8_t AtrClassOf(int ch) {
    uint8_t bits = 0;
    if ((ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || ch == '_') bits |= ATR_CHAR_NAME_START;
    if (ch >= '0' && ch <= '9') bits |= ATR_CHAR_DIGIT;
    if (ch == '\t' || ch == '\n' || ch == '\f' || ch == '\r' || ch == ' ') bits |= ATR_CHAR_SPACE;
    if (ch < 32 || ch == 127) bits |= ATR_CHAR_CONTROL;
    if (ch == '+' || ch == '-' || ch == '.') bits |= ATR_CHAR_NUMBER_SIGN;
    if (ch == '"') bits |= ATR_CHAR_QUOTE;
    if (ch == 0 || ch == ',' || ch == '<' || ch == '=' || ch == '>') bits |= ATR_CHAR_DELIMITER;
    return bits;
}

struct AtrCharTable {
    uint8_t bits[256];
    constexpr AtrCharTable() : bits() {
        for (int ch = 0; ch < 256; ++ch) bits[ch] = AtrClassOf(ch);
    }
};

// Filled at compile time, with an entry for each value a byte can have, so AtrCharClass needs no
// range check.
constexpr AtrCharTable kAtrCharTable;

// True if the byte is in at least one of the given classes. The cast matters where char is signed:
// byte 0x83 would otherwise be index -125.
bool AtrIs(char ch, uint8_t classes) {
    return (AtrCharClass(static_cast<uint8_t>(ch)) & classes) != 0;
}

// The text with every "ATR_TEXT_DQ" turned back into a double quote.
QmString AtrUnescapeQuotes(const QmString& text) {
    QmString out(text);
    if (out.FindText(ATR_TEXT_DQ) >= 0) out.Replace(ATR_TEXT_DQ, "\"");
    return out;
}

}  // namespace

uint8_t AtrCharClass(uint8_t ch) {
    return kAtrCharTable.bits[ch];
}

void AtrParser::AddError(const char* message, ...) {
    // Formatting the prefix with the message text and then the result with the message's
    // arguments gives the prefix followed by the formatted message.
    m_ErrorText.Printf(kAtrErrorLinePrefix, m_Line);
    va_list arguments;
    va_start(arguments, message);
    m_ErrorText.PrintfV(message, arguments);
    va_end(arguments);
    m_ErrorText.Append("\n");
    // This flag is what finally refuses the text. ReadValue can report an error and still return a
    // value, so ParseText tests the flag as well as the result.
    AddFlags(QMX_FLAG_FAILED);
}

// Skips white space only, for places inside a tag where a slash or apostrophe must stay visible.
// Line breaks are counted here, so a caller must not count them again.
void AtrParser::SkipBlanks(const char** cursor) {
    const char* p = *cursor;
    for (; AtrIs(*p, ATR_CHAR_SPACE); ++p)
        if (*p == '\n') ++m_Line;
    *cursor = p;
}

// Takes white space and comments in any mixture until neither follows. A single slash stops it, as
// that begins an end mark.
void AtrParser::SkipSpace(const char** cursor) {
    const char* p = *cursor;
    for (;;) {
        if (AtrIs(*p, ATR_CHAR_SPACE)) {
            if (*p++ == '\n') ++m_Line;
        } else if (*p == '\'' || (p[0] == '/' && p[1] == '/')) {
            while (*p != '\0' && *p != '\n') ++p;
            if (*p == '\n') {
                ++p;
                ++m_Line;
            }
        } else if (p[0] == '/' && p[1] == '*') {
            p += 2;
            while (*p != '\0' && !(p[0] == '*' && p[1] == '/'))
                if (*p++ == '\n') ++m_Line;
            // An unclosed block comment ends at the terminating zero, which must not be stepped
            // over.
            if (*p != '\0') p += 2;
        } else {
            break;
        }
    }
    *cursor = p;
}

// On failure neither the cursor nor out is touched. Digits are allowed after the first character,
// so "a1-b" yields "a1" and leaves the cursor on the minus.
bool AtrParser::ReadName(const char** cursor, QmString& out) {
    const char* start = *cursor;
    if (!AtrIs(*start, ATR_CHAR_NAME_START)) return false;
    const char* p = start + 1;
    while (AtrIs(*p, ATR_CHAR_NAME_START | ATR_CHAR_DIGIT)) ++p;
    out.AssignRange(start, p);
    *cursor = p;
    return true;
}

int32_t AtrParser::ReadEndTag(const char** cursor, QmString& out) {
    const char* p = *cursor;
    SkipBlanks(&p);
    // ReadName leaves out alone when no name is there, so without this "/>" would carry whatever
    // name out held before.
    out.Clear();
    ReadName(&p, out);
    SkipBlanks(&p);
    if (*p != '>') {
        *cursor = p;
        AddError(kAtrMessageInvalidToken);
        return ATR_TOKEN_ERROR;
    }
    *cursor = p + 1;
    return ATR_TOKEN_END_TAG;
}

// Reads from start, not from the cursor, because NextToken has already looked past the first word.
// Everything up to the next "<" belongs to the text, commas and trailing blanks included; a text
// that meets the end of input first is an error.
int32_t AtrParser::ReadFreeText(const char** cursor, const char* start, QmString& out) {
    const char* p = start;
    while (*p != '\0' && *p != '<') ++p;
    if (*p == '\0') {
        *cursor = p;
        AddError(kAtrMessageInvalidToken);
        return ATR_TOKEN_ERROR;
    }
    for (const char* q = start; q < p; ++q)
        if (*q == '\n') ++m_Line;
    out.AssignRange(start, p);
    *cursor = p;
    return ATR_TOKEN_TEXT;
}

// Quoted input gives a text. Unquoted input is typed by its characters alone: 12 is an integer,
// 1.5 a float because of the point, and letters are let through, so 0x1F is an integer as well.
int32_t AtrParser::ReadValue(const char** cursor, QmString& out) {
    const char* p = *cursor;
    int32_t code = ATR_TOKEN_TEXT;
    if (*p == '"') {
        const char* start = ++p;
        while (*p != '"') {
            // A control byte that is no white space (the terminating zero among them) ends the
            // value as an error, with the cursor left on it.
            if (AtrIs(*p, ATR_CHAR_CONTROL) && !AtrIs(*p, ATR_CHAR_SPACE)) {
                *cursor = p;
                AddError(*p == '\0' ? kAtrMessageInvalidEnd : kAtrMessageInvalidToken);
                return ATR_TOKEN_ERROR;
            }
            if (*p++ == '\n') ++m_Line;
        }
        out.AssignRange(start, p);
        ++p;
    } else {
        const char* start = p;
        bool hasPoint = false;
        while (AtrIs(*p, ATR_CHAR_NAME_START | ATR_CHAR_DIGIT | ATR_CHAR_NUMBER_SIGN)) hasPoint |= *p++ == '.';
        // A number must be followed by white space or a delimiter, the terminating zero included.
        // Otherwise, as in "3%", the scan goes on to the next angle bracket and the whole run is
        // returned as text.
        if (AtrIs(*p, ATR_CHAR_SPACE | ATR_CHAR_DELIMITER)) {
            code = hasPoint ? ATR_TOKEN_FLOAT : ATR_TOKEN_INTEGER;
        } else {
            while (*p != '\0' && *p != '<' && *p != '>')
                if (*p++ == '\n') ++m_Line;
            if (*p == '\0') AddError(kAtrMessageInvalidEnd);
        }
        out.AssignRange(start, p);
    }
    SkipSpace(&p);
    // One comma is taken as a separator. A second one in a row is left for NextToken, which
    // refuses it.
    if (*p == ',') ++p;
    *cursor = p;
    return code;
}

// Decides by the first byte after white space and comments. Only names, values and end tags write
// to out; for the end of text, a close mark or a comment opener it keeps its old content.
int32_t AtrParser::NextToken(const char** cursor, QmString& out) {
    SkipSpace(cursor);
    const char* p = *cursor;
    const char ch = *p;
    if (ch == '\0') return ATR_TOKEN_END;
    if (ch == '<') {
        // Tested before blanks are skipped, so the four characters must stand together; the cursor
        // then moves behind them.
        if (std::strncmp(p + 1, "!--", 3) == 0) {
            *cursor = p + 4;
            return ATR_TOKEN_COMMENT;
        }
        ++p;
        SkipBlanks(&p);
        int32_t code = ATR_TOKEN_OPEN;
        if (*p == '/') {
            *cursor = p + 1;
            return ReadEndTag(cursor, out);
        }
        if (*p == '?') {
            ++p;
            SkipBlanks(&p);
            code = ATR_TOKEN_INSTRUCTION;
        }
        if (!ReadName(&p, out)) {
            *cursor = p;
            AddError(kAtrMessageInvalidToken);
            return ATR_TOKEN_ERROR;
        }
        *cursor = p;
        return code;
    }
    if (ch == '/') {
        *cursor = p + 1;
        return ReadEndTag(cursor, out);
    }
    if (ch == '>' || (ch == '?' && p[1] == '>')) {
        *cursor = p + (ch == '>' ? 1 : 2);
        return ATR_TOKEN_CLOSE;
    }
    if (ch == '"' || AtrIs(ch, ATR_CHAR_DIGIT | ATR_CHAR_NUMBER_SIGN)) return ReadValue(cursor, out);
    if (AtrIs(ch, ATR_CHAR_NAME_START)) {
        const char* start = p;
        ReadName(&p, out);
        // Looks for "=" with a copy of the cursor, so p still stands right behind the name if this
        // is no attribute.
        const char* after = p;
        SkipBlanks(&after);
        if (*after == '=') {
            *cursor = after + 1;
            return ATR_TOKEN_NAME;
        }
        // A word the definitions know is a constant and may be followed by a comma like a value.
        // An unknown word is the start of free text: "hello world<" gives "hello world", first
        // word included.
        if (m_Definitions != nullptr && m_Definitions->IsDefined(out.CStr())) {
            SkipSpace(&p);
            if (*p == ',') ++p;
            *cursor = p;
            return ATR_TOKEN_CONSTANT;
        }
        return ReadFreeText(cursor, start, out);
    }
    // Unquoted text has to begin with a letter or underscore to get this far as text; a first byte
    // such as 0x83 ends up here.
    AddError(kAtrMessageInvalidToken);
    return ATR_TOKEN_ERROR;
}

bool AtrParser::ReadComment(const char** cursor, AtrNode* node) {
    const char* start = *cursor;
    // The comment runs to the first "-->" and is kept raw, blanks included, as one text item of
    // the node.
    const char* end = std::strstr(start, "-->");
    if (end == nullptr) {
        *cursor = start + std::strlen(start);
        AddError(kAtrMessageInvalidEnd);
        return false;
    }
    for (const char* q = start; q < end; ++q)
        if (*q == '\n') ++m_Line;
    node->AddDataFromText(QmString(start, end), ATR_TEXT_STRING, -1);
    *cursor = end + 3;
    return true;
}

int32_t AtrParser::ReadAttributes(const char** cursor, AtrNode* node) {
    QmString name;
    QmString value;
    for (;;) {
        const int32_t code = NextToken(cursor, name);
        if (code == ATR_TOKEN_CLOSE) return kAtrContentFollows;
        if (code == ATR_TOKEN_END_TAG) return kAtrElementClosed;
        if (code != ATR_TOKEN_NAME) {
            // An error token has already left its message, so a second one is added only for a
            // valid token in the wrong place.
            if (code != ATR_TOKEN_ERROR) AddError(kAtrMessageInvalidToken);
            return kAtrAttributesFailed;
        }
        const int32_t valueCode = NextToken(cursor, value);
        // The flag attribute is not stored as an attribute: its value, a constant or a number,
        // goes into the node's flags.
        if (atr::NamesEqual(name.CStr(), ATR_NODE_FLAG_NAME)) {
            const uint32_t flags = valueCode == ATR_TOKEN_CONSTANT
                                       ? static_cast<uint32_t>(m_Definitions->Lookup(value.CStr()))
                                       : static_cast<uint32_t>(QmxParseInt(value.CStr()));
            node->SetFlags(0, flags);
        } else if (valueCode == ATR_TOKEN_CONSTANT) {
            // m_Definitions cannot be null here, because NextToken returns a constant only after
            // asking it.
            node->AddAttributeInt(name.CStr(), m_Definitions->Lookup(value.CStr()));
        } else {
            // Subtracting gives the type argument: 2000 becomes 0, 2002 becomes 2 and 2003 becomes
            // 3. The token codes therefore cannot be renumbered on their own.
            node->AddAttributeFromText(name.CStr(), AtrUnescapeQuotes(value).CStr(), valueCode - ATR_TOKEN_INTEGER);
        }
    }
}

bool AtrParser::ParseElement(const char** cursor, const QmString& name, AtrNode* parent, int32_t depth,
                             int32_t opener) {
    // ParseElement and ParseContent call each other once per nesting level, so this limit bounds
    // the recursion.
    if (depth >= ATR_MAX_READ_DEPTH) {
        AddError(kAtrMessageInvalidToken);
        return false;
    }
    // The node is hung under its parent before it is read. When reading fails it is left there,
    // and ParseText deletes it along with the root.
    AtrNode* node = AtrNewNode(parent, opener == ATR_TOKEN_COMMENT ? nullptr : name.CStr());
    if (node == nullptr) return false;
    if (opener == ATR_TOKEN_COMMENT) {
        node->SetFlags(~0u, ATR_NODE_COMMENT);
        return ReadComment(cursor, node);
    }
    if (opener == ATR_TOKEN_INSTRUCTION) node->SetFlags(~0u, ATR_NODE_INSTRUCTION);
    const int32_t attributes = ReadAttributes(cursor, node);
    if (attributes == kAtrAttributesFailed) return false;
    // An instruction ends at its close mark and has no content, so what follows belongs to its
    // parent.
    if (attributes == kAtrElementClosed || opener == ATR_TOKEN_INSTRUCTION) return true;
    return ParseContent(cursor, node, depth + 1);
}

bool AtrParser::ParseContent(const char** cursor, AtrNode* node, int32_t depth) {
    if (**cursor == '\0') return true;
    QmString text;
    for (;;) {
        const int32_t code = NextToken(cursor, text);
        switch (code) {
            case ATR_TOKEN_INTEGER:
            case ATR_TOKEN_FLOAT:
                node->AddDataFromText(text, code - ATR_TOKEN_INTEGER, -1);
                break;
            case ATR_TOKEN_TEXT:
                node->AddDataFromText(AtrUnescapeQuotes(text), ATR_TEXT_STRING, -1);
                break;
            case ATR_TOKEN_CONSTANT:
                node->AddDataInt(m_Definitions->Lookup(text.CStr()));
                break;
            case ATR_TOKEN_NAME:
                // The name and its "=" are dropped, and the value arrives as the next token: "x =
                // 5" in content adds the data item 5.
                break;
            case ATR_TOKEN_OPEN:
            case ATR_TOKEN_INSTRUCTION:
            case ATR_TOKEN_COMMENT:
                if (!ParseElement(cursor, text, node, depth, code)) return false;
                break;
            case ATR_TOKEN_END_TAG:
                // The end tag must name the innermost open element; the message gives that element
                // first and then the name found.
                if (!atr::NamesEqual(text.CStr(), node->GetName())) {
                    AddError(kAtrMessageClosedBefore, node->GetName(), text.CStr());
                    return false;
                }
                return true;
            case ATR_TOKEN_END:
                // An element left open when the text ends.
                if (depth != 0) AddError(kAtrMessageInvalidEnd);
                return depth == 0;
            case ATR_TOKEN_CLOSE:
                AddError(kAtrMessageInvalidToken);
                return false;
            default:
                // Only the error token gets here, and its message has already been added.
                return false;
        }
        if (**cursor == '\0') return true;
    }
}

AtrNode* AtrParser::ParseText(const char* text, AtrNode* root) {
    m_Line = 1;
    // Each text starts afresh; the messages of earlier texts stay.
    ClearFlags(QMX_FLAG_FAILED);
    // The temporary root lets a text have several nodes at top level, such as an XML declaration
    // followed by an element.
    AtrNode* target = root != nullptr ? root : AtrNewNode(nullptr, ATR_PARSER_ROOT_NAME);
    if (target == nullptr) return nullptr;
    // A null text is read as an empty one, which is not a failure.
    const char* cursor = text != nullptr ? text : "";
    const bool ok = ParseContent(&cursor, target, 0) && !IsFailed();
    if (!ok) {
        QmxLogPrintf("AtrParser: the text was refused at line %d\n", m_Line);
        AddFlags(QMX_FLAG_FAILED);
        AtrDeleteNode(target, nullptr);
        return nullptr;
    }
    if (root != nullptr) return root;
    // The nodes are taken off before the temporary root is deleted, so that they outlive it and
    // pass to the caller.
    AtrNode* chain = target->ReleaseChildren();
    AtrDeleteNode(target, nullptr);
    return chain;
}
