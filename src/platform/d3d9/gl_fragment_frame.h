// What the GL back end's fragment counter found in one frame (one Present to the next).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace d3d9 {

// Draws into one target that covered the whole of it (viewport and scissor) and shaded at least
// as many fragments as it has pixels.
struct FullScreenPasses {
    uint32_t texture = 0;  // the target's GL name
    int32_t level = 0;
    uint32_t width = 0, height = 0;
    bool backBuffer = false;
    uint32_t count = 0;
    uint64_t fragments = 0;
};

struct FragmentFrame {
    uint64_t frame = 0;  // its place among the device's frames, from 1
    uint32_t width = 0, height = 0;  // the back buffer presented
    uint64_t fragments = 0;          // fragment shader invocations of every draw
    uint32_t draws = 0;
    std::vector<FullScreenPasses> passes;  // by target, in the order each was first drawn into

    double PerPixel() const;
    uint32_t PassCount() const;
    uint64_t PassFragments() const;
};

// One line: "frame 12 1920x1080 22.61 fragments per pixel (...) full-screen passes ...".
std::string DescribeFragmentFrame(const FragmentFrame& frame);

// The variable that turns the counter on for the GL devices made after it is set: a number of
// frames N, and every Nth frame read is printed to the debug output as a "[d3d9] fragments:"
// line ("1": every frame). "0" or unset leaves it off.
inline constexpr const char* kFragmentCounterVariable = "VO_FRAGMENT_COUNTER";

// The frame the counters of the process read last; none before the first.
std::optional<FragmentFrame> LastFragmentFrame();
// Query objects the counters hold now: none while every counter is off.
uint64_t LiveFragmentQueries();

}  // namespace d3d9
