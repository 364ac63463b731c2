/*
 * Reads JSON text from a stream and builds a Value from it. Bytes come from a buffer that holds
 * one line at a time, lex turns them into tokens, and parse with parse_array and parse_object
 * builds values by recursive descent. At most one token waits in the lookahead; comments are
 * tokens too, and next_token drops them for the parser. Failures travel up as return codes, and
 * string text stays quoted and escaped until unescape decodes it.
 */
#include "util/json/json_reader.h"

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sstream>

#include "util/text/utf_convert.h"

namespace prj::json {

namespace {

constexpr char kWhitespace[] = " \t\n\r";
constexpr char kPunctuation[] = ",:[]{}";
// Matched by index with kPunctuation, so both must change together: '{' at index 4 gives
// BEGIN_OBJECT.
constexpr TokenKind kPunctuationKinds[] = {TokenKind::VALUE_SEPARATOR, TokenKind::NAME_SEPARATOR,
                                           TokenKind::BEGIN_ARRAY,     TokenKind::END_ARRAY,
                                           TokenKind::BEGIN_OBJECT,    TokenKind::END_OBJECT};

bool is_digit(int c) {
    return c >= '0' && c <= '9';
}

bool is_word_char(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || is_digit(c) || c == '_';
}

// Decodes into out; false once the text turns out malformed (out keeps what came before).
bool unescape_into(std::string& out, const std::string& quoted) {
    if (quoted.empty() || quoted[0] != '"') return false;
    std::size_t i = 1;
    while (i < quoted.size()) {
        const char c = quoted[i++];
        if (c == '"') return i == quoted.size();
        if (c == '\n' || c == '\r') return false;
        if (c != '\\') {
            out += c;
            continue;
        }
        if (i >= quoted.size()) return false;
        const char e = quoted[i++];
        switch (e) {
            case 'b':
                out += '\b';
                break;
            case 'f':
                out += '\f';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            case 'u': {
                if (quoted.size() - i < 4) return false;
                // The fifth byte stays 0 to end the string for strtoul. A 16-bit unit takes at
                // most three bytes in UTF-8, which sets the size of buf.
                char digits[5] = {};
                std::memcpy(digits, quoted.data() + i, 4);
                i += 4;
                const auto value = std::strtoul(digits, nullptr, 16);
                char buf[3];
                const int n = utf8_encode_unit(buf, static_cast<char16_t>(value & 0xFFFF));
                out.append(buf, static_cast<std::size_t>(n));
                break;
            }
            // Covers the escaped quote, backslash and slash, and lets any other character stand
            // for itself.
            default:
                out += e;
                break;
        }
    }
    return false;
}

const char* kind_name(TokenKind kind) {
    switch (kind) {
        case TokenKind::ERROR:
            return "ERROR";
        case TokenKind::END:
            return "EOF";
        case TokenKind::COMMENT:
            return "COMMENT";
        case TokenKind::NULL_WORD:
            return "NULL";
        case TokenKind::TRUE_WORD:
            return "TRUE";
        case TokenKind::FALSE_WORD:
            return "FALSE";
        case TokenKind::NUMBER:
            return "NUMBER";
        case TokenKind::STRING:
            return "STRING";
        case TokenKind::BEGIN_OBJECT:
            return "BEGIN_OBJECT";
        case TokenKind::BEGIN_ARRAY:
            return "BEGIN_ARRAY";
        case TokenKind::END_OBJECT:
            return "END_OBJECT";
        case TokenKind::END_ARRAY:
            return "END_ARRAY";
        case TokenKind::VALUE_SEPARATOR:
            return "VALUE_SEPARATOR";
        case TokenKind::NAME_SEPARATOR:
            return "NAME_SEPARATOR";
    }
    return "UNKNOWN";
}

}  // namespace

std::string unescape(const std::string& quoted) {
    std::string out;
    // Malformed text gives no error here: the caller gets what was decoded before the bad spot.
    unescape_into(out, quoted);
    return out;
}

void unescape(std::ostream& out, const std::string& quoted) {
    out << unescape(quoted);
}

void Token::dump(std::ostream& out) const {
    out << "Token:" << line << ':' << column << ':' << kind_name(kind);
    if (kind == TokenKind::COMMENT || kind == TokenKind::NUMBER || kind == TokenKind::STRING) {
        out << ":[" << text << ']';
    }
    out << '\n';
}

void Token::dump() const {
    dump(std::cerr);
}

// ---- Bytes and lines ----

void Reader::fetch_line_if_needed() {
    if (m_Index < static_cast<int32_t>(m_Line.size())) return;
    if (!m_In.good()) return;
    ++m_LineNumber;
    m_Index = 0;
    std::getline(m_In, m_Line);
    // Both line endings become a single line feed, and a last line without one gains it, so a word
    // or number at the end of input is still followed by a byte.
    if (!m_Line.empty() && m_Line.back() == '\r') m_Line.pop_back();
    m_Line += '\n';
}

int Reader::peek_byte() {
    fetch_line_if_needed();
    if (m_Index >= static_cast<int32_t>(m_Line.size())) return -1;
    // Read through unsigned char, so that a byte such as 0xFF is 255 and not mistaken for the -1
    // that means end of input.
    return static_cast<unsigned char>(m_Line[static_cast<std::size_t>(m_Index)]);
}

int Reader::get_byte() {
    const int c = peek_byte();
    if (c >= 0) ++m_Index;
    return c;
}

// ---- Lexing ----

Token Reader::lex() {
    while (peek_byte() > 0 && std::strchr(kWhitespace, peek_byte()) != nullptr) get_byte();
    Token token;
    // Taken after the whitespace, so the position is that of the token's first byte; the column
    // counts from 0.
    token.line = m_LineNumber;
    token.column = m_Index;
    const int c = peek_byte();
    switch (c) {
        case -1:
            token.kind = TokenKind::END;
            return token;
        case '"':
            lex_string(token);
            return token;
        case '/':
            lex_comment(token);
            return token;
        case 'n':
        case 't':
        case 'f': {
            const char* word = c == 'n' ? "null" : c == 't' ? "true" : "false";
            const std::size_t len = std::strlen(word);
            const auto at = static_cast<std::size_t>(m_Index);
            // Every line ends in a line feed, so the byte after a matched word always exists.
            if (m_Line.compare(at, len, word) == 0 && at + len < m_Line.size() &&
                !is_word_char(static_cast<unsigned char>(m_Line[at + len]))) {
                m_Index += static_cast<int32_t>(len);
                token.kind = c == 'n'   ? TokenKind::NULL_WORD
                             : c == 't' ? TokenKind::TRUE_WORD
                                        : TokenKind::FALSE_WORD;
            }
            // Without a match nothing is consumed, and the token keeps the kind it was built with.
            return token;
        }
        default:
            break;
    }
    // The test for 0 below is needed because strchr also finds the terminator, which would index
    // past the end of kPunctuationKinds.
    if (c == '-' || is_digit(c)) {
        lex_number(token);
    } else if (const char* hit = c != 0 ? std::strchr(kPunctuation, c) : nullptr; hit != nullptr) {
        token.kind = kPunctuationKinds[hit - kPunctuation];
        get_byte();
    }
    return token;
}

// Keeps the quotes and escapes as written, since unescape expects them. Only a closing quote or
// the end of input stops it; a line end does not.
void Reader::lex_string(Token& token) {
    token.kind = TokenKind::STRING;
    token.text += static_cast<char>(get_byte());
    for (;;) {
        const int c = get_byte();
        if (c < 0) {
            token.kind = TokenKind::ERROR;
            return;
        }
        token.text += static_cast<char>(c);
        if (c == '"') return;
        if (c == '\\') {
            // The byte after a backslash is taken with it, so an escaped quote does not end the
            // string.
            const int e = get_byte();
            if (e < 0) {
                token.kind = TokenKind::ERROR;
                return;
            }
            token.text += static_cast<char>(e);
        }
    }
}

bool Reader::take_digits(Token& token) {
    // Peeking at the line directly keeps a digit run from crossing a line end.
    bool any = false;
    while (m_Index < static_cast<int32_t>(m_Line.size()) &&
           is_digit(m_Line[static_cast<std::size_t>(m_Index)])) {
        token.text += m_Line[static_cast<std::size_t>(m_Index++)];
        any = true;
    }
    return any;
}

// The kind is set only after the last part, so text that breaks off, such as 1. or 2e+, leaves
// early without becoming a NUMBER.
void Reader::lex_number(Token& token) {
    if (peek_byte() == '-') token.text += static_cast<char>(get_byte());
    if (!take_digits(token)) return;
    if (peek_byte() == '.') {
        token.text += static_cast<char>(get_byte());
        if (!take_digits(token)) return;
    }
    if (peek_byte() == 'e' || peek_byte() == 'E') {
        token.text += static_cast<char>(get_byte());
        if (peek_byte() == '+' || peek_byte() == '-') token.text += static_cast<char>(get_byte());
        if (!take_digits(token)) return;
    }
    token.kind = TokenKind::NUMBER;
}

void Reader::lex_comment(Token& token) {
    token.kind = TokenKind::COMMENT;
    token.text += static_cast<char>(get_byte());
    const int next = peek_byte();
    if (next == '*') {
        token.text += static_cast<char>(get_byte());
        // Starts at 0, not at the opening star, so that one star cannot both open and close the
        // comment.
        int prev = 0;
        for (;;) {
            const int c = get_byte();
            if (c < 0) {
                token.kind = TokenKind::ERROR;
                return;
            }
            token.text += static_cast<char>(c);
            if (prev == '*' && c == '/') return;
            prev = c;
        }
    }
    if (next == '/') {
        token.text += static_cast<char>(get_byte());
        for (;;) {
            const int c = get_byte();
            // The end of input completes a line comment, while in a block comment it is an error.
            if (c < 0) return;
            token.text += static_cast<char>(c);
            if (c == '\n') return;
        }
    }
    token.kind = TokenKind::ERROR;
}

// ---- Lookahead ----

const Token& Reader::peek_token() {
    if (m_Lookahead.empty()) m_Lookahead.push_back(lex());
    return m_Lookahead.back();
}

Token Reader::pop_token() {
    peek_token();
    Token token = std::move(m_Lookahead.back());
    m_Lookahead.pop_back();
    return token;
}

// Must run before a direct peek_token in the parser, which would otherwise see a comment in place
// of a bracket.
void Reader::skip_comments() {
    while (peek_token().kind == TokenKind::COMMENT) pop_token();
}

Token Reader::next_token() {
    skip_comments();
    return pop_token();
}

// ---- Parsing ----

int Reader::read(Value& out) {
    // Stops right after one value without looking at what follows, so a further call reads the
    // next value.
    return parse(next_token(), out, 0);
}

// The token has already been taken from the reader. depth counts the containers open around this
// value, 0 at the top. When a container fails part way, out keeps the elements read until then.
int Reader::parse(const Token& token, Value& out, int depth) {
    switch (token.kind) {
        case TokenKind::END:
            return kEnd;
        case TokenKind::NULL_WORD:
            out = Null();
            return kOk;
        case TokenKind::TRUE_WORD:
            out = true;
            return kOk;
        case TokenKind::FALSE_WORD:
            out = false;
            return kOk;
        case TokenKind::NUMBER: {
            std::istringstream in(token.text);
            double number = 0;
            in >> number;
            // The whole text has to convert. A number out of range for double, such as 1e999, sets
            // the fail bit and ends as a syntax error.
            if (in.fail() || in.peek() != std::char_traits<char>::eof()) return kSyntax;
            out = number;
            return kOk;
        }
        case TokenKind::STRING:
            out = unescape(token.text);
            return kOk;
        case TokenKind::BEGIN_ARRAY:
            // Bounds the recursion: kMaxDepth nested containers are accepted, and one more is
            // refused before it is built.
            if (depth >= kMaxDepth) return kSyntax;
            return parse_array(out, depth + 1);
        case TokenKind::BEGIN_OBJECT:
            if (depth >= kMaxDepth) return kSyntax;
            return parse_object(out, depth + 1);
        default:
            return kSyntax;
    }
}

int Reader::parse_array(Value& out, int depth) {
    out = Array();
    Array& array = out.as_array();
    skip_comments();
    // Only here may the array close without a value. After a comma, parse meets the bracket as a
    // token it rejects, so [1,] is a syntax error.
    if (peek_token().kind == TokenKind::END_ARRAY) {
        pop_token();
        return kOk;
    }
    for (;;) {
        Value element;
        const int result = parse(next_token(), element, depth);
        if (result < 0) return result;
        array.push_back(std::move(element));
        const TokenKind kind = next_token().kind;
        if (kind == TokenKind::END_ARRAY) return kOk;
        if (kind != TokenKind::VALUE_SEPARATOR) return kSyntax;
    }
}

int Reader::parse_object(Value& out, int depth) {
    out = Object();
    Object& object = out.as_object();
    skip_comments();
    if (peek_token().kind == TokenKind::END_OBJECT) {
        pop_token();
        return kOk;
    }
    for (;;) {
        const Token key = next_token();
        // A closing brace after a comma fails this test, so {"a":1,} is refused like its array
        // counterpart.
        if (key.kind != TokenKind::STRING) return kSyntax;
        if (next_token().kind != TokenKind::NAME_SEPARATOR) return kSyntax;
        Value member;
        const int result = parse(next_token(), member, depth);
        if (result < 0) return result;
        object.set(unescape(key.text), member);
        const TokenKind kind = next_token().kind;
        if (kind == TokenKind::END_OBJECT) return kOk;
        if (kind != TokenKind::VALUE_SEPARATOR) return kSyntax;
    }
}

// The result code is dropped and a syntax error does not mark the stream, so callers who need to
// know use Reader::read. The reader takes whole lines, so text after the value on its last line is
// gone with it.
std::istream& operator>>(std::istream& in, Value& out) {
    Reader reader(in);
    reader.read(out);
    return in;
}

void dump_tokens(std::istream& in) {
    Reader reader(in);
    for (;;) {
        // Uses pop_token rather than next_token, so comments are listed too. The ERROR or END
        // token that stops the loop is printed first.
        const Token token = reader.pop_token();
        token.dump(std::cerr);
        if (token.kind == TokenKind::ERROR || token.kind == TokenKind::END) return;
    }
}

}  // namespace prj::json
