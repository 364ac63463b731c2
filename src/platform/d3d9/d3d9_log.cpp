/*
 * Turns printf-style messages into single prefixed lines and sends them to the debug output at
 * warning level. Log and LogOnce only gather their arguments and share one writer, which bounds
 * the length and supplies the line end. LogOnce first checks a process-wide set of keys.
 */
#include <cstdarg>
#include <cstdio>
#include <set>
#include <string>

#include "platform/d3d9/d3d9_device.h"
#include "platform/win32/debug_output.h"

namespace d3d9 {
namespace {

void Write(const char* format, va_list args) {
    char buffer[1024];
    const int prefix = std::snprintf(buffer, sizeof buffer, "[d3d9] ");
    // The prefix takes 7 characters, so at most 1015 characters of message fit; longer text is
    // cut.
    std::vsnprintf(buffer + prefix, sizeof buffer - prefix - 1, format, args);
    std::string line = buffer;
    if (line.empty() || line.back() != '\n') {
        line += '\n';
    }
    // The stand-in reports refused and failing calls: warnings.
    const win32::OutputLevelScope scope(win32::OutputLevel::kWarning);
    OutputDebugStringA(line.c_str());
}

}  // namespace

void Log(const char* format, ...) {
    va_list args;
    va_start(args, format);
    Write(format, args);
    va_end(args);
}

void LogOnce(const char* key, const char* format, ...) {
    static std::set<std::string> seen;
    // The key alone decides: a later message under the same key is dropped even if its text
    // differs.
    if (!seen.insert(key).second) {
        return;
    }
    va_list args;
    va_start(args, format);
    Write(format, args);
    va_end(args);
}

const char* CallName(Call call) {
    static const char* const names[] = {
#define VO_D3D9_NAME(name) #name,
        VO_D3D9_CALLS(VO_D3D9_NAME)
#undef VO_D3D9_NAME
    };
    const auto index = static_cast<uint32_t>(call);
    return index < static_cast<uint32_t>(Call::Count) ? names[index] : "?";
}

}  // namespace d3d9
