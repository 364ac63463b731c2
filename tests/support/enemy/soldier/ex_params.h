// The script's procedure arguments as the forms read them: EX_PARAM1.. and EX_PARAM_NUM.
#pragma once

#include <vector>

namespace testsupport {

void SetExParams(const std::vector<double>& values);

}  // namespace testsupport
