// VO_ASAN is defined when the translation unit is built with AddressSanitizer (GCC and Clang
// announce it differently).
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define VO_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VO_ASAN 1
#endif
#endif
