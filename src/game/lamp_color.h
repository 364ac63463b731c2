// The outer-light lamp colour as reported to the shell.
#pragma once

#include <cstdint>

// Reports a changed colour value (three lamp bits, 0x800 steps) to the shell as a one-byte colour
// index; an equal value sends nothing, and a value without an index is remembered but not sent.
void LampColorReport(uint32_t value);
inline void SetOuterLightColor(uint32_t value) {
    LampColorReport(value);
}

// The start-lamp output hook (first and second player's lamp on); it drives nothing on this
// cabinet.
inline void SetStartLamps(int32_t, int32_t) {}

// Test only: forgets the last value, as at program start.
void ResetLampColorReportForTest();
