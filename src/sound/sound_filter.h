// Repeat filters: per cue, whether a sound effect may play now, counted in game frames
// (GmMgr_GetFrameCount). Frames are compared unsigned, so the all-ones "never played" mark always
// allows a play.
#pragma once

#include <cstdint>
#include <vector>

inline constexpr uint64_t SOUND_FILTER_NEVER = ~uint64_t{0};

class SoundFilter {
public:
    virtual ~SoundFilter() = default;
    virtual void Reset() = 0;
    virtual void OnPlayed() = 0;
    virtual bool IsAllowed() = 0;
};

class SoundFilter_AtMostOnePerNFrame : public SoundFilter {
public:
    explicit SoundFilter_AtMostOnePerNFrame(int32_t frames) : m_Frames(frames) {}
    void Reset() override { m_LastPlayed = SOUND_FILTER_NEVER; }
    void OnPlayed() override;
    bool IsAllowed() override;

private:
    uint64_t m_LastPlayed = SOUND_FILTER_NEVER;
    int32_t m_Frames;
};

class SoundFilter_AtMostMPerNFrame : public SoundFilter {
public:
    SoundFilter_AtMostMPerNFrame(int32_t frames, int32_t count);
    void Reset() override;
    void OnPlayed() override;
    bool IsAllowed() override;

private:
    std::vector<uint64_t> m_Ring;  // M play frames; m_Position is the next written and the oldest
    int32_t m_Position = 0;
    int32_t m_Frames;
};

// The filter key of a cue: 0x6001E, 0x6001F and 0x60020 share one filter.
int32_t SoundFilter_KeyOf(int32_t cueId);
