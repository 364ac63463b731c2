// The full-screen movie compositor: the trailer, demo, tutorial and title movies played through
// the kit's simple player, their luminance and chroma planes composed into colour by a pixel
// shader on one screen quad in render channel 68, with fades, letterboxing, the game's pause,
// the audio track by voice language and the attract-mode volume. One slot (0) is served.
#pragma once

#include <cstdint>

#include "framework/task/ml_task.h"
#include "scenegfx/post/ka_post_shader.h"
#include "scenegfx/prim/ka_prim_batch.h"

class SofdecPlayer;

inline constexpr int32_t kSofdecMovieCount = 9;
inline constexpr int32_t kSofdecMovieChannel = 68;
inline constexpr const char* kSofdecMovieDirectory = "fsys+/sfd";
// Name of movie index 0..8; null outside.
const char* SofdecMgr_GetMovieName(int32_t index);

enum SofdecSlotState : int32_t { SOFDEC_IDLE = 0, SOFDEC_OPENING = 1, SOFDEC_READY = 2, SOFDEC_PLAYING = 3 };

struct SofdecMovieSlot {
    SofdecPlayer* player = nullptr;
    int32_t twoTrack = 0;
    int32_t state = SOFDEC_IDLE;
    int32_t startRequest = 0;
    int32_t pause = 0;
    int32_t loop = 0;
    int32_t playlist[kSofdecMovieCount] = {};
    int32_t playlistCount = 0;
    int32_t playlistPosition = 0;
    float time = 0.0f;  // movie frames at 30 per second since the current file started
    int32_t fadeMode = 0;  // 0 none, 1 in, 2 out
    float fadeStart = 0.0f;
    float fadeEnd = 0.0f;
    float alpha = 1.0f;
    int32_t noBackdrop = 0;
    KaPrimVertexPCT quad[4] = {};
    int32_t quadCoversTarget = 0;  // the quad reaches every edge of the target (no letterbox bars)
};

class CSofdecMgr : public MlTask {
public:
    explicit CSofdecMgr(MlTask* parent);
    ~CSofdecMgr() override;

    void Main() override;
    void Draw() override;

    int32_t Play(int32_t slot, int32_t index, int32_t loop, int32_t layoutMode, int32_t twoTrack);
    int32_t RequestStart(int32_t slot);
    int32_t IsPlaying(int32_t slot) const;
    float GetFrame(int32_t slot) const;
    int32_t Close(int32_t slot);
    void SetFade(int32_t slot, int32_t mode, float startTime, float endTime);
    void SetVolume(int32_t slot, int32_t volume);
    void QueueMovie(int32_t slot, int32_t index);

    const SofdecMovieSlot& GetSlot() const { return m_Slot; }
    SofdecMovieSlot& GetSlot() { return m_Slot; }
    const KaPostShader& GetProgram(int32_t i) const { return m_Programs[i]; }
    int32_t GetProgramIndex() const { return m_ProgramIndex; }
    float GetLetterboxOffset() const { return m_LetterboxOffset; }
    float GetLetterboxMargin() const { return m_LetterboxMargin; }

private:
    void UpdateSlot();
    void BeginPlayback();
    void UpdateFade();
    void ApplyAdvertiseVolume();
    void DrawSlot();
    void DrawBackdrop();
    // False when channel 68 has no environment to queue into.
    bool DrawMovie();
    void ReleasePlayer();

    SofdecMovieSlot m_Slot;
    KaPostShader m_Programs[3];
    int32_t m_ProgramIndex = 0;
    float m_LetterboxOffset = 0.0f;
    float m_LetterboxMargin = 0.0f;
};

// Null while no manager exists.
CSofdecMgr* SofdecMgr_Get();
// The attract-mode volume of an advertise-sound setting (0 NORMAL .. 4 OFF), in the kit's units
// (0 full, -960 silent); silent without a sound manager.
int32_t SofdecMgr_AdvertiseVolume(int32_t setting, bool soundPresent);
// Two-track movies play track 1 for voice language 0 and track 0 otherwise.
int32_t SofdecMgr_TrackForLanguage(int32_t twoTrack, int32_t language);

// A stand-in for the whole manager that tests of the game modes register: while one is
// registered every free function below goes to it instead of the manager. Null unregisters.
class SofdecMgrTarget {
public:
    virtual ~SofdecMgrTarget() = default;
    virtual int32_t Play(int32_t slot, int32_t movie, int32_t loop, int32_t layoutMode, int32_t twoTrack) = 0;
    virtual int32_t Start(int32_t slot) = 0;
    virtual int32_t IsPlaying(int32_t slot) = 0;
    virtual float GetFrame(int32_t slot) = 0;
    virtual int32_t Close(int32_t slot) = 0;
    virtual void SetFade(int32_t slot, int32_t mode, float startTime, float endTime) = 0;
    virtual void SetVolume(int32_t slot, int32_t volume) = 0;
};
void SofdecMgr_SetTarget(SofdecMgrTarget* target);

// Creates the manager under parent when none exists; the manager (null when creation failed).
MlTask* NewSofdecMgr(MlTask* parent);
// Kills the manager's descendants and the manager.
void SofdecMgr_KillTask();
void SofdecMgr_Shutdown();

// Opens movie `movie` (0-8) in the slot, replacing what it held; 0 without a manager, for slot
// 1 or more or a movie past the table.
int32_t SofdecMgr_Play(int32_t slot, int32_t movie, int32_t loop, int32_t layoutMode, int32_t twoTrack);
// Lets the slot's opened movie run; 0 without a manager.
int32_t SofdecMgr_Start(int32_t slot);
int32_t SofdecMgr_IsPlaying(int32_t slot);  // 0 without a manager
float SofdecMgr_GetFrame(int32_t slot);     // -1.0 without a manager or while not playing
int32_t SofdecMgr_Close(int32_t slot);      // 0 without a manager
// Mode 1 fades in, 2 out, between the two times in movie frames.
void SofdecMgr_SetFade(int32_t slot, int32_t mode, float startTime, float endTime);
// Volume in tenths of a decibel: 0 full, -960 silent.
void SofdecMgr_SetVolume(int32_t slot, int32_t volume);

// The names the game flow uses for the same operations.
inline MlTask* SofdecMgr_Create(MlTask* parent) { return NewSofdecMgr(parent); }
inline void SofdecMgr_Kill() { SofdecMgr_KillTask(); }
inline int32_t SofdecMgr_Open(int32_t slot, int32_t movie, int32_t loop, int32_t layoutMode, int32_t twoTrack) {
    return SofdecMgr_Play(slot, movie, loop, layoutMode, twoTrack);
}
inline int32_t SofdecMgr_StopLayer(int32_t slot) { return SofdecMgr_Close(slot); }
