// VoBase: the header every framework object starts with — a four-character life tag and a flags
// word whose top three bits report readiness, construction failure and a pending operation.
#pragma once

#include <cstdint>

// A tag word whose bytes spell the four characters in memory order ("BASE" -> 0x45534142).
constexpr uint32_t VoMakeTag(const char (&text)[5]) {
    return static_cast<uint32_t>(static_cast<unsigned char>(text[0])) |
           static_cast<uint32_t>(static_cast<unsigned char>(text[1])) << 8 |
           static_cast<uint32_t>(static_cast<unsigned char>(text[2])) << 16 |
           static_cast<uint32_t>(static_cast<unsigned char>(text[3])) << 24;
}

inline constexpr uint32_t VO_TAG_BASE = VoMakeTag("BASE");
inline constexpr uint32_t VO_TAG_DEAD = VoMakeTag("DEAD");
static_assert(VO_TAG_BASE == 0x45534142u);
static_assert(VO_TAG_DEAD == 0x44414544u);

inline constexpr uint32_t VO_FLAG_READY = 0x20000000u;
inline constexpr uint32_t VO_FLAG_FAILED = 0x40000000u;
inline constexpr uint32_t VO_FLAG_BUSY = 0x80000000u;

class VoBase {
public:
    VoBase();
    virtual ~VoBase();
    VoBase(const VoBase&) = delete;
    VoBase& operator=(const VoBase&) = delete;

    // The deleting destructor.
    void DeleteThis() { delete this; }

    uint32_t GetTag() const { return m_Tag; }
    void SetTag(uint32_t tag) { m_Tag = tag; }
    uint32_t GetFlags() const { return m_Flags; }
    void SetFlags(uint32_t flags) { m_Flags = flags; }
    void AddFlags(uint32_t mask) { m_Flags |= mask; }
    void ClearFlags(uint32_t mask) { m_Flags &= ~mask; }
    bool IsReady() const { return (m_Flags & VO_FLAG_READY) != 0; }
    bool IsFailed() const { return (m_Flags & VO_FLAG_FAILED) != 0; }
    bool IsBusy() const { return (m_Flags & VO_FLAG_BUSY) != 0; }

protected:
    uint32_t m_Tag;
    uint32_t m_Flags;
    int32_t m_LastError;  // the file back ends keep their last error code here
    int32_t m_Reserved;
};

// The tag as a big-endian number: its four characters read left to right ("BASE" -> 0x42415345).
uint32_t VoGetTagValue(const VoBase* object);
