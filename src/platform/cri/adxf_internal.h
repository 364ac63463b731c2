// What the kit's start-up and server share with its file functions.
#pragma once

#include <cstdint>

namespace cri {

// Completes pending partition loads, opens and reads; returns how many.
int32_t ServerStep();
// Closes every handle and forgets every partition.
void ShutdownFiles();
int32_t OpenHandleCount();

}  // namespace cri
