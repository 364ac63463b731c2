#include "platform/win32/msvc_rand.h"

namespace msvc {

namespace {
thread_local uint32_t t_state = 1;
}  // namespace

int32_t rand() {
    t_state = t_state * 214013u + 2531011u;
    return static_cast<int32_t>((t_state >> 16) & 0x7fffu);
}

void srand(uint32_t seed) {
    t_state = seed;
}

}  // namespace msvc
