// Display modes: the fixed table of screen, window and render sizes, and the command-line
// switches that choose among them.
#pragma once

#include <cstdint>

struct DisplayModeRow {
    const char* name;
    uint32_t displayWidth;
    uint32_t displayHeight;
    uint32_t windowWidth;
    uint32_t windowHeight;
    uint32_t thirdWidth;  // read by nothing
    uint32_t thirdHeight;
};

inline constexpr int32_t DISPLAY_MODE_COUNT = 27;
inline constexpr int32_t DISPLAY_MODE_XGA = 10;
inline constexpr int32_t DISPLAY_MODE_WXGA = 13;
inline constexpr int32_t DISPLAY_MODE_HDTV = 14;
inline constexpr int32_t DISPLAY_MODE_FULLHDTV = 15;
inline constexpr int32_t DISPLAY_MODE_FDP = 21;
inline constexpr uint32_t RENDER_WIDTH_MAX = 8192;

const DisplayModeRow* App_GetDisplayModeRow(int32_t index);  // null outside 0..26

// Reads the mode names and "-rsw<width>", then fixes the mode: RESOLUTION_XGA, else
// RESOLUTION_FDP, else the default mode (a name never survives). Without -rsw the render width is
// capped by the display width. The exec options must be parsed first. Returns 1.
int32_t ParseDisplayModeOptions(int32_t argc, const char* const* argv);

// A test run's screen: the end-to-end tests set VO_TEST_DISPLAY_MODE to a mode name ("vga") so
// that the software renderer draws few pixels; the mode replaces the one the command line's rule
// chose, after it, and the render width is capped again. False (and a warning for a name not in
// the table) when nothing changed.
inline constexpr const char* kTestDisplayModeVariable = "VO_TEST_DISPLAY_MODE";
bool App_ApplyTestDisplayMode(const char* name);

// Development key ENABLE_FULLHD (default 1), read once.
bool App_IsFullHD();
// 15 (fullhdtv) when development key ENABLE_FULLHD is nonzero (its default), else 14 (hdtv).
int32_t App_GetDefaultDisplayMode();
int32_t App_GetDisplayMode();
void App_GetDisplayModeSize(uint32_t* width, uint32_t* height);
void App_GetWindowModeSize(uint32_t* width, uint32_t* height);
// Display pair of any row; 0 x 0 outside the table.
void App_GetModeSize(uint32_t* width, uint32_t* height, int32_t index);
// RenderWidth x (RenderWidth x display height / display width).
void App_GetRenderTargetSize(uint32_t* width, uint32_t* height);

// The file every development key is read from: none, so each key keeps its default.
const char* App_GetSettingsIniPath();

// Test only: back to mode 0 and render width 1280 without the switch.
void App_ResetDisplayModeForTest();
