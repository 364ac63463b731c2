// QmxSrpa reads an "SRPA" chunk: numbered arrays of 32-bit values that behaviours read and
// scripts change. One chunk at a time is the runtime's global parameter set.
//
// Body (little-endian words):
//   0            key count N
//   1 .. N       keys
//   N + 1        array count M
//   N + 2 ..     M array offsets from the start of the body (arena offsets once relocated)
//   arrays       each: element count K, then K 32-bit elements
// Header flags bit 0: the array offsets are relocated.
#pragma once

#include <cstdint>

#include "effect/core/qmx_base.h"

struct QmxChunkHeader;

class QmxSrpa : public QmxBase {
public:
    // For chunks the program built itself.
    explicit QmxSrpa(QmxChunkHeader* chunk);
    // For data from outside: `available` bytes from the chunk's start to its block's end. Counts
    // and array offsets are checked first; a damaged chunk fails the object untouched.
    QmxSrpa(QmxChunkHeader* chunk, uint64_t available);
    ~QmxSrpa() override = default;
    QmxSrpa(const QmxSrpa&) = delete;
    QmxSrpa& operator=(const QmxSrpa&) = delete;

    uint32_t GetKeyCount() const;
    uint32_t GetKey(uint32_t index) const;
    uint32_t GetArrayCount() const;
    // The array's element-count word, or null.
    const uint32_t* GetArray(uint32_t index) const;
    uint32_t GetLength(uint32_t array) const;
    int32_t GetInt(uint32_t array, uint32_t element, int32_t defaultValue) const;
    float GetFloat(uint32_t array, uint32_t element, float defaultValue) const;
    int32_t SetInt(uint32_t array, uint32_t element, int32_t value);
    int32_t SetFloat(uint32_t array, uint32_t element, float value);
    void Relocate();
    void Unrelocate();

private:
    void Open(QmxChunkHeader* chunk, uint64_t available, bool checked);
    bool Check() const;
    uint32_t* Element(uint32_t array, uint32_t element) const;

    QmxChunkHeader* m_Chunk = nullptr;
    uint32_t* m_Body = nullptr;
    uint32_t* m_Arrays = nullptr;  // word N + 1: the array count, then the offsets
};

// Replaces the global parameter set with one on the chunk: 1, or 0 (no set) when it fails.
int32_t QmxLoadSrpa(QmxChunkHeader* chunk);
int32_t QmxLoadSrpa(QmxChunkHeader* chunk, uint64_t available);
void QmxFreeSrpa();
QmxSrpa* QmxGetSrpa();
