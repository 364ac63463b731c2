// The companions an attack mark creates on a node of its own under the scene root: the highlight
// border of types 6 and 12, which outlines the owner's model in colours that follow the time bar,
// and the invisible mark of type 11, which runs the time limit and keeps the camera on the mark.
// Both leave the scene 10 game-speed frames after the mark's defeat or with the updater.
#pragma once

#include <cstdint>

#include "scene/node/scene_obj.h"

class AttackMarkUpdater;
class EntityObj;
class UIAttackMark_FadeIn_One;

struct BorderLook {
    float colour[4];
    float width;
};

// The border's colour and width with `remaining` frames left of `timeLimit`, read from the
// ATTACK_MARK_FADEIN_FRAME, TIME_BAR_FLASH_TIME, TIME_BAR_LAST_RED_TIME and ENEMY_BORDER_* tuning.
BorderLook AttackMarkBorderLook(float remaining, float timeLimit, const float initialColour[4]);

class HighlightBorderMark : public SceneObj {
public:
    HighlightBorderMark(AttackMarkUpdater* updater, EntityObj* owner, bool withMarker);
    ~HighlightBorderMark() override;

    void Main() override { Update(); }
    void Draw() override;
    void Update();

    void SetBorderFlag(int32_t value) { m_BorderFlag = value; }
    // Not below 0.
    void ReduceRemaining(float frames);
    float GetRemaining() const { return m_Remaining; }
    const float* GetCurrentColour() const { return m_CurrentColour; }
    bool IsBorderOn() const { return m_BorderOn; }
    UIAttackMark_FadeIn_One* GetMarker() const { return m_Marker; }

private:
    void OnDefeated();
    void OnUpdaterDestroyed();
    void SetBorder(const float colour[3], float width);
    void SwitchBorderOff();
    void DeleteMarker();

    AttackMarkUpdater* m_Updater;
    int32_t m_BorderFlag = 0;
    float m_TimeLimit;
    float m_Remaining;
    EntityObj* m_Owner;
    float m_Elapsed = 0.0f;
    float m_CurrentColour[4] = {0.30980393f, 0.9254902f, 0.9529412f, 1.0f};
    int32_t m_Defeated = 0;
    float m_SinceDefeat = 0.0f;
    bool m_BorderOn = false;
    bool m_Removed = false;
    UIAttackMark_FadeIn_One* m_Marker = nullptr;
    float m_InitialColour[4];
};

class InvisibleMark : public SceneObj {
public:
    explicit InvisibleMark(AttackMarkUpdater* updater);
    ~InvisibleMark() override;

    void Main() override { Update(); }
    void Update();
    float GetRemaining() const { return m_Remaining; }

private:
    void OnDefeated();
    void OnUpdaterDestroyed();
    void Disconnect();

    AttackMarkUpdater* m_Updater;
    float m_Remaining;
    int32_t m_Defeated = 0;
    float m_SinceDefeat = 0.0f;
    bool m_Removed = false;
};
