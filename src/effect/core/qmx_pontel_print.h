// Log lines to the authoring tool over the tool link.
#pragma once

#include <cstdint>

// Nothing without an environment or without a tool link; otherwise the formatted text (cut to
// the 1028-byte line buffer) goes out as one log-line message. Returns the link's send result.
int32_t QmxPontelPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
