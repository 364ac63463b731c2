/*
 * Keeps handler records in a small hash table keyed by chunk tag and runs the matching handler on
 * one chunk or along a chain. The public initialise, release and clear methods differ only in the
 * member pointer they pass: the single forms go to Call, the chain forms to CallChain, which uses
 * Call for each chunk before the end chunk. Handlers receive the utility itself, so a container's
 * handler can pass the same registry on to the chunks inside it.
 */
#include "framework/chunk/vo_chunk_utility.h"

#include <cstdio>

#include "framework/chunk/vo_chunk_bytes.h"

using namespace vochunk;

namespace {

int32_t RelocateNested(VoChunk* chunk, VoChunkUtility* utility, uint32_t, uint32_t) {
    return VoChunkArrayRelocate(chunk, utility);
}
int32_t ReleaseNested(VoChunk* chunk, VoChunkUtility* utility, uint32_t, uint32_t) {
    return VoChunkArrayRelease(chunk, utility);
}
int32_t UnrelocateNested(VoChunk* chunk, VoChunkUtility* utility, uint32_t, uint32_t) {
    return VoChunkArrayUnrelocate(chunk, utility);
}

}  // namespace

// The constructor does not add this record, so nested containers are handled only after a caller
// passes it to Register.
const VoChunkRegistration g_VoChunkArrayRegistration = {VoChunkTagKey("VOCA"), RelocateNested, ReleaseNested,
                                                        UnrelocateNested};

VoChunkUtility::VoChunkUtility() {
    VoChunkRegistration end{VoChunkTagKey("EOFC"), nullptr, nullptr, nullptr};
    Register(&end);
}

int32_t VoChunkUtility::Register(const VoChunkRegistration* registration) {
    if (registration == nullptr) return 0;
    // The remainder picks the bucket: "EOFC" is 0x454F4643, which leaves 0, and "VOCA" is
    // 0x564F4341, which leaves 2.
    m_Buckets[registration->tagKey % kBucketCount].push_back(*registration);
    return 1;
}

// Removes only the first match. If a tag was registered twice, the later record stays and becomes
// the one Find returns.
int32_t VoChunkUtility::Unregister(uint32_t tagKey) {
    auto& bucket = m_Buckets[tagKey % kBucketCount];
    for (auto it = bucket.begin(); it != bucket.end(); ++it) {
        if (it->tagKey == tagKey) {
            bucket.erase(it);
            return 1;
        }
    }
    return 0;
}

// With duplicate tags the oldest record wins, because Register appends. The pointer refers into a
// bucket's vector, so don't keep it across a Register or Unregister.
const VoChunkRegistration* VoChunkUtility::Find(uint32_t tagKey) const {
    for (const auto& bucket : m_Buckets)
        for (const VoChunkRegistration& record : bucket)
            if (record.tagKey == tagKey) return &record;
    return nullptr;
}

int32_t VoChunkUtility::Call(Slot slot, VoChunk* chunk, uint32_t valueA, uint32_t valueB) {
    if (chunk == nullptr) return 0;
    const VoChunkRegistration* record = Find(VoChunkGetTagKey(chunk));
    // The handler's own result is dropped; a tag without a record, or with an empty slot, is
    // skipped and still gives 1.
    if (record != nullptr && record->*slot != nullptr) (record->*slot)(chunk, this, valueA, valueB);
    return 1;
}

int32_t VoChunkUtility::CallChain(Slot slot, VoChunk* chain, uint32_t valueA, uint32_t valueB,
                                  size_t bufferSize) {
    if (chain == nullptr) return 0;
    // The callback's false keeps the walk going. The result is 1 for any non-null chain, whatever
    // the handlers returned.
    WalkChain(chain, bufferSize, [&](uint8_t* chunk, uint64_t) {
        if (Load32(chunk) != VO_CHUNK_TAG_EOFC) Call(slot, reinterpret_cast<VoChunk*>(chunk), valueA, valueB);
        return false;
    });
    return 1;
}

int32_t VoChunkUtility::Initialize(VoChunk* chunk, uint32_t valueA, uint32_t valueB) {
    return Call(&VoChunkRegistration::initializer, chunk, valueA, valueB);
}

int32_t VoChunkUtility::Release(VoChunk* chunk, uint32_t valueA, uint32_t valueB) {
    return Call(&VoChunkRegistration::releaser, chunk, valueA, valueB);
}

int32_t VoChunkUtility::ClearAddressInfo(VoChunk* chunk, uint32_t valueA, uint32_t valueB) {
    return Call(&VoChunkRegistration::clearAddressInfo, chunk, valueA, valueB);
}

int32_t VoChunkUtility::InitializeChain(VoChunk* chain, uint32_t valueA, uint32_t valueB, size_t bufferSize) {
    return CallChain(&VoChunkRegistration::initializer, chain, valueA, valueB, bufferSize);
}

int32_t VoChunkUtility::ReleaseChain(VoChunk* chain, uint32_t valueA, uint32_t valueB, size_t bufferSize) {
    return CallChain(&VoChunkRegistration::releaser, chain, valueA, valueB, bufferSize);
}

int32_t VoChunkUtility::ClearAddressInfoChain(VoChunk* chain, uint32_t valueA, uint32_t valueB,
                                              size_t bufferSize) {
    return CallChain(&VoChunkRegistration::clearAddressInfo, chain, valueA, valueB, bufferSize);
}

uint32_t VoChunkUtility::ChainSize(const VoChunk* chain, size_t bufferSize) {
    uint64_t size = 0;
    bool ended = WalkChain(chain, bufferSize, [&](uint8_t*, uint64_t walked) {
        // Each visit overwrites size with the running total, so the last one remains. The 64-bit
        // total lets a chain above 0xFFFFFFFF bytes be reported as 0 instead of wrapping.
        size = walked;
        return false;
    });
    return ended && size <= 0xFFFFFFFFu ? static_cast<uint32_t>(size) : 0;
}

VoChunk* VoChunkUtility::NextChunk(const VoChunk* chunk) {
    // The end chunk is tested first, since nothing may be read behind it. No buffer size is taken
    // here, so the caller must know that the chain is complete.
    if (chunk == nullptr || Load32(chunk) == VO_CHUNK_TAG_EOFC) return nullptr;
    return VoChunkNext(chunk);
}

void VoChunkUtility::Dump() const {
    std::printf("//***** VoChunkUtility Debug Informations. *****//\n");
    for (int b = 0; b < kBucketCount; ++b) {
        std::printf("Hash list No.%d\n", b);
        for (const VoChunkRegistration& record : m_Buckets[b]) {
            // The key holds the first tag character in its top byte, so shifting by 24, 16, 8 and
            // 0 prints 0x564F4341 as VOCA.
            uint32_t key = record.tagKey;
            std::printf("\tTag         : %c%c%c%c\n", static_cast<char>(key >> 24),
                        static_cast<char>(key >> 16), static_cast<char>(key >> 8), static_cast<char>(key));
            std::printf("\tInitializer : %s\n", record.initializer != nullptr ? "Exist" : "Not found");
            std::printf("\tReleaser    : %s\n", record.releaser != nullptr ? "Exist" : "Not found");
            std::printf("\tClrAdrInfo  : %s\n", record.clearAddressInfo != nullptr ? "Exist" : "Not found");
        }
    }
    std::fflush(stdout);
}
