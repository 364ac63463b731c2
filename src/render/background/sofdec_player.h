// The movie player the movie compositor drives: a narrow view of the kit's simple player, so
// that the compositor's slot logic can run over a fake in tests. The flags word carries the
// kit's busy bit (open still running) and ready bit (a decoded frame is held); decoder threads
// write it, so it is read with acquire semantics.
#pragma once

#include <cstdint>

class KaEnv;
class KaTextureSurface;

inline constexpr uint32_t kSofdecPlayerBusy = 0x80000000u;
inline constexpr uint32_t kSofdecPlayerFrameReady = 0x20000000u;

struct SofdecStartRecord {
    int32_t maxBitRate, framePoolCount, maxStreamCount, compositionMode, bufferFormat, soundType, reserved;
};

class SofdecPlayer {
public:
    virtual ~SofdecPlayer() = default;
    // Ends the player; the object must not be used afterwards.
    virtual void Release() = 0;
    virtual uint32_t LoadFlags() const = 0;
    virtual void SetDisplay(KaEnv* env, int32_t sortGroup, const float* position) = 0;
    virtual void Start(const SofdecStartRecord& record, int32_t loop) = 0;
    virtual void Pause(int32_t on) = 0;
    virtual int32_t IsPaused() const = 0;
    virtual void SetAudioChannel(int32_t channel) = 0;
    virtual void SetVolume(int32_t volume) = 0;
    virtual void QueueFile(const char* directory, const char* fileName) = 0;
    virtual int32_t GetFrameNumber() const = 0;
    // Playlist files finished since the start.
    virtual int32_t GetFileIndex() const = 0;
    virtual int32_t GetFrameCount() const = 0;
    // 0 luminance, 1 and 2 the chroma planes; null before the first frame.
    virtual KaTextureSurface* GetPlane(int32_t plane) const = 0;
};

// Opens a movie file of a directory and prepares it; null when the player could not be made.
using SofdecPlayerFactory = SofdecPlayer* (*)(const char* directory, const char* fileName);
// Null restores the kit's player.
void SofdecPlayer_SetFactory(SofdecPlayerFactory factory);
SofdecPlayer* SofdecPlayer_Open(const char* directory, const char* fileName);
