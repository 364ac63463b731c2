// A sound-effect bank around a sheet block: entry 0 of list 0 is a chunk whose data is the block.
// Header-only because it needs the framework's bank writer, which the kit's own tests do not link.
#pragma once

#include <vector>

#include "datakit/bank_writer.h"

namespace testsupport {

inline BankLists CueSheetBankLists(const std::vector<uint8_t>& block) {
    return {{MakeChunk("SEPK", block)}};
}

}  // namespace testsupport
