// Attribute trees as text. The reader takes two dialects: the plain one (unquoted numbers, commas
// between attributes and after data items) and the XML one (every attribute value quoted, an XML
// declaration in front), with "'", "//" and "/* */" comments and named integer constants from the
// definition analyser. Only ASCII bytes carry syntax; the rest (Shift-JIS) passes through quoted
// and free text untouched. A double quote inside a text travels as "ATR_TEXT_DQ".
#pragma once

#include <cstdint>

#include "effect/core/qm_string.h"
#include "effect/core/qmx_base.h"

class AtrDefAnalyzer;
class AtrNode;

inline constexpr uint32_t ATR_TAG_PARSER = VoMakeTag("ATRP");
inline constexpr char ATR_TEXT_DQ[] = "ATR_TEXT_DQ";
inline constexpr char ATR_PARSER_ROOT_NAME[] = "_ATR_ROOT";

// Token codes of the reader.
inline constexpr int32_t ATR_TOKEN_ERROR = -1;
inline constexpr int32_t ATR_TOKEN_END = 0;
inline constexpr int32_t ATR_TOKEN_COMMENT = 33;      // "<!--"
inline constexpr int32_t ATR_TOKEN_CLOSE = 62;        // ">" or "?>"
inline constexpr int32_t ATR_TOKEN_INSTRUCTION = 63;  // "<?" name
inline constexpr int32_t ATR_TOKEN_OPEN = 1001;       // "<" name
inline constexpr int32_t ATR_TOKEN_END_TAG = 1002;    // "</" name ">" or "/" [name] ">"
inline constexpr int32_t ATR_TOKEN_NAME = 1003;       // name "="
inline constexpr int32_t ATR_TOKEN_INTEGER = 2000;
inline constexpr int32_t ATR_TOKEN_FLOAT = 2002;
inline constexpr int32_t ATR_TOKEN_TEXT = 2003;
inline constexpr int32_t ATR_TOKEN_CONSTANT = 3000;

// Character classes of the reader.
inline constexpr uint8_t ATR_CHAR_NAME_START = 0x80;
inline constexpr uint8_t ATR_CHAR_DIGIT = 0x40;
inline constexpr uint8_t ATR_CHAR_SPACE = 0x20;
inline constexpr uint8_t ATR_CHAR_CONTROL = 0x10;
inline constexpr uint8_t ATR_CHAR_NUMBER_SIGN = 0x08;
inline constexpr uint8_t ATR_CHAR_QUOTE = 0x04;
inline constexpr uint8_t ATR_CHAR_DELIMITER = 0x02;

// The class bits of a byte.
uint8_t AtrCharClass(uint8_t ch);

class AtrParser : public QmxBase {
public:
    AtrParser();
    ~AtrParser() override;
    AtrParser(const AtrParser&) = delete;
    AtrParser& operator=(const AtrParser&) = delete;

    // Without a root: the first node of the parsed top-level chain (detached). With a root: the
    // nodes go under it and the root is returned. On failure the root (given or temporary) is
    // deleted and null is returned; the reasons are added to the error text.
    AtrNode* ParseText(const char* text, AtrNode* root);
    AtrNode* LoadText(const char* path);
    // Appends the node and all its following siblings to out.
    QmString& ToText(QmString& out, AtrNode* node, int32_t xml);
    int32_t SaveText(AtrNode* node, const char* path, int32_t xml);

    const QmString& GetErrorText() const { return m_ErrorText; }
    int32_t GetLastSize() const { return m_LastSize; }
    int32_t GetLine() const { return m_Line; }
    int32_t LoadDefinitions(const char* path);
    AtrDefAnalyzer* GetDefinitions() const { return m_Definitions; }

    // The reader's steps, on a cursor that never leaves the text.
    void SkipSpace(const char** cursor);
    int32_t NextToken(const char** cursor, QmString& out);
    int32_t ReadValue(const char** cursor, QmString& out);
    bool ParseElement(const char** cursor, const QmString& name, AtrNode* parent, int32_t depth, int32_t opener);
    bool ParseContent(const char** cursor, AtrNode* node, int32_t depth);
    // Appends "[line N] : " with the message formatted with its arguments and a line break, and
    // sets the failed status. The message is one of the reader's constant texts.
    void AddError(const char* message, ...) __attribute__((format(printf, 2, 3)));

    void WriteNode(QmString& out, AtrNode* node, int32_t depth, int32_t xml);

private:
    // A name at the cursor (moved past it); false when none starts there.
    bool ReadName(const char** cursor, QmString& out);
    void SkipBlanks(const char** cursor);
    int32_t ReadEndTag(const char** cursor, QmString& out);
    int32_t ReadFreeText(const char** cursor, const char* start, QmString& out);
    bool ReadComment(const char** cursor, AtrNode* node);
    // Reads up to ">" or an end mark: 0 failed, 1 content follows, 2 the element is complete.
    int32_t ReadAttributes(const char** cursor, AtrNode* node);

    AtrDefAnalyzer* m_Definitions = nullptr;
    int32_t m_Line = 1;
    QmString m_ErrorText;
    int32_t m_LastSize = 0;
};

// "<", the name and the attributes as the writer formats them, then "/>" and a line break (no
// flags, data items or children).
QmString& AtrFormatElementLine(QmString& out, AtrNode* node, int32_t xml);

// The reader's messages (Shift-JIS).
extern const char kAtrMessageInvalidToken[];
extern const char kAtrMessageInvalidEnd[];
extern const char kAtrMessageClosedBefore[];
