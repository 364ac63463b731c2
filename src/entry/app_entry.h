// The program's entry sequence: the shell link, the argument vector, the exec options and display
// modes, the system data and the operator settings, then the application object and its main loop.
#pragma once

#include <cstdint>
#include <string>

inline constexpr const char* kProgramName = "RI2_Dir";
inline constexpr int32_t kAppFrameRate = 60;
struct AppEntryState {
    int32_t argc = 0;
    char** argv = nullptr;
    uint32_t windowWidth = 0;
    uint32_t windowHeight = 0;
    char title[64] = {};
};

// argv[1..] joined with single blanks (Linux has already split the command line).
std::string AppEntry_JoinArguments(int argc, char** argv);
// "RI2_Dir | Release".
void AppEntry_BuildWindowTitle(char* buffer, size_t size);
// Changes to the folder holding programPath, so that "../ShellData/..." names the cabinet's
// settings whatever folder the program was started from. False (with a message) when it cannot.
bool AppEntry_ChangeToProgramFolder(const char* programPath);

// The shell link's loopback port: the environment variable's value when it is a port number
// (1-65535, digits only), else the standard port (with a warning when it was set).
inline constexpr const char* kShellPortVariable = "VO_SHELL_PORT";
uint16_t AppEntry_ShellPort(const char* text);

// Every step before the application object, in order: the program folder, the shell link, the
// argument vector, exec options and display modes, the system data with the window size, the
// operator settings and the window title. False when the argument vector cannot be built.
bool AppEntry_Start(const char* programPath, int argc, char** argv, AppEntryState* state);
// The steps after the main loop: system data, settings and the argument vector are released.
void AppEntry_Finish();

// The whole program; returns the main loop's result.
int AppEntry(int argc, char** argv);
