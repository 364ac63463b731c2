// The primitive batches' program-wide state.
#pragma once

void KaPrimBatchResetState();
