// Ending the program from game code: the main loop ends after the current frame.
#pragma once

// Sets the quit flag and frees the argument vector of SplitCommandLine.
void App_RequestExit();
// Whether an exit was requested; the frame loop reads it.
bool App_IsExitRequested();
// Test only: clears the request.
void App_ClearExitRequestForTest();

inline void App_RequestQuit() { App_RequestExit(); }
