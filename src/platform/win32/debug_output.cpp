/*
 * Debug text goes as raw bytes to an installed sink, or is converted from code page 932 to UTF-8
 * and written to standard error when no sink is set. The sink is shared by all threads under a
 * mutex, while the output level is kept per thread and changed through nested scopes. A break
 * request first asks procfs whether a tracer is attached.
 */
#include "platform/win32/debug_output.h"

#include <iconv.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

namespace {

std::mutex g_sinkMutex;
win32::DebuggerOutputSink g_sink;
thread_local win32::OutputLevel t_level = win32::OutputLevel::kPlain;

bool IsPlainAscii(std::string_view text) {
    for (unsigned char c : text) {
        if (c >= 0x80) return false;
    }
    return true;
}

}  // namespace

namespace win32 {

// Scopes on one thread must end in reverse order of creation, since each puts back the level it
// found.
OutputLevelScope::OutputLevelScope(OutputLevel level) : m_Previous(t_level) {
    t_level = level;
}

OutputLevelScope::~OutputLevelScope() {
    t_level = m_Previous;
}

OutputLevel CurrentOutputLevel() {
    return t_level;
}

void SetDebuggerOutputSink(DebuggerOutputSink sink) {
    std::lock_guard<std::mutex> lock(g_sinkMutex);
    g_sink = std::move(sink);
}

std::string ShiftJisToUtf8(std::string_view sjis) {
    if (IsPlainAscii(sjis)) return std::string(sjis);
    std::string out;
    iconv_t cd = iconv_open("UTF-8", "CP932");
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        // Without a converter only bytes below 0x80 survive, one by one: 0x83 0x5C gives '?' and
        // then a backslash.
        for (unsigned char c : sjis) out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
        return out;
    }
    std::string in(sjis);
    char* inPtr = in.data();
    size_t inLeft = in.size();
    char buffer[256];
    while (inLeft > 0) {
        char* outPtr = buffer;
        size_t outLeft = sizeof(buffer);
        size_t r = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
        out.append(buffer, static_cast<size_t>(outPtr - buffer));
        // E2BIG only means the 256-byte buffer is full; the loop then goes on with the input that
        // is left.
        if (r == static_cast<size_t>(-1) && errno != E2BIG) {
            // Undecodable or truncated sequence: replace one byte and go on.
            out.push_back('?');
            ++inPtr;
            --inLeft;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    iconv_close(cd);
    return out;
}

}  // namespace win32

void OutputDebugStringA(LPCSTR text) {
    if (text == nullptr) return;
    std::string_view bytes(text);
    win32::DebuggerOutputSink sink;
    {
        std::lock_guard<std::mutex> lock(g_sinkMutex);
        // The copy lets the sink run outside the lock, so it can call back into these functions
        // without a deadlock.
        sink = g_sink;
    }
    if (sink) {
        sink(bytes);
        return;
    }
    std::string utf8 = win32::ShiftJisToUtf8(bytes);
    fwrite(utf8.data(), 1, utf8.size(), stderr);
}

BOOL IsDebuggerPresent() {
    FILE* status = fopen("/proc/self/status", "r");
    if (status == nullptr) return FALSE;
    char line[256];
    BOOL attached = FALSE;
    while (fgets(line, sizeof(line), status) != nullptr) {
        if (strncmp(line, "TracerPid:", 10) == 0) {
            // The kernel writes 0 here when nothing traces the process; atoi skips the tab before
            // the number.
            attached = atoi(line + 10) != 0 ? TRUE : FALSE;
            break;
        }
    }
    fclose(status);
    return attached;
}

void DebugBreak() {
    // Untraced, the default action of SIGTRAP would end the process.
    if (IsDebuggerPresent()) raise(SIGTRAP);
}
