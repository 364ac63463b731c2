/*
 * Keeps the current display mode as an index into a fixed table, together with a render width, and
 * answers size queries from the two. ParseDisplayModeOptions settles both at start, and
 * App_ApplyTestDisplayMode may replace the mode afterwards. The index is set only from table
 * positions and constants, so the getters use it unchecked, while an index from a caller goes
 * through App_GetDisplayModeRow.
 */
#include "app/display_mode.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "app/exec_options.h"
#include "framework/base/vo_debug.h"
#include "platform/win32/ini.h"

namespace {

constexpr DisplayModeRow kDisplayModes[DISPLAY_MODE_COUNT] = {
    {"qvga", 320, 240, 320, 240, 640, 480},
    {"vga", 640, 480, 640, 480, 640, 480},
    {"vgadual", 1280, 480, 1280, 480, 1280, 480},
    {"vgatwin", 640, 480, 1280, 480, 1280, 480},
    {"wvga", 800, 480, 800, 480, 800, 480},
    {"wvgatwin", 800, 480, 1600, 480, 1600, 480},
    {"svga", 800, 600, 800, 600, 800, 600},
    {"svgatwin", 800, 600, 1600, 600, 1600, 600},
    {"wsvga", 1024, 600, 1024, 600, 1024, 600},
    {"wsvgatwin", 1024, 600, 2048, 600, 2048, 600},
    {"xga", 1024, 768, 1024, 768, 1024, 768},
    {"xgadual", 2048, 768, 2048, 768, 2048, 768},
    {"xgatwin", 1024, 768, 2048, 768, 2048, 768},
    {"wxga", 1280, 768, 1280, 768, 1280, 768},
    {"hdtv", 1280, 720, 1280, 720, 1280, 720},
    {"fullhdtv", 1920, 1080, 1920, 1080, 1920, 1080},
    {"wxgatwin", 1280, 768, 2560, 768, 2560, 768},
    {"wxga2", 1280, 768, 1280, 768, 1280, 960},
    {"sxga", 1280, 1024, 1280, 1024, 1280, 1024},
    {"sxgatwin", 1280, 1024, 2560, 1024, 2560, 1024},
    {"quadvga", 1280, 960, 1280, 960, 1280, 960},
    {"fdp", 1360, 768, 1360, 768, 1360, 768},
    {"sxga+", 1400, 1050, 1400, 1050, 1400, 1050},
    {"uxga", 1600, 1200, 1600, 1200, 1600, 1200},
    {"u2xga", 2048, 1536, 2048, 1536, 2048, 1536},
    {"u3xga", 3072, 2304, 3072, 2304, 3072, 2304},
    {"u4xga", 4096, 3072, 4096, 3072, 4096, 3072},
};

constexpr uint32_t kInitialRenderWidth = 1280;

int32_t g_displayMode = 0;
uint32_t g_renderWidth = kInitialRenderWidth;
// Set by an accepted -rsw; the width then stays as given, even above the display width.
bool g_renderWidthGiven = false;

// The text after "-rsw": a decimal width in 1..RENDER_WIDTH_MAX, else the switch is refused so
// that no 0 x 0 target or overflowing height product can come from the command line.
void ReadRenderWidth(const char* text) {
    char* end = nullptr;
    // strtol does not clear errno on success, so an old error left there would make a valid width
    // look refused.
    errno = 0;
    long value = strtol(text, &end, 10);
    if (end == text || errno != 0 || value < 1 || value > static_cast<long>(RENDER_WIDTH_MAX)) {
        VoPrintError("-rsw%s: render width must be 1..%u; keeping %u", text, RENDER_WIDTH_MAX, g_renderWidth);
        return;
    }
    g_renderWidth = static_cast<uint32_t>(value);
    g_renderWidthGiven = true;
}

// Without -rsw the render width is at most the chosen mode's display width.
void CapRenderWidth() {
    const uint32_t displayWidth = kDisplayModes[g_displayMode].displayWidth;
    // The cap only lowers the width: 1280 becomes 640 in mode vga and stays 1280 in fullhdtv.
    if (!g_renderWidthGiven && displayWidth < g_renderWidth) g_renderWidth = displayWidth;
}

}  // namespace

const DisplayModeRow* App_GetDisplayModeRow(int32_t index) {
    return index >= 0 && index < DISPLAY_MODE_COUNT ? &kDisplayModes[index] : nullptr;
}

int32_t ParseDisplayModeOptions(int32_t argc, const char* const* argv) {
    for (int32_t i = 0; i < argc; ++i) {
        const char* argument = argv[i];
        if (argument == nullptr || argument[0] != '-') continue;
        for (int32_t mode = 0; mode < DISPLAY_MODE_COUNT; ++mode) {
            if (strcmp(argument + 1, kDisplayModes[mode].name) == 0) {
                g_displayMode = mode;
                break;
            }
        }
        // Skips the dash and three letters, so "-rsw800" passes on "800". With several switches
        // the last accepted one wins, as a refused one changes nothing.
        if (strncmp(argument + 1, "rsw", 3) == 0) ReadRenderWidth(argument + 4);
    }

    // XGA is tested first and so wins when both resolution options are set.
    if (IsExecOptionSet(EXEC_OPT_RESOLUTION_XGA)) {
        g_displayMode = DISPLAY_MODE_XGA;
    } else if (IsExecOptionSet(EXEC_OPT_RESOLUTION_FDP)) {
        g_displayMode = DISPLAY_MODE_FDP;
    } else {
        g_displayMode = App_GetDefaultDisplayMode();
    }

    // Must follow the final choice of mode, because the cap reads that mode's display width.
    CapRenderWidth();
    return 1;
}

bool App_ApplyTestDisplayMode(const char* name) {
    if (name == nullptr || name[0] == '\0') return false;
    for (int32_t mode = 0; mode < DISPLAY_MODE_COUNT; ++mode) {
        if (strcmp(name, kDisplayModes[mode].name) != 0) continue;
        g_displayMode = mode;
        // An earlier cap is not undone: after RESOLUTION_XGA the width is 1024, and a test mode of
        // hdtv leaves it there.
        CapRenderWidth();
        VoPrintInfo("%s=%s: display mode %d for a test run", kTestDisplayModeVariable, name, mode);
        return true;
    }
    VoPrintWarning("%s=\"%s\" names no display mode; the mode stays %s", kTestDisplayModeVariable, name,
                   kDisplayModes[g_displayMode].name);
    return false;
}

bool App_IsFullHD() {
    // The static is initialised on the first call, so later calls repeat that answer without
    // another read.
    static const bool fullHd = GetPrivateProfileIntA("FullHD", "ENABLE_FULLHD", 1, App_GetSettingsIniPath()) != 0;
    return fullHd;
}

int32_t App_GetDefaultDisplayMode() {
    return App_IsFullHD() ? DISPLAY_MODE_FULLHDTV : DISPLAY_MODE_HDTV;
}

int32_t App_GetDisplayMode() {
    return g_displayMode;
}

void App_GetDisplayModeSize(uint32_t* width, uint32_t* height) {
    App_GetModeSize(width, height, g_displayMode);
}

// Differs from the display size in the twin modes: vgatwin has a 640 x 480 display but a 1280 x
// 480 window.
void App_GetWindowModeSize(uint32_t* width, uint32_t* height) {
    *width = kDisplayModes[g_displayMode].windowWidth;
    *height = kDisplayModes[g_displayMode].windowHeight;
}

// An index outside the table still writes both outputs, as 0, so the caller never reads stale
// values.
void App_GetModeSize(uint32_t* width, uint32_t* height, int32_t index) {
    const DisplayModeRow* row = App_GetDisplayModeRow(index);
    *width = row != nullptr ? row->displayWidth : 0;
    *height = row != nullptr ? row->displayHeight : 0;
}

// Multiplies before dividing so that the integer division does not lose the aspect: 1280 in
// fullhdtv gives 1280 * 1080 / 1920 = 720. RENDER_WIDTH_MAX keeps the product within 32 bits, at
// most 8192 * 3072 with this table.
void App_GetRenderTargetSize(uint32_t* width, uint32_t* height) {
    const DisplayModeRow& row = kDisplayModes[g_displayMode];
    *width = g_renderWidth;
    *height = g_renderWidth * row.displayHeight / row.displayWidth;
}

const char* App_GetSettingsIniPath() {
    return nullptr;
}

// The answer cached inside App_IsFullHD is not reset.
void App_ResetDisplayModeForTest() {
    g_displayMode = 0;
    g_renderWidth = kInitialRenderWidth;
    g_renderWidthGiven = false;
}
