// The lever event: a mark blinks along the screen edges, then runs a path through one of two judge
// targets; the player pulls the lever towards that target while the mark crosses it and is graded
// S (0) to D (4), or a miss (5). A task of the game manager; stage scripts drive it.
#pragma once

#include <cstdint>

#include "framework/task/ml_task.h"

class LeverEvent : public MlTask {
public:
    struct Point {
        float x = 0.0f;
        float y = 0.0f;
    };
    class Pattern;
    class PatternA;
    class PatternB1;
    class PatternB2;
    class PatternBack;
    class PatternC1;
    class PatternC2;
    class PatternM;
    class PatternN;
    class PatternU;
    class Block;
    class Target;

    // Values of the event script, loaded by LoadTuning.
    struct Tuning {
        float blockSpeed = 0.0f;
        float inputCoolDown = 0.0f;
        float judgeHalfSize[5] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
        // The grade-D half size; the path builders keep their random corners this far off the centre.
        float marginD = 0.0f;
    };

    explicit LeverEvent(MlTask* parent);
    ~LeverEvent() override;

    void Main() override;
    void Draw() override;

    // Runs the event script, then reads the tuning for the speed level (1-5, else normal).
    static void LoadTuning(int32_t speedLevel);
    static const Tuning& GetTuning();
    // Seeds the integer generator with the elapsed ticks of timer channel 1.
    static void SeedRandomFromTimer();
    // Type 0-8 and variant (negative: a random one); null for another type or too large a variant.
    // verticalMoves: the C1, C2 and M count (-1: the script's).
    static Pattern* CreatePattern(int32_t type, int32_t variant, int32_t verticalMoves = -1);

    void Reset();
    void Start(int32_t speedLevel, int32_t patternNo, int32_t verticalMoves);
    void Hide();

    int32_t GetState() const { return m_State; }
    int32_t IsOver() const { return m_Over; }
    int32_t IsPressed() const { return m_Pressed; }
    int32_t GetGrade() const { return m_Grade; }
    float GetEndTimer() const { return m_EndTimer; }
    float GetCoolDown() const { return m_CoolDown; }
    int32_t IsActive() const { return m_Active; }
    void SetInputEnabled(int32_t enabled) { m_InputEnabled = enabled; }
    Block* GetBlock() const { return m_Block; }
    // The vertical-move override of the last show (-1: the script's count).
    static int32_t GetVerticalMoveOverride();

private:
    void CreateParts();
    void DeleteParts();
    void StartTail();
    void UpdateMoving(float delta);
    void CheckMissAtEnd();
    void ReadLever(float delta);
    int32_t TakeGrade();
    void ShowGrade(int32_t grade);
    void UpdateEnding(float delta);
    void DrawBlock();

    float m_SuccessFrames = 0.0f;
    Target* m_Targets[2] = {nullptr, nullptr};
    Block* m_Block = nullptr;
    int32_t m_State = 0;
    int32_t m_InputEnabled = 0;
    int32_t m_Active = 0;
    int32_t m_Over = 0;
    int32_t m_MissedAtEnd = 0;
    int32_t m_Pressed = 0;
    int32_t m_Grade = 5;
    float m_EndTimer = 0.0f;
    float m_CoolDown = 0.0f;
    int32_t m_SePort = -1;
};

extern LeverEvent* g_LeverEvent;

// Deletes a live event, then creates one under the parent with lever input on.
LeverEvent* CreateLeverEvent(MlTask* parent);
inline LeverEvent* LeverEvent_Create(MlTask* parent) { return CreateLeverEvent(parent); }

// Script functions; each does nothing, or answers 0 or false, without an event, except that IsOver
// answers true then.
void LeverEvent_Show(int32_t a, int32_t b = 3, int32_t speedLevel = -1, int32_t patternNo = -1,
                     int32_t verticalMoves = -1);
void LeverEvent_Hide();
bool LeverEvent_IsOver();
bool LeverEvent_IsPlayingSuccessAnimation();
bool LeverEvent_IsPressed();
int32_t LeverEvent_GetScore();

inline void LeverEvent_Start(int32_t a, int32_t b = 3, int32_t speedLevel = -1, int32_t patternNo = -1,
                             int32_t verticalMoves = -1) {
    LeverEvent_Show(a, b, speedLevel, patternNo, verticalMoves);
}
inline void LeverEvent_Close() { LeverEvent_Hide(); }
inline bool LeverEvent_IsFinished() { return LeverEvent_IsOver(); }
inline bool LeverEvent_IsResultAnimating() { return LeverEvent_IsPlayingSuccessAnimation(); }
inline bool LeverEvent_WasPressed() { return LeverEvent_IsPressed(); }
inline int32_t LeverEvent_GetGrade() { return LeverEvent_GetScore(); }
