/*
 * Matches Lua patterns by recursive backtracking and builds the script functions find, match,
 * gmatch and gsub on that matcher. FindAux (except for plain searches), GmatchNext and Gsub each
 * set up a MatchState on their own frame, try Match at one start position after another, and turn
 * the recorded captures into Lua values. Match walks the pattern in a loop and recurses through
 * Deeper where a later failure must be undone or another choice tried. Work is charged to the
 * script budget in steps and bytes, and the recursion depth is limited.
 */
#include "game/script_pattern.h"

#include <cctype>
#include <cstring>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "game/script_budget.h"
#include "game/script_library_bounds.h"

// Nothing here holds an object with a destructor: a Lua error (the budget's among them) unwinds
// these frames with longjmp.
namespace {

constexpr char kEscape = '%';
// A pattern with none of these characters stands for itself, which lets find search for it as
// plain bytes. A lone ')' or ']' is not listed and so is searched for as text.
constexpr const char* kSpecials = "^$*+?.([%-";
constexpr int32_t kMaxCaptures = 32;
// Both markers are negative so that they cannot be mistaken for a real capture length, which is
// zero or more.
constexpr ptrdiff_t kCapUnfinished = -1;
constexpr ptrdiff_t kCapPosition = -2;
// Steps charged to the budget at a time.
constexpr int32_t kChargeBatch = 4096;

// Only the first `level` entries of capture are valid; those above are left over from failed
// tries. The pointers refer into the subject string, so that string must stay reachable by Lua
// while the state is used.
struct MatchState {
    const char* srcInit;
    const char* srcEnd;
    lua_State* L;
    int32_t level;
    int32_t depth;  // levels of recursion left
    int32_t steps;  // steps not yet charged
    struct {
        const char* init;
        ptrdiff_t len;
    } capture[kMaxCaptures];
};

// Collects steps so that the budget is called once per batch and not for each character. The
// caller must finish with FlushSteps, or the last steps, up to 4095, would go uncharged.
void Step(MatchState* ms) {
    ms->steps++;
    if (ms->steps >= kChargeBatch) {
        const int32_t charged = ms->steps;
        ms->steps = 0;
        ScriptBudget::ChargeWork(ms->L, charged);
    }
}

void FlushSteps(MatchState* ms) {
    const int32_t charged = ms->steps;
    ms->steps = 0;
    ScriptBudget::ChargeWork(ms->L, charged);
}

// Must run before each start position, since captures and depth belong to one try. It leaves
// `steps` alone, so work adds up over all the start positions.
void Reset(MatchState* ms) {
    ms->level = 0;
    ms->depth = kScriptPatternDepth;
}

// The character at s, or the terminating zero Lua keeps after every string at the end.
unsigned char At(const MatchState* ms, const char* s) {
    return s < ms->srcEnd ? static_cast<unsigned char>(*s) : 0;
}

const char* Match(MatchState* ms, const char* s, const char* p);

// Turns the digit of a back reference into an index: '1' gives 0, while '0' gives -1 and is an
// error. A capture that is still open is refused too, as its length is not known yet.
int32_t CheckCapture(MatchState* ms, int32_t l) {
    l -= '1';
    if (l < 0 || l >= ms->level || ms->capture[l].len == kCapUnfinished)
        return luaL_error(ms->L, "invalid capture index");
    return l;
}

// Searches downwards for the innermost open capture. In "((a)b)" the first ')' closes index 1; the
// second finds index 1 finished and closes index 0.
int32_t CaptureToClose(MatchState* ms) {
    int32_t level = ms->level;
    for (level--; level >= 0; level--)
        if (ms->capture[level].len == kCapUnfinished) return level;
    return luaL_error(ms->L, "invalid pattern capture");
}

// Returns the position just after one single-character item, where a repeat sign may stand: one
// character on for "a", two for "%a", after the closing bracket for a set. luaL_error does not
// return, so the scan cannot pass the pattern's final zero.
const char* ClassEnd(MatchState* ms, const char* p) {
    switch (*p++) {
        case kEscape:
            if (*p == '\0') luaL_error(ms->L, "malformed pattern (ends with '%%')");
            return p + 1;
        case '[':
            if (*p == '^') p++;
            // The first character after the bracket (or the caret) belongs to the set even when
            // it is a closing bracket.
            do {
                if (*p == '\0') luaL_error(ms->L, "malformed pattern (missing ']')");
                // An escaped character is skipped as a pair, so "%]" does not close the set.
                if (*(p++) == kEscape && *p != '\0') p++;
            } while (*p != ']');
            return p + 1;
        default:
            return p;
    }
}

// An upper-case class letter negates its class: 'D' is looked up as 'd' and the result inverted.
// An escaped character that is no class letter stands for itself, as in "%.".
bool MatchClass(int c, int cl) {
    bool res;
    switch (std::tolower(cl)) {
        case 'a': res = std::isalpha(c) != 0; break;
        case 'c': res = std::iscntrl(c) != 0; break;
        case 'd': res = std::isdigit(c) != 0; break;
        case 'l': res = std::islower(c) != 0; break;
        case 'p': res = std::ispunct(c) != 0; break;
        case 's': res = std::isspace(c) != 0; break;
        case 'u': res = std::isupper(c) != 0; break;
        case 'w': res = std::isalnum(c) != 0; break;
        case 'x': res = std::isxdigit(c) != 0; break;
        case 'z': res = c == 0; break;
        default: return cl == c;
    }
    return std::isupper(cl) != 0 ? !res : res;
}

// p at the opening bracket, ec at the closing one.
bool MatchBracketClass(int c, const char* p, const char* ec) {
    bool sig = true;
    if (*(p + 1) == '^') {
        sig = false;
        p++;
    }
    // Stops at the first element that matches and returns `sig`, which is false for a set starting
    // with '^'.
    while (++p < ec) {
        if (*p == kEscape) {
            p++;
            if (MatchClass(c, static_cast<unsigned char>(*p))) return sig;
        } else if (*(p + 1) == '-' && p + 2 < ec) {
            p += 2;
            if (static_cast<unsigned char>(*(p - 2)) <= c && c <= static_cast<unsigned char>(*p)) return sig;
        } else if (static_cast<unsigned char>(*p) == c) {
            return sig;
        }
    }
    return !sig;
}

bool SingleMatch(MatchState* ms, int c, const char* p, const char* ep) {
    Step(ms);
    switch (*p) {
        case '.': return true;
        case kEscape: return MatchClass(c, static_cast<unsigned char>(*(p + 1)));
        case '[': return MatchBracketClass(c, p, ep - 1);
        default: return static_cast<unsigned char>(*p) == c;
    }
}

// For "%b()" on "(a(b)c)d" the count goes 1, 2, 1, 0 and the result points at 'd'. The opening
// character cannot be zero here, so a subject that has ended, which At reads as zero, fails at
// once.
const char* MatchBalance(MatchState* ms, const char* s, const char* p) {
    if (*p == '\0' || *(p + 1) == '\0') luaL_error(ms->L, "unbalanced pattern");
    if (At(ms, s) != static_cast<unsigned char>(*p)) return nullptr;
    const char b = *p;
    const char e = *(p + 1);
    int64_t cont = 1;
    const char* const start = s;
    while (++s < ms->srcEnd) {
        // The closing character is tested first, so a pair of equal characters ends at the next
        // occurrence instead of nesting.
        if (*s == e) {
            if (--cont == 0) {
                // The scan takes no steps, so its length is charged as bytes, on failure as well.
                ScriptBudget::ChargeBytes(ms->L, s - start);
                return s + 1;
            }
        } else if (*s == b) {
            cont++;
        }
    }
    ScriptBudget::ChargeBytes(ms->L, s - start);
    return nullptr;
}

// Each try of the rest of the pattern is one level deeper; Deeper/Back bracket those calls.
const char* Deeper(MatchState* ms, const char* s, const char* p) {
    // The depth is given back only on a normal return. After an error the whole state is
    // abandoned, so nothing needs restoring.
    if (ms->depth-- == 0) luaL_error(ms->L, "pattern too complex");
    const char* res = Match(ms, s, p);
    ms->depth++;
    return res;
}

// With "a*ab" on "aaab" the run is 3 long; the rest "ab" fails at offset 3 and matches at offset
// 2. At i = 0 the item is matched zero times, and only when that fails too is the result null.
const char* MaxExpand(MatchState* ms, const char* s, const char* p, const char* ep) {
    ptrdiff_t i = 0;
    while (s + i < ms->srcEnd && SingleMatch(ms, static_cast<unsigned char>(*(s + i)), p, ep)) i++;
    // Tries the longest run first, then one less each time.
    while (i >= 0) {
        const char* res = Deeper(ms, s + i, ep + 1);
        if (res != nullptr) return res;
        i--;
    }
    return nullptr;
}

// Tries the rest of the pattern first and takes one more character only after it fails, so the
// shortest run that works wins.
const char* MinExpand(MatchState* ms, const char* s, const char* p, const char* ep) {
    for (;;) {
        const char* res = Deeper(ms, s, ep + 1);
        if (res != nullptr) return res;
        if (s < ms->srcEnd && SingleMatch(ms, static_cast<unsigned char>(*s), p, ep)) {
            s++;
        } else {
            return nullptr;
        }
    }
}

const char* StartCapture(MatchState* ms, const char* s, const char* p, ptrdiff_t what) {
    const int32_t level = ms->level;
    if (level >= kMaxCaptures) luaL_error(ms->L, "too many captures");
    ms->capture[level].init = s;
    ms->capture[level].len = what;
    ms->level = level + 1;
    const char* res = Deeper(ms, s, p);
    // Drops the capture again on failure, so the caller's next alternative starts with the same
    // level as before.
    if (res == nullptr) ms->level--;
    return res;
}

const char* EndCapture(MatchState* ms, const char* s, const char* p) {
    const int32_t l = CaptureToClose(ms);
    ms->capture[l].len = s - ms->capture[l].init;
    const char* res = Deeper(ms, s, p);
    // Reopens the capture on failure; otherwise a retry with a different end would find nothing
    // left to close.
    if (res == nullptr) ms->capture[l].len = kCapUnfinished;
    return res;
}

// Matches the same text that an earlier capture took. An empty capture succeeds without moving s.
// The remaining length is checked before memcmp, so the comparison stays inside the subject.
const char* MatchCapture(MatchState* ms, const char* s, int32_t l) {
    l = CheckCapture(ms, l);
    const ptrdiff_t len = ms->capture[l].len;
    // A position capture (negative length) never matches text.
    if (len >= 0 && ms->srcEnd - s >= len && std::memcmp(ms->capture[l].init, s, static_cast<size_t>(len)) == 0) {
        ScriptBudget::ChargeBytes(ms->L, len);
        return s + len;
    }
    return nullptr;
}

// The pattern ends at its first zero byte, as the library's does.
const char* Match(MatchState* ms, const char* s, const char* p) {
    for (;;) {
        Step(ms);
        switch (*p) {
            case '(':
                if (*(p + 1) == ')') return StartCapture(ms, s, p + 2, kCapPosition);
                return StartCapture(ms, s, p + 1, kCapUnfinished);
            case ')':
                return EndCapture(ms, s, p + 1);
            case '\0':
                return s;
            case kEscape:
                if (*(p + 1) == 'b') {
                    s = MatchBalance(ms, s, p + 2);
                    if (s == nullptr) return nullptr;
                    // Skips the four characters of "%bxy"; MatchBalance has already made sure that
                    // both delimiters exist.
                    p += 4;
                    continue;
                }
                if (*(p + 1) == 'f') {
                    p += 2;
                    if (*p != '[') luaL_error(ms->L, "missing '[' after '%%f' in pattern");
                    const char* ep = ClassEnd(ms, p);
                    // A frontier matches between two characters and consumes nothing: the previous
                    // one must be outside the set and the current one inside. Both ends of the
                    // subject count as a zero character, so "%f[%w]" matches before a word at the
                    // very start.
                    const int previous = s == ms->srcInit ? 0 : static_cast<unsigned char>(*(s - 1));
                    if (MatchBracketClass(previous, p, ep - 1) || !MatchBracketClass(At(ms, s), p, ep - 1))
                        return nullptr;
                    p = ep;
                    continue;
                }
                if (std::isdigit(static_cast<unsigned char>(*(p + 1))) != 0) {
                    s = MatchCapture(ms, s, static_cast<unsigned char>(*(p + 1)));
                    if (s == nullptr) return nullptr;
                    p += 2;
                    continue;
                }
                break;
            case '$':
                // '$' is an anchor only as the last pattern character; elsewhere it falls through
                // to the single-character match below and stands for itself.
                if (*(p + 1) == '\0') return s == ms->srcEnd ? s : nullptr;
                break;
            default:
                break;
        }
        const char* ep = ClassEnd(ms, p);
        // The end check comes first because '.' or a negated set would otherwise accept the zero
        // after the subject.
        const bool m = s < ms->srcEnd && SingleMatch(ms, static_cast<unsigned char>(*s), p, ep);
        switch (*ep) {
            case '?': {
                if (m) {
                    const char* res = Deeper(ms, s + 1, ep + 1);
                    if (res != nullptr) return res;
                }
                // Going on without the optional character needs no return point, so it continues
                // in this loop instead of recursing.
                p = ep + 1;
                continue;
            }
            case '*':
                return MaxExpand(ms, s, p, ep);
            case '+':
                // The first character is required and already matched; MaxExpand then handles zero
                // or more further ones.
                return m ? MaxExpand(ms, s + 1, p, ep) : nullptr;
            case '-':
                return MinExpand(ms, s, p, ep);
            default:
                if (!m) return nullptr;
                s++;
                p = ep;
                continue;
        }
    }
}

// Without any captures, index 0 means the whole match from s to e. This is why "%1" in a gsub
// replacement works for a pattern that has no parentheses.
void PushOneCapture(MatchState* ms, int32_t i, const char* s, const char* e) {
    if (i >= ms->level) {
        if (i == 0) {
            lua_pushlstring(ms->L, s, static_cast<size_t>(e - s));
        } else {
            luaL_error(ms->L, "invalid capture index");
        }
        return;
    }
    const ptrdiff_t l = ms->capture[i].len;
    if (l == kCapUnfinished) luaL_error(ms->L, "unfinished capture");
    if (l == kCapPosition) {
        // A position capture yields a 1-based index into the subject, not text.
        lua_pushinteger(ms->L, ms->capture[i].init - ms->srcInit + 1);
    } else {
        lua_pushlstring(ms->L, ms->capture[i].init, static_cast<size_t>(l));
    }
}

int32_t PushCaptures(MatchState* ms, const char* s, const char* e) {
    // A null s, as find passes it, means that the whole match is not wanted: with no captures,
    // nothing is pushed.
    const int32_t levels = ms->level == 0 && s != nullptr ? 1 : ms->level;
    luaL_checkstack(ms->L, levels, "too many captures");
    for (int32_t i = 0; i < levels; i++) PushOneCapture(ms, i, s, e);
    return levels;
}

// A position relative to the string's end when negative; 0 when before the start.
int64_t RelativePosition(int64_t pos, size_t len) {
    if (pos < 0) pos += static_cast<int64_t>(len) + 1;
    return pos >= 0 ? pos : 0;
}

void InitState(MatchState* ms, lua_State* L, const char* s, size_t ls) {
    ms->L = L;
    ms->srcInit = s;
    ms->srcEnd = s + ls;
    ms->steps = 0;
    Reset(ms);
}

int FindAux(lua_State* L, bool find) {
    size_t ls = 0;
    size_t lp = 0;
    const char* s = luaL_checklstring(L, 1, &ls);
    const char* p = luaL_checklstring(L, 2, &lp);
    // Converts the 1-based start to an offset and clamps it to 0..ls. For length 5, -3 gives
    // offset 2 and 9 gives 5, where an empty match is still possible.
    int64_t init = RelativePosition(ScriptLibrary_OptInteger(L, 3, 1), ls) - 1;
    if (init < 0) {
        init = 0;
    } else if (init > static_cast<int64_t>(ls)) {
        init = static_cast<int64_t>(ls);
    }
    if (find && (lua_toboolean(L, 4) != 0 || std::strpbrk(p, kSpecials) == nullptr)) {
        // A plain search: linear in the text whatever the text and the needle.
        ScriptBudget::ChargeBytes(L, static_cast<int64_t>(ls - static_cast<size_t>(init) + lp));
        const void* found = lp == 0 ? s + init : memmem(s + init, ls - static_cast<size_t>(init), p, lp);
        if (found != nullptr) {
            const char* at = static_cast<const char*>(found);
            lua_pushinteger(L, at - s + 1);
            lua_pushinteger(L, at - s + static_cast<ptrdiff_t>(lp));
            return 2;
        }
        lua_pushnil(L);
        return 1;
    }
    MatchState ms;
    InitState(&ms, L, s, ls);
    const bool anchor = *p == '^';
    if (anchor) p++;
    const char* s1 = s + init;
    do {
        Reset(&ms);
        const char* e = Match(&ms, s1, p);
        if (e != nullptr) {
            FlushSteps(&ms);
            if (find) {
                lua_pushinteger(L, s1 - s + 1);
                lua_pushinteger(L, e - s);
                return PushCaptures(&ms, nullptr, nullptr) + 2;
            }
            return PushCaptures(&ms, s1, e);
        }
    } while (s1++ < ms.srcEnd && !anchor);
    FlushSteps(&ms);
    lua_pushnil(L);
    return 1;
}

int Find(lua_State* L) {
    return FindAux(L, true);
}

int MatchFunction(lua_State* L) {
    return FindAux(L, false);
}

// The iterator: upvalues text, pattern and the position of the next try.
int GmatchNext(lua_State* L) {
    size_t ls = 0;
    const char* s = lua_tolstring(L, lua_upvalueindex(1), &ls);
    const char* p = lua_tostring(L, lua_upvalueindex(2));
    MatchState ms;
    InitState(&ms, L, s, ls);
    for (const char* src = s + lua_tointeger(L, lua_upvalueindex(3)); src <= ms.srcEnd; src++) {
        Reset(&ms);
        const char* e = Match(&ms, src, p);
        if (e != nullptr) {
            FlushSteps(&ms);
            ptrdiff_t next = e - s;
            // An empty match moves on by one all the same.
            if (e == src) next++;
            lua_pushinteger(L, next);
            lua_replace(L, lua_upvalueindex(3));
            return PushCaptures(&ms, src, e);
        }
    }
    FlushSteps(&ms);
    return 0;
}

// The checks also turn number arguments into strings in place, so the iterator can rely on string
// upvalues. settop drops extra arguments so that the closure takes exactly text, pattern and
// position.
int Gmatch(lua_State* L) {
    luaL_checkstring(L, 1);
    luaL_checkstring(L, 2);
    lua_settop(L, 2);
    lua_pushinteger(L, 0);
    lua_pushcclosure(L, GmatchNext, 3);
    return 1;
}

// Expands a replacement string: "%0" is the whole match, "%1" to "%9" are captures, and an escaped
// non-digit stands for itself, so "%%" gives one percent sign.
void AddText(MatchState* ms, luaL_Buffer* b, const char* s, const char* e) {
    size_t l = 0;
    const char* news = lua_tolstring(ms->L, 3, &l);
    ScriptBudget::ChargeBytes(ms->L, static_cast<int64_t>(l));
    for (size_t i = 0; i < l; i++) {
        if (news[i] != kEscape) {
            luaL_addchar(b, news[i]);
            continue;
        }
        // A trailing escape reads the zero after the text, as the library's does.
        i++;
        const unsigned char c = static_cast<unsigned char>(news[i]);
        if (std::isdigit(c) == 0) {
            luaL_addchar(b, news[i]);
        } else if (c == '0') {
            ScriptBudget::ChargeBytes(ms->L, e - s);
            luaL_addlstring(b, s, static_cast<size_t>(e - s));
        } else {
            PushOneCapture(ms, c - '1', s, e);
            luaL_addvalue(b);
        }
    }
}

// The replacement is read through the absolute index 3, because the buffer may keep pieces of its
// own on the stack above the arguments. Function and table results must leave exactly one value on
// top for luaL_addvalue.
void AddValue(MatchState* ms, luaL_Buffer* b, const char* s, const char* e) {
    lua_State* L = ms->L;
    switch (lua_type(L, 3)) {
        case LUA_TNUMBER:
        case LUA_TSTRING:
            AddText(ms, b, s, e);
            return;
        case LUA_TFUNCTION: {
            lua_pushvalue(L, 3);
            const int32_t n = PushCaptures(ms, s, e);
            lua_call(L, n, 1);
            break;
        }
        case LUA_TTABLE:
            PushOneCapture(ms, 0, s, e);
            lua_gettable(L, 3);
            break;
        default:
            break;
    }
    if (lua_toboolean(L, -1) == 0) {
        // false or nil keeps the matched text.
        lua_pop(L, 1);
        lua_pushlstring(L, s, static_cast<size_t>(e - s));
    } else if (lua_isstring(L, -1) == 0) {
        luaL_error(L, "invalid replacement value (a %s)", luaL_typename(L, -1));
    }
    luaL_addvalue(b);
}

int Gsub(lua_State* L) {
    size_t srcl = 0;
    const char* src = luaL_checklstring(L, 1, &srcl);
    const char* p = luaL_checkstring(L, 2);
    const int tr = lua_type(L, 3);
    // The default limit is the largest possible number of matches, one before each character and
    // one at the end: "abc" with "x*" gives 4.
    const int64_t maxS = ScriptLibrary_OptInteger(L, 4, static_cast<int64_t>(srcl) + 1);
    luaL_argcheck(L, tr == LUA_TNUMBER || tr == LUA_TSTRING || tr == LUA_TFUNCTION || tr == LUA_TTABLE, 3,
                  "string/function/table expected");
    const bool anchor = *p == '^';
    if (anchor) p++;
    luaL_Buffer b;
    luaL_buffinit(L, &b);
    MatchState ms;
    InitState(&ms, L, src, srcl);
    int64_t n = 0;
    while (n < maxS) {
        Reset(&ms);
        const char* e = Match(&ms, src, p);
        if (e != nullptr) {
            n++;
            AddValue(&ms, &b, src, e);
        }
        // Only a non-empty match moves past its own text. After an empty match or none, one
        // character is copied unchanged, so the loop makes progress and loses no text; at the end
        // of the subject it stops.
        if (e != nullptr && e > src) {
            src = e;
        } else if (src < ms.srcEnd) {
            luaL_addchar(&b, *src++);
        } else {
            break;
        }
        if (anchor) break;
    }
    FlushSteps(&ms);
    ScriptBudget::ChargeBytes(L, ms.srcEnd - src);
    // Appends the part not visited because the limit was reached or the pattern was anchored; it
    // is empty when the loop ran to the end.
    luaL_addlstring(&b, src, static_cast<size_t>(ms.srcEnd - src));
    luaL_pushresult(&b);
    lua_pushinteger(L, static_cast<lua_Integer>(n));
    return 2;
}

}  // namespace

// Needs the string library to be open already, since without a `string` table nothing is
// installed. Replacing the fields also covers method calls such as s:find(), because Lua's string
// metatable looks them up in this same table.
void ScriptPattern_Install(lua_State* state) {
    lua_getglobal(state, "string");
    if (lua_istable(state, -1)) {
        const luaL_Reg functions[] = {
            {"find", Find}, {"match", MatchFunction}, {"gmatch", Gmatch}, {"gsub", Gsub}, {nullptr, nullptr}};
        for (const luaL_Reg* f = functions; f->name != nullptr; ++f) {
            lua_pushcfunction(state, f->func);
            lua_setfield(state, -2, f->name);
        }
    }
    lua_pop(state, 1);
}
