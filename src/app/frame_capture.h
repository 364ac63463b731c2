// Frame captures for end-to-end checks: with VO_CAPTURE_DIR set, a named capture requested now is
// taken from the back buffer before the given number of further frames has been presented (with
// the frame timer's fixed step, the same game frame on every run), reduced to a small
// image of the back buffer's aspect (box-filtered to kFrameCaptureWidth wide: 320 x 180 of a
// 16:9 screen, 320 x 240 of a 4:3 one) and written as "<dir>/<name>.ppm" (binary PPM). Each name
// is captured once per run. Without the variable every call does nothing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class IDirect3DDevice9;

inline constexpr const char* kFrameCaptureVariable = "VO_CAPTURE_DIR";
inline constexpr uint32_t kFrameCaptureWidth = 320;
// The tallest capture (a screen at most as tall as wide for every other height).
inline constexpr uint32_t kFrameCaptureMaxHeight = kFrameCaptureWidth;

void FrameCapture_Request(const char* name, uint32_t delayFrames);
// Called with the device before each present.
void FrameCapture_BeforePresent(IDirect3DDevice9* device);

// The capture height of a width x height screen: its aspect at kFrameCaptureWidth, rounded, at
// least 1 and at most kFrameCaptureMaxHeight; 0 for an empty screen.
uint32_t FrameCapture_Height(uint32_t width, uint32_t height);
// Box filter of B, G, R, X rows (pitch bytes apart) to R, G, B rows of kFrameCaptureWidth x
// FrameCapture_Height(width, height).
std::vector<uint8_t> FrameCapture_Reduce(const uint8_t* bgrx, uint32_t width, uint32_t height, uint32_t pitch);
std::string FrameCapture_EncodePpm(const std::vector<uint8_t>& rgb, uint32_t width, uint32_t height);
