/*
 * Decides whether a script may create one more thing of a kind, from a count per kind for the
 * current frame and the live number the caller passes. ScriptCaps_NewFrame must run between
 * frames, or the counts stay at their caps and creations stay refused.
 */
#include "script/api/script_caps.h"

#include "framework/base/vo_debug.h"

namespace {

struct KindCaps {
    const char* name;
    int64_t perFrame;
    int64_t alive;  // 0: no live cap
};

// Indexed by the value of ScriptCreation, so rows follow the enum's order; the assertion below
// checks their number only.
constexpr KindCaps kCaps[] = {
    {"enemies", kScriptEnemiesPerFrame, kScriptEnemiesAlive},
    {"effects", kScriptEffectsPerFrame, kScriptEffectsAlive},
    {"sounds", kScriptSoundsPerFrame, 0},
};
static_assert(sizeof(kCaps) / sizeof(kCaps[0]) == static_cast<size_t>(ScriptCreation::kCount));

struct FrameCount {
    int64_t created = 0;
    bool reported = false;
};

FrameCount g_Frame[static_cast<size_t>(ScriptCreation::kCount)];

}  // namespace

bool ScriptCaps_Admit(ScriptCreation kind, const char* function, int64_t alive) {
    const size_t index = static_cast<size_t>(kind);
    const KindCaps& caps = kCaps[index];
    FrameCount& frame = g_Frame[index];
    const bool overFrame = frame.created >= caps.perFrame;
    // With a cap of 128, a creation at 127 alive passes and one at 128 is refused.
    const bool overAlive = caps.alive > 0 && alive >= caps.alive;
    if (!overFrame && !overAlive) {
        ++frame.created;
        return true;
    }
    // One flag serves both caps, so after a frame-cap warning a live-cap refusal of that kind is
    // silent too.
    if (!frame.reported) {
        frame.reported = true;
        const char* name = function != nullptr ? function : "(unnamed)";
        if (overFrame) {
            VoPrintWarning("%s: refused, %lld %s created this frame (the most a frame); further refusals this "
                           "frame not shown",
                           name, static_cast<long long>(frame.created), caps.name);
        } else {
            VoPrintWarning("%s: refused, %lld %s alive (the most at once); further refusals this frame not shown",
                           name, static_cast<long long>(alive), caps.name);
        }
    }
    return false;
}

void ScriptCaps_NewFrame() {
    for (FrameCount& frame : g_Frame) frame = FrameCount{};
}
