/*
 * Keeps a current matrix at the top of a caller-owned buffer, with top and depth moving together
 * so that top stays at base + depth; init must come first.
 */
#include "xw/math/xw_matrix_stack.h"

#include "xw/math/xw_matrix.h"

void xwMatrixStackInit(XwMatrixStack* stack, XwMatrix* buffer, int32_t capacity) {
    stack->capacity = capacity;
    stack->base = buffer;
    // Reset writes the identity into the base slot, so the buffer must hold at least one matrix.
    xwMatrixStackReset(stack);
}

void xwMatrixStackReset(XwMatrixStack* stack) {
    stack->top = stack->base;
    stack->depth = 0;
    xwMatrixIdentity(stack->top);
}

XwMatrix* xwMatrixStackTop(XwMatrixStack* stack) { return stack->top; }

void xwMatrixStackPush(XwMatrixStack* stack, const XwMatrix* m) {
    // With capacity 4, pushes succeed at depths 0, 1 and 2, and the one at depth 3 is dropped.
    if (stack->depth >= stack->capacity - 1) return;
    const XwMatrix* src = m ? m : stack->top;
    XwMatrix* next = stack->top + 1;
    xwMatrixCopy(next, src);
    stack->top = next;
    ++stack->depth;
}

void xwMatrixStackPop(XwMatrixStack* stack) {
    if (stack->depth <= 0) return;
    --stack->top;
    --stack->depth;
}

void xwMatrixStackLoad(XwMatrixStack* stack, const XwMatrix* m) { xwMatrixCopy(stack->top, m); }
