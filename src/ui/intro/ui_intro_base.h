// The intro panels before a mini-event: while one is up the game runs in slow motion, the player
// HUD is off, the players are held and the music is lower; its destruction restores all of it.
#pragma once

#include <cstdint>

class UIIntroBase {
public:
    explicit UIIntroBase(float duration);
    virtual ~UIIntroBase();
    UIIntroBase(const UIIntroBase&) = delete;
    UIIntroBase& operator=(const UIIntroBase&) = delete;

    virtual void Update();
    virtual void Draw() {}
    virtual int32_t IsFinished() { return m_Finished; }
    // Energy 0, lever game 1, snap 2, combo event 3.
    int32_t GetIntroType() const { return m_Type; }

    static constexpr float kDefaultGameSpeed = 1.0f;

protected:
    // HUD off and the players held.
    static void EnterEvent();
    // Plays a cue at volume 1.0 unless another is given.
    static void PlayCue(int32_t cue, float volume = 1.0f);
    static void ShowLocalised(uint32_t sprite, uint32_t language1Image);

    int32_t m_Slot = 0;
    int32_t m_Finished = 0;
    float m_Elapsed = 0.0f;
    float m_Duration;
    int32_t m_Type = 0;
    float m_SavedSpeed;
    int32_t m_HoldAtStart;
    uint8_t m_SavedLook;
    int32_t m_RestoreSpeed = 1;
};
