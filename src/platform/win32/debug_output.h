// Debugger output and breaks.
//
// OutputDebugStringA writes to standard error; the text stays Shift-JIS up to this sink, which
// converts it to UTF-8 for the terminal. Tests can capture the original bytes with a sink.
#pragma once

#include <functional>
#include <string_view>

#include "platform/win32/win32_types.h"

void OutputDebugStringA(LPCSTR text);
BOOL IsDebuggerPresent();
// Raises SIGTRAP when a debugger is attached; does nothing otherwise.
void DebugBreak();

namespace win32 {

// Receives the bytes of every OutputDebugStringA call instead of standard error; empty restores it.
using DebuggerOutputSink = std::function<void(std::string_view)>;
void SetDebuggerOutputSink(DebuggerOutputSink sink);

// The printer's level of the text this thread writes: the log sends a line to the terminal by the
// most severe level among its pieces, whatever the text says. Text written outside every scope is
// plain output.
enum class OutputLevel : int { kError = 1, kWarning = 2, kPlain = 3 };
class OutputLevelScope {
public:
    explicit OutputLevelScope(OutputLevel level);
    ~OutputLevelScope();
    OutputLevelScope(const OutputLevelScope&) = delete;
    OutputLevelScope& operator=(const OutputLevelScope&) = delete;

private:
    OutputLevel m_Previous;
};
OutputLevel CurrentOutputLevel();

// Shift-JIS (code page 932) to UTF-8; bytes that do not decode come out as '?'.
std::string ShiftJisToUtf8(std::string_view sjis);

}  // namespace win32
