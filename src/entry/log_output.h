// The program's output. The debug printer's whole stream goes to "game.log" in the program's
// folder (in the user's state folder when the program's is not writable), replaced at each start;
// the terminal shows the warnings and errors by the level they were printed at (the printer's
// warning, error and object lines, the device's reports, the script errors), less the few
// warning-level lines that only report progress, everything when VO_LOG=all is set. Paths are
// shown with '/' in both. A line already written is not written again:
// repeats (per-frame messages, per-read traces) are counted, the count is noted when it reaches
// 100, 1000, ... and every count is written when the log closes.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

struct LogOutputConfig {
    std::string programFolder;  // ends in '/'
    std::string stateFolder;    // the fallback folder, created when missing; empty: none
    bool terminalAll = false;   // VO_LOG=all
    std::FILE* terminal = stderr;
};

// The configuration of the real program: its folder, $XDG_STATE_HOME (or ~/.local/state) plus
// the program's name, and VO_LOG from the environment.
LogOutputConfig LogOutput_ConfigFor(const char* programPath);

// Opens the log and takes over the debugger output; false (output stays on the terminal) when
// neither folder takes the file.
bool LogOutput_Open(const LogOutputConfig& config);
// Writes the repeat counts, closes the file and gives the debugger output back.
void LogOutput_Close();
// The open log's path; empty while none is open.
std::string LogOutput_GetPath();
// Called with every complete line the printer hands over (repeats too), while the log holds its
// lock: it must not print. Null for none.
using LogLineObserver = void (*)(std::string_view line);
void LogOutput_SetLineObserver(LogLineObserver observer);
