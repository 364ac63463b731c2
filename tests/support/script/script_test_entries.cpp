/*
 * Stores the arguments of each test entry in one process-wide list before the entry returns. Plain
 * entries go straight through RecordNumbers, while those with text go through RecordText, which
 * completes the record just added. The list keeps growing across scripts until someone clears it,
 * as the ScriptTestState constructor does.
 */
#include "support/script/script_test_entries.h"

#include <initializer_list>

namespace testsupport {

std::vector<ScriptTestCall>& ScriptTestCalls() {
    // Built on first use, so it does not depend on the order in which globals are initialised. The
    // reference is mutable so that callers can clear the list.
    static std::vector<ScriptTestCall> calls;
    return calls;
}

}  // namespace testsupport

namespace {

// Callers cast integers to double because a braced list rejects that conversion for non-constant
// values; float widens without a cast.
void RecordNumbers(const char* entry, std::initializer_list<double> numbers) {
    testsupport::ScriptTestCall call;
    call.entry = entry;
    call.numbers = numbers;
    testsupport::ScriptTestCalls().push_back(call);
}

void RecordText(const char* entry, std::initializer_list<double> numbers, const char* text) {
    RecordNumbers(entry, numbers);
    // This is the record RecordNumbers has just pushed. Null sets a flag of its own, so it can be
    // told from an empty string, which also leaves `text` empty.
    testsupport::ScriptTestCall& call = testsupport::ScriptTestCalls().back();
    call.textWasNull = text == nullptr;
    if (text != nullptr) call.text = text;
}

}  // namespace

void ScriptTest_TakeInt(int32_t value) { RecordNumbers("TakeInt", {static_cast<double>(value)}); }
// The largest value, 4294967295, fits a double exactly and cannot be mistaken for -1.
void ScriptTest_TakeUInt(uint32_t value) { RecordNumbers("TakeUInt", {static_cast<double>(value)}); }
void ScriptTest_TakeFloat(float value) { RecordNumbers("TakeFloat", {value}); }
void ScriptTest_TakeBool(bool value) { RecordNumbers("TakeBool", {value ? 1.0 : 0.0}); }
void ScriptTest_TakeString(const char* text) { RecordText("TakeString", {}, text); }
// A std::string always has a buffer, so textWasNull stays false here even for empty text.
void ScriptTest_TakeStdString(const std::string& text) { RecordText("TakeStdString", {}, text.c_str()); }

void ScriptTest_TakeDefaults(int32_t number, float ratio, bool flag, const char* text) {
    RecordText("TakeDefaults", {static_cast<double>(number), ratio, flag ? 1.0 : 0.0}, text);
}

void ScriptTest_TakeNothing() { RecordNumbers("TakeNothing", {}); }

int32_t ScriptTest_EchoInt(int32_t value) {
    RecordNumbers("EchoInt", {static_cast<double>(value)});
    return value;
}

float ScriptTest_EchoFloat(float value) {
    RecordNumbers("EchoFloat", {value});
    return value;
}

double ScriptTest_Divide(int32_t numerator, int32_t denominator) {
    RecordNumbers("Divide", {static_cast<double>(numerator), static_cast<double>(denominator)});
    // The cast comes before the division, so 1 and 2 give 0.5 and not 0.
    return static_cast<double>(numerator) / denominator;
}

bool ScriptTest_Not(bool value) {
    RecordNumbers("Not", {value ? 1.0 : 0.0});
    return !value;
}

const char* ScriptTest_Text(int32_t which) {
    // Recorded before the choice, so a call that returns null still shows in the list.
    RecordNumbers("Text", {static_cast<double>(which)});
    return which == 1 ? "text" : nullptr;
}

int32_t ScriptTest_Dropped(int32_t value) {
    RecordNumbers("Dropped", {static_cast<double>(value)});
    return 5;
}

void ScriptTest_PairBase(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e) {
    RecordNumbers("PairBase", {static_cast<double>(a), static_cast<double>(b), static_cast<double>(c),
                               static_cast<double>(d), static_cast<double>(e)});
}

void ScriptTest_PairShort(int32_t a, int32_t b, int32_t c) {
    RecordNumbers("PairShort", {static_cast<double>(a), static_cast<double>(b), static_cast<double>(c)});
}

void ScriptTest_TripleBase(int32_t a, float b, float c, float d) {
    RecordNumbers("TripleBase", {static_cast<double>(a), b, c, d});
}

void ScriptTest_TripleMiddle(int32_t a, float b, float c, float d, float e, float f, float g, float h, float i) {
    RecordNumbers("TripleMiddle", {static_cast<double>(a), b, c, d, e, f, g, h, i});
}

void ScriptTest_TripleLong(int32_t a, float b, float c, float d, float e, float f, float g, float h, float i,
                           float j, float k) {
    RecordNumbers("TripleLong", {static_cast<double>(a), b, c, d, e, f, g, h, i, j, k});
}
