#include "platform/xaudio2/alsa_errors.h"

#include <dlfcn.h>

#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace xaudio2 {
namespace {

// snd_lib_error_handler_t and snd_lib_error_set_handler of <alsa/error.h>: the library is loaded
// at run time (SDL loads it so too), so that nothing needs ALSA's headers or links to it.
using AlsaErrorHandler = void (*)(const char* file, int line, const char* function, int error,
                                  const char* format, ...);
using AlsaSetErrorHandler = int (*)(AlsaErrorHandler handler);

// Messages kept at most, and bytes of one; the rest are counted only.
constexpr int kKeptMessages = 32;
constexpr size_t kMessageBytes = 256;

std::mutex g_Mutex;
std::string g_Text;
int g_Count = 0;

void Take(const char* file, int line, const char* function, int error, const char* format, ...) {
    char message[kMessageBytes];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof message, format != nullptr ? format : "", args);
    va_end(args);
    std::lock_guard lock(g_Mutex);
    if (g_Count++ >= kKeptMessages) return;
    char where[kMessageBytes];
    std::snprintf(where, sizeof where, "%s:%d:(%s) ", file != nullptr ? file : "?", line,
                  function != nullptr ? function : "?");
    g_Text += where;
    g_Text += message;
    if (error != 0) g_Text += " (error " + std::to_string(error) + ")";
    g_Text += '\n';
}

AlsaSetErrorHandler SetHandlerOf(void* library) {
    return library != nullptr ? reinterpret_cast<AlsaSetErrorHandler>(dlsym(library, "snd_lib_error_set_handler"))
                              : nullptr;
}

}  // namespace

AlsaErrorCapture::AlsaErrorCapture() {
    void* library = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
    const AlsaSetErrorHandler set = SetHandlerOf(library);
    if (set == nullptr) {
        if (library != nullptr) dlclose(library);
        return;
    }
    {
        std::lock_guard lock(g_Mutex);
        g_Text.clear();
        g_Count = 0;
    }
    set(Take);
    m_Library = library;
}

AlsaErrorCapture::~AlsaErrorCapture() {
    if (m_Library == nullptr) return;
    // A null handler restores the library's default (printing to standard error).
    if (const AlsaSetErrorHandler set = SetHandlerOf(m_Library)) set(nullptr);
    dlclose(m_Library);
}

std::string AlsaErrorCapture::Text() const {
    std::lock_guard lock(g_Mutex);
    return g_Text;
}

int AlsaErrorCapture::Count() const {
    std::lock_guard lock(g_Mutex);
    return g_Count;
}

}  // namespace xaudio2
