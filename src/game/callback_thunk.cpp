/*
 * Prints one error line for each misuse of a thunk; the header's templates call these and then
 * return false, null or a value-initialised result themselves.
 */
#include "game/callback_thunk.h"

#include "framework/base/vo_debug.h"

namespace callback_thunk_detail {

void ReportPoolExhausted(size_t capacity) {
    VoPrintError("CallbackThunk: all %zu thunks of this callback type are in use\n", capacity);
}

void ReportNotAllocated() {
    VoPrintError("CallbackThunk: build on a thunk that is not allocated\n");
}

void ReportNullTarget() {
    VoPrintError("CallbackThunk: build with a null target\n");
}

void ReportUnboundCall() {
    VoPrintError("CallbackThunk: call through a freed or unbuilt thunk\n");
}

}  // namespace callback_thunk_detail
