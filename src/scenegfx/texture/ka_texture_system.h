// The texture system's module operations used by the system start and shutdown.
#pragma once

#include <cstdint>

class VoHeap;

// Unit limit 10, count 0, no system.
void KaTextureSystemResetGlobals();
// Starts the texture system over heap; param is passed along and not used. 1 on success.
int32_t KaTextureSystemStart(VoHeap* heap, int32_t param);
// 1, or 0 after reporting (3, 24) when there is no texture system; resets the texture-variant
// switch.
int32_t KaTextureSystemEnd();
int32_t KaTextureSystemExists();
