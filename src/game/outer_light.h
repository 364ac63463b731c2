// The outer-light lamp colour as reported to the shell.
#pragma once

#include <cstdint>

// Reports a changed colour mask (three lamp bits) to the shell as a one-byte colour code; an
// equal mask sends nothing, and a mask without a code is remembered but not sent.
void SetOuterLightColor(uint32_t mask);

// Test only: forgets the last mask, as at program start.
void ResetOuterLightColorForTest();
