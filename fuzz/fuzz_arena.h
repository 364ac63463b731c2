// Inputs for readers that need arena memory (their files hold 32-bit offsets): a copy in a heap
// block with the bytes behind it poisoned, so that a read past the input's end is reported under
// AddressSanitizer even where the block's alignment slack or the next block's header would
// otherwise be readable.
#pragma once

#include <cstddef>
#include <cstdint>

// arena::Init once; false when the arena cannot be reserved.
bool FuzzArenaReady();

class FuzzArenaCopy {
public:
    FuzzArenaCopy(const uint8_t* data, size_t size, uint32_t alignment = 16);
    ~FuzzArenaCopy();
    FuzzArenaCopy(const FuzzArenaCopy&) = delete;
    FuzzArenaCopy& operator=(const FuzzArenaCopy&) = delete;

    bool ok() const { return m_Block != nullptr; }
    uint8_t* data() const { return m_Block; }
    size_t size() const { return m_Size; }

private:
    uint8_t* m_Block = nullptr;
    size_t m_Size = 0;
};
