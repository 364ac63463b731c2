// The numbers behind the state digest, read for finiteness: the players' aim, timers and gauges,
// the live enemies' and articles' world matrices and hit points, the breakable props' positions
// and hit points, the camera's pose and motion, the game speed and every volume the sound manager
// holds. The digest shows few of them (its lines must stay as recorded), so the automated test
// checks them all each frame and names the first one that is not finite.
#pragma once

#include <cstdint>
#include <string>

// One value as the check met it: "player 1 aim direction y", "prop 101 hp", "SE bank volume 3".
struct GameNumberNotFinite {
    std::string name;
    float value = 0.0f;
    int32_t count = 0;  // how many values were not finite in all
};

// The first number of the running game that is not finite; count 0 when all are.
GameNumberNotFinite GameStateNumbers_FindNotFinite();
// "state: not finite: NAME VALUE (N values)".
std::string GameStateNumbers_FormatLine(const GameNumberNotFinite& found);
// Once per game frame in the automated test: logs the line when a number is not finite and it is
// another one than the last frame's first, so that a lasting fault is named once.
void GameStateNumbers_Frame();
