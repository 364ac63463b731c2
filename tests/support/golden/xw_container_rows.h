// Rows of a graphics-library container laid out by hand: pointer fields hold data-base offsets
// and are listed for relocation as they are laid; the relocation chunk and "XEND" close it.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "support/golden/byte_layout.h"

namespace testsupport {

inline constexpr uint64_t kXwDataBase = 24;

// Rows of a container: pointer fields hold data-base offsets and are listed for relocation.
struct ContainerRows {
    ByteLayout b;
    std::vector<uint32_t> relocations;

    void Ptr(uint64_t at, uint64_t target, uint32_t lowBits = 0) {
        b.U32(at, static_cast<uint32_t>(target - kXwDataBase));
        relocations.push_back(static_cast<uint32_t>(at - kXwDataBase) | lowBits);
    }
    // The info chunk, rows 0 to 23; its word 4 is not read.
    void Info(const char* tag, uint32_t chunks, uint32_t relocationAt, uint32_t word4 = 0) {
        b.Text(0, tag);
        b.U32(4, 16);
        b.U32(8, chunks);
        b.U32(12, static_cast<uint32_t>(kXwDataBase));
        b.U32(16, word4);
        b.U32(20, relocationAt);
    }
    // A data chunk's header: its size counts the bytes after the size word.
    void Chunk(uint64_t at, const char* tag, uint32_t size, uint64_t payloadAt) {
        b.Text(at + 0, tag);
        b.U32(at + 4, size);
        b.U32(at + 8, static_cast<uint32_t>(payloadAt - kXwDataBase));
    }
    void F32s(uint64_t at, std::initializer_list<float> values) {
        for (float v : values) {
            b.F32(at, v);
            at += 4;
        }
    }
    // The relocation chunk at `at` (its tag and word 3 are not read), then "XEND".
    void Relocation(uint64_t at, const char* tag, uint32_t word3) {
        b.Text(at + 0, tag);
        b.U32(at + 4, static_cast<uint32_t>(8 + 4 * relocations.size()));
        b.U32(at + 8, static_cast<uint32_t>(relocations.size()));
        b.U32(at + 12, word3);
        for (size_t i = 0; i < relocations.size(); ++i) b.U32(at + 16 + 4 * i, relocations[i]);
        const uint64_t end = at + 16 + 4 * relocations.size();
        b.Text(end + 0, "XEND");
        b.U32(end + 4, 8);
        b.U32(end + 8, 0);
        b.U32(end + 12, 0);
    }
};

}  // namespace testsupport
