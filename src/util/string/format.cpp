/*
 * Formats into a std::string through a stack buffer, with a second pass into an exactly sized heap
 * buffer when the text is too long.
 */
#include <vector>

#include "util/string/string_util.h"
#include "util/text/format_output.h"

namespace prj {

namespace {
// One place goes to the NUL, so 255 characters still fit and 256 take the second pass.
constexpr std::size_t kStackBuffer = 256;
}

std::string& vformat(std::string& out, const char* fmt, va_list args) {
    char stack[kStackBuffer];
    va_list again;
    // The second pass must read the arguments from the start again, so it gets its own copy.
    va_copy(again, args);
    const int length = vformat_buffer(stack, sizeof stack, fmt, args);
    if (length < 0) {
        out.clear();
    } else if (static_cast<std::size_t>(length) < sizeof stack) {
        out.assign(stack, static_cast<std::size_t>(length));
    } else {
        std::vector<char> heap(static_cast<std::size_t>(length) + 1);
        vformat_buffer(heap.data(), heap.size(), fmt, again);
        out.assign(heap.data(), static_cast<std::size_t>(length));
    }
    va_end(again);
    return out;
}

std::string& format(std::string& out, const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    vformat(out, fmt, args);
    va_end(args);
    return out;
}

}  // namespace prj
