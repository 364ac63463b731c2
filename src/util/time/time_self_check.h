// The time components' self-checks. The library runs each once during static initialisation and
// drops the result (they print nothing and leave no state); each answers true when all of its
// expectations hold.
#pragma once

namespace prj {

bool date_time_self_check();
bool duration_self_check();
bool time_conversion_self_check();  // UTC calendar records and seconds since 1970

}  // namespace prj
