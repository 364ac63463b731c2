// The library's debugger output sink: standard error on this host.
#pragma once

namespace prj {

void DebugOutput(const char* text);

}  // namespace prj
