// VoChunkUtility: a registry of per-tag chunk handlers (initialise, release, clear address
// information) that relocation and chain walks call for the chunks they meet.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/base/vo_base.h"
#include "framework/chunk/vo_chunk.h"

using VoChunkHandler = int32_t (*)(VoChunk* chunk, VoChunkUtility* utility, uint32_t valueA, uint32_t valueB);

struct VoChunkRegistration {
    uint32_t tagKey;  // the tag read as a big-endian number (VoChunkTagKey)
    VoChunkHandler initializer;
    VoChunkHandler releaser;
    VoChunkHandler clearAddressInfo;
};

// Containers inside containers: relocate, release and un-relocate as the three handlers.
extern const VoChunkRegistration g_VoChunkArrayRegistration;

class VoChunkUtility : public VoBase {
public:
    static constexpr int kBucketCount = 5;

    // Registers the end chunk "EOFC" with no handlers.
    VoChunkUtility();

    // Appends a copy at the end of its bucket (no duplicate check); 0 for null.
    int32_t Register(const VoChunkRegistration* registration);
    int32_t Unregister(uint32_t tagKey);
    const VoChunkRegistration* Find(uint32_t tagKey) const;

    // Call the chunk's handler when one is registered; 0 for a null chunk, else 1.
    int32_t Initialize(VoChunk* chunk, uint32_t valueA, uint32_t valueB);
    int32_t Release(VoChunk* chunk, uint32_t valueA, uint32_t valueB);
    int32_t ClearAddressInfo(VoChunk* chunk, uint32_t valueA, uint32_t valueB);
    // The same for every chunk of a chain before its end chunk (or the buffer's end).
    int32_t InitializeChain(VoChunk* chain, uint32_t valueA, uint32_t valueB,
                            size_t bufferSize = VO_CHUNK_UNBOUNDED);
    int32_t ReleaseChain(VoChunk* chain, uint32_t valueA, uint32_t valueB,
                         size_t bufferSize = VO_CHUNK_UNBOUNDED);
    int32_t ClearAddressInfoChain(VoChunk* chain, uint32_t valueA, uint32_t valueB,
                                  size_t bufferSize = VO_CHUNK_UNBOUNDED);

    // Bytes of all chunks including the end chunk; 0 when the chain has no end chunk within the
    // buffer.
    static uint32_t ChainSize(const VoChunk* chain, size_t bufferSize = VO_CHUNK_UNBOUNDED);
    // The next chunk, or null after the end chunk.
    static VoChunk* NextChunk(const VoChunk* chunk);

    void Dump() const;

private:
    using Slot = VoChunkHandler VoChunkRegistration::*;
    int32_t Call(Slot slot, VoChunk* chunk, uint32_t valueA, uint32_t valueB);
    int32_t CallChain(Slot slot, VoChunk* chain, uint32_t valueA, uint32_t valueB, size_t bufferSize);

    std::vector<VoChunkRegistration> m_Buckets[kBucketCount];
};
