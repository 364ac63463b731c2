/*
 * Validates and reads message bundles directly from their bytes, without building an index.
 * MlBundleCheck needs to accept a bundle first, because the count and entry readers take no size
 * and trust the header and offsets they find. The text reader works out where an entry ends by
 * comparing it with the other offsets.
 */
#include "framework/text/ml_bundle.h"

#include <cstring>

#include "framework/base/vo_debug.h"

namespace {

constexpr uint64_t kMlBundleTableStart = 20;

// Copies the bytes because the offset need not be aligned for a 32-bit read.
uint32_t MlBundleWord(const uint8_t* bytes, uint64_t offset) {
    uint32_t value;
    std::memcpy(&value, bytes + offset, sizeof(value));
    return value;
}

bool MlBundleHasMagic(const uint8_t* bytes) {
    return bytes != nullptr && std::memcmp(bytes, "MBUN", 4) == 0;
}

}  // namespace

bool MlBundleCheck(const void* bundle, uint64_t size) {
    const uint8_t* bytes = static_cast<const uint8_t*>(bundle);
    if (bytes == nullptr || size < kMlBundleTableStart || !MlBundleHasMagic(bytes)) {
        VoPrintWarning("MlBundle: not a message bundle (%llu bytes).\n", static_cast<unsigned long long>(size));
        return false;
    }
    uint64_t count = MlBundleWord(bytes, 16);
    // Computed in 64 bits, so a huge count cannot wrap around: 3 entries put the data at 20 + 12 =
    // 32.
    uint64_t dataStart = kMlBundleTableStart + 4 * count;
    if (count > INT32_MAX || dataStart > size) {
        VoPrintWarning("MlBundle: %llu entries do not fit in %llu bytes.\n", static_cast<unsigned long long>(count),
                       static_cast<unsigned long long>(size));
        return false;
    }
    for (uint64_t i = 0; i < count; ++i) {
        uint64_t start = dataStart + MlBundleWord(bytes, kMlBundleTableStart + 4 * i);
        uint16_t unit = 0;
        // The range test runs first, so the mark is copied only when both its bytes lie inside the
        // bundle.
        if (start + 2 > size || (std::memcpy(&unit, bytes + start, 2), unit) != 0xFEFF) {
            VoPrintWarning("MlBundle: entry %llu lies outside the bundle or has no mark.\n",
                           static_cast<unsigned long long>(i));
            return false;
        }
    }
    return true;
}

int32_t MlBundleCount(const void* bundle) {
    const uint8_t* bytes = static_cast<const uint8_t*>(bundle);
    if (!MlBundleHasMagic(bytes)) return 0;
    return static_cast<int32_t>(MlBundleWord(bytes, 16));
}

const char16_t* MlBundleEntry(const void* bundle, int32_t index) {
    const uint8_t* bytes = static_cast<const uint8_t*>(bundle);
    if (!MlBundleHasMagic(bytes)) return nullptr;
    uint32_t count = MlBundleWord(bytes, 16);
    // Negative indexes are refused before the cast, which would turn them into large unsigned
    // values.
    if (index < 0 || static_cast<uint32_t>(index) >= count) return nullptr;
    uint64_t offset = MlBundleWord(bytes, kMlBundleTableStart + 4 * static_cast<uint64_t>(index));
    return reinterpret_cast<const char16_t*>(bytes + kMlBundleTableStart + 4 * static_cast<uint64_t>(count) + offset);
}

std::u16string MlBundleEntryText(const void* bundle, uint64_t size, int32_t index) {
    const uint8_t* bytes = static_cast<const uint8_t*>(bundle);
    // The size is tested before MlBundleCount reads the header.
    if (bytes == nullptr || size < kMlBundleTableStart || index < 0 || index >= MlBundleCount(bundle))
        return {};
    const uint64_t count = MlBundleWord(bytes, 16);
    const uint64_t dataStart = kMlBundleTableStart + 4 * count;
    if (dataStart > size) return {};
    const uint64_t start =
        dataStart + MlBundleWord(bytes, kMlBundleTableStart + 4 * static_cast<uint64_t>(index));
    uint64_t end = size;
    // Offsets may be in any order, so all are scanned for the nearest start after this one. With
    // starts 28 and 34 in 40 bytes, entry 0 ends at 34 and entry 1 at 40; entries sharing a start
    // do not cut each other off.
    for (uint64_t i = 0; i < count; ++i) {
        const uint64_t other = dataStart + MlBundleWord(bytes, kMlBundleTableStart + 4 * i);
        if (other > start && other < end) end = other;
    }
    std::u16string text;
    // An odd byte left before the end is ignored, and a start at or past the end gives an empty
    // string.
    for (uint64_t at = start; at + 2 <= end; at += 2) {
        char16_t unit;
        std::memcpy(&unit, bytes + at, 2);
        if (unit == 0) break;
        text.push_back(unit);
    }
    return text;
}
