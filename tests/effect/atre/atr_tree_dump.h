// A one-line text of an attribute tree (names, flags, typed attributes and data, children), for
// comparing trees in tests.
#pragma once

#include <string>

class AtrNode;

namespace testsupport {

std::string DumpAtrTree(AtrNode* node);

}  // namespace testsupport
