// QmxStpa reads an "STPA" parameter table in place: records of 32-bit values followed by two
// texts. Preparing the chunk (once, marked in its flags) turns the record offsets into arena
// offsets and, when the chunk says its texts are stored transformed, restores them in place.
//
// Body (little-endian words):
//   0      record count N
//   4      N record offsets from the start of the body (arena offsets once prepared)
//   ...    records: u32 value count n, n values (int32 or float), text 1 NUL-terminated, one or
//          more zero bytes, text 2 NUL-terminated
// Header: flags bit 0 = prepared; transform bit 0 = texts stored transformed (every byte raised
// by QMX_STPA_TEXT_SHIFT).
#pragma once

#include <cstdint>

#include "effect/core/qmx_base.h"

struct QmxChunkHeader;

// 0xFF is no text byte in ASCII or Shift-JIS, so no shifted byte becomes a terminator.
inline constexpr uint8_t QMX_STPA_TEXT_SHIFT = 1;

class QmxStpa : public QmxBase {
public:
    // For chunks the program built itself.
    explicit QmxStpa(QmxChunkHeader* chunk);
    // For data from outside: `available` bytes from the chunk's start to its block's end. Every
    // count, offset and text is checked first; a damaged chunk fails the object untouched.
    QmxStpa(QmxChunkHeader* chunk, uint64_t available);
    ~QmxStpa() override = default;
    QmxStpa(const QmxStpa&) = delete;
    QmxStpa& operator=(const QmxStpa&) = delete;

    uint32_t GetRecordCount() const;
    const uint8_t* GetRecord(uint32_t index) const;
    uint32_t GetValueCount(uint32_t index) const;
    int32_t GetInt(uint32_t index, uint32_t value, int32_t defaultValue) const;
    float GetFloat(uint32_t index, uint32_t value, float defaultValue) const;
    int32_t SetInt(uint32_t index, uint32_t value, int32_t newValue);
    int32_t SetFloat(uint32_t index, uint32_t value, float newValue);
    const char* GetText(uint32_t index) const;
    const char* GetText2(uint32_t index) const;

private:
    void Open(QmxChunkHeader* chunk, uint64_t available, bool checked);
    bool Check() const;
    void Prepare();
    uint8_t* ValueSlot(uint32_t index, uint32_t value) const;
    const uint8_t* BodyEnd() const;

    QmxChunkHeader* m_Chunk = nullptr;
    uint8_t* m_Body = nullptr;
};
