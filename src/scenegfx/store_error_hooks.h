// Hooks of the scene graphics layer's store error table. Unset, a hook does nothing.
#pragma once

#include <cstdint>

using KaStoreErrorTextHook = int32_t (*)(const char* text);

void KaStoreErrorSetTextHook(KaStoreErrorTextHook hook);
KaStoreErrorTextHook KaStoreErrorGetTextHook();
// Passes text to the text hook; returns 0 when none is set.
int32_t KaStoreErrorText(const char* text);
