// Play-record sound players: replay, frame by frame, the sound-effect and music events of a
// record file read under "data+".
//
// Record file (little-endian):
//   0 (word, unused)   4 offset of the first record from the file start   8 last frame of the record
//   records from that offset, one per frame 0..last:
//   SE record (40 bytes):    0 four cue ids (int32)   16 four volumes (float)   32 four ports (int8)
//                            36 event count (int8, 0..4)   37 padding
//   voice record (24 bytes): 0 four fade-in times (int32)   16 four stream ids (int8)
//                            20 event count (int8, 0..4)   21 padding
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

inline constexpr uint32_t PLAY_REC_SE_RECORD_SIZE = 40;
inline constexpr uint32_t PLAY_REC_VOICE_RECORD_SIZE = 24;
inline constexpr int32_t PLAY_REC_MAX_EVENTS = 4;

class CPlayRecSndBase {
public:
    virtual ~CPlayRecSndBase() = default;
    virtual void LoadSERecord(const char* /*fileName*/) {}
    virtual void LoadVoiceRecord(const char* /*fileName*/) {}
    virtual void PlayFrame(int32_t frame) = 0;

    bool HasRecord() const { return m_Records != nullptr; }
    int32_t GetLastFrame() const { return m_LastFrame; }

protected:
    // Reads the file and checks its record range; false (with a message) leaves no data.
    bool Load(const char* fileName, uint32_t recordSize);
    // The frame's record, or null when the frame is not to be played now; marks it played.
    const uint8_t* TakeFrame(int32_t frame, uint32_t recordSize);

private:
    int32_t m_LastPlayed = -1;
    int32_t m_LastFrame = -1;
    const uint8_t* m_Records = nullptr;
    std::vector<uint8_t> m_Buffer;
};

class CSEPlayRecSnd : public CPlayRecSndBase {
public:
    void LoadSERecord(const char* fileName) override { Load(fileName, PLAY_REC_SE_RECORD_SIZE); }
    void PlayFrame(int32_t frame) override;
};

class CVoicePlayRecSnd : public CPlayRecSndBase {
public:
    void LoadVoiceRecord(const char* fileName) override { Load(fileName, PLAY_REC_VOICE_RECORD_SIZE); }
    void PlayFrame(int32_t frame) override;
};

// The SE player first, then the voice player; both play the same frame.
class CPlayRecSndHolder {
public:
    CPlayRecSndHolder();
    void Load(const char* seFileName, const char* voiceFileName);
    void PlayFrame(int32_t frame);
    CPlayRecSndBase* GetPlayer(int32_t index) const;

private:
    std::vector<std::unique_ptr<CPlayRecSndBase>> m_Players;
};
