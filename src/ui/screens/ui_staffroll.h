// The staff roll after the ending: the long roll animation, three movies shown one after another
// in a sprite beside it, music and two randomly chosen cues, and a fast-forward while a playing
// player holds start.
#pragma once

#include <cstdint>

#include "ui/ui_common.h"

class KaTexture;
class MovieTexturePlayer;

inline constexpr int32_t kStaffrollMovieCount = 3;
extern const char* const kStaffrollMovies[kStaffrollMovieCount];

class UIStaffroll : public IUICommon {
public:
    // withMusic: the low byte nonzero runs the music steps.
    explicit UIStaffroll(int32_t withMusic);
    ~UIStaffroll() override;

    // Runs once, and only while the screens are not paused.
    void Start() override;
    void Update() override;
    void Draw() override {}
    int32_t IsFinished() override { return m_Finished; }

    int32_t IsStarted() const { return m_Started; }
    int32_t HasMusic() const { return m_WithMusic; }
    float GetSpeed() const { return m_Speed; }
    int32_t GetSoundStep() const { return m_SoundStep; }
    float GetNextCue() const { return m_NextCue; }
    int32_t GetMovieIndex() const { return m_MovieIndex; }
    float GetElapsed() const { return m_Elapsed; }
    const KaTexture* GetTexture() const { return m_Texture; }

private:
    void StartNextMovie();
    void StepSound(float rollFrame);

    int32_t m_Started = 0;
    int32_t m_WithMusic;
    float m_Speed = 1.0f;
    int32_t m_Finished = 0;
    int32_t m_SoundStep = 0;
    float m_NextCue = 0.0f;
    MovieTexturePlayer* m_Player = nullptr;
    KaTexture* m_Texture = nullptr;
    int32_t m_MovieIndex = 0;
    float m_Elapsed = 0.0f;
};
