/*
 * Range-checks doubles before they are narrowed to float or int32_t. The Checked functions answer
 * a refused number with the value the caller wants kept, while the Accept functions answer false
 * so that the caller can drop the call. Both groups get their verdict from RangeFault and print a
 * warning through ReportRefused.
 */
#include "script/api/checked_number.h"

#include <cmath>
#include <cstdio>

#include "framework/base/vo_debug.h"

namespace {

// "<kept> kept", or "call ignored" without a kept value.
void ReportRefused(NumberSource source, double value, const char* reason, const double* kept) {
    const char* name = source.name != nullptr ? source.name : "(unnamed)";
    // 0/0 is a negative NaN on x86; the sign of a NaN means nothing to the reader.
    char number[32];
    if (std::isnan(value)) {
        std::snprintf(number, sizeof(number), "nan");
    } else {
        std::snprintf(number, sizeof(number), "%g", value);
    }
    char outcome[48];
    if (kept != nullptr) {
        std::snprintf(outcome, sizeof(outcome), "%g kept", *kept);
    } else {
        std::snprintf(outcome, sizeof(outcome), "call ignored");
    }
    if (source.parameter != nullptr) {
        VoPrintWarning("%s %s: %s refused (%s); %s", name, source.parameter, number, reason, outcome);
    } else {
        VoPrintWarning("%s: %s refused (%s); %s", name, number, reason, outcome);
    }
}

// Taking the kept value as a double lets float and int32_t callers share the pointer version,
// which needs it only during the call.
void ReportRefused(NumberSource source, double value, const char* reason, double kept) {
    ReportRefused(source, value, reason, &kept);
}

// Null when the number is accepted, else the reason it is refused. NaN fails both comparisons.
const char* RangeFault(double value, double min, double max) {
    // Tested first so that an infinity is reported as not finite rather than as out of range.
    if (!std::isfinite(value)) return "not a finite number";
    if (!(value >= min && value <= max)) return "out of range";
    return nullptr;
}

}  // namespace

float CheckedFloat(double value, double min, double max, float kept, NumberSource source) {
    if (const char* fault = RangeFault(value, min, max)) {
        ReportRefused(source, value, fault, kept);
        return kept;
    }
    return static_cast<float>(value);
}

int32_t CheckedInt(double value, int32_t min, int32_t max, int32_t kept, NumberSource source) {
    // Truncating before the range test lets a fraction just past a limit through: with a maximum
    // of 10, 10.9 becomes 10 and passes, while 11 is refused. The test must precede the cast,
    // since converting a double that does not fit is undefined. The warning shows the number as it
    // was given.
    const double truncated = std::isfinite(value) ? std::trunc(value) : value;
    if (const char* fault = RangeFault(truncated, min, max)) {
        ReportRefused(source, value, fault, kept);
        return kept;
    }
    return static_cast<int32_t>(truncated);
}

int32_t CheckedAngle(double value, int32_t kept, NumberSource source) {
    return CheckedInt(value, INT32_MIN, INT32_MAX, kept, source);
}

float CheckedFrames(double value, float kept, NumberSource source) {
    // Negative frame counts are allowed down to the same magnitude as positive ones, unlike
    // volumes, which start at 0.
    return CheckedFloat(value, -kCheckedFramesMax, kCheckedFramesMax, kept, source);
}

float CheckedVolume(double value, float kept, NumberSource source) {
    return CheckedFloat(value, 0.0, kCheckedVolumeMax, kept, source);
}

bool AcceptNumber(double value, double min, double max, NumberSource source) {
    const char* fault = RangeFault(value, min, max);
    if (fault != nullptr) ReportRefused(source, value, fault, nullptr);
    return fault == nullptr;
}

bool AcceptInt(double value, int32_t min, int32_t max, NumberSource source, int32_t* out) {
    const double truncated = std::isfinite(value) ? std::trunc(value) : value;
    if (const char* fault = RangeFault(truncated, min, max)) {
        // On refusal the output is left untouched, so callers must look at the result before using
        // it.
        ReportRefused(source, value, fault, nullptr);
        return false;
    }
    *out = static_cast<int32_t>(truncated);
    return true;
}

bool AcceptScriptId(double id, const char* function, int32_t* out) {
    // For a function named "F" and a NaN id the warning reads "F id: nan refused (not a finite
    // number); call ignored".
    return AcceptInt(id, INT32_MIN, INT32_MAX, {function, "id"}, out);
}
