/*
 * Brings the program up to the point where the application object can be made, and takes it down
 * afterwards. AppEntry_Start runs the helpers in a fixed order and gathers arguments, window size
 * and title in AppEntryState. The folder change comes first because later steps may use relative
 * paths.
 */
#include "entry/app_entry.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/app_exit.h"
#include "app/command_line.h"
#include "app/display_mode.h"
#include "app/exec_options.h"
#include "cabinet/shell/shell_mgr.h"
#include "cabinet/sysdata/sys_data.h"
#include "framework/base/vo_debug.h"
#include "game/game_setting.h"
#include "platform/win32/module_path.h"

std::string AppEntry_JoinArguments(int argc, char** argv) {
    std::string text;
    for (int i = 1; i < argc; ++i) {
        if (argv[i] == nullptr) continue;
        if (!text.empty()) text += ' ';
        text += argv[i];
    }
    return text;
}

void AppEntry_BuildWindowTitle(char* buffer, size_t size) {
    snprintf(buffer, size, "RI2_Dir | %s", "Release");
}

bool AppEntry_ChangeToProgramFolder(const char* programPath) {
    const char* slash = programPath != nullptr ? strrchr(programPath, '/') : nullptr;
    if (slash == nullptr) return true;  // started from its own folder
    // Keeps the slash when it is the first character: "/game" gives "/", while "/opt/game/run"
    // gives "/opt/game".
    std::string folder(programPath, slash == programPath ? 1 : static_cast<size_t>(slash - programPath));
    if (!SetCurrentDirectoryA(folder.c_str())) {
        VoPrintError("cannot change to the program folder %s", folder.c_str());
        return false;
    }
    return true;
}

uint16_t AppEntry_ShellPort(const char* text) {
    if (text == nullptr || *text == '\0') return kShellPort;
    char* end = nullptr;
    const unsigned long value = std::strtoul(text, &end, 10);
    // strtoul alone would accept leading blanks and signs, so the first character must be a digit.
    // The end test rejects "80x", and the range test rejects 0 and 70000.
    if (*end != '\0' || text[0] < '0' || text[0] > '9' || value == 0 || value > 65535) {
        VoPrintWarning("%s=\"%s\" is not a port number; the shell link uses %u", kShellPortVariable, text,
                       static_cast<unsigned>(kShellPort));
        return kShellPort;
    }
    return static_cast<uint16_t>(value);
}

bool AppEntry_Start(const char* programPath, int argc, char** argv, AppEntryState* state) {
    // The result is ignored, so a failed change is reported but does not stop the start.
    AppEntry_ChangeToProgramFolder(programPath);
    ShellMgr_Create(AppEntry_ShellPort(std::getenv(kShellPortVariable)));

    std::string commandLine = AppEntry_JoinArguments(argc, argv);
    state->argv = SplitCommandLine(commandLine.c_str(), &state->argc, kProgramName);
    if (state->argv == nullptr) return false;

    ParseExecOptions(state->argc, state->argv);
    ParseDisplayModeOptions(state->argc, state->argv);
    App_ApplyTestDisplayMode(std::getenv(kTestDisplayModeVariable));

    App_GetWindowModeSize(&state->windowWidth, &state->windowHeight);
    // Needs the window size, which is read only after the display options have been applied.
    SysData_Create(state->windowWidth, state->windowHeight);
    GameSetting_Load();
    AppEntry_BuildWindowTitle(state->title, sizeof(state->title));
    return true;
}

void AppEntry_Finish() {
    SysData_Destroy();
    GameSetting_Unload();
    App_RequestExit();
}
