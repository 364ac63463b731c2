// Hooks of the scene graphics layer's store error table. Unset, a hook does nothing.
#pragma once

#include <cstdint>

using KaStoreErrorTextHook = int32_t (*)(const char* text);

void KaStoreErrorSetTextHook(KaStoreErrorTextHook hook);
KaStoreErrorTextHook KaStoreErrorGetTextHook();
// Passes text to the text hook; returns 0 when none is set.
int32_t KaStoreErrorText(const char* text);

// The store error table: codes 1 to 69 of the container and morph readers, hashed like the
// layer's main table. VoSystemStart builds it; KaInit builds only the KaReportError table.
struct KaStoreErrorEntry {
    int32_t code;
    const char* message;
    KaStoreErrorEntry* link;
};

inline constexpr int32_t KA_STORE_ERROR_CODE_COUNT = 69;

using KaStoreErrorHookFn = void (*)(int32_t module, int32_t code);

// Empties the buckets, inserts every entry at its bucket's head, sets the level to 3 and clears
// both hooks.
void KaStoreErrorBuildTable();
void KaStoreErrorClearTable();
// Looks the code up and passes (module, code) to the error hook when one is installed.
void KaStoreError(int32_t module, int32_t code);
// The entry of code, or null when it is not in the built table.
const KaStoreErrorEntry* KaStoreErrorFind(int32_t code);
void KaStoreErrorSetHook(KaStoreErrorHookFn hook);
KaStoreErrorHookFn KaStoreErrorGetHook();
void KaStoreErrorSetLevel(int32_t level);
int32_t KaStoreErrorGetLevel();
// Reports (3, 119) "Not implemented function." through KaReportError.
int32_t KaStoreErrorNotImplemented();
