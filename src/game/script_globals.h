// Typed access to the Lua globals of the script manager's state. Every access runs inside a
// protected call: when it fails (the state's memory is full) the manager's error line is printed
// once per name and the getter answers its default. Without a manager the getters read 0, 0.0
// or false, IsScriptGlobalNil reads true and the setters do nothing.
#pragma once

#include <cstdint>
#include <string>
#include <type_traits>

// lua_tointeger: a fraction is cut toward zero (2.5 reads 2, -2.7 reads -2); nil, a table, a
// function or a non-numeric string read 0; a numeric string reads its value. The raw getters hand
// every number on as it is (NaN and infinities too): a read that stores a tuning number uses the
// checked getters below, a procedure parameter the caller's own check.
int32_t GetScriptGlobalInt(const char* name);
inline int32_t GetScriptGlobalInteger(const char* name) {
    return GetScriptGlobalInt(name);
}
float GetScriptGlobalNumber(const char* name);
// The global's number as Lua holds it; false (and *out untouched) when it is nil or not a number
// (a numeric string counts).
bool GetScriptGlobalNumberRaw(const char* name, double* out);
// A tuning number read by its key: as GetScriptGlobalNumber, except that a number that is not
// finite or lies beyond the single range reads 0, the value of a missing key, after one warning
// naming the key. For procedure parameters (EX_PARAM) the raw getters stay: their callers keep
// the previous value themselves.
float GetTuningNumber(const char* name);
// As GetScriptGlobalInt, except that a number whose truncation no int32 holds (NaN, infinities,
// 1e30, 2^31) reads 0 after one warning naming the key.
int32_t GetTuningInt(const char* name);
// Tuning reads through the checked conversions (script/api/checked_number.h): a nil global, or
// one that is not a number, reads the default without a message; a number that is not finite or
// lies outside [min, max] reads the default after one warning naming the key. The integer form
// truncates toward zero.
float GetScriptGlobalNumberChecked(const char* name, float min, float max, float fallback);
int32_t GetScriptGlobalIntChecked(const char* name, int32_t min, int32_t max, int32_t fallback);
// Only nil and false are false.
bool GetScriptGlobalBool(const char* name);
bool IsScriptGlobalNil(const char* name);
// The global as a string (a number converted, as luaL_checklstring converts it). Any other value
// raises the Lua argument error while a script call of the manager is running (the error unwinds
// to that call); outside one the error is printed instead and false returned.
bool GetScriptGlobalString(const char* name, std::string* out);
// EX_PARAM_NUM, 0 when nil.
int32_t GetScriptExParamNum();
// The global EX_PARAM<n> as a number, and as a truth value (only nil and false are false).
float GetExParamNumber(int32_t n);
bool GetExParamBool(int32_t n);

// Runs "RETURN_VALUE = <expression>" and reads RETURN_VALUE as an integer. RETURN_VALUE is
// cleared first, so a failed statement yields the default; so do an expression too long for
// the statement buffer and a null default (0).
int32_t EvalScriptReturnValue(const char* expression, const int32_t* defaultValue);
// The same, read back as a number.
float EvalScriptReturnNumber(const char* expression, float defaultValue);

void SetScriptGlobalInt(const char* name, int32_t value);
void SetScriptGlobalNumber(const char* name, double value);
void SetScriptGlobalBool(const char* name, bool value);
void SetScriptGlobalString(const char* name, const char* text);
void SetScriptGlobalNil(const char* name);

template <typename E>
    requires std::is_enum_v<E>
void SetScriptGlobalEnum(const char* name, E value) {
    SetScriptGlobalInt(name, static_cast<int32_t>(value));
}
