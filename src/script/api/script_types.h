// Argument types of the script bindings. The generated bindings convert each tested Lua value
// with an explicit cast to one of these; the entries behind the bindings take the plain C++
// types, which the conversion operators hand over. Every conversion is defined for any double
// (no out-of-range cast), so a script cannot reach undefined behaviour through an argument, and
// an integer argument is refused when its truncation is not in the type's range.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

struct lua_State;
struct tolua_Error;
using lua_Number = double;

// Truncation toward zero (what the x86 conversion does, and so what scripts were written
// against) when it lies within the int32 range; none past the range, for an infinity or NaN, so
// that no such number names a valid id.
std::optional<int32_t> ScriptNumberToInt(double value);
// Truncation toward zero when it lies within [-2^31, 2^32): a negative one as its two's
// complement (-1 gives 0xFFFFFFFF, as scripts write masks); none otherwise (2^32 + 5 is not 5).
std::optional<uint32_t> ScriptNumberToUInt(double value);
// Truncation toward zero; outside the int32 range, an infinity or NaN gives INT32_MIN (what the
// x86 truncating conversion yields): for a quantity that names nothing (a frame count, an angle)
// and that C++ code derives from a float.
int32_t ScriptNumberTruncateToInt(double value);
// Nearest single precision, ties to even; beyond the single-precision range an infinity of the
// same sign, NaN stays NaN.
float ScriptNumberToFloat(double value);

// The generated bindings' conversions of a ScriptInt or ScriptUInt argument (the binding
// generator names them after the type; see tolua_types.lua). The test is tolua's number test;
// the conversion raises the Lua error "bad argument #n to 'f' (<number> refused: ...)" for a
// number the conversions above refuse, before the entry is called.
int tolua_isscriptint(lua_State* state, int index, int def, tolua_Error* error);
lua_Number tolua_toscriptint(lua_State* state, int index, lua_Number def);
void tolua_pushscriptint(lua_State* state, lua_Number value);
int tolua_isscriptuint(lua_State* state, int index, int def, tolua_Error* error);
lua_Number tolua_toscriptuint(lua_State* state, int index, lua_Number def);
void tolua_pushscriptuint(lua_State* state, lua_Number value);

// The argument types take the checked value of the conversions above.
class ScriptInt {
public:
    ScriptInt(double number) : m_Value(ScriptNumberTruncateToInt(number)) {}
    operator int32_t() const { return m_Value; }

private:
    int32_t m_Value;
};

class ScriptUInt {
public:
    ScriptUInt(double number) : m_Value(ScriptNumberToUInt(number).value_or(0)) {}
    operator uint32_t() const { return m_Value; }

private:
    uint32_t m_Value;
};

class ScriptFloat {
public:
    ScriptFloat(double number) : m_Value(ScriptNumberToFloat(number)) {}
    operator float() const { return m_Value; }

private:
    float m_Value;
};

// A string argument. A nil (which passes the string test) reaches the binding as a null
// pointer; entries get "" for it, never a null that a std::string would be built from. The text
// belongs to the Lua stack and lives for the call only.
class ScriptString {
public:
    ScriptString(const char* text) : m_Text(text != nullptr ? text : "") {}
    operator const char*() const { return m_Text; }
    operator std::string() const { return m_Text; }

private:
    const char* m_Text;
};
