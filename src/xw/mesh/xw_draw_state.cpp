#include "xw/mesh/xw_draw_state.h"

namespace {
XwDrawState g_DrawState{0, -1, 0, -1, 0, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0, 0, 0, 0, 0};
}

XwDrawState* xwGetDrawState() { return &g_DrawState; }
