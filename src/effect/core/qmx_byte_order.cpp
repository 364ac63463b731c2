#include "effect/core/qmx_byte_order.h"

namespace {
int32_t g_QmxByteOrderOverride = -1;
}  // namespace

int32_t QmxGetByteOrder() {
    return g_QmxByteOrderOverride < 0 ? 0 : g_QmxByteOrderOverride;
}

void qmx::SetByteOrderOverride(int32_t order) {
    g_QmxByteOrderOverride = order < 0 ? -1 : (order != 0 ? 1 : 0);
}
