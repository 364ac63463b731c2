/*
 * Supplies two independent readings of a stage run: how the ragdolls ended, taken from log lines,
 * and how the pixels of a frame capture divide into colour kinds. A test compares the resulting
 * heights, flags and shares with its own limits; nothing here decides whether a run passed.
 */
#include "stage_one_world_checks.h"

#include <algorithm>
#include <regex>

#include "app/frame_capture.h"
#include "program_run.h"

namespace entrytest {

std::vector<RagdollEnd> RagdollEnds(const std::vector<std::string>& lines) {
    static const std::regex kLine(
        R"(enemy (\d+) (blasted )?ragdoll (at rest|removed before coming to rest) (?:(-?\d+\.\d+) above the ground|with no ground below))");
    std::vector<RagdollEnd> ends;
    for (const std::string& line : lines) {
        std::smatch match;
        if (!std::regex_search(line, match, kLine)) continue;
        RagdollEnd end;
        end.enemy = std::stoi(match[1]);
        end.blasted = match[2].matched;
        end.atRest = match[3] == "at rest";
        // The height group takes part in the match only when a ground was found, so it must be
        // checked before the conversion: std::stod would throw on an empty capture.
        end.overGround = match[4].matched;
        if (end.overGround) end.height = std::stod(match[4]);
        ends.push_back(end);
    }
    return ends;
}

BandColours CaptureBandColours(const std::string& ppm, double firstRow, double lastRow, double firstColumn,
                               double lastColumn) {
    uint32_t height = 0;
    const std::string pixels = CapturePixels(ppm, &height);
    BandColours shares;
    if (pixels.empty()) return shares;
    // Fractions become whole rows and columns, the end excluded: with a height of 240, 0.75 to 1.0
    // covers rows 180 to 239.
    const auto first = static_cast<uint32_t>(firstRow * height);
    const auto last = static_cast<uint32_t>(lastRow * height);
    const auto left = static_cast<uint32_t>(firstColumn * kFrameCaptureWidth);
    const auto right = static_cast<uint32_t>(lastColumn * kFrameCaptureWidth);
    uint64_t ground = 0, sky = 0, grey = 0, red = 0, all = 0;
    for (uint32_t row = first; row < last && row < height; ++row) {
        for (uint32_t column = left; column < right && column < kFrameCaptureWidth; ++column) {
            const size_t at = (size_t{row} * kFrameCaptureWidth + column) * 3;
            // The cast to an unsigned byte matters where char is signed: a channel of 200 would
            // otherwise read as -56 and upset the comparisons.
            const int r = uint8_t(pixels[at]), g = uint8_t(pixels[at + 1]), b = uint8_t(pixels[at + 2]);
            ++all;
            // The four tests are independent, so the shares need not add up to 1: a pixel of 100,
            // 110, 100 counts as both ground and grey.
            if (g > b + 8 && g >= r) ++ground;
            if (b > r + 24 && b > g + 8) ++sky;
            if (std::max({r, g, b}) - std::min({r, g, b}) <= 24 && std::min({r, g, b}) >= 64) ++grey;
            if (r > g + 48 && r > b + 48) ++red;
        }
    }
    // A band that holds no pixel would divide by zero; its shares stay 0.
    if (all == 0) return shares;
    shares.ground = double(ground) / double(all);
    shares.sky = double(sky) / double(all);
    shares.grey = double(grey) / double(all);
    shares.red = double(red) / double(all);
    return shares;
}

}  // namespace entrytest
