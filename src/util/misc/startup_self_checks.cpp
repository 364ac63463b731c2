// Runs the self-checks of the text and time components once during static initialisation. The
// results are dropped: start-up never stops or prints because of them. Every check works on its
// own data only, so it does not matter which other translation units are initialised yet.
#include "util/text/text_self_check.h"
#include "util/time/time_self_check.h"

namespace prj {
namespace {

bool RunStartupSelfChecks() {
    date_time_self_check();
    duration_self_check();
    number_parser_self_check();
    time_conversion_self_check();
    format_self_check();
    scan_self_check();
    wformat_self_check();
    wscan_self_check();
    utf_conversion_self_check();
    return true;
}

[[maybe_unused]] const bool g_StartupSelfChecksRan = RunStartupSelfChecks();

}  // namespace
}  // namespace prj
