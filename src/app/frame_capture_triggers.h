// Captures requested by the log: with VO_CAPTURE_ON_LOG set (beside VO_CAPTURE_DIR), the first log
// line that contains an entry's text requests that entry's capture, the given number of frames
// later. The variable holds entries "name:delay:text" separated by ';' (the text is the rest of the
// entry, colons included; it cannot hold a ';'). A name is letters, digits, '_' and '-' (it names
// the capture's file), a delay is 0 to kFrameCaptureMaxTriggerDelay frames; each name once. An entry
// that is none of these is refused with a message naming it; the others still apply.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

inline constexpr const char* kFrameCaptureTriggersVariable = "VO_CAPTURE_ON_LOG";
inline constexpr uint32_t kFrameCaptureMaxTriggerDelay = 100000;

struct FrameCaptureTrigger {
    std::string name;
    uint32_t delayFrames = 0;
    std::string text;
};

// The valid entries of `entries`, in order; one message per refused entry in *refusals.
std::vector<FrameCaptureTrigger> FrameCapture_ParseTriggers(std::string_view entries,
                                                            std::vector<std::string>* refusals);
// Replaces the triggers; each fires once.
void FrameCapture_SetTriggers(std::vector<FrameCaptureTrigger> triggers);
// The triggers of the environment's variable (none when it is unset), its refusals printed as
// warnings. Call before the log's line observer is set: it prints.
void FrameCapture_ReadTriggers();
// One complete log line: requests the capture of every trigger not yet fired whose text it holds.
// Prints nothing (it runs inside the log writer).
void FrameCapture_OnLogLine(std::string_view line);
