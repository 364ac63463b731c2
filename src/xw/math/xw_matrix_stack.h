// A bounded stack of matrices over a caller's buffer. The buffer holds capacity matrices including
// the base, so at most capacity - 1 pushes are taken; further pushes and pops at depth 0 are ignored.
#pragma once

#include <cstdint>

#include "xw/math/xw_math_types.h"

struct XwMatrixStack {
    int32_t capacity;
    int32_t depth;
    XwMatrix* base;
    XwMatrix* top;
};

void xwMatrixStackInit(XwMatrixStack* stack, XwMatrix* buffer, int32_t capacity);
inline void xwMatrixStack_Init(XwMatrixStack* stack, XwMatrix* buffer, int32_t capacity) {
    xwMatrixStackInit(stack, buffer, capacity);
}
void xwMatrixStackReset(XwMatrixStack* stack);
XwMatrix* xwMatrixStackTop(XwMatrixStack* stack);
// Pushes a copy of m, or of the current top when m is null.
void xwMatrixStackPush(XwMatrixStack* stack, const XwMatrix* m);
void xwMatrixStackPop(XwMatrixStack* stack);
void xwMatrixStackLoad(XwMatrixStack* stack, const XwMatrix* m);
