/*
 * Makes single chunks and packs lists of them into a bank through VoChunkArray. The alignment, the
 * user header and all entries are given before the size is asked for, because the buffer is
 * allocated to exactly that size and then filled. A failed allocation, SetOutput or Write ends in
 * the same exception.
 */
#include "datakit/bank_writer.h"

#include <cstring>
#include <stdexcept>

#include "framework/chunk/vo_chunk_array_builder.h"
#include "framework/memory/vo_memory.h"

namespace testsupport {

std::vector<uint8_t> MakeChunk(const std::string& tag, const std::vector<uint8_t>& data,
                               uint32_t headerSize) {
    // The zero fill supplies the fourth header word and pads a short tag. Three data bytes behind
    // a 16-byte header give 19 bytes, with no tail padding.
    std::vector<uint8_t> chunk(headerSize + data.size(), 0);
    std::memcpy(chunk.data(), tag.data(), tag.size() < 4 ? tag.size() : 4);
    uint32_t dataSize = static_cast<uint32_t>(data.size());
    std::memcpy(chunk.data() + 4, &dataSize, 4);
    std::memcpy(chunk.data() + 8, &headerSize, 4);
    if (!data.empty()) std::memcpy(chunk.data() + headerSize, data.data(), data.size());
    return chunk;
}

BankImage::BankImage(const BankLists& lists, const std::vector<uint8_t>& userHeader, uint32_t alignment) {
    VoChunkArray builder;
    builder.SetAlignment(alignment);
    if (!userHeader.empty())
        builder.SetUserHeader(userHeader.data(), static_cast<uint32_t>(userHeader.size()));
    for (size_t k = 0; k < lists.size(); ++k) {
        for (const std::vector<uint8_t>& chunk : lists[k]) {
            // An empty entry is passed on as null, not skipped.
            const auto* header = chunk.empty() ? nullptr : reinterpret_cast<const VoChunk*>(chunk.data());
            builder.AddEntry(header, static_cast<uint32_t>(k));
        }
    }
    m_Size = builder.GetSize();
    m_Data = static_cast<uint8_t*>(VoMemAlloc(m_Size));
    if (m_Data == nullptr || !builder.SetOutput(m_Data) || !builder.Write())
        throw std::runtime_error("bank fixture could not be written");
}

BankImage::~BankImage() {
    VoMemFree(m_Data);
}

}  // namespace testsupport
