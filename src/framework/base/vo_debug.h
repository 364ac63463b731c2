// The debug printer: printf-style messages filtered by a verbosity level and routed to the
// debugger output, standard output and a print hook.
#pragma once

#include <cstdint>

class VoBase;

// Output flag bits.
inline constexpr uint32_t VO_OUTPUT_DEBUGGER = 0x1;
inline constexpr uint32_t VO_OUTPUT_HOOK = 0x10;
inline constexpr uint32_t VO_OUTPUT_STDOUT = 0x20;

// Error codes of the coded printers.
inline constexpr int32_t VO_ERROR_MEMORY_ALLOCATION = 1;
inline constexpr int32_t VO_ERROR_FILE_OPEN = 2;
inline constexpr int32_t VO_ERROR_FILE_READ = 3;
inline constexpr int32_t VO_ERROR_FILE_WRITE = 4;

// Size of every printer's format buffer; longer messages are truncated.
inline constexpr int VO_PRINT_BUFFER_SIZE = 1024;

using VoPrintHook = int32_t (*)(const char* text);
using VoErrorTrapHook = void (*)(int32_t trapClass, int32_t returnAddress);

int32_t VoDebugOutput(const char* text);

int32_t VoPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
void VoPrintError(const char* format, ...) __attribute__((format(printf, 1, 2)));
void VoPrintWarning(const char* format, ...) __attribute__((format(printf, 1, 2)));
void VoPrintCodedError(int32_t code, const char* format, ...) __attribute__((format(printf, 2, 3)));
void VoPrintInfo(const char* format, ...) __attribute__((format(printf, 1, 2)));
// VoPrintf's text (no prefix, no newline added) at error level, for the error lines that keep a
// form of their own ("[ScriptMgr]Error(2):..."): the log shows them on the terminal.
int32_t VoPrintfError(const char* format, ...) __attribute__((format(printf, 1, 2)));
void VoPrintValue(const char* name, int32_t value);

void VoPrintObject(const VoBase* object, const char* format, ...) __attribute__((format(printf, 2, 3)));
void VoPrintObjectCoded(const VoBase* object, int32_t code, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
void VoPrintObjectShort(const VoBase* object, const char* format, ...) __attribute__((format(printf, 2, 3)));

void VoSetOutputFlags(uint32_t flags);
uint32_t VoGetOutputFlags();
void VoSetVerbosity(int32_t verbosity);
int32_t VoGetVerbosity();
void VoSetPrintHook(VoPrintHook hook);
VoPrintHook VoGetPrintHook();
void VoSetErrorTrapHook(VoErrorTrapHook hook);
VoErrorTrapHook VoGetErrorTrapHook();

void VoDebugInitDefaults();
void VoDebugShutdown();

int32_t VoGetReturnAddress();
