// The bounded matcher against the library's own: the same expressions give the same results and
// the same errors, and what overflowed the library's C stack is refused.
#include <gtest/gtest.h>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include <string>

#include "game/script_pattern.h"

namespace {

// Every result of `return <expression>`, each as type:value, or "error:<message>".
std::string Evaluate(lua_State* state, const std::string& expression) {
    // The inner pcall turns an error raised by the expression into an ordinary result, so errors
    // can be compared as text like values. The loop runs to table.maxn(r) rather than #r because a
    // nil among the results leaves a hole at which # may stop. Trailing nils are not listed: a
    // find without a match leaves only the pcall flag in r, and the text is empty. A find of 'b'
    // in 'abc' gives "number:2 number:2".
    const std::string chunk =
        "local r = { pcall(function() return " + expression +
        " end) }\n"
        "if not r[1] then return 'error:' .. tostring(r[2]) end\n"
        "local out = {}\n"
        "for i = 2, table.maxn(r) do out[#out + 1] = type(r[i]) .. ':' .. tostring(r[i]) end\n"
        "return table.concat(out, ' ')";
    // Errors of the expression itself are already caught inside the chunk, so this branch is for a
    // chunk that doesn't compile or fails outside the inner pcall. When loading fails, the ||
    // skips lua_pcall; either way the message is on top of the stack.
    if (luaL_loadstring(state, chunk.c_str()) != 0 || lua_pcall(state, 0, 1, 0) != 0) {
        // The text is copied into a std::string before the pop, because lua_tostring's pointer is
        // only guaranteed while the value is on the stack. The result below is taken the same way.
        const std::string message = lua_tostring(state, -1);
        lua_pop(state, 1);
        return "chunk failed: " + message;
    }
    const std::string result = lua_tostring(state, -1);
    lua_pop(state, 1);
    return result;
}

// Holds two Lua states that differ only in the matcher: m_Library keeps the stock string functions
// and serves as the reference, m_Bounded has the replacement installed.
class ScriptPatternTest : public testing::Test {
protected:
    void SetUp() override {
        m_Library = luaL_newstate();
        m_Bounded = luaL_newstate();
        luaL_openlibs(m_Library);
        luaL_openlibs(m_Bounded);
        // Installed after luaL_openlibs, which registers the stock string functions and would put
        // them back if it ran last.
        ScriptPattern_Install(m_Bounded);
    }
    void TearDown() override {
        lua_close(m_Library);
        lua_close(m_Bounded);
    }
    lua_State* m_Library = nullptr;
    lua_State* m_Bounded = nullptr;
};

// No expected values are written down: the stock state supplies them, so the comparison follows
// whatever Lua the tests are linked with. Error texts are compared in full, since Evaluate returns
// them like any other result.
TEST_F(ScriptPatternTest, ResultsAndErrorsAreTheLibrarys) {
    // Backslashes are doubled so that the escape reaches Lua: with a single one, C++ would put a
    // zero byte in the literal and the const char* would end there. The 33 groups near the end are
    // one more than the stock default of 32 captures, and ('x'):find goes through the string
    // metatable instead of the global table, so that route is compared too.
    const char* const expressions[] = {
        // find: plain, patterns, positions, anchors, captures
        "string.find('hello world', 'o w')",
        "string.find('hello', 'l', -2)",
        "string.find('hello', 'l', -100)",
        "string.find('hello', '', 10)",
        "string.find('hello', 'xyz', 1, true)",
        "string.find('a.b', '.', 1, true)",
        "string.find('a+b', '+', 1, true)",
        "string.find('abc', '')",
        "string.find('', '')",
        "string.find('aaab', 'a-b')",
        "string.find('aaab', '^a+')",
        "string.find('xaaab', '^a+')",
        "string.find('key = value', '(%w+)%s*=%s*(%w+)')",
        "string.find('abc', '()b()')",
        "string.find('hello', 'l+', 2.9)",
        "string.find('a\\0b', '%z')",
        "string.find('a\\0b', 'b', 1, true)",
        // match: classes, sets, ranges, negations, frontier, balance, back references
        "string.match('  trim me  ', '^%s*(.-)%s*$')",
        "string.match('2024-05-06', '(%d+)-(%d+)-(%d+)')",
        "string.match('THE (quick) fox', '%((%a+)%)')",
        "string.match('f(a(b)c)d', '%b()')",
        "string.match('x = [[a]] y', '%[%[(.-)%]%]')",
        "string.match('hello', '[^aeiou]+')",
        "string.match('a]b', '[]]')",
        "string.match('a-b', '[a%-]+')",
        "string.match('az09_', '[a-z0-9_]+')",
        "string.match('THE quick', '%f[%a]%a+', 3)",
        "string.match('abcabc', '(abc)%1')",
        "string.match('abab', '(a)(b)%2')",
        "string.match('hello', '.-(l+)(.*)')",
        "string.match('end$', 'd%$')",
        "string.match('end', 'd$')",
        "string.match('a$b', 'a$b')",
        "string.match('x', '()')",
        "string.match('%', '%%')",
        "string.match('\\n\\t', '%c+')",
        "string.match('ABC def', '%u+')",
        "string.match('ABC def', '%U+')",
        "string.match('12ab', '%x+')",
        "string.match('a.b', '%p')",
        "string.match('aaa', 'a?a?a?a?')",
        "string.match('hello', '')",
        "string.match('hello', 'l', -2)",
        // gmatch and gsub
        "(function() local t = {} for k, v in string.gmatch('a=1, b=2', '(%w+)=(%w+)') do t[#t + 1] = k .. v end "
        "return table.concat(t, ';') end)()",
        "(function() local t = {} for w in string.gmatch('one two  three', '%a*') do t[#t + 1] = '<' .. w .. '>' end "
        "return table.concat(t) end)()",
        "(function() local t = {} for w in string.gmatch('^a^a', '^a') do t[#t + 1] = w end return #t end)()",
        "string.gsub('hello world', 'o', '0')",
        "string.gsub('hello world', 'o', '0', 1)",
        "string.gsub('hello', '', '-')",
        "string.gsub('abc', '%w', '%0%0')",
        "string.gsub('abc', '(%w)', '[%1]')",
        "string.gsub('abc', '^a', 'X')",
        "string.gsub('hello world', '(%w+)', { hello = 'HI', world = false })",
        "string.gsub('1 2 3', '%d', function(d) return d * 2 end)",
        "string.gsub('1 2 3', '%d', function(d) if d == '2' then return nil end return 'x' end)",
        "string.gsub('abc', 'b', 5)",
        "string.gsub('abc', 'b', '%')",
        "string.gsub('abc', 'b', '%a')",
        "string.gsub('abc', '()', '%1')",
        "string.gsub('abc', 'b', '%2')",
        "string.gsub('abc', '.', { a = 1, b = true })",
        "string.gsub('abc', '.', function() return {} end)",
        "string.gsub('abc', 'x', true)",
        "string.gsub('abc', '.', '-', -1)",
        // malformed patterns
        "string.find('abc', '%')",
        "string.find('abc', '[a')",
        "string.find('abc', '(a')",
        "string.find('abc', 'a)')",
        "string.find('abc', '%b')",
        "string.find('abc', '%f')",
        "string.find('abc', '%1')",
        "string.find('abc', '(a)%2')",
        "string.find('abc', '(()')",
        "string.match(string.rep('a', 40), string.rep('(a)', 33))",
        "string.find()",
        "string.find('a', {})",
        "string.gsub('a', 'a')",
        "string.gmatch('a')",
        "('x'):find('x')",
        "string.find(12345, 3)",
    };
    for (const char* expression : expressions) {
        SCOPED_TRACE(expression);
        // Both states receive the identical chunk text, so a source position inside an error
        // message can't make the two results differ.
        const std::string expected = Evaluate(m_Library, expression);
        EXPECT_EQ(Evaluate(m_Bounded, expression), expected);
    }
}

// Covers the deliberate difference from the stock library: patterns whose items make the matcher
// recurse must end in a Lua error. The limit is probed from both sides, with 300 or more items
// refused and 150 optional items accepted.
TEST_F(ScriptPatternTest, PatternsTooDeepForTheStackAreRefused) {
    // The cases reach the matcher through find, match, gsub and gmatch, since a bound missing from
    // one entry point would not show in the others. The gmatch case ends in () because gmatch only
    // makes the iterator; matching starts when that is called.
    const struct {
        const char* name;
        const char* expression;
    } cases[] = {
        {"many optional items", "string.find(string.rep('a', 300000), string.rep('a?', 300000))"},
        {"many repeated items", "string.match(string.rep('a', 1000), string.rep('a*', 1000))"},
        {"many lazy items", "string.gsub(string.rep('a', 1000), string.rep('a-', 1000) .. 'b', '')"},
        {"many nested captures", "string.find('a', string.rep('(', 300) .. 'a' .. string.rep(')', 300))"},
        {"in an iterator", "string.gmatch(string.rep('a', 500), string.rep('a?', 500))()"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the bounded state runs these. In the stock matcher such patterns can exhaust the C
        // stack, which would end the test process instead of giving a result to compare.
        const std::string result = Evaluate(m_Bounded, c.expression);
        // The prefix shows that the refusal arrived as an error pcall could catch. A quiet "no
        // match" would give an empty string and fail here.
        EXPECT_NE(result.find("error:"), std::string::npos) << result;
        // Two messages are accepted because 300 nested captures pass the capture limit as well as
        // being deep, and either check may be the one that stops them.
        EXPECT_TRUE(result.find("pattern too complex") != std::string::npos ||
                    result.find("too many captures") != std::string::npos)
            << result;
    }
    // Well inside the bound, the same patterns match.
    EXPECT_EQ(Evaluate(m_Bounded, "string.find(string.rep('a', 150), string.rep('a?', 150))"), "number:1 number:150");
    // A long subject alone must not trigger the refusal: 'ab' repeated 5000 times is 10000
    // characters, and the single lazy item has to grow over all of them before $ matches.
    EXPECT_EQ(Evaluate(m_Bounded, "#string.match(string.rep('ab', 5000), '(.-)$')"), "number:10000");
}

}  // namespace
