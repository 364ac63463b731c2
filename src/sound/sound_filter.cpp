/*
 * Decides whether a cue may sound again by comparing the current game frame with the frames stored
 * by OnPlayed, which the caller must report after each accepted play.
 */
#include "sound/sound_filter.h"

#include "game/game_mgr_services.h"

namespace {

// With 5 frames and a play at 100, frame 104 is refused and 105 allowed. A counter that has
// restarted below the stored frame also allows.
bool SoundFilterAllowsSince(uint64_t playedFrame, int32_t frames) {
    const uint64_t now = GmMgr_GetFrameCount();
    return now < playedFrame || now - playedFrame >= static_cast<uint64_t>(static_cast<int64_t>(frames));
}

}  // namespace

void SoundFilter_AtMostOnePerNFrame::OnPlayed() {
    m_LastPlayed = GmMgr_GetFrameCount();
}

bool SoundFilter_AtMostOnePerNFrame::IsAllowed() {
    return SoundFilterAllowsSince(m_LastPlayed, m_Frames);
}

// At least one slot is kept, because m_Position indexes the ring unchecked.
SoundFilter_AtMostMPerNFrame::SoundFilter_AtMostMPerNFrame(int32_t frames, int32_t count)
    : m_Ring(static_cast<size_t>(count > 0 ? count : 1), SOUND_FILTER_NEVER), m_Frames(frames) {}

void SoundFilter_AtMostMPerNFrame::Reset() {
    for (uint64_t& frame : m_Ring) frame = SOUND_FILTER_NEVER;
    m_Position = 0;
}

void SoundFilter_AtMostMPerNFrame::OnPlayed() {
    m_Ring[static_cast<size_t>(m_Position)] = GmMgr_GetFrameCount();
    m_Position = m_Position + 1 >= static_cast<int32_t>(m_Ring.size()) ? 0 : m_Position + 1;
}

bool SoundFilter_AtMostMPerNFrame::IsAllowed() {
    // With three slots and 10 frames, plays at 100, 102 and 104 bring the position back to 100, so
    // a fourth waits until 110.
    return SoundFilterAllowsSince(m_Ring[static_cast<size_t>(m_Position)], m_Frames);
}

int32_t SoundFilter_KeyOf(int32_t cueId) {
    return cueId == 0x6001E || cueId == 0x6001F || cueId == 0x60020 ? 0x6001E : cueId;
}
