// The soak report: with VO_SOAK_REPORT set to a number of frames, the game logs one "soak:" line
// of its memory counters after each such stretch, at the first frame after it that is outside
// a game (so that every report sees the same point of the attract-and-play loop). With
// VO_SOAK_FRAMES set too, the program ends after the first report at or past that frame. A long
// run's lines show whether memory stays flat; tools/soak_check reads them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

inline constexpr const char* kSoakReportVariable = "VO_SOAK_REPORT";
inline constexpr const char* kSoakFramesVariable = "VO_SOAK_FRAMES";
// The line's start; the frame number and the counters follow.
inline constexpr const char* kSoakLinePrefix = "soak: frame ";
// With the GL fragment counter on (VO_FRAGMENT_COUNTER), each report is followed by a line of the
// last frame it read: this start, then the counter's own description of the frame.
inline constexpr const char* kSoakFragmentsPrefix = "soak: fragments: ";

struct SoakCounter {
    std::string name;
    uint64_t value;
};

// A number of frames from the variable's text: 0 (off) for none, an empty text or "0"; a text
// that is not a whole number from 1 to 10^9 is reported, naming the variable, and reads as 0.
uint64_t SoakReport_FramesFromText(const char* variable, const char* text);

// Resident set, the C allocator's bytes in use, the memory arena's uncarved bytes, its carved
// ranges' resident bytes and the released pages it keeps, each heap's and memory category's used bytes and blocks, the effect
// runtime's heap, live tasks, scene nodes, script effects, Lua memory and the graphics device's
// live objects (textures, surfaces, buffers, shaders), as the game holds them now.
std::vector<SoakCounter> SoakReport_Collect();
// "soak: frame F name=value name=value ...".
std::string SoakReport_FormatLine(uint64_t frame, const std::vector<SoakCounter>& counters);

// Once per game frame: counts the frame and logs a line when one is due.
void SoakReport_Frame();
