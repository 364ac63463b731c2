// Argument types of the script bindings. The generated bindings convert each tested Lua value
// with an explicit cast to one of these; the entries behind the bindings take the plain C++
// types, which the conversion operators hand over. Every conversion is defined for any double
// (no out-of-range cast), so a script cannot reach undefined behaviour through an argument.
#pragma once

#include <cstdint>
#include <string>

// Truncation toward zero; outside the int32 range, an infinity or NaN gives INT32_MIN (what the
// x86 truncating conversion yields, and so what scripts were written against).
int32_t ScriptNumberToInt(double value);
// Truncation toward zero to 64 bits, then the low 32 bits (so -1 gives 0xFFFFFFFF); a magnitude
// of 2^63 or more, an infinity or NaN gives 0.
uint32_t ScriptNumberToUInt(double value);
// Nearest single precision, ties to even; beyond the single-precision range an infinity of the
// same sign, NaN stays NaN.
float ScriptNumberToFloat(double value);

class ScriptInt {
public:
    ScriptInt(double number) : m_Value(ScriptNumberToInt(number)) {}
    operator int32_t() const { return m_Value; }

private:
    int32_t m_Value;
};

class ScriptUInt {
public:
    ScriptUInt(double number) : m_Value(ScriptNumberToUInt(number)) {}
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
