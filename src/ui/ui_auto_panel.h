// UIAutoPanel: the manager's self-finishing panels: screen fade (kind 1), shared grade panel (4),
// closing panel (5), screen white (6) and per-player grade panel (7).
#pragma once

#include <cstdint>

class UIAutoPanel {
public:
    // Grades outside 0-5 are refused by the manager before a panel is made.
    UIAutoPanel(int32_t kind, int32_t grade1, int32_t grade2, int32_t icon, int32_t direction, float speed, float hold);
    // Releases the panel's slots.
    ~UIAutoPanel();

    static bool IsKnownKind(int32_t kind);
    static bool IsGradeKind(int32_t kind) { return kind == 4 || kind == 7; }

    void Start();
    void Update();
    bool IsFinished();

    int32_t GetKind() const { return m_Kind; }
    int32_t GetSlot() const { return m_Slot; }
    float GetHold() const { return m_Hold; }

private:
    void StartGradePanel();
    void UpdateGradePanel();

    int32_t m_Kind;
    int32_t m_Direction;
    float m_Speed;
    float m_Hold;
    int32_t m_Slot = -1;
    int32_t m_Sounded = 0;
    int32_t m_Grade[2];
    int32_t m_Icon;
};
