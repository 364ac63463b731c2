// The moving mark of the lever event and its two judge targets.
#pragma once

#include <cstdint>
#include <vector>

#include "ui/event/lever_event.h"

class LeverEvent::Block {
public:
    // Reads the blink interval and count of the event script.
    Block();
    virtual ~Block();
    Block(const Block&) = delete;
    Block& operator=(const Block&) = delete;

    // Takes ownership; the old path goes.
    void SetPattern(Pattern* pattern);
    Pattern* GetPattern() const { return m_Pattern; }

    // Count points, half on the left edge and the rest on the right, in a shuffled order.
    void BuildBlinkPositions();
    // One frame of the blink: the next edge point, then the path's start, one interval each.
    void Update(float delta);
    // The grade of a pull in the direction (0 upper, 1 lower, -1 either) at the current distance.
    int32_t Judge(int32_t direction);
    // Where the mark is drawn: the blink point while blinking, else the path point.
    Point GetDrawPosition() const;
    Point GetPathPosition(float distance) const;
    Point GetPathStart() const;

    float distance = 0.0f;
    int32_t result = 5;
    int32_t blinking = 0;
    int32_t blinkIndex = 0;
    float blinkTimer = 0.0f;
    float blinkInterval = 0.0f;
    int32_t blinkCount = 0;
    Point position;
    Point blinkPosition;
    std::vector<Point> blinkPositions;

private:
    Pattern* m_Pattern = nullptr;
};

class LeverEvent::Target {
public:
    // Side 0 the upper target (slots 365, 367), 1 the lower one (366, 368).
    explicit Target(int32_t side);
    virtual ~Target();
    Target(const Target&) = delete;
    Target& operator=(const Target&) = delete;

    // Creates the slots and starts their loops when they are not there yet.
    void Draw();
    int32_t GetSide() const { return m_Side; }

private:
    int32_t m_Side;
    int32_t m_Slots[2];
};
