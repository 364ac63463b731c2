/*
 * Tests a bank image in stages, from its size and container down to the texture tables and model
 * chunks, and stops at the first failure. The model walk is shared with the texture-name lookup,
 * which makes its own bounds tests and so does not rely on an earlier check. Offsets are summed in
 * 64 bits, so 32-bit values from the data do not wrap before they are compared with the size.
 */
#include "game/bank_image_check.h"

#include <cstring>

#include "framework/base/vo_debug.h"
#include "framework/chunk/vo_chunk.h"

namespace {

constexpr uint32_t kBankTagXzif = VoMakeTag("XZIF");
constexpr uint32_t kBankTagXztl = VoMakeTag("XZTL");
constexpr uint32_t kBankTagXend = VoMakeTag("XEND");

// Copies the word because it need not be aligned. The caller must already know that four bytes at
// this offset lie inside the data.
uint32_t BankWord(const uint8_t* p, uint64_t at) {
    uint32_t v;
    std::memcpy(&v, p + at, sizeof v);
    return v;
}

// Offset of the model's "XZTL" or "XEND" chunk; -1 when the walk leaves the data first.
int64_t BankModelWalk(const uint8_t* model, uint64_t size, uint32_t* tagOut) {
    uint64_t at = 0;
    while (at + 8 <= size) {
        const uint32_t tag = BankWord(model, at);
        if (tag == kBankTagXztl || tag == kBankTagXend) {
            // The chunk's first 16 bytes must be present, because BankModel_GetTextureName reads
            // the word at offset 8 without another test.
            if (at + 16 > size) return -1;
            *tagOut = tag;
            return static_cast<int64_t>(at);
        }
        // A chunk at 0 with size 24 leads to offset 32. Each step moves at least 8 bytes, so the
        // walk ends, and a size that points past the data fails the loop test.
        at += uint64_t{BankWord(model, at + 4)} + 8;
    }
    return -1;
}

}  // namespace

int32_t BankImage_Check(const void* image, uint64_t size, const char* bankName) {
    if (image == nullptr || size < 16) {
        VoPrintError("bank %s: file of %llu bytes is not a bank", bankName, static_cast<unsigned long long>(size));
        return 0;
    }
    if (!VoChunkArrayValidate(image, size)) {
        VoPrintError("bank %s: damaged container", bankName);
        return 0;
    }
    // The container check placed every entry's header and payload inside the image.
    const uint32_t lists = VoChunkArrayGetListCount(image);
    // Numbers the entries across all lists, null ones included, so a message gives the position in
    // the whole bank.
    uint32_t number = 0;
    for (uint32_t list = 0; list < lists; ++list) {
        const uint32_t count = VoChunkArrayGetEntryCount(image, list);
        for (uint32_t i = 0; i < count; ++i, ++number) {
            const VoChunk* entry = VoChunkArrayGetEntry(image, list, i);
            if (entry == nullptr) continue;
            const auto* payload = reinterpret_cast<const uint8_t*>(entry) + entry->headerSize;
            const uint64_t payloadSize = entry->dataSize;
            if (entry->tag == BANK_TAG_KTTB) {
                // A table is a count word followed by one word per reference: a count of 3 needs 4
                // + 3 * 4 = 16 bytes. A payload too short for the count itself needs 4 and so
                // fails.
                const uint64_t need = payloadSize >= 4 ? 4 + uint64_t{BankWord(payload, 0)} * 4 : 4;
                if (need > payloadSize) {
                    VoPrintError("bank %s: texture table %u counts more references than its %llu bytes hold",
                                 bankName, number, static_cast<unsigned long long>(payloadSize));
                    return 0;
                }
            } else if (entry->tag == BANK_TAG_KMDL || entry->tag == BANK_TAG_VMDL) {
                uint32_t tag = 0;
                if (BankModelWalk(payload, payloadSize, &tag) < 0) {
                    VoPrintError("bank %s: model %u has no texture-list or end chunk inside its data", bankName,
                                 number);
                    return 0;
                }
            }
        }
    }
    return 1;
}

std::string BankModel_GetTextureName(const void* model, uint32_t size, uint32_t position) {
    const auto* p = static_cast<const uint8_t*>(model);
    uint32_t tag = 0;
    const int64_t at = p != nullptr ? BankModelWalk(p, size, &tag) : -1;
    // A walk that ends at "XEND" means the model has no texture list.
    if (at < 0 || tag != kBankTagXztl || size < 16 || BankWord(p, 0) != kBankTagXzif) return "?";
    const uint64_t base = BankWord(p, 12);
    const uint64_t list = base + BankWord(p, static_cast<uint64_t>(at) + 8);
    if (list + 8 > size) return "?";
    if (position >= BankWord(p, list)) return "?";
    const uint64_t entry = base + BankWord(p, list + 4) + uint64_t{position} * 20;
    // The count was not compared with the size, so a position below it can still point outside the
    // data.
    if (entry + 20 > size) return "?";
    const uint64_t name = base + BankWord(p, entry + 4);
    if (name >= size) return "?";
    // The terminator must lie inside the model data, or building the string would read past its
    // end.
    const void* end = std::memchr(p + name, 0, size - name);
    if (end == nullptr) return "?";
    return std::string(reinterpret_cast<const char*>(p + name));
}
