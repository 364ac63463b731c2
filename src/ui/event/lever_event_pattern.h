// The paths of the lever event: polylines in the 1920 x 1080 screen space that pass through the
// centre of the upper (row 270) or lower (row 810) judge target at x = 960.
#pragma once

#include <cstdint>

#include "ui/event/lever_event.h"

class LeverEvent::Pattern {
public:
    static constexpr int32_t kMaxPoints = 100;
    // The most vertical moves that fit the point store.
    static constexpr int32_t kMaxVerticalMoves = 48;

    explicit Pattern(uint32_t variant) : m_Variant(variant) {}
    virtual ~Pattern() = default;
    Pattern(const Pattern&) = delete;
    Pattern& operator=(const Pattern&) = delete;

    // The debug outline; nothing is drawn unless the debug switch is on, and nothing sets it.
    virtual void DrawPath() const {}
    virtual void BuildPath() = 0;
    virtual int32_t IsLowerSide() const = 0;
    virtual int32_t GetPointCount() const = 0;
    // The point at that distance; a negative distance extends the first segment backwards, and
    // past the end the answer is (-1000, -1000).
    virtual Point GetPosition(float distance) const;
    virtual int32_t IsOnPath(float distance) const;
    virtual int32_t IsOnLastSegment(float distance) const;
    // Grade 0-4 for the first judge square around the path's target that holds the point, 5 when
    // none does or the direction (0 upper, 1 lower, -1 either) is not the path's side.
    virtual int32_t Judge(int32_t direction, float distance) const;

    uint32_t GetVariant() const { return m_Variant; }
    const Point& GetPoint(int32_t index) const { return m_Points[index]; }
    float GetTotalLength() const;
    int32_t GetVerticalMoves() const { return m_VerticalMoves; }

protected:
    float SegmentLength(int32_t index) const;
    void Add(float x, float y);
    // The row of the path's target: 810 on lower variants, 270 on upper ones.
    float Row() const { return IsLowerSide() != 0 ? 810.0f : 270.0f; }

    uint32_t m_Variant;
    Point m_Points[kMaxPoints];
    int32_t m_Count = 0;
    int32_t m_VerticalMoves = 0;
};

// The nine path types; verticalMoves is used by C1, C2 and M only.
#define LEVER_EVENT_PATTERN(Name)                               \
    class LeverEvent::Name final : public LeverEvent::Pattern { \
    public:                                                     \
        Name(uint32_t variant, int32_t verticalMoves);          \
        void BuildPath() override;                              \
        int32_t IsLowerSide() const override;                   \
        int32_t GetPointCount() const override;                 \
    }
LEVER_EVENT_PATTERN(PatternA);
LEVER_EVENT_PATTERN(PatternB1);
LEVER_EVENT_PATTERN(PatternB2);
LEVER_EVENT_PATTERN(PatternBack);
LEVER_EVENT_PATTERN(PatternC1);
LEVER_EVENT_PATTERN(PatternC2);
LEVER_EVENT_PATTERN(PatternM);
LEVER_EVENT_PATTERN(PatternN);
LEVER_EVENT_PATTERN(PatternU);
#undef LEVER_EVENT_PATTERN
