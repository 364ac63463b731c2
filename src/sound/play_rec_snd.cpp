/*
 * Loads recorded sound events into memory and sends those of a given frame to the sound manager.
 * The holder passes each frame to its two players; each one asks the shared base for that frame's
 * record and plays the events in it. The base checks the whole record range once at load, so
 * taking a frame needs only a comparison with the last frame. Until a load succeeds, playing a
 * frame does nothing.
 */
#include "sound/play_rec_snd.h"

#include <algorithm>
#include <cstring>

#include "framework/base/vo_debug.h"
#include "framework/file/vo_file.h"
#include "sound/sound_mgr.h"

namespace {

constexpr uint64_t kPlayRecHeaderSize = 12;

// Copies bytes instead of casting the pointer, because the record offset comes from the file and
// need not be aligned.
template <typename T>
T PlayRecRead(const uint8_t* at) {
    T value;
    std::memcpy(&value, at, sizeof(T));
    return value;
}

// The byte is signed and clamped to the four slots a record has: 0xFF reads as -1 and gives 0,
// while 9 gives 4.
int32_t PlayRecEventCount(const uint8_t* at) {
    return std::clamp<int32_t>(static_cast<int8_t>(*at), 0, PLAY_REC_MAX_EVENTS);
}

bool PlayRecReadFile(const char* fileName, std::vector<uint8_t>& out) {
    VoFile file("data+", fileName);
    if (file.OpenReadSynch() == 0 || file.IsError() != 0) return false;
    const int32_t size = file.GetByteSize();
    if (size <= 0) return false;
    out.resize(static_cast<size_t>(size));
    return file.ReadSynch(out.data(), 0, size) != 0 && file.IsError() == 0;
}

}  // namespace

bool CPlayRecSndBase::Load(const char* fileName, uint32_t recordSize) {
    // The old pointer and frame range are dropped together with the buffer they refer to, so a
    // failed load cannot leave them behind.
    m_Buffer.clear();
    m_Records = nullptr;
    m_LastFrame = -1;
    m_LastPlayed = -1;
    const char* name = fileName != nullptr ? fileName : "";
    if (!PlayRecReadFile(name, m_Buffer)) {
        VoPrintWarning("[SoundMgr] play record \"%s\" cannot be read", name);
        // A read that fails late has already resized the buffer, so it is emptied here.
        m_Buffer.clear();
        return false;
    }
    const uint64_t size = m_Buffer.size();
    if (size < kPlayRecHeaderSize) {
        VoPrintWarning("[SoundMgr] play record \"%s\" is too short (%llu bytes)", name,
                       static_cast<unsigned long long>(size));
        m_Buffer.clear();
        return false;
    }
    const uint64_t offset = PlayRecRead<uint32_t>(m_Buffer.data() + 4);
    const int32_t lastFrame = PlayRecRead<int32_t>(m_Buffer.data() + 8);
    // A negative last frame means no records; TakeFrame then refuses every frame.
    const uint64_t frames = lastFrame >= 0 ? static_cast<uint64_t>(lastFrame) + 1 : 0;
    // Testing the offset first keeps size - offset from wrapping below zero, and 64-bit math keeps
    // the product from overflowing. Last frame 9 with 40-byte records needs 10 * 40 = 400 bytes
    // after the offset.
    if (offset > size || frames * recordSize > size - offset) {
        VoPrintWarning(
            "[SoundMgr] play record \"%s\": records (offset %llu, last frame %d) pass the file end", name,
            static_cast<unsigned long long>(offset), lastFrame);
        m_Buffer.clear();
        return false;
    }
    m_Records = m_Buffer.data() + offset;
    m_LastFrame = lastFrame;
    return true;
}

const uint8_t* CPlayRecSndBase::TakeFrame(int32_t frame, uint32_t recordSize) {
    // Only an immediate repeat is refused: frames 5, 5 play once, but 5, 4, 5 play three times.
    // Skipped frames are not caught up.
    if (m_Records == nullptr || frame < 0 || frame == m_LastPlayed || frame > m_LastFrame) return nullptr;
    m_LastPlayed = frame;
    return m_Records + static_cast<uint64_t>(frame) * recordSize;
}

void CSEPlayRecSnd::PlayFrame(int32_t frame) {
    const uint8_t* record = TakeFrame(frame, PLAY_REC_SE_RECORD_SIZE);
    if (record == nullptr) return;
    const int32_t count = PlayRecEventCount(record + 36);
    for (int32_t i = 0; i < count; ++i) {
        // Event 2 takes its port from byte 34, its cue from byte 8 and its volume from byte 24. A
        // port byte of 0xFF reads as -1, which lets the manager pick a shared port.
        SoundMgr_PlaySEOnPort(static_cast<int8_t>(record[32 + i]), PlayRecRead<int32_t>(record + 4 * i),
                              PlayRecRead<float>(record + 16 + 4 * i));
    }
}

void CVoicePlayRecSnd::PlayFrame(int32_t frame) {
    const uint8_t* record = TakeFrame(frame, PLAY_REC_VOICE_RECORD_SIZE);
    if (record == nullptr) return;
    const int32_t count = PlayRecEventCount(record + 20);
    for (int32_t i = 0; i < count; ++i) {
        SoundMgr_PlayBGM(static_cast<int8_t>(record[16 + i]),
                         static_cast<float>(PlayRecRead<int32_t>(record + 4 * i)), -1.0f, 1.0f, false);
    }
}

// The order is fixed: Load relies on index 0 being the SE player and 1 the voice player, since the
// other load method does nothing in each.
CPlayRecSndHolder::CPlayRecSndHolder() {
    m_Players.push_back(std::make_unique<CSEPlayRecSnd>());
    m_Players.push_back(std::make_unique<CVoicePlayRecSnd>());
}

void CPlayRecSndHolder::Load(const char* seFileName, const char* voiceFileName) {
    m_Players[0]->LoadSERecord(seFileName);
    m_Players[1]->LoadVoiceRecord(voiceFileName);
}

void CPlayRecSndHolder::PlayFrame(int32_t frame) {
    for (auto& player : m_Players) player->PlayFrame(frame);
}

CPlayRecSndBase* CPlayRecSndHolder::GetPlayer(int32_t index) const {
    return index >= 0 && index < static_cast<int32_t>(m_Players.size())
               ? m_Players[static_cast<size_t>(index)].get()
               : nullptr;
}
