// Checked conversions of numbers that come from scripts and data: a bound function's argument, a
// tuning global, a field of a stage table. The raw conversions of script_types.h are defined for
// any double but hand NaN, infinities and absurd magnitudes on; what stores such a number goes
// through one of these instead.
//
// Each takes the number as Lua holds it (a float argument widens exactly), where it came from and
// the value to keep when it is refused: the previous value for a setter, the stated default for a
// read. An accepted number is converted and returned. A refused one prints one warning
//   "<name> <parameter>: <number> refused (<reason>); <kept> kept"
// and the kept value is returned. None of them clamps or wraps: where a value has a stated clamp
// or wrap, the caller applies it to the accepted number.
#pragma once

#include <cstdint>

// Where a number came from: a bound function and its parameter, or a tuning key alone.
struct NumberSource {
    const char* name;
    const char* parameter = nullptr;
};

// The largest frame count accepted: single precision still counts single frames exactly up to
// 2^24 (about 77 hours at 60 frames a second), and the count fits an int32 when truncated.
inline constexpr double kCheckedFramesMax = 16777216.0;
// The largest volume factor accepted (1 is the nominal level; 4 is about +12 dB).
inline constexpr double kCheckedVolumeMax = 4.0;

// A finite number within [min, max], as the nearest single precision value.
float CheckedFloat(double value, double min, double max, float kept, NumberSource source);
// A finite number whose truncation toward zero lies within [min, max], truncated.
int32_t CheckedInt(double value, int32_t min, int32_t max, int32_t kept, NumberSource source);
// A 16-bit angle (65536 units a full turn), truncated toward zero: any finite number whose
// truncation fits an int32. Angles wrap where they are used, so no narrower range is imposed.
int32_t CheckedAngle(double value, int32_t kept, NumberSource source);
// A frame count or a time in frames: finite, with a magnitude of at most kCheckedFramesMax.
// Negative counts pass: several callers read them as "none" or "at once".
float CheckedFrames(double value, float kept, NumberSource source);
// A volume factor: finite, within [0, kCheckedVolumeMax].
float CheckedVolume(double value, float kept, NumberSource source);

// For a call that has no value to keep and is dropped instead: true for a finite number within
// [min, max]; otherwise false after one warning "<name> <parameter>: <number> refused (<reason>);
// call ignored".
bool AcceptNumber(double value, double min, double max, NumberSource source);
// The integer form of AcceptNumber, for an id or a count that has nothing to keep: true with
// *out the truncation toward zero when it lies within [min, max]; otherwise false, *out
// untouched, after the same "call ignored" warning.
bool AcceptInt(double value, int32_t min, int32_t max, NumberSource source, int32_t* out);
// A creating function's id as the script gives it: one that is not finite or that no int32 holds
// would otherwise become INT32_MIN and make an entity under it. AcceptInt over the whole int32
// range, parameter "id".
bool AcceptScriptId(double id, const char* function, int32_t* out);
