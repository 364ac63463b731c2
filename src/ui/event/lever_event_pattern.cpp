#include "ui/event/lever_event_pattern.h"

#include <algorithm>
#include <cmath>

#include "framework/timer/vo_timer.h"
#include "game/script_globals.h"
#include "scenegfx/math/ka_random.h"

namespace {

constexpr float kCentreX = 960.0f;
constexpr float kMiddleRow = 540.0f;
constexpr float kLeftOut = -80.0f;
constexpr float kRightOut = 2000.0f;
constexpr float kTopOut = -80.0f;
constexpr float kBottomOut = 1160.0f;
const LeverEvent::Point kPastTheEnd{-1000.0f, -1000.0f};

void SeedFromTimer() {
    const uint64_t ticks = VoTimer1GetElapsedTicks();
    KaMathSetIntSeed(static_cast<uint32_t>(ticks), static_cast<uint32_t>(ticks >> 32));
}

// A draw in [0, range) with the range cut towards zero; a range below 1 (a margin of 800 or
// more) draws from [0, 1) so the corners stay put instead of wrapping.
float Rand(float range) {
    const int32_t cut = static_cast<int32_t>(range);
    return static_cast<float>(KaMathRandInt(std::max(cut, 1)));
}

float MarginD() { return LeverEvent::GetTuning().marginD; }
float RandomLeft() { return 80.0f + Rand(800.0f - MarginD()); }
float RandomRight() { return 1040.0f + MarginD() + Rand(800.0f - MarginD()); }
float RandomY() { return 80.0f + Rand(920.0f); }

// Four-variant types take the lower target on variants 2 and 3, eight-variant ones on 4 to 7.
int32_t LowerOf(uint32_t variant, uint32_t variantCount) { return variant >= variantCount / 2 ? 1 : 0; }

}  // namespace

float LeverEvent::Pattern::SegmentLength(int32_t index) const {
    const float dx = m_Points[index + 1].x - m_Points[index].x;
    const float dy = m_Points[index + 1].y - m_Points[index].y;
    return std::sqrt(dx * dx + dy * dy);
}

void LeverEvent::Pattern::Add(float x, float y) {
    if (m_Count < kMaxPoints) m_Points[m_Count++] = Point{x, y};
}

float LeverEvent::Pattern::GetTotalLength() const {
    float total = 0.0f;
    for (int32_t i = 0; i + 1 < GetPointCount(); ++i) total += SegmentLength(i);
    return total;
}

LeverEvent::Point LeverEvent::Pattern::GetPosition(float distance) const {
    float left = distance;
    for (int32_t i = 0; i + 1 < GetPointCount(); ++i) {
        const float length = SegmentLength(i);
        if (length >= left) {
            // A corner that repeats its predecessor makes an empty segment: stand on it.
            if (length <= 0.0f) return m_Points[i];
            const float t = left / length;
            const Point& a = m_Points[i];
            const Point& b = m_Points[i + 1];
            return Point{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
        }
        left -= length;
    }
    return kPastTheEnd;
}

int32_t LeverEvent::Pattern::IsOnPath(float distance) const {
    return distance >= 0.0f && distance < GetTotalLength() ? 1 : 0;
}

int32_t LeverEvent::Pattern::IsOnLastSegment(float distance) const {
    const int32_t count = GetPointCount();
    if (count < 2) return 0;
    float before = 0.0f;
    for (int32_t i = 0; i + 2 < count; ++i) before += SegmentLength(i);
    const float last = SegmentLength(count - 2);
    return before <= distance && distance < before + last ? 1 : 0;
}

int32_t LeverEvent::Pattern::Judge(int32_t direction, float distance) const {
    const int32_t side = IsLowerSide();
    if (direction != -1 && direction != side) return 5;
    const Point p = GetPosition(distance);
    const float centreY = side != 0 ? 810.0f : 270.0f;
    const float* half = LeverEvent::GetTuning().judgeHalfSize;
    for (int32_t i = 0; i < 5; ++i) {
        if (std::fabs(p.x - kCentreX) <= half[i] && std::fabs(p.y - centreY) <= half[i]) return i;
    }
    return 5;
}

namespace {

// The zigzag of C1, C2 and M: a vertical move to a random height, then a horizontal move that
// stays on the path's half and keeps the grade-D margin off the centre.
void ZigzagStep(float& x, float& y, bool fromLeft) {
    y = RandomY();
    if (fromLeft) x = x + Rand(880.0f - MarginD() - x);
    else x = 1040.0f + MarginD() + Rand(x - 1040.0f - MarginD());
}

}  // namespace

// --- A: straight along the target row ---
LeverEvent::PatternA::PatternA(uint32_t variant, int32_t) : Pattern(variant) { PatternA::BuildPath(); }
int32_t LeverEvent::PatternA::IsLowerSide() const { return LowerOf(m_Variant, 4); }
int32_t LeverEvent::PatternA::GetPointCount() const { return 3; }
void LeverEvent::PatternA::BuildPath() {
    SeedFromTimer();
    m_Count = 0;
    const float row = Row();
    const bool fromLeft = m_Variant % 2 == 0;
    Add(fromLeft ? 80.0f : 1840.0f, row);
    Add(kCentreX, row);
    Add(fromLeft ? kRightOut : kLeftOut, row);
}

// --- B1: in at the middle row, turn towards the target ---
LeverEvent::PatternB1::PatternB1(uint32_t variant, int32_t) : Pattern(variant) { PatternB1::BuildPath(); }
int32_t LeverEvent::PatternB1::IsLowerSide() const { return LowerOf(m_Variant, 4); }
int32_t LeverEvent::PatternB1::GetPointCount() const { return 5; }
void LeverEvent::PatternB1::BuildPath() {
    SeedFromTimer();
    m_Count = 0;
    const float row = Row();
    const bool fromLeft = m_Variant % 2 == 0;
    const float turn = fromLeft ? RandomLeft() : RandomRight();
    Add(fromLeft ? kLeftOut : kRightOut, kMiddleRow);
    Add(turn, kMiddleRow);
    Add(turn, row);
    Add(kCentreX, row);
    Add(fromLeft ? kRightOut : kLeftOut, row);
}

// --- B2: in from the top or bottom edge (fixed; the generator is left alone) ---
LeverEvent::PatternB2::PatternB2(uint32_t variant, int32_t) : Pattern(variant) { PatternB2::BuildPath(); }
int32_t LeverEvent::PatternB2::IsLowerSide() const { return LowerOf(m_Variant, 8); }
int32_t LeverEvent::PatternB2::GetPointCount() const { return 4; }
void LeverEvent::PatternB2::BuildPath() {
    m_Count = 0;
    const float row = Row();
    const bool even = m_Variant % 2 == 0;
    const float startX = even ? 480.0f : 1440.0f;
    const float startY = (m_Variant % 4) < 2 ? kTopOut : kBottomOut;
    Add(startX, startY);
    Add(startX, row);
    Add(kCentreX, row);
    Add(even ? kRightOut : kLeftOut, row);
}

// --- Back: overshoot the centre, come back and leave on the entry side ---
LeverEvent::PatternBack::PatternBack(uint32_t variant, int32_t) : Pattern(variant) { PatternBack::BuildPath(); }
int32_t LeverEvent::PatternBack::IsLowerSide() const { return LowerOf(m_Variant, 4); }
int32_t LeverEvent::PatternBack::GetPointCount() const { return 5; }
void LeverEvent::PatternBack::BuildPath() {
    SeedFromTimer();
    m_Count = 0;
    const float row = Row();
    const bool fromLeft = m_Variant % 2 == 0;
    const float turn = fromLeft ? RandomRight() : RandomLeft();
    const float side = fromLeft ? kLeftOut : kRightOut;
    Add(side, kMiddleRow);
    Add(turn, kMiddleRow);
    Add(turn, row);
    Add(kCentreX, row);
    Add(side, row);
}

// --- C1: zigzag in from the side ---
LeverEvent::PatternC1::PatternC1(uint32_t variant, int32_t verticalMoves) : Pattern(variant) {
    m_VerticalMoves = std::clamp(verticalMoves, 1, kMaxVerticalMoves);
    PatternC1::BuildPath();
}
int32_t LeverEvent::PatternC1::IsLowerSide() const { return LowerOf(m_Variant, 4); }
int32_t LeverEvent::PatternC1::GetPointCount() const { return 2 * m_VerticalMoves + 3; }
void LeverEvent::PatternC1::BuildPath() {
    SeedFromTimer();
    m_Count = 0;
    const float row = Row();
    const bool fromLeft = m_Variant % 2 == 0;
    float y = RandomY();
    float x = fromLeft ? RandomLeft() : RandomRight();
    Add(fromLeft ? kLeftOut : kRightOut, y);
    Add(x, y);
    for (int32_t i = 1; i < m_VerticalMoves; ++i) {
        const float fromX = x;
        ZigzagStep(x, y, fromLeft);
        Add(fromX, y);
        Add(x, y);
    }
    Add(x, row);
    Add(kCentreX, row);
    Add(fromLeft ? kRightOut : kLeftOut, row);
}

// --- C2: zigzag in from the top or bottom edge ---
LeverEvent::PatternC2::PatternC2(uint32_t variant, int32_t verticalMoves) : Pattern(variant) {
    m_VerticalMoves = std::clamp(verticalMoves, 0, kMaxVerticalMoves);
    PatternC2::BuildPath();
}
int32_t LeverEvent::PatternC2::IsLowerSide() const { return LowerOf(m_Variant, 8); }
int32_t LeverEvent::PatternC2::GetPointCount() const { return 2 * m_VerticalMoves + 4; }
void LeverEvent::PatternC2::BuildPath() {
    SeedFromTimer();
    m_Count = 0;
    const float row = Row();
    const bool fromLeft = m_Variant % 2 == 0;
    float x = fromLeft ? RandomLeft() : RandomRight();
    float y = (m_Variant % 4) < 2 ? kTopOut : kBottomOut;
    Add(x, y);
    for (int32_t i = 0; i < m_VerticalMoves; ++i) {
        const float fromX = x;
        ZigzagStep(x, y, fromLeft);
        Add(fromX, y);
        Add(x, y);
    }
    Add(x, row);
    Add(kCentreX, row);
    Add(fromLeft ? kRightOut : kLeftOut, row);
}

// --- M: zigzag, then straight through the target vertically ---
LeverEvent::PatternM::PatternM(uint32_t variant, int32_t verticalMoves) : Pattern(variant) {
    m_VerticalMoves = std::clamp(verticalMoves, 1, kMaxVerticalMoves);
    PatternM::BuildPath();
}
int32_t LeverEvent::PatternM::IsLowerSide() const { return LowerOf(m_Variant, 4); }
int32_t LeverEvent::PatternM::GetPointCount() const { return 2 * m_VerticalMoves + 4; }
void LeverEvent::PatternM::BuildPath() {
    SeedFromTimer();
    m_Count = 0;
    const float row = Row();
    const bool fromLeft = m_Variant % 2 == 0;
    float y = RandomY();
    float x = fromLeft ? RandomLeft() : RandomRight();
    Add(fromLeft ? kLeftOut : kRightOut, y);
    Add(x, y);
    for (int32_t i = 1; i < m_VerticalMoves; ++i) {
        const float fromX = x;
        ZigzagStep(x, y, fromLeft);
        Add(fromX, y);
        Add(x, y);
    }
    Add(x, kMiddleRow);
    Add(kCentreX, kMiddleRow);
    Add(kCentreX, row);
    Add(kCentreX, IsLowerSide() != 0 ? kBottomOut : kTopOut);
}

// --- N: in from an edge, across the middle row, out through the target vertically ---
LeverEvent::PatternN::PatternN(uint32_t variant, int32_t) : Pattern(variant) { PatternN::BuildPath(); }
int32_t LeverEvent::PatternN::IsLowerSide() const { return LowerOf(m_Variant, 8); }
int32_t LeverEvent::PatternN::GetPointCount() const { return 5; }
void LeverEvent::PatternN::BuildPath() {
    SeedFromTimer();
    m_Count = 0;
    const float row = Row();
    const float x = m_Variant % 2 == 0 ? RandomLeft() : RandomRight();
    Add(x, (m_Variant % 4) < 2 ? kTopOut : kBottomOut);
    Add(x, kMiddleRow);
    Add(kCentreX, kMiddleRow);
    Add(kCentreX, row);
    Add(kCentreX, IsLowerSide() != 0 ? kBottomOut : kTopOut);
}

// --- U: across the middle row to the far half, then back through the target ---
LeverEvent::PatternU::PatternU(uint32_t variant, int32_t) : Pattern(variant) { PatternU::BuildPath(); }
int32_t LeverEvent::PatternU::IsLowerSide() const { return LowerOf(m_Variant, 4); }
int32_t LeverEvent::PatternU::GetPointCount() const { return 7; }
void LeverEvent::PatternU::BuildPath() {
    SeedFromTimer();
    m_Count = 0;
    const float row = Row();
    const bool fromLeft = m_Variant % 2 == 0;
    const float y = RandomY();
    const float first = fromLeft ? RandomLeft() : RandomRight();
    const float second = fromLeft ? RandomRight() : RandomLeft();
    const float side = fromLeft ? kLeftOut : kRightOut;
    Add(side, y);
    Add(first, y);
    Add(first, kMiddleRow);
    Add(second, kMiddleRow);
    Add(second, row);
    Add(kCentreX, row);
    Add(side, row);
}

// --- factory ---
LeverEvent::Pattern* LeverEvent::CreatePattern(int32_t type, int32_t variant, int32_t verticalMoves) {
    struct Entry {
        int32_t variants;
        const char* movesKey;
        Pattern* (*make)(uint32_t, int32_t);
    };
    static const Entry kTypes[] = {
        {4, nullptr, [](uint32_t v, int32_t n) -> Pattern* { return new PatternA(v, n); }},
        {4, nullptr, [](uint32_t v, int32_t n) -> Pattern* { return new PatternB1(v, n); }},
        {8, nullptr, [](uint32_t v, int32_t n) -> Pattern* { return new PatternB2(v, n); }},
        {4, "LEVER_EVENT_PATTERN_C1_VERTICAL_MOVE_COUNT", [](uint32_t v, int32_t n) -> Pattern* { return new PatternC1(v, n); }},
        {8, "LEVER_EVENT_PATTERN_C2_VERTICAL_MOVE_COUNT", [](uint32_t v, int32_t n) -> Pattern* { return new PatternC2(v, n); }},
        {4, nullptr, [](uint32_t v, int32_t n) -> Pattern* { return new PatternU(v, n); }},
        {4, "LEVER_EVENT_PATTERN_M_VERTICAL_MOVE_COUNT", [](uint32_t v, int32_t n) -> Pattern* { return new PatternM(v, n); }},
        {8, nullptr, [](uint32_t v, int32_t n) -> Pattern* { return new PatternN(v, n); }},
        {4, nullptr, [](uint32_t v, int32_t n) -> Pattern* { return new PatternBack(v, n); }},
    };
    if (type < 0 || type >= static_cast<int32_t>(std::size(kTypes))) return nullptr;
    const Entry& entry = kTypes[type];
    if (variant < 0) variant = KaMathRandInt(entry.variants);
    if (variant >= entry.variants) return nullptr;
    int32_t moves = 0;
    if (entry.movesKey != nullptr) moves = verticalMoves >= 0 ? verticalMoves : GetScriptGlobalInt(entry.movesKey);
    return entry.make(static_cast<uint32_t>(variant), moves);
}
