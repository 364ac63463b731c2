// Runs the self-checks of the ownership helpers, containers, streams, paths, globbing and the SAX
// reader once during static initialisation, in the library's order. The results are dropped:
// start-up never stops or prints because of them, and each check works on its own data only.
#include "util/selfcheck/component_self_checks.h"

namespace prj {
namespace {

bool RunComponentSelfChecks() {
    any_self_check();
    glob_self_check();
    path_self_check();
    function_self_check();
    intrusive_ref_self_check();
    linked_ptr_self_check();
    sorted_map_self_check();
    shared_ptr_self_check();
    snstream_self_check();
    sax_reader_self_check();
    return true;
}

[[maybe_unused]] const bool g_ComponentSelfChecksRan = RunComponentSelfChecks();

}  // namespace
}  // namespace prj
