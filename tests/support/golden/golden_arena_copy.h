// A copy of a hand-laid image in arena pages of its own, for readers whose relocated pointers are
// arena offsets. The image starts on a page boundary; freed with the object.
#pragma once

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "framework/memory/arena.h"

namespace testsupport {

class GoldenArenaCopy {
public:
    explicit GoldenArenaCopy(const std::vector<uint8_t>& bytes) : m_Size(bytes.size()) {
        arena::Init();
        m_Data = static_cast<uint8_t*>(arena::AllocatePages(bytes.empty() ? 1 : bytes.size()));
        if (m_Data == nullptr) throw std::runtime_error("no arena pages for a golden image");
        if (!bytes.empty()) std::memcpy(m_Data, bytes.data(), bytes.size());
    }
    ~GoldenArenaCopy() { arena::FreePages(m_Data); }
    GoldenArenaCopy(const GoldenArenaCopy&) = delete;
    GoldenArenaCopy& operator=(const GoldenArenaCopy&) = delete;

    uint8_t* data() const { return m_Data; }
    size_t size() const { return m_Size; }
    // The arena offset that a relocated pointer to image byte `at` holds.
    uint32_t OffsetAt(uint64_t at) const { return arena::OffsetOf(m_Data + at); }

private:
    uint8_t* m_Data = nullptr;
    size_t m_Size = 0;
};

}  // namespace testsupport
