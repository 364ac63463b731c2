// The C runtime's rand()/srand() as the original compiler's runtime computes them, for every
// place that used them: x = x * 214013 + 2531011, result (x >> 16) & 0x7fff. The state is per
// thread and starts at 1, as in that runtime. Never use glibc's rand().
#pragma once

#include <cstdint>

namespace msvc {

inline constexpr int32_t RAND_MAX_VALUE = 0x7fff;

int32_t rand();
void srand(uint32_t seed);

}  // namespace msvc
