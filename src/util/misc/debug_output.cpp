/*
 * Writes text to standard error without adding a newline; null is ignored.
 */
#include "util/misc/debug_output.h"

#include <cstdio>

namespace prj {

void DebugOutput(const char* text) {
    if (text != nullptr) std::fputs(text, stderr);
}

}  // namespace prj
