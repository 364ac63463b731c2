// The values of fs/script/event.lua that the lever and combo event tests start from: judge ranges,
// block speeds, pattern counts, the mark's tail and the combo bar.
#pragma once

#include <string>

namespace testsupport {

std::string EventTuning();

}  // namespace testsupport
