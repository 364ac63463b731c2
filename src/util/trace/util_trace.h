// The utility library's trace print. This system keeps it silent: it prints nothing.
#pragma once

namespace prj {

[[gnu::format(printf, 1, 2)]] inline void UtilTrace(const char* /*format*/, ...) {}

}  // namespace prj
