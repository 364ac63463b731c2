/*
 * Turns text into a tree by recursive descent in one pass. Next cuts off one token and leaves its
 * characters in m_Text; ParseList fills one node with entries, ParseSymbol reads what follows a
 * name, and a '{' there leads back into ParseList one level deeper. m_Text holds just the latest
 * token, so it must be copied before Next runs again. Failures print a warning and return up the
 * call chain, where MlHslParse frees the partly built tree. Comments are skipped and never reach
 * the nodes.
 */
#include "framework/base/vo_debug.h"
#include "framework/text/ml_hsl_messages.h"
#include "framework/text/ml_hsl_text.h"
#include "framework/text/ml_string_iterator.h"

namespace {

using namespace ml_hsl;

enum class Token { End, Symbol, Integer, Real, String, OpenBrace, CloseBrace, OpenParen, CloseParen, Comma, Equals, Illegal };

bool IsLetter(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }
bool IsSymbolStart(unsigned char c) { return IsLetter(c) || c == '_'; }
bool IsSymbolChar(unsigned char c) { return IsSymbolStart(c) || IsDigit(c); }
bool IsDataStart(unsigned char c) { return IsDigit(c) || c == '"' || c == '+' || c == '-' || c == '.'; }
// Letters count too, so 1.5e3 is read as one token.
bool IsDataChar(unsigned char c) { return IsLetter(c) || IsDigit(c) || c == '+' || c == '-' || c == '.'; }
bool IsWhite(unsigned char c) { return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' '; }
bool IsControl(unsigned char c) { return c < 32 || c == 127; }

Token Punctuation(unsigned char c) {
    switch (c) {
        case '{': return Token::OpenBrace;
        case '}': return Token::CloseBrace;
        case '(': return Token::OpenParen;
        case ')': return Token::CloseParen;
        case ',': return Token::Comma;
        case '=': return Token::Equals;
        default: return Token::Illegal;
    }
}

bool IsData(Token t) { return t == Token::Integer || t == Token::Real || t == Token::String; }

// Call it only after IsData: any token other than Integer and Real comes out as the string type.
uint32_t DataType(Token t) {
    return t == Token::Integer ? ML_HSL_TYPE_INTEGER : (t == Token::Real ? ML_HSL_TYPE_REAL : ML_HSL_TYPE_STRING);
}

class Parser {
public:
    explicit Parser(const char* text) : m_Cursor(text) {}

    bool ParseList(MlHslTree* parent, int32_t depth);

private:
    enum class SymbolEnd { Failed, Node, List };

    // Callers look one byte ahead only once the current byte is known to be non-zero, which keeps
    // the read from going past the terminator.
    unsigned char Peek(int32_t ahead = 0) const { return static_cast<unsigned char>(m_Cursor[ahead]); }
    void SkipBlank();
    void SkipBlankAndComma();
    Token Next();
    Token ReadData();
    SymbolEnd ParseSymbol(MlHslTree* parent, int32_t depth);
    bool ParseProperties(MlHslTree* node);

    bool Fail(const char* message);
    bool Fail(const char* format, const MlString& text);
    // The token's text in the first message, or the second one when the token has none.
    bool FailToken(const char* withText, const char* withoutText);

    const char* m_Cursor;
    int32_t m_Line = 1;
    MlString m_Text;
};

void Parser::SkipBlank() {
    for (;;) {
        unsigned char c = Peek();
        if (IsWhite(c)) {
            if (c == '\n') ++m_Line;
            ++m_Cursor;
        } else if (c == '/' && Peek(1) == '/') {
            while (Peek() != 0 && Peek() != '\n') ++m_Cursor;
        } else if (c == '/' && Peek(1) == '*') {
            m_Cursor += 2;
            while (Peek() != 0 && !(Peek() == '*' && Peek(1) == '/')) {
                if (Peek() == '\n') ++m_Line;
                ++m_Cursor;
            }
            if (Peek() != 0) m_Cursor += 2;  // an unterminated comment ends the text
        } else {
            return;
        }
    }
}

void Parser::SkipBlankAndComma() {
    SkipBlank();
    if (Peek() == ',') ++m_Cursor;
}

// A comma after data is consumed here, so ParseList sees a Comma token only for an entry with no
// data: "1,,2" gives 1, 0 and 2. m_Text is set before the skipping and is not changed by it.
Token Parser::ReadData() {
    const char* start = m_Cursor;
    Token token;
    if (Peek() == '"') {
        start = ++m_Cursor;
        for (; Peek() != '"'; ++m_Cursor) {
            // The terminating zero counts as a control character, so an unclosed string stops here
            // instead of running past the text; a line break inside quotes fails too.
            if (IsControl(Peek())) {
                m_Text.AssignRange(start, m_Cursor);
                Fail(kMsgBadData, m_Text);
                return Token::Illegal;
            }
        }
        m_Text.AssignRange(start, m_Cursor++);
        token = Token::String;
    } else {
        bool point = false;
        for (; IsDataChar(Peek()); ++m_Cursor) point |= Peek() == '.';
        m_Text.AssignRange(start, m_Cursor);
        token = point ? Token::Real : Token::Integer;
    }
    SkipBlankAndComma();
    return token;
}

Token Parser::Next() {
    SkipBlank();
    // Clearing the text first leaves End without any, which makes FailToken pick its second
    // message.
    m_Text = MlString();
    unsigned char c = Peek();
    if (c == 0) return Token::End;
    if (IsSymbolStart(c)) {
        const char* start = m_Cursor;
        while (IsSymbolChar(Peek())) ++m_Cursor;
        m_Text.AssignRange(start, m_Cursor);
        return Token::Symbol;
    }
    if (IsDataStart(c)) return ReadData();
    // Punctuation keeps its character as text for the messages; a double-byte character stays whole.
    int32_t length = MlStringIteratorSJIS::IsSJISLead(c) && Peek(1) != 0 ? 2 : 1;
    // The length is 2 only when another byte follows, so a lead byte at the very end cannot carry
    // the cursor past the terminator.
    m_Text.Assign(m_Cursor, length);
    m_Cursor += length;
    Token token = Punctuation(c);
    if (token == Token::Illegal) Fail(kMsgIllegalChar, m_Text);
    return token;
}

bool Parser::Fail(const char* message) {
    VoPrintWarning(kMsgLineFormat, m_Line, message);
    return false;
}

bool Parser::Fail(const char* format, const MlString& text) {
    MlString message;
    message.Format(format, text.CStr());
    return Fail(message.CStr());
}

bool Parser::FailToken(const char* withText, const char* withoutText) {
    return m_Text.IsEmpty() ? Fail(withoutText) : Fail(withText, m_Text);
}

bool Parser::ParseList(MlHslTree* parent, int32_t depth) {
    for (;;) {
        Token token = Next();
        // The end of the text is accepted just at the top level and '}' just below it, so depth
        // alone tells the two kinds of list apart.
        if (token == Token::End) return depth == 0 || Fail(kMsgUnterminatedBrace);
        if (token == Token::CloseBrace) return depth > 0 || Fail(kMsgTooManyBraces);
        if (token == Token::Comma) {
            MlHslValue empty;
            empty.SetInt(0);
            parent->AddValue(empty);
        } else if (IsData(token)) {
            parent->AddValue(MlHslValue(DataType(token), m_Text));
        } else if (token == Token::Symbol) {
            SymbolEnd end = ParseSymbol(parent, depth);
            if (end == SymbolEnd::Failed) return false;
            // A '}' right after a symbol closes this list as well.
            if (end == SymbolEnd::List) return depth > 0 || Fail(kMsgTooManyBraces);
        } else {
            return FailToken(kMsgTreeBadChar, kMsgTreeBadFormat);
        }
    }
}

// Reads to the end of one symbol and tells the caller whether that also used up the closing brace
// of its list. In "a { b }" the '}' follows b, so List makes the inner ParseList return, and a
// ends as Node. A bare symbol at the end of the text fails, since neither ',' nor '}' follows.
Parser::SymbolEnd Parser::ParseSymbol(MlHslTree* parent, int32_t depth) {
    MlHslTree* node = parent->AddChild();
    node->SetSymbol(m_Text);
    bool hasProperties = false;
    for (;;) {
        switch (Next()) {
            case Token::OpenParen:
                if (hasProperties) {
                    Fail(kMsgPropertyListTwice);
                    return SymbolEnd::Failed;
                }
                if (!ParseProperties(node)) return SymbolEnd::Failed;
                hasProperties = true;
                break;
            case Token::Comma:
                return SymbolEnd::Node;
            case Token::OpenBrace:
                // The nested call consumes the matching '}', and a comma after it is optional; a
                // property list can no longer follow.
                if (!ParseList(node, depth + 1)) return SymbolEnd::Failed;
                SkipBlankAndComma();
                return SymbolEnd::Node;
            case Token::CloseBrace:
                return SymbolEnd::List;
            default:
                FailToken(kMsgSymbolBadChar, kMsgSymbolBadFormat);
                return SymbolEnd::Failed;
        }
    }
}

bool Parser::ParseProperties(MlHslTree* node) {
    for (;;) {
        Token token = Next();
        if (token == Token::CloseParen) return true;
        if (token != Token::Symbol) return FailToken(kMsgPropertyBadChar, kMsgPropertyBadFormat);
        // The next call to Next overwrites m_Text, so the key is kept apart.
        MlString key = m_Text;
        if (Next() != Token::Equals) return Fail(kMsgPropertyNoEquals, key);
        token = Next();
        if (!IsData(token)) return Fail(kMsgPropertyBadData, key);
        // A repeated key keeps its first place and takes the later value.
        node->SetProperty(key, MlHslValue(DataType(token), m_Text));
    }
}

}  // namespace

// The caller owns the returned root; an empty text gives a root with no children, while null gives
// null.
MlHslRoot* MlHslParse(const char* text) {
    if (text == nullptr) return nullptr;
    auto* root = new MlHslRoot;
    Parser parser(text);
    if (!parser.ParseList(root, 0)) {
        delete root;
        return nullptr;
    }
    return root;
}
