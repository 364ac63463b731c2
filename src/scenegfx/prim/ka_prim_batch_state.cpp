#include "scenegfx/prim/ka_prim_batch_state.h"

// Nothing is recorded between batches yet.
void KaPrimBatchResetState() {}
