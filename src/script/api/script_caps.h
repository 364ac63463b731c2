// Caps on what stage scripts create: how many enemies, effects and sounds one frame's scripts
// may start, and how many enemies and effects may be alive at once. Past them a frame takes
// seconds (the physics broadphase grows with the square of the bodies, every effect updates and
// draws each frame), so a creation past a cap is refused with one warning line a frame and kind:
//   "<function>: refused, <n> <kind> created this frame (the most a frame); ..."
// The live-enemy cap is well inside the script id range 0..2047 the enemy manager keeps.
#pragma once

#include <cstdint>

enum class ScriptCreation { Enemy, Effect, Sound, kCount };

inline constexpr int64_t kScriptEnemiesPerFrame = 64;
inline constexpr int64_t kScriptEnemiesAlive = 128;
inline constexpr int64_t kScriptEffectsPerFrame = 64;
inline constexpr int64_t kScriptEffectsAlive = 1024;
inline constexpr int64_t kScriptSoundsPerFrame = 64;

// Counts one creation a script asks for, given how many of the kind are alive now (ignored for
// sounds, whose voices the sound manager bounds); false, and nothing counted, past either cap.
bool ScriptCaps_Admit(ScriptCreation kind, const char* function, int64_t alive);
// The frame's counts back to zero; the script manager calls it as each frame's scripts begin.
void ScriptCaps_NewFrame();
