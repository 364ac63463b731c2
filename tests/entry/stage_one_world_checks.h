// What the stage's world shows in a run: the soldiers' ragdolls as the automated-test mode logs
// where each ended, and how much of a frame capture is ground, sky, gun and enemy.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace entrytest {

// One "enemy ID ragdoll ..." line.
struct RagdollEnd {
    int32_t enemy = -1;
    bool blasted = false;     // an explosion wave started it
    bool atRest = false;      // its bodies came to rest (else it was removed before that)
    bool overGround = false;  // a ground was found below it
    double height = 0.0;      // of its lowest point over that ground
};
std::vector<RagdollEnd> RagdollEnds(const std::vector<std::string>& lines);

// Shares of a capture's band of rows [firstRow, lastRow) (fractions of the height), over the
// columns [firstColumn, lastColumn) (fractions of the width), whose pixels are of the ground's
// kind (green over blue, as the stage's ground under its haze), of the sky's (blue well over red
// and green), of a lit grey (the players' guns: channels close together, none dark) and of a red
// (the cube enemies: red well over green and blue); all 0 when there is no capture.
struct BandColours {
    double ground = 0.0;
    double sky = 0.0;
    double grey = 0.0;
    double red = 0.0;
};
BandColours CaptureBandColours(const std::string& ppm, double firstRow, double lastRow, double firstColumn = 0.0,
                               double lastColumn = 1.0);

}  // namespace entrytest
