#include "scenegfx/store_error_hooks.h"

namespace {
KaStoreErrorTextHook g_textHook = nullptr;
}  // namespace

void KaStoreErrorSetTextHook(KaStoreErrorTextHook hook) {
    g_textHook = hook;
}

KaStoreErrorTextHook KaStoreErrorGetTextHook() {
    return g_textHook;
}

int32_t KaStoreErrorText(const char* text) {
    return g_textHook != nullptr ? g_textHook(text) : 0;
}
