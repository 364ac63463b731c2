// The effect runtime's sound hooks. This program plays no effect sounds: every sound resource has
// the id -1 and play requests do nothing, unless a host installs a play observer (tests do).
#pragma once

#include <cstdint>

int32_t QmxSoundInvalidId();
void QmxSoundOnCreate(int32_t* record, void* data, uint32_t size);
void QmxSoundOnRelease(int32_t* record);
// flag 1: a one-shot request; 0: the single request of a node without a repeat count.
void QmxSoundHookPlay(int32_t soundId, int32_t flag);
inline constexpr auto QmxPlaySound = QmxSoundHookPlay;

using QmxSoundPlayObserver = void (*)(int32_t soundId, int32_t flag, void* user);
// Every later QmxSoundHookPlay is passed on to observer (null: none). Returns the previous one.
QmxSoundPlayObserver QmxSetSoundPlayObserver(QmxSoundPlayObserver observer, void* user);
