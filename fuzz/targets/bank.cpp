// Chunk-array banks ("VOCA"): the checked relocation the loaders use, then a walk over every
// entry (nested banks included) that touches each accepted chunk's bytes; a refused bank must be
// byte for byte the input.
#include <cstring>
#include <vector>

#include "datakit/bank_writer.h"
#include "framework/chunk/vo_chunk.h"
#include "framework/chunk/vo_chunk_utility.h"
#include "fuzz_arena.h"
#include "fuzz_target.h"

namespace fuzz_bank {

using testsupport::BankImage;
using testsupport::MakeChunk;

std::vector<FuzzSeed> Seeds() {
    BankImage leaf({{MakeChunk("LEAF", {9, 8, 7})}, {}, {{}, MakeChunk("TAIL", {1})}});
    BankImage middle({{MakeChunk("MIDL", {}), leaf.bytes()}});
    BankImage bank({{MakeChunk("AAAA", {1, 2, 3, 4}), {}, middle.bytes()},
                    {},
                    {MakeChunk("LONG", {5, 6}, 32), MakeChunk("BBBB", {1, 2, 3, 4, 5, 6, 7}), leaf.bytes()}},
                   {0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF});
    BankImage single({{MakeChunk("ONLY", {1, 2, 3, 4, 5, 6, 7, 8})}});
    // Lists long enough that entry words are checked several at a time, with a container and an
    // empty entry among them.
    std::vector<std::vector<uint8_t>> run;
    for (uint8_t i = 0; i < 11; ++i) run.push_back(MakeChunk("RUNS", std::vector<uint8_t>(i % 5, i)));
    run[6] = {};
    run[9] = leaf.bytes();
    BankImage runs({run, {MakeChunk("NEXT", {1}), MakeChunk("NEXT", {2}), {}, MakeChunk("NEXT", {})}});
    return {{"nested.bin", bank.bytes()}, {"single.bin", single.bytes()}, {"leaf.bin", leaf.bytes()},
            {"runs.bin", runs.bytes()}};
}

uint32_t Walk(const void* container, int depth) {
    uint32_t sum = 0;
    if (depth > 16) return sum;
    const uint32_t lists = VoChunkArrayGetListCount(container);
    for (uint32_t k = 0; k < lists; ++k) {
        const uint32_t count = VoChunkArrayGetEntryCount(container, k);
        for (uint32_t i = 0; i < count; ++i) {
            const VoChunk* chunk = VoChunkArrayGetEntry(container, k, i);
            if (chunk == nullptr) continue;
            const auto* bytes = reinterpret_cast<const uint8_t*>(chunk);
            const uint64_t length = uint64_t{chunk->headerSize} + chunk->dataSize;
            for (uint64_t b = 0; b < length; ++b) sum += bytes[b];
            if (chunk->tag == VO_CHUNK_TAG_VOCA) sum += Walk(chunk, depth + 1);
        }
    }
    return sum;
}

void Run(const uint8_t* data, size_t size) {
    FuzzArenaCopy image(data, size, 4);
    if (!image.ok() || size == 0) return;
    VoChunkUtility utility;
    utility.Register(&g_VoChunkArrayRegistration);
    if (VoChunkArrayRelocateChecked(image.data(), size, &utility)) {
        volatile uint32_t sink = Walk(image.data(), 0);
        (void)sink;
    } else if (std::memcmp(image.data(), data, size) != 0) {
        __builtin_trap();  // a refused bank must be left as it came
    }
}

}  // namespace fuzz_bank

VO_FUZZ_TARGET(bank)
