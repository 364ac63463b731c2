/*
 * Passes play requests on to one observer held for the whole program, and drops them while none is
 * set.
 */
#include "effect/core/model/qmx_sound_hooks.h"

namespace {
QmxSoundPlayObserver g_soundPlayObserver = nullptr;
void* g_soundPlayUser = nullptr;
}  // namespace

int32_t QmxSoundInvalidId() {
    return -1;
}

void QmxSoundOnCreate(int32_t*, void*, uint32_t) {}

void QmxSoundOnRelease(int32_t*) {}

void QmxSoundHookPlay(int32_t soundId, int32_t flag) {
    if (g_soundPlayObserver != nullptr) g_soundPlayObserver(soundId, flag, g_soundPlayUser);
}

// Only the old observer is returned, not its user pointer, so a caller that wants to restore it
// must keep that pointer itself.
QmxSoundPlayObserver QmxSetSoundPlayObserver(QmxSoundPlayObserver observer, void* user) {
    QmxSoundPlayObserver previous = g_soundPlayObserver;
    g_soundPlayObserver = observer;
    g_soundPlayUser = user;
    return previous;
}
