// Lines the automated-test mode adds to the game log, so that a test of the real program can tell
// from the log what happened in play (a prop broken, a weapon fired, a ragdoll at rest, ...).
#pragma once

// Writes one line (a printf format, without its newline) under the automated-test mode only.
void AutomatedTestLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
