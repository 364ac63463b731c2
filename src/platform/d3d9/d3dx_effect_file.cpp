/*
 * Turns the text of an effect into recorded parameters, techniques and passes, plus a source of
 * the same length in which the recorded parts are spaces. ParseEffectFile checks the bytes, copies
 * them to a string and gives that to Parser, whose constructor runs Lexer over the whole text
 * before any parsing. Parser then walks the token vector with the single index m_At, fills the
 * EffectFile as it goes and notes byte ranges to blank, which Run applies once the last token is
 * reached. Lexer and Parser report errors by throwing ParseFailure, which ParseEffectFile catches
 * and formats as one line. Texture names given by samplers are checked last, when all parameters
 * are known.
 */
#include "platform/d3d9/d3dx_effect_file.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace d3d9 {

namespace {

// The failure messages for techniques, passes, states and parameters spell these numbers out, so a
// changed limit needs its message changed too. kMaxStates bounds the states of one pass and,
// separately, those of one sampler.
constexpr size_t kMaxTechniques = 64;
constexpr size_t kMaxPasses = 16;
constexpr size_t kMaxStates = 64;
constexpr size_t kMaxParameters = 1024;
// Counted over a whole initial value, nested braces included: the 256th float is accepted, the
// next one fails.
constexpr size_t kMaxInitialFloats = 256;

// What the value of a state may be named as: each state has its own value names, as in D3DX
// (NONE is 1 for CullMode but 0 for MipFilter).
enum class ValueSet { Bool, Number, Blend, BlendOp, Cull, Compare, Fill, Filter, Address };

struct NamedValue {
    const char* name;
    DWORD value;
};

constexpr NamedValue kBoolValues[] = {{"FALSE", 0}, {"TRUE", 1}};
constexpr NamedValue kBlendValues[] = {
    {"ZERO", D3DBLEND_ZERO},           {"ONE", D3DBLEND_ONE},
    {"SRCCOLOR", D3DBLEND_SRCCOLOR},   {"INVSRCCOLOR", D3DBLEND_INVSRCCOLOR},
    {"SRCALPHA", D3DBLEND_SRCALPHA},   {"INVSRCALPHA", D3DBLEND_INVSRCALPHA},
    {"DESTALPHA", D3DBLEND_DESTALPHA}, {"INVDESTALPHA", D3DBLEND_INVDESTALPHA},
    {"DESTCOLOR", D3DBLEND_DESTCOLOR}, {"INVDESTCOLOR", D3DBLEND_INVDESTCOLOR},
};
constexpr NamedValue kBlendOpValues[] = {{"ADD", D3DBLENDOP_ADD},
                                         {"SUBTRACT", D3DBLENDOP_SUBTRACT},
                                         {"REVSUBTRACT", D3DBLENDOP_REVSUBTRACT},
                                         {"MIN", D3DBLENDOP_MIN},
                                         {"MAX", D3DBLENDOP_MAX}};
constexpr NamedValue kCullValues[] = {{"NONE", D3DCULL_NONE}, {"CW", D3DCULL_CW}, {"CCW", D3DCULL_CCW}};
constexpr NamedValue kCompareValues[] = {
    {"NEVER", D3DCMP_NEVER},       {"LESS", D3DCMP_LESS},         {"EQUAL", D3DCMP_EQUAL},
    {"LESSEQUAL", D3DCMP_LESSEQUAL}, {"GREATER", D3DCMP_GREATER}, {"NOTEQUAL", D3DCMP_NOTEQUAL},
    {"GREATEREQUAL", D3DCMP_GREATEREQUAL}, {"ALWAYS", D3DCMP_ALWAYS},
};
constexpr NamedValue kFillValues[] = {{"POINT", D3DFILL_POINT}, {"WIREFRAME", D3DFILL_WIREFRAME}, {"SOLID", D3DFILL_SOLID}};
constexpr NamedValue kFilterValues[] = {{"NONE", D3DTEXF_NONE},
                                        {"POINT", D3DTEXF_POINT},
                                        {"LINEAR", D3DTEXF_LINEAR},
                                        {"ANISOTROPIC", D3DTEXF_ANISOTROPIC}};
constexpr NamedValue kAddressValues[] = {{"WRAP", D3DTADDRESS_WRAP},
                                         {"MIRROR", D3DTADDRESS_MIRROR},
                                         {"CLAMP", D3DTADDRESS_CLAMP},
                                         {"BORDER", D3DTADDRESS_BORDER},
                                         {"MIRRORONCE", D3DTADDRESS_MIRRORONCE}};

// `values` picks the table in which StateValue looks up a named value. A plain number is accepted
// for a state whatever its set is.
struct StateName {
    const char* name;
    DWORD state;
    ValueSet values;
};

// A state without a row here makes the parse fail as unknown; it is not ignored. Supporting
// another one takes a row and, if its values have names of their own, a new ValueSet with its
// table and its case in ValueNamed.
constexpr StateName kRenderStates[] = {
    {"ZENABLE", D3DRS_ZENABLE, ValueSet::Bool},
    {"FILLMODE", D3DRS_FILLMODE, ValueSet::Fill},
    {"ZWRITEENABLE", D3DRS_ZWRITEENABLE, ValueSet::Bool},
    {"ALPHATESTENABLE", D3DRS_ALPHATESTENABLE, ValueSet::Bool},
    {"SRCBLEND", D3DRS_SRCBLEND, ValueSet::Blend},
    {"DESTBLEND", D3DRS_DESTBLEND, ValueSet::Blend},
    {"CULLMODE", D3DRS_CULLMODE, ValueSet::Cull},
    {"ZFUNC", D3DRS_ZFUNC, ValueSet::Compare},
    {"ALPHAREF", D3DRS_ALPHAREF, ValueSet::Number},
    {"ALPHAFUNC", D3DRS_ALPHAFUNC, ValueSet::Compare},
    {"ALPHABLENDENABLE", D3DRS_ALPHABLENDENABLE, ValueSet::Bool},
    {"FOGENABLE", D3DRS_FOGENABLE, ValueSet::Bool},
    {"STENCILENABLE", D3DRS_STENCILENABLE, ValueSet::Bool},
    {"COLORWRITEENABLE", D3DRS_COLORWRITEENABLE, ValueSet::Number},
    {"BLENDOP", D3DRS_BLENDOP, ValueSet::BlendOp},
    {"SCISSORTESTENABLE", D3DRS_SCISSORTESTENABLE, ValueSet::Bool},
    {"SEPARATEALPHABLENDENABLE", D3DRS_SEPARATEALPHABLENDENABLE, ValueSet::Bool},
    {"SRCBLENDALPHA", D3DRS_SRCBLENDALPHA, ValueSet::Blend},
    {"DESTBLENDALPHA", D3DRS_DESTBLENDALPHA, ValueSet::Blend},
    {"BLENDOPALPHA", D3DRS_BLENDOPALPHA, ValueSet::BlendOp},
};

// Texture has no row because its value is a parameter name, not a DWORD; SamplerState handles it
// before it searches this table.
constexpr StateName kSamplerStates[] = {
    {"ADDRESSU", D3DSAMP_ADDRESSU, ValueSet::Address},
    {"ADDRESSV", D3DSAMP_ADDRESSV, ValueSet::Address},
    {"ADDRESSW", D3DSAMP_ADDRESSW, ValueSet::Address},
    {"BORDERCOLOR", D3DSAMP_BORDERCOLOR, ValueSet::Number},
    {"MAGFILTER", D3DSAMP_MAGFILTER, ValueSet::Filter},
    {"MINFILTER", D3DSAMP_MINFILTER, ValueSet::Filter},
    {"MIPFILTER", D3DSAMP_MIPFILTER, ValueSet::Filter},
    {"MAXMIPLEVEL", D3DSAMP_MAXMIPLEVEL, ValueSet::Number},
    {"MAXANISOTROPY", D3DSAMP_MAXANISOTROPY, ValueSet::Number},
    {"SRGBTEXTURE", D3DSAMP_SRGBTEXTURE, ValueSet::Bool},
};

bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    // std::toupper is undefined for negative values, so bytes above 127 must go through unsigned
    // char first.
    for (size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// The entry of a name table (values or states) with `name`, matched without regard to case.
template <typename Entry, size_t N>
const Entry* FindNamed(const Entry (&table)[N], std::string_view name) {
    // The result points into a constexpr table at namespace scope, so it stays valid after the
    // call.
    for (const Entry& e : table)
        if (SameName(e.name, name)) return &e;
    return nullptr;
}

// A null result is not an error yet: StateValue then tries to read the word as a number.
const NamedValue* ValueNamed(ValueSet set, std::string_view name) {
    switch (set) {
        case ValueSet::Bool: return FindNamed(kBoolValues, name);
        case ValueSet::Number: return nullptr;
        case ValueSet::Blend: return FindNamed(kBlendValues, name);
        case ValueSet::BlendOp: return FindNamed(kBlendOpValues, name);
        case ValueSet::Cull: return FindNamed(kCullValues, name);
        case ValueSet::Compare: return FindNamed(kCompareValues, name);
        case ValueSet::Fill: return FindNamed(kFillValues, name);
        case ValueSet::Filter: return FindNamed(kFilterValues, name);
        case ValueSet::Address: return FindNamed(kAddressValues, name);
    }
    return nullptr;
}

// Case is ignored, so `Texture2D` counts as a texture just as `texture2D` does.
bool IsTextureType(std::string_view t) {
    for (const char* k : {"texture", "texture1D", "texture2D", "texture3D", "textureCUBE"})
        if (SameName(t, k)) return true;
    return false;
}

bool IsSamplerType(std::string_view t) {
    for (const char* k : {"sampler", "sampler1D", "sampler2D", "sampler3D", "samplerCUBE"})
        if (SameName(t, k)) return true;
    return false;
}

// Unlike the type names above, modifiers must match in case: `Static` would be taken for a type
// name.
bool IsModifier(std::string_view t) {
    for (const char* k : {"uniform", "static", "const", "extern", "shared", "volatile", "row_major", "column_major",
                          "inline"})
        if (t == k) return true;
    return false;
}

// `begin` and `end` are a half-open byte range in the file's text; the parser uses them to cut out
// annotation values and to blank recorded parts. For a String, `text` keeps its quotes, so a
// string holding just ';' never compares equal to the punctuation.
struct Token {
    enum Kind { Identifier, Number, String, Punct, End } kind;
    std::string text;
    size_t begin;
    size_t end;
    int line;
};

struct ParseFailure {
    int line;
    std::string text;
};

class Lexer {
public:
    // Keeps a reference, so the text must outlive the Lexer. The tokens hold copies and do not
    // depend on it.
    Lexer(const std::string& text) : m_Text(text) {}  // NOLINT

    // Comments and preprocessor lines are left to the compiler and skipped here.
    std::vector<Token> Run() {
        std::vector<Token> out;
        // True until something other than white space is met on the line, so an indented '#' still
        // opens a directive while one in the middle of a line becomes a token.
        bool lineStart = true;
        while (m_Pos < m_Text.size()) {
            const char c = m_Text[m_Pos];
            if (c == '\n') {
                ++m_Line;
                ++m_Pos;
                lineStart = true;
                continue;
            }
            if (std::isspace(static_cast<unsigned char>(c))) {
                ++m_Pos;
                continue;
            }
            if (c == '#' && lineStart) {
                SkipDirective();
                continue;
            }
            lineStart = false;
            if (c == '/' && Peek(1) == '/') {
                while (m_Pos < m_Text.size() && m_Text[m_Pos] != '\n') ++m_Pos;
                continue;
            }
            if (c == '/' && Peek(1) == '*') {
                // Kept so that a comment that never closes is reported where it opens, not at the
                // end of the file.
                const int line = m_Line;
                m_Pos += 2;
                while (m_Pos < m_Text.size() && !(m_Text[m_Pos] == '*' && Peek(1) == '/')) {
                    if (m_Text[m_Pos] == '\n') ++m_Line;
                    ++m_Pos;
                }
                if (m_Pos >= m_Text.size()) throw ParseFailure{line, "unterminated comment"};
                m_Pos += 2;
                continue;
            }
            out.push_back(Next());
        }
        // The parser relies on this last token: At() clamps to it, so looking ahead near the end
        // needs no bounds checks.
        out.push_back({Token::End, "", m_Text.size(), m_Text.size(), m_Line});
        return out;
    }

private:
    // '\0' can stand for "past the end" because ParseEffectFile refuses text that holds a NUL
    // byte.
    char Peek(size_t ahead) const { return m_Pos + ahead < m_Text.size() ? m_Text[m_Pos + ahead] : '\0'; }

    // Stops on the line break without consuming it, so Run counts the line and sets lineStart
    // again.
    void SkipDirective() {
        while (m_Pos < m_Text.size() && m_Text[m_Pos] != '\n') {
            // A backslash before the line break continues the directive. Both characters are
            // passed here, so the line has to be counted here as well.
            if (m_Text[m_Pos] == '\\' && Peek(1) == '\n') {
                ++m_Line;
                ++m_Pos;
            }
            ++m_Pos;
        }
    }

    // Punctuation is one character per token: `<=` gives two tokens, and the sign of `-1` is a
    // token apart from the number.
    Token Next() {
        const size_t begin = m_Pos;
        const char c = m_Text[m_Pos];
        Token::Kind kind = Token::Punct;
        if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
            kind = Token::Identifier;
            while (m_Pos < m_Text.size() && (std::isalnum(static_cast<unsigned char>(m_Text[m_Pos])) || m_Text[m_Pos] == '_'))
                ++m_Pos;
        } else if (std::isdigit(static_cast<unsigned char>(c)) || (c == '.' && std::isdigit(static_cast<unsigned char>(Peek(1))))) {
            kind = Token::Number;
            while (m_Pos < m_Text.size()) {
                const char d = m_Text[m_Pos];
                // A sign belongs to the number only after a decimal exponent. `1e-5` is one token,
                // while `0xE-1` ends after `0xE`, because there E is a hex digit.
                const bool exponentSign = (d == '+' || d == '-') && (m_Text[m_Pos - 1] == 'e' || m_Text[m_Pos - 1] == 'E') &&
                                          !(m_Pos >= 2 && (m_Text[begin + 1] == 'x' || m_Text[begin + 1] == 'X'));
                if (!std::isalnum(static_cast<unsigned char>(d)) && d != '.' && !exponentSign) break;
                ++m_Pos;
            }
        } else if (c == '"') {
            kind = Token::String;
            ++m_Pos;
            while (m_Pos < m_Text.size() && m_Text[m_Pos] != '"' && m_Text[m_Pos] != '\n') ++m_Pos;
            // Strings may not cross a line break, so a missing quote is reported on its own line
            // and does not swallow the rest of the file.
            if (m_Pos >= m_Text.size() || m_Text[m_Pos] != '"') throw ParseFailure{m_Line, "unterminated string"};
            ++m_Pos;
        } else {
            ++m_Pos;
        }
        // No token made here spans a line break, so the current line is also the line on which the
        // token began.
        return {kind, m_Text.substr(begin, m_Pos - begin), begin, m_Pos, m_Line};
    }

    const std::string& m_Text;
    size_t m_Pos = 0;
    int m_Line = 1;
};

class Parser {
public:
    // The text is held by reference and must outlive the Parser. Lexing happens in this
    // initializer, so the constructor itself can throw ParseFailure.
    Parser(const std::string& text, EffectFile* out) : m_Text(text), m_Tokens(Lexer(text).Run()), m_Out(out) {}

    // The first token of a top-level item decides how it is read, and these keywords must match in
    // case. Whatever is not listed is taken for a variable or function declaration.
    void Run() {
        while (At().kind != Token::End) {
            if (At().text == "technique") {
                Technique();
            } else if (At().text == "struct" || At().text == "typedef" || At().text == "cbuffer") {
                SkipItem();
            } else if (At().text == ";") {
                ++m_At;
            } else {
                Declaration();
            }
        }
        // Blanking waits until now because the tokens' offsets refer to m_Text. The copy keeps its
        // length, so ranges may overlap or come in any order without disturbing one another.
        m_Out->source = m_Text;
        for (const auto& [begin, end] : m_Blanks)
            for (size_t i = begin; i < end; ++i)
                if (m_Out->source[i] != '\n') m_Out->source[i] = ' ';
    }

private:
    const Token& At(size_t ahead = 0) const { return m_Tokens[std::min(m_At + ahead, m_Tokens.size() - 1)]; }
    [[noreturn]] void Fail(const std::string& text) const { throw ParseFailure{At().line, text}; }
    // Compares the text only and moves on only when it matches, so a failed Accept leaves the
    // position free for another try.
    bool Accept(const char* text) {
        if (At().kind == Token::End || At().text != text) return false;
        ++m_At;
        return true;
    }
    void Expect(const char* text, const char* where) {
        if (!Accept(text)) Fail(std::string("'") + text + "' expected " + where + ", found '" + At().text + "'");
    }
    std::string Identifier(const char* what) {
        if (At().kind != Token::Identifier) Fail(std::string(what) + " expected, found '" + At().text + "'");
        return m_Tokens[m_At++].text;
    }
    // Called at the top of a block's loop after Accept("}") has failed. It reports the opening
    // brace's line, which is more use than the end of the file.
    void Unclosed(int openLine) const {
        if (At().kind == Token::End) throw ParseFailure{openLine, "'{' without its '}'"};
    }
    // Takes a half-open range of tokens and records the bytes from the start of the first to the
    // end of the last, so comments between them are blanked too.
    void Blank(size_t beginToken, size_t endToken) {
        if (endToken > beginToken) m_Blanks.emplace_back(m_Tokens[beginToken].begin, m_Tokens[endToken - 1].end);
    }
    // Skips a bracketed run starting at an opening token; the index ends past its closer.
    void SkipBalanced(const char* open, const char* close) {
        // The opener's line is saved for the message, since a missing closer is only noticed at
        // the end of the file.
        const int line = At().line;
        int depth = 0;
        // The caller must stand on the opener, because the body runs once before depth is tested.
        // For `(a, (b))` depth goes 1, 2, 1, 0 and the loop ends past the last ')'. Only the given
        // pair is counted; other brackets inside are passed over unchecked.
        do {
            if (At().kind == Token::End) throw ParseFailure{line, std::string("'") + open + "' without its '" + close + "'"};
            if (At().kind == Token::Punct && At().text == open) ++depth;
            if (At().kind == Token::Punct && At().text == close) --depth;
            ++m_At;
        } while (depth > 0);
    }
    // struct / typedef / cbuffer: code for the compiler, up to the ';' that ends it.
    void SkipItem() {
        // A braced body is skipped whole, so the ';' after each member does not end the item
        // early.
        while (At().kind != Token::End && At().text != ";") {
            if (At().text == "{") SkipBalanced("{", "}");
            else ++m_At;
        }
        Accept(";");
    }

    // Functions and variables begin alike, so the type and the name are read first and a '(' after
    // the name tells them apart.
    void Declaration() {
        bool isStatic = false;
        while (At().kind == Token::Identifier && IsModifier(At().text)) {
            // `const` counts as `static` here: both mark the declaration as code that is not
            // recorded as a parameter.
            isStatic = isStatic || At().text == "static" || At().text == "const";
            ++m_At;
        }
        const size_t typeToken = m_At;
        std::string type = Identifier("a type");
        if (At().text == "<" && !IsTextureType(type) && !IsSamplerType(type)) {  // vector<float, 4>
            SkipBalanced("<", ">");
            // The type is cut from the file's text, not joined from tokens, so it keeps its
            // spacing: `vector<float, 4>` is recorded exactly like that.
            type = m_Text.substr(m_Tokens[typeToken].begin, m_Tokens[m_At - 1].end - m_Tokens[typeToken].begin);
        }
        for (;;) {
            const std::string name = Identifier("a name");
            if (At().text == "(") {
                Function();
                return;
            }
            // Runs once per name, so `float a = 1, b;` records two parameters that share one type.
            Variable(type, name, isStatic, typeToken);
            if (Accept(";")) return;
            Expect(",", "between declarations");
        }
    }

    // Entered with m_At on the '('. Nothing is blanked, so the whole function stays in the source
    // for the compiler.
    void Function() {
        SkipBalanced("(", ")");
        while (At().kind != Token::End && At().text != "{" && At().text != ";") ++m_At;  // return semantic
        if (At().text == "{") SkipBalanced("{", "}");
        else Expect(";", "after a function declaration");
    }

    void Variable(const std::string& type, const std::string& name, bool isStatic, size_t typeToken) {
        EffectFileParameter p;
        p.name = name;
        // Declaration has just consumed the name, so it is the token before m_At. This must be
        // read before anything below moves the index.
        p.line = m_Tokens[m_At - 1].line;
        p.type = type;
        p.kind = IsTextureType(type)   ? EffectFileParameter::Kind::Texture
                 : IsSamplerType(type) ? EffectFileParameter::Kind::Sampler
                                       : EffectFileParameter::Kind::Numeric;
        const size_t declBegin = typeToken;
        while (At().text == "[") SkipBalanced("[", "]");
        // A loop, because a semantic and a register binding may both follow, as in `: WORLD :
        // register(c0)`. The binding stays for the compiler; the semantic is recorded and blanked
        // together with its colon.
        while (At().text == ":") {
            const size_t colon = m_At++;
            const std::string word = Identifier("a semantic");
            if (word == "register" || word == "packoffset") {
                if (At().text == "(") SkipBalanced("(", ")");
            } else {
                p.semantic = word;
                Blank(colon, m_At);
            }
        }
        if (At().text == "<") {
            // Annotations moves m_At past the '>', so the saved opener is needed to blank the
            // whole run.
            const size_t open = m_At;
            Annotations(&p);
            Blank(open, m_At);
        }
        if (At().text == "=") {
            const size_t equals = m_At++;
            if (Accept("sampler_state")) {
                if (p.kind != EffectFileParameter::Kind::Sampler) Fail("sampler_state given to '" + name + "', not a sampler");
                SamplerState(&p);
                Blank(equals, m_At);
            } else if (isStatic) {
                // Static initializers are code and may hold any expression, so they are skipped,
                // not evaluated. Braces and parentheses are passed as units, so that in `{1, 2}`
                // the inner comma is not taken for the one before the next name.
                while (At().kind != Token::End && At().text != ";" && At().text != ",") {
                    if (At().text == "{") SkipBalanced("{", "}");
                    else if (At().text == "(") SkipBalanced("(", ")");
                    else ++m_At;
                }
            } else {
                InitialValue(&p);
                // Blanks from the '=' up to the token before the ',' or ';', which stays: `float a
                // = 1.0, b;` still declares both names once the value is gone.
                Blank(equals, m_At);
            }
        }
        // Leaves before the checks below, so static names neither count towards the limit nor
        // clash with parameters.
        if (isStatic) return;
        if (p.kind == EffectFileParameter::Kind::Texture) {
            // Only the effect knows textures: the whole declaration goes.
            if (At().text == ";" ) Blank(declBegin, m_At + 1);
            else Fail("declare texture '" + name + "' on its own");
        }
        for (const EffectFileParameter& q : m_Out->parameters)
            if (q.name == name) Fail("parameter '" + name + "' declared twice");
        if (m_Out->parameters.size() >= kMaxParameters) Fail("more than 1024 parameters");
        m_Out->parameters.push_back(std::move(p));
    }

    // <string Name = "text"; float Scale = 2.0;>
    void Annotations(EffectFileParameter* p) {
        Expect("<", "to open annotations");
        while (!Accept(">")) {
            EffectFileAnnotation a;
            a.type = Identifier("an annotation type");
            a.name = Identifier("an annotation name");
            Expect("=", "in an annotation");
            // The value runs up to the next ';' or '>' outside braces. A quoted string is a single
            // token, so either character inside it does not end the value.
            const size_t first = m_At;
            while (At().kind != Token::End && At().text != ";" && At().text != ">") {
                if (At().text == "{") SkipBalanced("{", "}");
                else ++m_At;
            }
            if (m_At == first) Fail("annotation '" + a.name + "' has no value");
            // Cut from the file's text, so a string value keeps its quotes.
            a.value = m_Text.substr(m_Tokens[first].begin, m_Tokens[m_At - 1].end - m_Tokens[first].begin);
            Expect(";", "after an annotation");
            p->annotations.push_back(std::move(a));
        }
    }

    float Number() {
        bool negative = false;
        while (At().text == "-" || At().text == "+") {
            // A '-' flips the sign and a '+' leaves it, so `--1` gives 1 and `-+1` gives -1.
            negative = negative != (At().text == "-");
            ++m_At;
        }
        std::string word = At().text;
        if (At().kind == Token::Identifier && (word == "true" || word == "false")) {
            ++m_At;
            return word == "true" ? 1.0f : 0.0f;
        }
        if (At().kind != Token::Number) Fail("a number expected in an initial value, found '" + word + "'");
        ++m_At;
        // Drops a float or half suffix, which strtod would leave unread. Hex numbers are exempt,
        // because the F in `0x1F` is a digit.
        if (!word.empty() && (word.back() == 'f' || word.back() == 'F' || word.back() == 'h' || word.back() == 'H') &&
            word.find_first_of("xX") == std::string::npos)
            word.pop_back();
        char* end = nullptr;
        const bool hex = word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X');
        const double value = hex ? double(std::strtoull(word.c_str(), &end, 16)) : std::strtod(word.c_str(), &end);
        // A leftover character means the token was not one number, as in `1.2.3`. The bound lies
        // just under the largest float, so the cast below stays in range.
        if (end == nullptr || *end != '\0' || !std::isfinite(value) || std::fabs(value) > 3.4e38)
            Fail("bad number '" + word + "' in an initial value");
        return static_cast<float>(negative ? -value : value);
    }

    // 1.0 | {1, 2, {3}} | float3(1, 2, 3): numbers only.
    void InitialValue(EffectFileParameter* p) {
        if (p->kind != EffectFileParameter::Kind::Numeric) Fail("'" + p->name + "' takes no initial value");
        // Nesting is tracked only to find the end and the floats are stored flat: `{1, 2, {3}}`
        // takes depth through 1, 2, 1, 0 and leaves 1, 2, 3 in `initial`. A bare `1.0` leaves
        // depth at 0, so the loop ends after one pass.
        int depth = 0;
        do {
            if (At().text == "{" || At().text == "(") {
                ++depth;
                ++m_At;
            } else if (At().text == "}" || At().text == ")") {
                if (--depth < 0) Fail("unbalanced initial value of '" + p->name + "'");
                ++m_At;
            } else if (At().text == ",") {
                if (depth == 0) break;
                ++m_At;
            } else if (At().kind == Token::Identifier && At(1).text == "(" && At().text != "true" && At().text != "false") {
                ++m_At;  // a constructor's type
            } else if (At().kind == Token::End || At().text == ";") {
                if (depth != 0) Fail("unbalanced initial value of '" + p->name + "'");
                break;
            } else {
                if (p->initial.size() >= kMaxInitialFloats) Fail("initial value of '" + p->name + "' too long");
                p->initial.push_back(Number());
            }
        } while (depth > 0);
    }

    // { Texture = <name>; MinFilter = LINEAR; ... }
    void SamplerState(EffectFileParameter* p) {
        const int open = At().line;
        Expect("{", "after sampler_state");
        while (!Accept("}")) {
            Unclosed(open);
            const std::string state = Identifier("a sampler state");
            Expect("=", "after a sampler state");
            if (SameName(state, "Texture")) {
                // The bracket that opens decides which one must close: `<tex>` and `(tex)` are
                // both accepted, a mix is not.
                const bool angle = At().text == "<";
                if (!Accept(angle ? "<" : "(")) Fail("Texture = <name> expected");
                // Only the name is stored. The texture may be declared further down the file, so
                // ParseEffectFile checks it after the whole parse.
                p->texture = Identifier("a texture name");
                Expect(angle ? ">" : ")", "after the texture name");
            } else {
                const StateName* s = FindNamed(kSamplerStates, state);
                if (s == nullptr) Fail("unknown sampler state '" + state + "'");
                if (p->samplerStates.size() >= kMaxStates) Fail("more than 64 sampler states");
                // States are kept in file order and a repeated one is added again, not merged.
                p->samplerStates.push_back({static_cast<D3DSAMPLERSTATETYPE>(s->state), StateValue(*s)});
            }
            Expect(";", "after a sampler state");
        }
    }

    // Names are tried first, in the set of this state, then plain numbers. For a Cull state `none`
    // gives D3DCULL_NONE, while for a Number state a word fails.
    DWORD StateValue(const StateName& s) {
        const std::string word = At().text;
        if (const NamedValue* v = ValueNamed(s.values, word)) {
            ++m_At;
            return v->value;
        }
        if (At().kind == Token::Number) {
            char* end = nullptr;
            const bool hex = word.size() > 2 && (word[1] == 'x' || word[1] == 'X');
            // Base 10 is given outright, so `010` is 10 and not octal, and `0x1F` is 31. `1.5`
            // fails because ".5" is left over, and a value too large for strtoull comes back as
            // its maximum, which the 32-bit bound rejects.
            const unsigned long long n = std::strtoull(word.c_str(), &end, hex ? 16 : 10);
            if (end != nullptr && *end == '\0' && n <= 0xFFFFFFFFull && word[0] != '-') {
                ++m_At;
                return static_cast<DWORD>(n);
            }
        }
        // Fail never returns, so no return statement is needed after it.
        Fail("bad value '" + word + "' for " + s.name);
    }

    void Technique() {
        const int line = At().line;
        const size_t begin = m_At++;
        EffectFileTechnique t;
        // The name is optional and stays empty when left out. Since names must be unique, a file
        // can hold just one technique without a name.
        if (At().kind == Token::Identifier) t.name = m_Tokens[m_At++].text;
        // Annotations on techniques, as on passes, are skipped and not recorded.
        if (At().text == "<") SkipBalanced("<", ">");
        for (const EffectFileTechnique& other : m_Out->techniques)
            if (other.name == t.name) Fail("technique '" + t.name + "' given twice");
        if (m_Out->techniques.size() >= kMaxTechniques) Fail("more than 64 techniques");
        const int open = At().line;
        Expect("{", "to open a technique");
        while (!Accept("}")) {
            Unclosed(open);
            if (At().text != "pass") Fail("'pass' expected in technique '" + t.name + "', found '" + At().text + "'");
            if (t.passes.size() >= kMaxPasses) Fail("more than 16 passes in technique '" + t.name + "'");
            // Pass starts on the `pass` keyword and returns with m_At past its '}', which leaves
            // this loop on the next pass or on the technique's own '}'.
            t.passes.push_back(Pass());
        }
        if (t.passes.empty()) throw ParseFailure{line, "technique '" + t.name + "' has no pass"};
        // Covers everything from the keyword to the closing brace, passes included. A ';' after
        // the brace stays in the source, and Run steps over it.
        Blank(begin, m_At);
        m_Out->techniques.push_back(std::move(t));
    }

    EffectFilePass Pass() {
        EffectFilePass pass;
        pass.line = At().line;
        ++m_At;
        if (At().kind == Token::Identifier) pass.name = m_Tokens[m_At++].text;
        if (At().text == "<") SkipBalanced("<", ">");
        const int open = At().line;
        Expect("{", "to open a pass");
        while (!Accept("}")) {
            Unclosed(open);
            const std::string state = Identifier("a state name");
            Expect("=", "after a state name");
            if (SameName(state, "VertexShader") || SameName(state, "PixelShader")) {
                const bool pixel = SameName(state, "PixelShader");
                if (!Accept("compile")) Fail(state + " = compile <profile> <entry>() expected");
                // References into `pass`, so one path fills either pair of strings. If a shader is
                // given twice, the later one replaces the earlier.
                std::string& profile = pixel ? pass.pixelProfile : pass.vertexProfile;
                std::string& entry = pixel ? pass.pixelEntry : pass.vertexEntry;
                profile = Identifier("a profile");
                // A prefix test only: a vertex profile must start with `vs_` and a pixel profile
                // with `ps_`; the version after it is not checked here.
                if (profile.rfind(pixel ? "ps_" : "vs_", 0) != 0) Fail("profile '" + profile + "' is not for " + state);
                entry = Identifier("an entry point");
                Expect("(", "after the entry point");
                if (!Accept(")")) Fail("arguments to a compiled entry point are not supported");
            } else {
                const StateName* s = FindNamed(kRenderStates, state);
                if (s == nullptr) Fail("unknown render state '" + state + "'");
                if (pass.states.size() >= kMaxStates) Fail("more than 64 states in a pass");
                pass.states.push_back({static_cast<D3DRENDERSTATETYPE>(s->state), StateValue(*s)});
            }
            Expect(";", "after a state");
        }
        // Both shaders are required, so a pass that leaves one out is refused, with the line of
        // its `pass` keyword.
        if (pass.vertexEntry.empty() || pass.pixelEntry.empty())
            throw ParseFailure{pass.line, "pass '" + pass.name + "' needs a VertexShader and a PixelShader"};
        return pass;
    }

    // Refers to the string in ParseEffectFile, which outlives the Parser.
    const std::string& m_Text;
    std::vector<Token> m_Tokens;
    size_t m_At = 0;
    EffectFile* m_Out;
    // Half-open byte ranges into m_Text, gathered while parsing and applied at the end of Run.
    std::vector<std::pair<size_t, size_t>> m_Blanks;
};

}  // namespace

bool EffectFileParameter::IsMatrix() const {
    if (type.rfind("matrix", 0) == 0) return true;
    // Looks for a digit right before the first 'x': in `float4x4` that is the '4', so it is a
    // matrix, while `float4` has no 'x' at all. The kind test keeps textures and samplers out.
    const size_t x = type.find('x');
    return kind == Kind::Numeric && x != std::string::npos && x > 0 && std::isdigit(static_cast<unsigned char>(type[x - 1]));
}

bool ParseEffectFile(const char* data, size_t size, const std::string& name, EffectFile* out, std::string* error) {
    *out = EffectFile{};
    // Returns false so that callers can write the message and leave in one statement. `error` is
    // written through unchecked and must not be null.
    auto failAt = [&](int line, const std::string& text) {
        *error = name + "(" + std::to_string(line) + "): error: " + text;
        return false;
    };
    if (data == nullptr || size == 0) return failAt(1, "empty effect file");
    if (size > kEffectFileMaxBytes) return failAt(1, "effect file larger than 1 MiB");
    // A copy of its own: the input needs no terminating NUL, and the parser's references stay
    // valid until this function returns.
    const std::string text(data, size);
    const size_t nul = text.find('\0');
    if (nul != std::string::npos) {
        const int line = 1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(nul), '\n'));
        return failAt(line, "effect file holds a NUL byte");
    }
    try {
        // The constructor lexes and Run parses, so both must be inside the try. What was recorded
        // before a failure is cleared from `out` before the error is returned.
        Parser(text, out).Run();
    } catch (const ParseFailure& failure) {
        *out = EffectFile{};
        return failAt(failure.line, failure.text);
    }
    // Done after parsing so that a sampler may come before its texture. Samplers that name no
    // texture pass.
    for (const EffectFileParameter& p : out->parameters) {
        if (p.kind != EffectFileParameter::Kind::Sampler || p.texture.empty()) continue;
        bool found = false;
        for (const EffectFileParameter& t : out->parameters)
            found = found || (t.name == p.texture && t.kind == EffectFileParameter::Kind::Texture);
        if (!found) {
            // The message and the line are taken out first, because `p` refers into
            // out->parameters and clearing `out` destroys it.
            const std::string message = "sampler '" + p.name + "' names '" + p.texture + "', which is not a texture";
            const int line = p.line;
            *out = EffectFile{};
            return failAt(line, message);
        }
    }
    // A file of declarations alone parses without error but is refused here; there is no better
    // line to blame than the first.
    if (out->techniques.empty()) return failAt(1, "effect file has no technique");
    return true;
}

}  // namespace d3d9
