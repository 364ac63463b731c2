/*
 * Printf-style printers that send their text piece by piece through VoDebugOutput, which passes
 * each piece to the debugger, standard output and a hook as the output flags direct. A prefixed
 * line is built from a zero field, an optional object tag or code name, the message and a newline;
 * one stack buffer serves them all because each piece is sent before the next is formatted.
 * Verbosity is tested only in PrintPrefixedV and VoPrintInfo, so the plain and object printers
 * ignore it. The settings are plain globals with no locking, and VoDebugInitDefaults puts them
 * back to their starting values.
 */
#include "framework/base/vo_debug.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "framework/base/vo_base.h"
#include "platform/win32/debug_output.h"
#include "scenegfx/store_error_hooks.h"

namespace {

uint32_t g_outputFlags = VO_OUTPUT_DEBUGGER;
// Called only while VO_OUTPUT_HOOK is also set, which the default flags leave out; setting a hook
// alone changes nothing.
VoPrintHook g_printHook = nullptr;
// A message passes when its level is not above this: 4 lets all three levels through, 1 only
// errors, 0 none.
int32_t g_verbosity = 4;
VoErrorTrapHook g_errorTrapHook = nullptr;

enum Level : int32_t { kLevelError = 1, kLevelWarning = 2, kLevelInfo = 3 };

struct ErrorName {
    int32_t code;
    const char* name;
};
// Ended by the marker code 5.
constexpr ErrorName kErrorNames[] = {
    {1, "Memory Allocation"}, {2, "File Open"}, {3, "File Read"}, {4, "File Write"}, {5, nullptr},
};

// vsnprintf bounded by the buffer: a message that does not fit is truncated.
void FormatInto(char (&buffer)[VO_PRINT_BUFFER_SIZE], const char* format, va_list args) {
    vsnprintf(buffer, sizeof(buffer), format, args);
}

// Every prefixed line starts with an eight-digit field that this program always fills with 0.
void OutputZeroField(char (&buffer)[VO_PRINT_BUFFER_SIZE], const char* pattern) {
    snprintf(buffer, sizeof(buffer), pattern, 0);
    // Keeps the last nine characters: "000000000/" has ten, so "00000000/" goes out, eight digits
    // and the delimiter.
    size_t length = strlen(buffer);
    VoDebugOutput(length > 9 ? buffer + length - 9 : buffer);
}

// The loop stops at the marker before comparing it, so code 5 prints as "Code 5: " like any
// unnamed code, while code 2 gives "File Open: ".
void OutputCodeName(char (&buffer)[VO_PRINT_BUFFER_SIZE], int32_t code) {
    for (const ErrorName* entry = kErrorNames; entry->code != 5; ++entry) {
        if (entry->code == code) {
            snprintf(buffer, sizeof(buffer), "%s: ", entry->name);
            VoDebugOutput(buffer);
            return;
        }
    }
    snprintf(buffer, sizeof(buffer), "Code %d: ", code);
    VoDebugOutput(buffer);
}

void OutputMessage(char (&buffer)[VO_PRINT_BUFFER_SIZE], const char* format, va_list args) {
    FormatInto(buffer, format, args);
    VoDebugOutput(buffer);
}

// Reads the tag from its low byte up, so 0x45534142 prints as "BASE)/". Zero bytes become spaces,
// since a NUL would cut the text short; a null object therefore shows four spaces.
void OutputTag(char (&buffer)[VO_PRINT_BUFFER_SIZE], const VoBase* object, const char* before) {
    uint32_t tag = object != nullptr ? object->GetTag() : 0;
    char chars[4];
    for (int i = 0; i < 4; ++i) {
        unsigned char c = static_cast<unsigned char>(tag >> (8 * i));
        chars[i] = c != 0 ? static_cast<char>(c) : ' ';
    }
    snprintf(buffer, sizeof(buffer), "%s%c%c%c%c)/", before, chars[0], chars[1], chars[2], chars[3]);
    VoDebugOutput(buffer);
}

// Prefix, optional code name, message and newline, each a separate output.
void PrintPrefixedV(int32_t level, const int32_t* code, const char* format, va_list args) {
    // Tested before anything is sent, so a filtered message leaves no partial line behind.
    if (g_verbosity < level) return;
    const win32::OutputLevelScope scope(level == kLevelError ? win32::OutputLevel::kError
                                                             : win32::OutputLevel::kWarning);
    char buffer[VO_PRINT_BUFFER_SIZE];
    OutputZeroField(buffer, "00000000%x/");
    if (code != nullptr) OutputCodeName(buffer, *code);
    OutputMessage(buffer, format, args);
    VoDebugOutput("\n");
}

}  // namespace

// The hook's return value replaces the byte count written to standard output; with the debugger as
// the only target the result is 0.
int32_t VoDebugOutput(const char* text) {
    int32_t result = 0;
    if (g_outputFlags & VO_OUTPUT_DEBUGGER) OutputDebugStringA(text);
    if (g_outputFlags & VO_OUTPUT_STDOUT) {
        size_t length = strlen(text);
        result = static_cast<int32_t>(fwrite(text, 1, length, stdout));
        // Flushed for each piece, because an abort right after, as in VoErrorTrapClass, need not
        // write out buffered text.
        fflush(stdout);
    }
    if ((g_outputFlags & VO_OUTPUT_HOOK) && g_printHook != nullptr) result = g_printHook(text);
    return result;
}

namespace {

int32_t PrintfV(const char* format, va_list args) {
    char buffer[VO_PRINT_BUFFER_SIZE];
    FormatInto(buffer, format, args);
    return VoDebugOutput(buffer);
}

}  // namespace

int32_t VoPrintf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int32_t result = PrintfV(format, args);
    va_end(args);
    return result;
}

int32_t VoPrintfError(const char* format, ...) {
    const win32::OutputLevelScope scope(win32::OutputLevel::kError);
    va_list args;
    va_start(args, format);
    const int32_t result = PrintfV(format, args);
    va_end(args);
    return result;
}

void VoPrintError(const char* format, ...) {
    va_list args;
    va_start(args, format);
    PrintPrefixedV(kLevelError, nullptr, format, args);
    va_end(args);
}

void VoPrintWarning(const char* format, ...) {
    va_list args;
    va_start(args, format);
    PrintPrefixedV(kLevelWarning, nullptr, format, args);
    va_end(args);
}

// Filtered and shown at warning level: verbosity 1 drops it while VoPrintError still prints.
void VoPrintCodedError(int32_t code, const char* format, ...) {
    va_list args;
    va_start(args, format);
    PrintPrefixedV(kLevelWarning, &code, format, args);
    va_end(args);
}

void VoPrintInfo(const char* format, ...) {
    if (g_verbosity < kLevelInfo) return;
    char buffer[VO_PRINT_BUFFER_SIZE];
    va_list args;
    va_start(args, format);
    OutputMessage(buffer, format, args);
    va_end(args);
    VoDebugOutput("\n");
}

void VoPrintValue(const char* name, int32_t value) {
    VoPrintInfo("%s = %d", name, value);
}

// A tag reading "BASE" makes the line start with "00000000(BASE)/".
void VoPrintObject(const VoBase* object, const char* format, ...) {
    const win32::OutputLevelScope scope(win32::OutputLevel::kWarning);
    char buffer[VO_PRINT_BUFFER_SIZE];
    OutputZeroField(buffer, "00000000%x(");
    OutputTag(buffer, object, "");
    va_list args;
    va_start(args, format);
    OutputMessage(buffer, format, args);
    va_end(args);
    VoDebugOutput("\n");
}

void VoPrintObjectCoded(const VoBase* object, int32_t code, const char* format, ...) {
    const win32::OutputLevelScope scope(win32::OutputLevel::kWarning);
    char buffer[VO_PRINT_BUFFER_SIZE];
    OutputZeroField(buffer, "00000000%x(");
    OutputTag(buffer, object, "");
    OutputCodeName(buffer, code);
    va_list args;
    va_start(args, format);
    OutputMessage(buffer, format, args);
    va_end(args);
    VoDebugOutput("\n");
}

// With no zero field to supply the opening parenthesis, it is passed in here, giving "(BASE)/" and
// then the message.
void VoPrintObjectShort(const VoBase* object, const char* format, ...) {
    char buffer[VO_PRINT_BUFFER_SIZE];
    OutputTag(buffer, object, "(");
    va_list args;
    va_start(args, format);
    OutputMessage(buffer, format, args);
    va_end(args);
    VoDebugOutput("\n");
}

void VoSetOutputFlags(uint32_t flags) {
    g_outputFlags = flags;
}
uint32_t VoGetOutputFlags() {
    return g_outputFlags;
}
void VoSetVerbosity(int32_t verbosity) {
    g_verbosity = verbosity;
}
int32_t VoGetVerbosity() {
    return g_verbosity;
}
void VoSetPrintHook(VoPrintHook hook) {
    g_printHook = hook;
}
VoPrintHook VoGetPrintHook() {
    return g_printHook;
}
void VoSetErrorTrapHook(VoErrorTrapHook hook) {
    g_errorTrapHook = hook;
}
VoErrorTrapHook VoGetErrorTrapHook() {
    return g_errorTrapHook;
}

void VoDebugInitDefaults() {
    g_outputFlags = VO_OUTPUT_DEBUGGER;
    g_verbosity = 4;
    g_printHook = nullptr;
    g_errorTrapHook = nullptr;
    // Text handed to the store error hook then follows the same output flags as the printers here.
    KaStoreErrorSetTextHook(&VoDebugOutput);
}

void VoDebugShutdown() {}

// The constant 0 means that VoErrorTrapClass hands its hook -8.
int32_t VoGetReturnAddress() {
    return 0;
}
