// The OpenGL 4.5 core back end of the device.
#pragma once

#include <cstdint>

#include "platform/d3d9/d3d9_device.h"

namespace d3d9 {

// Creates a device that draws with GL. window is an SDL_Window created with SDL_WINDOW_OPENGL,
// or null for a hidden window of the back-buffer size (headless tests use the offscreen video
// driver). Fails with D3DERR_NOTAVAILABLE, and a message, when no GL 4.5 core context can be had.
HRESULT CreateGlDevice(const D3DPRESENT_PARAMETERS& parameters, void* window, IDirect3DDevice9** device);

// Routes the GL device's entry points through the call counter of gl_call_counter.h (for
// benchmarks); false when the device does not draw with GL.
bool CountGlCalls(IDirect3DDevice9* device);
// Turns the fragment counter of gl_fragment_frame.h on for the device (as its variable does at
// the start); false when the device does not draw with GL or its driver cannot count fragments.
bool CountFragments(IDirect3DDevice9* device);
// Reads every frame the device's counter closed (Presented) and has not read yet, waiting for
// their draws; LastFragmentFrame then gives the last Presented. False for a device not on GL.
bool ReadFragmentFrames(IDirect3DDevice9* device);
// Routes them through the call recorder of gl_call_recorder.h (for benchmarks); false as above.
bool RecordGlCalls(IDirect3DDevice9* device);

// The GL programs the GL devices hold for shader objects now. A shader's program is built at the
// first draw with it, so this counts the shaders drawn with, not the shaders made.
uint64_t LiveShaderPrograms();

// The bytes of render-target storage the GL devices hold now: a texture drawn into gets its
// storage at its first use other than a clear of the whole of it, so targets only ever cleared
// hold none.
uint64_t LiveTargetStorageBytes();

// Attribute locations our GLSL sources use for each declaration usage; -1 for usages that have
// none. Position and pre-transformed position share location 0.
int AttributeLocation(BYTE usage, BYTE usageIndex);
inline constexpr UINT kAttributeLocations = 16;  // every location AttributeLocation gives is below

}  // namespace d3d9
