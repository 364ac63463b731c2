// Fixture writer for message bundles ("MBUN"): each entry gets the byte-order mark and a
// terminator. `gap` bytes of padding go before every entry, so entries can sit at odd offsets.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

std::vector<uint8_t> MakeMbun(const std::vector<std::u16string>& entries, uint32_t gap = 0);

}  // namespace testsupport
