// The small panels of the UI manager: a character's introduction panel (once per game), the centre
// marker, the roll-in banner, the press-start skip prompt and the screen damage mark.
#pragma once

#include <cstdint>

#include "ui/ui_common.h"

class UICharacterInfo : public IUICommon {
public:
    // A character outside 0-14, or one already shown in this game, gets no slot and finishes at once.
    UICharacterInfo(int32_t character, float x, float y, float hold);
    ~UICharacterInfo() override;
    void Update() override;
    void Draw() override;
    int32_t IsFinished() override { return m_Finished; }
    int32_t GetSlot() const { return m_Slot; }

private:
    int32_t m_State = 0;
    float m_Hold;
    int32_t m_Finished = 0;
    float m_X;
    float m_Y;
    int32_t m_Character;
    uint8_t m_SavedLook;
    int32_t m_Slot = -1;
};

// The slot of a character's panel; -1 outside 0-14.
int32_t UICharacterInfo_SlotOf(int32_t character);
// Clears the once-per-game shown flags of the fifteen characters.
void UI_ResetCharacterInfoShown();

class UIDecMarker : public IUICommon {
public:
    UIDecMarker(int32_t kind, float unused);
    ~UIDecMarker() override;
    void Update() override;
    void Draw() override;
    int32_t IsFinished() override { return m_Finished; }
    int32_t GetSlot() const { return m_Kind == 0 ? 527 : 526; }

private:
    int32_t m_State = 0;
    int32_t m_Finished = 0;
    int32_t m_Kind;
};

class UIRollout : public IUICommon {
public:
    explicit UIRollout(float hold);
    ~UIRollout() override;
    void Update() override;
    void Draw() override;
    int32_t IsFinished() override { return m_Finished; }

private:
    float m_Hold;
    int32_t m_Finished = 0;
    int32_t m_State = 0;
};

class UIPressStartToSkip : public IUICommon {
public:
    UIPressStartToSkip();
    ~UIPressStartToSkip() override;
    void Update() override {}
    void Draw() override;
    // Removed only on request.
    int32_t IsFinished() override { return 0; }
};

class UIDamageMark {
public:
    // Kinds without a mark (0, negative, above 11) take no slot and are done at once.
    UIDamageMark(int32_t kind, float x, float y, float angle, float scale);
    ~UIDamageMark();
    void Update();
    int32_t IsDone() const { return m_Done; }
    int32_t GetSlot() const { return m_Slot; }
    float GetAngle() const { return m_Angle; }
    float GetScale() const { return m_Scale; }

private:
    float m_Position[3];
    int32_t m_Kind;
    float m_Angle;
    float m_Scale;
    int32_t m_Done = 0;
    int32_t m_Slot = -1;
};

// The slot of a damage kind (-1: no mark) and the frame a mark's slot ends on (-1: none).
int32_t UIDamageMark_SlotOf(int32_t kind);
float UIDamageMark_EndFrameOf(int32_t slot);
