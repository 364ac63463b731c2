// The runtime's essence registrations, made once at start-up into the global essence dispatcher.
#pragma once

#include <cstdint>

// Registers the essence classes in their fixed order; the number of registrations that took.
int32_t QmxRegisterEssenceTypes();
