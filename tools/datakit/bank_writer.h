// Fixture writer for chunk-array banks ("VOCA"): builds a container with the framework's own
// builder into an arena buffer, for tests of anything that loads a bank.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

// A chunk {tag, data size, header size, 0} followed by the data; extra header bytes are zero.
std::vector<uint8_t> MakeChunk(const std::string& tag, const std::vector<uint8_t>& data,
                               uint32_t headerSize = 16);

// lists[k][i] is the chunk of entry i of list k; an empty vector is an empty entry.
using BankLists = std::vector<std::vector<std::vector<uint8_t>>>;

// A written (not relocated) bank in memory from VoMemAlloc, freed with the object.
class BankImage {
public:
    explicit BankImage(const BankLists& lists, const std::vector<uint8_t>& userHeader = {},
                       uint32_t alignment = 4);
    ~BankImage();
    BankImage(const BankImage&) = delete;
    BankImage& operator=(const BankImage&) = delete;

    uint8_t* data() const { return m_Data; }
    uint32_t size() const { return m_Size; }
    std::vector<uint8_t> bytes() const { return std::vector<uint8_t>(m_Data, m_Data + m_Size); }

private:
    uint8_t* m_Data = nullptr;
    uint32_t m_Size = 0;
};

}  // namespace testsupport
