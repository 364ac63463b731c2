// Message bundles ("MBUN"), read in place:
//
// | offset            | size      | field                                              |
// |-------------------|-----------|----------------------------------------------------|
// | 0                 | 4         | magic "MBUN"                                       |
// | 4                 | 12        | not read                                           |
// | 16                | 4         | u32 entry count                                    |
// | 20                | 4 x count | u32 offset of each entry, from 20 + 4 x count      |
// | 20 + 4 x count    | ...       | entries: 16-bit strings starting with 0xFEFF               |
//
// Entries sit at any offset and in any order, so their units are read with memcpy. An entry ends
// at its first 0 unit or where the next entry (by position) or the bundle begins or ends, so
// entries need no terminator.
#pragma once

#include <cstdint>
#include <string>

// Checks a bundle of `size` bytes before it is used: the magic, the offset table within the
// size, and every entry starting with the mark inside the size. Prints why and returns false for
// a damaged bundle.
bool MlBundleCheck(const void* bundle, uint64_t size);
// The entry count; 0 when the magic is not "MBUN".
int32_t MlBundleCount(const void* bundle);
// Entry index; null when the magic is not "MBUN" or index is not below the count. The entry may
// lack a terminator: read it with MlBundleEntryText unless the bundle is known to end each one.
const char16_t* MlBundleEntry(const void* bundle, int32_t index);
// Entry index of a checked bundle of `size` bytes, mark included, up to where it ends (above);
// empty when there is no such entry.
std::u16string MlBundleEntryText(const void* bundle, uint64_t size, int32_t index);

// Aliases of the names other pieces use.
inline int32_t MlStringTable_GetCount(const void* bundle) { return MlBundleCount(bundle); }
inline const char16_t* MlStringTable_GetString(const void* bundle, int32_t index) {
    return MlBundleEntry(bundle, index);
}
