// Ends the program soon after SIGTERM, SIGINT or a window close even while a frame is stuck. The
// frame loop reads the quit request only between frames; the watchdog, armed by the signal or by
// the window layer when it takes in a close request, gives the loop a grace period, and when no frame has ended in it prints one line naming what was running (the
// caller's description, such as the script line) and ends the process with status 0. A loop that
// goes on ending frames, or that has ended and disarmed the watchdog, is left to end as usual.
#pragma once

#include <cstddef>

// Seconds the frame loop gets to end the program after the signal.
inline constexpr double kQuitWatchdogGraceSeconds = 3.0;

// Writes what was running into `text` (at most `size` bytes, terminated); called on the
// watchdog's thread, so it must only read data published for other threads.
using QuitWatchdogDescribe = void (*)(char* text, size_t size);

// Installs the handlers in front of those already installed (the window layer's, which turn the
// signal into a quit event), which still run; starts the watchdog thread. Once per process; a
// later call changes only the description and the grace.
void QuitWatchdog_Install(QuitWatchdogDescribe describe, double graceSeconds = kQuitWatchdogGraceSeconds);
// Arms the watchdog for a close request (the window's close button, a session's end) the window
// layer took in; safe from any thread. Nothing happens before QuitWatchdog_Install.
void QuitWatchdog_ArmForClose();
// The frame loop's marks: a frame (one turn of the loop) has ended; the loop has ended and the
// shutdown that follows runs unwatched.
void QuitWatchdog_NoteFrame();
void QuitWatchdog_Disarm();
