// Line-based JSON reader: tokens with one token of lookahead and a recursive-descent parser that
// also accepts /* block */ and // line comments between tokens. Outcomes are result codes.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "util/json/json_value.h"

namespace prj::json {

enum class TokenKind : int32_t {
    ERROR = 0,
    END = 1,  // end of input, dumped as "EOF"
    COMMENT = 2,
    NULL_WORD = 3,
    TRUE_WORD = 4,
    FALSE_WORD = 5,
    NUMBER = 6,
    STRING = 7,
    BEGIN_OBJECT = 8,
    BEGIN_ARRAY = 9,
    END_OBJECT = 10,
    END_ARRAY = 11,
    VALUE_SEPARATOR = 12,
    NAME_SEPARATOR = 13,
};

struct Token {
    TokenKind kind = TokenKind::ERROR;
    std::string text;  // as written, for comments, numbers and strings
    int32_t line = 0;
    int32_t column = 0;

    // "Token:<line>:<column>:<kind>[...]" and a line feed.
    void dump(std::ostream& out) const;
    void dump() const;
};

class Reader {
public:
    static constexpr int kOk = 0;
    static constexpr int kEnd = -1;     // input ended where a value was expected
    static constexpr int kSyntax = -2;  // syntax error, also nesting beyond kMaxDepth
    static constexpr int kMaxDepth = 256;

    explicit Reader(std::istream& in) : m_In(in) {}

    // Reads the next value into out; successive calls read successive values.
    int read(Value& out);

    Token pop_token();
    const Token& peek_token();

private:
    int peek_byte();
    int get_byte();
    void fetch_line_if_needed();
    Token lex();
    void lex_string(Token& token);
    void lex_number(Token& token);
    void lex_comment(Token& token);
    bool take_digits(Token& token);
    void skip_comments();
    Token next_token();
    int parse(const Token& token, Value& out, int depth);
    int parse_array(Value& out, int depth);
    int parse_object(Value& out, int depth);

    std::istream& m_In;
    std::string m_Line;
    int32_t m_LineNumber = 0;
    int32_t m_Index = 0;
    std::vector<Token> m_Lookahead;
};

// Reads one value, dropping the result code. The reader takes whole lines, so whatever followed
// the value on its last line is consumed.
std::istream& operator>>(std::istream& in, Value& out);

// Decodes one quoted JSON string. On malformed input the bytes decoded so far are the result.
std::string unescape(const std::string& quoted);
void unescape(std::ostream& out, const std::string& quoted);

// Dumps every token of the input to standard error until an ERROR or EOF token.
void dump_tokens(std::istream& in);

}  // namespace prj::json
