// Self-checks of the ownership helpers, containers, streams, paths, globbing and the SAX reader:
// the library's own expectations of each component, run by the unit tests. Each prints nothing,
// leaves no state and answers true when all of its expectations hold.
#pragma once

#include <span>

namespace prj {

// The glob self-check's cases: pattern, text, flags and the expected result (0 match, 1 not).
struct GlobCheckCase {
    const char* pattern;
    const char* text;
    int flags;
    int result;
};
std::span<const GlobCheckCase> glob_check_cases();

bool any_self_check();
bool glob_self_check();
bool path_self_check();
bool function_self_check();
bool intrusive_ref_self_check();
bool linked_ptr_self_check();
bool sorted_map_self_check();
bool shared_ptr_self_check();
bool snstream_self_check();
bool sax_reader_self_check();

}  // namespace prj
