/*
 * Passes a list of numbers to script procedures through numbered globals and a count.
 */
#include "support/enemy/soldier/ex_params.h"

#include <string>

#include "game/script_globals.h"

namespace testsupport {

void SetExParams(const std::vector<double>& values) {
    // Numbering starts at 1: {5, 7} sets EX_PARAM1 to 5, EX_PARAM2 to 7 and the count to 2.
    // Higher-numbered globals keep their old values.
    for (size_t i = 0; i < values.size(); ++i)
        SetScriptGlobalNumber(("EX_PARAM" + std::to_string(i + 1)).c_str(), values[i]);
    SetScriptGlobalNumber("EX_PARAM_NUM", static_cast<double>(values.size()));
}

}  // namespace testsupport
