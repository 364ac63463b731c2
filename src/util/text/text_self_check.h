// The text components' self-checks. The library runs each once during static initialisation and
// drops the result (they print nothing and leave no state); each answers true when all of its
// expectations hold.
#pragma once

namespace prj {

bool format_self_check();   // narrow formatter
bool wformat_self_check();  // 16-bit formatter
bool scan_self_check();
bool wscan_self_check();
bool utf_conversion_self_check();
// 8-bit and 16-bit integer, then floating-point parsers; each times itself.
bool number_parser_self_check();

}  // namespace prj
