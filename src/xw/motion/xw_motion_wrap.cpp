#include "xw/motion/xw_motion_wrap.h"

#include "xw/math/xw_math_types.h"
#include "xw/motion/xw_motion_data.h"

namespace {

// Whole periods before the frame: truncated toward zero, one less below the start. Kept in 64 bits
// so that the adjustment cannot overflow for NaN or huge frames.
int64_t PeriodIndex(float q) {
    int64_t n = xwmath::TruncToInt32(q);
    if (q < 0.0f) --n;
    return n;
}

}  // namespace

int32_t xwWrapMotionFrame(float* out, uint32_t wrapWord, float start, float end, float frame) {
    *out = frame;
    if (wrapWord & XW_WRAP_ALWAYS) return 1;
    const float len = end - start;
    switch (wrapWord & XW_WRAP_MODE_MASK) {
        case XW_WRAP_ONCE:
            return (start <= frame && frame < end) ? 1 : 0;
        case XW_WRAP_CLAMP:
            if (frame < start) {
                *out = start;
            } else if (frame >= end) {
                *out = end;
            }
            return 1;
        case XW_WRAP_REPEAT:
            if (!(start <= frame && frame < end)) {
                *out = frame - static_cast<float>(PeriodIndex((frame - start) / len)) * len;
            }
            return 1;
        case XW_WRAP_PINGPONG: {
            const int64_t n = PeriodIndex((frame - start) / len);
            if (n & 1) {
                *out = static_cast<float>(n + 1) * len + start - (frame - start);
            } else {
                *out = frame - static_cast<float>(n) * len;
            }
            return 1;
        }
        default:
            return 0;
    }
}
