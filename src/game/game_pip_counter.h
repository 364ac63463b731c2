// The four-pip counter the game manager asks the UI to show: 2D slots 294-297, lit one by one as
// the count rises and looping their glow while the game is in stage.
#pragma once

#include <cstdint>

class GmPipCounter {
public:
    static constexpr int32_t kFirstSlot = 294;
    static constexpr int32_t kSlotCount = 4;

    void Create();
    void SetCount(int32_t count);
    // Once per frame; `inStage` is the game manager's state 7.
    void Update(bool inStage);
    void Release();
    void SetValueFlag(int32_t value) { m_ValueFlag = value; }
    int32_t GetValueFlag() const { return m_ValueFlag; }
    int32_t GetCount() const { return m_Count; }

private:
    int32_t m_FirstFlag = 0;
    int32_t m_ValueFlag = 0;
    int32_t m_Count = 0;
};
