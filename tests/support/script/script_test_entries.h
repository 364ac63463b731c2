// Recording entries behind the test-only binding package (script_test.pkg): each stores what
// reached it, so binding tests see the converted arguments and whether anything was called.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct lua_State;

namespace testsupport {

struct ScriptTestCall {
    std::string entry;
    // Numbers and flags in argument order, each widened exactly (a bool as 0 or 1).
    std::vector<double> numbers;
    std::string text;
    bool textWasNull = false;
};

// Every call since the last clear, in order.
std::vector<ScriptTestCall>& ScriptTestCalls();

}  // namespace testsupport

// Generated from script_test.pkg.
int tolua_script_test_open(lua_State* state);

void ScriptTest_TakeInt(int32_t value);
void ScriptTest_TakeUInt(uint32_t value);
void ScriptTest_TakeFloat(float value);
void ScriptTest_TakeBool(bool value);
void ScriptTest_TakeString(const char* text);
void ScriptTest_TakeStdString(const std::string& text);
void ScriptTest_TakeDefaults(int32_t number, float ratio, bool flag, const char* text);
void ScriptTest_TakeNothing();
int32_t ScriptTest_EchoInt(int32_t value);
float ScriptTest_EchoFloat(float value);
double ScriptTest_Divide(int32_t numerator, int32_t denominator);
bool ScriptTest_Not(bool value);
// "text" for 1, no text (null) for anything else.
const char* ScriptTest_Text(int32_t which);
// Returns 5; its binding declares no result, so the value is dropped.
int32_t ScriptTest_Dropped(int32_t value);

void ScriptTest_PairBase(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e);
void ScriptTest_PairShort(int32_t a, int32_t b, int32_t c);
void ScriptTest_TripleBase(int32_t a, float b, float c, float d);
void ScriptTest_TripleMiddle(int32_t a, float b, float c, float d, float e, float f, float g, float h, float i);
void ScriptTest_TripleLong(int32_t a, float b, float c, float d, float e, float f, float g, float h, float i,
                           float j, float k);
