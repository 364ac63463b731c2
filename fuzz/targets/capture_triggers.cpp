// The end-to-end tests' capture triggers (VO_CAPTURE_ON_LOG): the list parsed, its triggers set
// and a few log lines, one of them the list itself, handed to them.
#include <string>
#include <string_view>
#include <vector>

#include "app/frame_capture_triggers.h"
#include "fuzz_target.h"

namespace fuzz_capture_triggers {

std::vector<FuzzSeed> Seeds() {
    return {
        {"one.txt", FuzzBytes("bosses:20:stage3: echopulse phase tentacles")},
        {"several.txt", FuzzBytes("soldiers:30:stage2: E06 transforms;;vehicles:0:enemy created: id 4 type 20 C01;")},
        {"refused.txt", FuzzBytes("../x:1:a;b:-1:c;c:100001:d;d:5:;e:5:ok;e:6:taken")},
    };
}

void Run(const uint8_t* data, size_t size) {
    const std::string_view entries(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> refusals;
    std::vector<FrameCaptureTrigger> triggers = FrameCapture_ParseTriggers(entries, &refusals);
    for (const FrameCaptureTrigger& trigger : triggers)
        if (trigger.name.empty() || trigger.text.empty() || trigger.delayFrames > kFrameCaptureMaxTriggerDelay)
            __builtin_trap();
    FrameCapture_SetTriggers(std::move(triggers));
    // Without a capture folder a fired trigger requests nothing.
    FrameCapture_OnLogLine(entries);
    FrameCapture_OnLogLine("stage2: vehicles\n");
    FrameCapture_SetTriggers({});
}

}  // namespace fuzz_capture_triggers

VO_FUZZ_TARGET(capture_triggers)
