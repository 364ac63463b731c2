// Ending the program from game code: the main loop ends after the current frame.
#pragma once

// Statuses the program ends with besides 0 (and 1, a failed start).
// An automated-test run whose stage went on after its script had ended.
inline constexpr int kExitStatusStageStuck = 3;
// An error inside the script library that no protected call caught.
inline constexpr int kExitStatusScriptPanic = 4;

// Sets the quit flag and frees the argument vector of SplitCommandLine.
void App_RequestExit();
// The same, the program then ending with `status` (the first status asked for is kept).
void App_RequestExitWithStatus(int status);
// Whether an exit was requested; the frame loop reads it.
bool App_IsExitRequested();
// The status asked for with the exit request; 0 when none was.
int App_GetRequestedExitStatus();
// Test only: clears the request.
void App_ClearExitRequestForTest();

// Ends the process at once with the status, for a state no shutdown can run from: the standard
// streams are flushed (the log writes each line through), and no destructor, atexit handler or
// thread join runs.
[[noreturn]] void App_ExitAtOnce(int status);

inline void App_RequestQuit() { App_RequestExit(); }
