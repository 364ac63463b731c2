// The runtime's device wrapper entry points used by the game start-up and frame. The wrapper is
// not built yet: creation makes none (with a message) and the per-frame reset has nothing to do.
#pragma once

#include <cstdint>

struct IDirect3DDevice9;

bool QmxDirectXDevice_Create(IDirect3DDevice9* device, uint32_t width, uint32_t height);
void QmxDirectXDevice_Destroy();
// Resets the current device's per-frame counters; nothing without a device.
void QmxDirectXDevice_ResetFrameCounters();
