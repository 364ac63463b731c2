/*
 * Adapts the C library's reentrant UTC and local conversions to 64-bit seconds through two
 * helpers, one for each way of reporting failure.
 */
#include "util/time/broken_down_time.h"

#include <cerrno>

namespace prj {

namespace {

using Convert = std::tm* (*)(const time_t*, std::tm*);

std::tm* convert_copy(Convert convert, const int64_t* seconds, std::tm* out) {
    if (out == nullptr || seconds == nullptr) return nullptr;
    const time_t t = static_cast<time_t>(*seconds);
    // Converted into a local first, so a failed conversion leaves the caller's record untouched.
    std::tm local{};
    if (convert(&t, &local) == nullptr) return nullptr;
    *out = local;
    return out;
}

int convert_direct(Convert convert, std::tm* out, const int64_t* seconds) {
    if (out == nullptr || seconds == nullptr) return EINVAL;
    const time_t t = static_cast<time_t>(*seconds);
    // Writes straight into the caller's record, so its contents are not to be relied on after a
    // failure; any refusal becomes EINVAL, whatever errno says.
    return convert(&t, out) == nullptr ? EINVAL : 0;
}

}  // namespace

std::tm* gmtime_r(const int64_t* seconds, std::tm* out) {
    return convert_copy(::gmtime_r, seconds, out);
}

std::tm* localtime_r(const int64_t* seconds, std::tm* out) {
    return convert_copy(::localtime_r, seconds, out);
}

int gmtime_s(std::tm* out, const int64_t* seconds) {
    return convert_direct(::gmtime_r, out, seconds);
}

int localtime_s(std::tm* out, const int64_t* seconds) {
    return convert_direct(::localtime_r, out, seconds);
}

}  // namespace prj
