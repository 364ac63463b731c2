/*
 * Lays out the mark's route for each pattern as a list of corners, and answers by distance
 * travelled where the mark is and how a pull is graded. CreatePattern picks a class from a table;
 * its constructor seeds the integer generator, except in B2, and stores the corners through Add.
 * The shared walkers go by GetPointCount and not by the number stored, so each class's count must
 * match what its BuildPath adds.
 */
#include "ui/event/lever_event_pattern.h"

#include <algorithm>
#include <cmath>

#include "framework/timer/vo_timer.h"
#include "game/script_globals.h"
#include "scenegfx/math/ka_random.h"

namespace {

constexpr float kPathCentreX = 960.0f;
constexpr float kPathMiddleRow = 540.0f;
constexpr float kPathLeftOut = -80.0f;
constexpr float kPathRightOut = 2000.0f;
constexpr float kPathTopOut = -80.0f;
constexpr float kPathBottomOut = 1160.0f;
const LeverEvent::Point kPathPastTheEnd{-1000.0f, -1000.0f};

void PathSeedFromTimer() {
    LeverEvent::SeedRandomFromTimer();
}

// A draw in [0, range) with the range cut towards zero; a range below 1 (a margin of 800 or
// more) draws from [0, 1) so the corners stay put instead of wrapping.
float PathRand(float range) {
    const int32_t cut = static_cast<int32_t>(range);
    return static_cast<float>(KaMathRandInt(std::max(cut, 1)));
}

float PathMarginD() {
    return LeverEvent::GetTuning().marginD;
}
// Leaves out 80 at the outer edge and 80 plus the margin beside the centre; PathRandomRight
// mirrors it. A margin of 100 gives x from 80 to 779 here and 1140 to 1839 there.
float PathRandomLeft() {
    return 80.0f + PathRand(800.0f - PathMarginD());
}
float PathRandomRight() {
    return 1040.0f + PathMarginD() + PathRand(800.0f - PathMarginD());
}
float PathRandomY() {
    return 80.0f + PathRand(920.0f);
}

// Four-variant types take the lower target on variants 2 and 3, eight-variant ones on 4 to 7.
int32_t PathLowerOf(uint32_t variant, uint32_t variantCount) {
    return variant >= variantCount / 2 ? 1 : 0;
}

}  // namespace

void LeverEvent::SeedRandomFromTimer() {
    // The low and high halves of the tick count become the two seed words. Patterns seed again at
    // each build, so random corners depend on the ticks at that moment and not on earlier draws.
    const uint64_t ticks = VoTimer1GetElapsedTicks();
    KaMathSetIntSeed(static_cast<uint32_t>(ticks), static_cast<uint32_t>(ticks >> 32));
}

float LeverEvent::Pattern::SegmentLength(int32_t index) const {
    const float dx = m_Points[index + 1].x - m_Points[index].x;
    const float dy = m_Points[index + 1].y - m_Points[index].y;
    return std::sqrt(dx * dx + dy * dy);
}

void LeverEvent::Pattern::Add(float x, float y) {
    // m_Count must be 0 when a build starts, or new corners would land behind the old ones; points
    // past kMaxPoints are dropped.
    if (m_Count < kMaxPoints) m_Points[m_Count++] = Point{x, y};
}

float LeverEvent::Pattern::GetTotalLength() const {
    float total = 0.0f;
    for (int32_t i = 0; i + 1 < GetPointCount(); ++i) total += SegmentLength(i);
    return total;
}

// Uses up the distance segment by segment and interpolates in the one where it ends. Pattern A has
// segments of 880 and 1040, so from the left a distance of 1000 leaves 120 for the second and
// gives x 1080. A negative distance extends the first segment backwards, unless that segment is
// empty.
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
    return kPathPastTheEnd;
}

// The end is excluded: at exactly the total length this answers 0, though GetPosition can still
// return the last corner.
int32_t LeverEvent::Pattern::IsOnPath(float distance) const {
    return distance >= 0.0f && distance < GetTotalLength() ? 1 : 0;
}

// In the patterns below the last segment starts at x 960 on the target's row, so this answers 1
// from there to the exit: from 880 up to 1920 on pattern A.
int32_t LeverEvent::Pattern::IsOnLastSegment(float distance) const {
    const int32_t count = GetPointCount();
    if (count < 2) return 0;
    float before = 0.0f;
    for (int32_t i = 0; i + 2 < count; ++i) before += SegmentLength(i);
    const float last = SegmentLength(count - 2);
    return before <= distance && distance < before + last ? 1 : 0;
}

// A pull the wrong way misses wherever the mark is. Otherwise the squares round the target's
// centre are tried in order and the first that holds the mark gives the grade, so they must grow
// from S to D. With half sizes 10, 20, 30, 40 and 50, a mark 25 off gets 2.
int32_t LeverEvent::Pattern::Judge(int32_t direction, float distance) const {
    const int32_t side = IsLowerSide();
    if (direction != -1 && direction != side) return 5;
    const Point p = GetPosition(distance);
    const float centreY = side != 0 ? 810.0f : 270.0f;
    const float* half = LeverEvent::GetTuning().judgeHalfSize;
    for (int32_t i = 0; i < 5; ++i) {
        if (std::fabs(p.x - kPathCentreX) <= half[i] && std::fabs(p.y - centreY) <= half[i]) return i;
    }
    return 5;
}

namespace {

// The zigzag of C1, C2 and M: a vertical move to a random height, then a horizontal move that
// stays on the path's half and keeps the grade-D margin off the centre.
template <typename AddPoint>
void PathZigzagSteps(float& x, float& y, bool fromLeft, int32_t steps, AddPoint add) {
    // x stays or moves towards the centre: with a margin of 100, 300 on the left becomes 300 to
    // 779, and 1700 on the right 1140 to 1699.
    for (int32_t i = 0; i < steps; ++i) {
        // The vertical move comes first and still needs the old x, so each step adds two corners.
        const float fromX = x;
        y = PathRandomY();
        if (fromLeft)
            x = x + PathRand(880.0f - PathMarginD() - x);
        else
            x = 1040.0f + PathMarginD() + PathRand(x - 1040.0f - PathMarginD());
        add(fromX, y);
        add(x, y);
    }
}

// The side entry of C1 and M at a random height, its first corner, then moves - 1 zigzag steps.
// Leaves x at the last corner.
template <typename AddPoint>
float PathSideZigzag(bool fromLeft, int32_t moves, AddPoint add) {
    float y = PathRandomY();
    float x = fromLeft ? PathRandomLeft() : PathRandomRight();
    add(fromLeft ? kPathLeftOut : kPathRightOut, y);
    add(x, y);
    // One move fewer, because the caller makes the last vertical move itself, from the returned x
    // to its own row.
    PathZigzagSteps(x, y, fromLeft, moves - 1, add);
    return x;
}

}  // namespace

// --- A: straight along the target row ---
LeverEvent::PatternA::PatternA(uint32_t variant, int32_t) : Pattern(variant) {
    PatternA::BuildPath();
}
int32_t LeverEvent::PatternA::IsLowerSide() const {
    return PathLowerOf(m_Variant, 4);
}
int32_t LeverEvent::PatternA::GetPointCount() const {
    return 3;
}
void LeverEvent::PatternA::BuildPath() {
    PathSeedFromTimer();
    m_Count = 0;
    const float row = Row();
    const bool fromLeft = m_Variant % 2 == 0;
    // Starts at the inner edge of the screen, where the other patterns start outside it. Variants
    // 0 and 1 take the upper row from the left and right, 2 and 3 the lower.
    Add(fromLeft ? 80.0f : 1840.0f, row);
    Add(kPathCentreX, row);
    Add(fromLeft ? kPathRightOut : kPathLeftOut, row);
}

// --- B1: in at the middle row, turn towards the target ---
LeverEvent::PatternB1::PatternB1(uint32_t variant, int32_t) : Pattern(variant) {
    PatternB1::BuildPath();
}
int32_t LeverEvent::PatternB1::IsLowerSide() const {
    return PathLowerOf(m_Variant, 4);
}
int32_t LeverEvent::PatternB1::GetPointCount() const {
    return 5;
}
void LeverEvent::PatternB1::BuildPath() {
    PathSeedFromTimer();
    m_Count = 0;
    const float row = Row();
    const bool fromLeft = m_Variant % 2 == 0;
    // The turn lies on the entry half, so the mark is on the target's row before it reaches the
    // centre.
    const float turn = fromLeft ? PathRandomLeft() : PathRandomRight();
    Add(fromLeft ? kPathLeftOut : kPathRightOut, kPathMiddleRow);
    Add(turn, kPathMiddleRow);
    Add(turn, row);
    Add(kPathCentreX, row);
    Add(fromLeft ? kPathRightOut : kPathLeftOut, row);
}

// --- B2: in from the top or bottom edge (fixed; the generator is left alone) ---
LeverEvent::PatternB2::PatternB2(uint32_t variant, int32_t) : Pattern(variant) {
    PatternB2::BuildPath();
}
int32_t LeverEvent::PatternB2::IsLowerSide() const {
    return PathLowerOf(m_Variant, 8);
}
int32_t LeverEvent::PatternB2::GetPointCount() const {
    return 4;
}
void LeverEvent::PatternB2::BuildPath() {
    m_Count = 0;
    const float row = Row();
    const bool even = m_Variant % 2 == 0;
    // Variant 6 is even, leaves 2 after % 4 and is at least 4: it comes in at x 480 from the
    // bottom, turns onto the lower row and leaves to the right.
    const float startX = even ? 480.0f : 1440.0f;
    const float startY = (m_Variant % 4) < 2 ? kPathTopOut : kPathBottomOut;
    Add(startX, startY);
    Add(startX, row);
    Add(kPathCentreX, row);
    Add(even ? kPathRightOut : kPathLeftOut, row);
}

// --- Back: overshoot the centre, come back and leave on the entry side ---
LeverEvent::PatternBack::PatternBack(uint32_t variant, int32_t) : Pattern(variant) {
    PatternBack::BuildPath();
}
int32_t LeverEvent::PatternBack::IsLowerSide() const {
    return PathLowerOf(m_Variant, 4);
}
int32_t LeverEvent::PatternBack::GetPointCount() const {
    return 5;
}
void LeverEvent::PatternBack::BuildPath() {
    PathSeedFromTimer();
    m_Count = 0;
    const float row = Row();
    const bool fromLeft = m_Variant % 2 == 0;
    // The turn lies on the far half, so the first pass of the centre is on the middle row, 270
    // from either target's centre; the return runs through the target.
    const float turn = fromLeft ? PathRandomRight() : PathRandomLeft();
    const float side = fromLeft ? kPathLeftOut : kPathRightOut;
    Add(side, kPathMiddleRow);
    Add(turn, kPathMiddleRow);
    Add(turn, row);
    Add(kPathCentreX, row);
    Add(side, row);
}

// --- C1: zigzag in from the side ---
LeverEvent::PatternC1::PatternC1(uint32_t variant, int32_t verticalMoves) : Pattern(variant) {
    // Clamped before the build, which reads the count. PathSideZigzag adds its first two corners
    // whatever the count, so 0 would store five corners while GetPointCount answered 3.
    m_VerticalMoves = std::clamp(verticalMoves, 1, kMaxVerticalMoves);
    PatternC1::BuildPath();
}
int32_t LeverEvent::PatternC1::IsLowerSide() const {
    return PathLowerOf(m_Variant, 4);
}
int32_t LeverEvent::PatternC1::GetPointCount() const {
    return 2 * m_VerticalMoves + 3;
}
void LeverEvent::PatternC1::BuildPath() {
    PathSeedFromTimer();
    m_Count = 0;
    const float row = Row();
    const bool fromLeft = m_Variant % 2 == 0;
    const float x = PathSideZigzag(fromLeft, m_VerticalMoves, [this](float px, float py) { Add(px, py); });
    Add(x, row);
    Add(kPathCentreX, row);
    Add(fromLeft ? kPathRightOut : kPathLeftOut, row);
}

// --- C2: zigzag in from the top or bottom edge ---
LeverEvent::PatternC2::PatternC2(uint32_t variant, int32_t verticalMoves) : Pattern(variant) {
    // 0 works here, unlike in C1: the entry point and the three closing corners remain, which
    // matches a count of 4.
    m_VerticalMoves = std::clamp(verticalMoves, 0, kMaxVerticalMoves);
    PatternC2::BuildPath();
}
int32_t LeverEvent::PatternC2::IsLowerSide() const {
    return PathLowerOf(m_Variant, 8);
}
int32_t LeverEvent::PatternC2::GetPointCount() const {
    return 2 * m_VerticalMoves + 4;
}
void LeverEvent::PatternC2::BuildPath() {
    PathSeedFromTimer();
    m_Count = 0;
    const float row = Row();
    const bool fromLeft = m_Variant % 2 == 0;
    float x = fromLeft ? PathRandomLeft() : PathRandomRight();
    float y = (m_Variant % 4) < 2 ? kPathTopOut : kPathBottomOut;
    Add(x, y);
    PathZigzagSteps(x, y, fromLeft, m_VerticalMoves, [this](float px, float py) { Add(px, py); });
    Add(x, row);
    Add(kPathCentreX, row);
    Add(fromLeft ? kPathRightOut : kPathLeftOut, row);
}

// --- M: zigzag, then straight through the target vertically ---
LeverEvent::PatternM::PatternM(uint32_t variant, int32_t verticalMoves) : Pattern(variant) {
    m_VerticalMoves = std::clamp(verticalMoves, 1, kMaxVerticalMoves);
    PatternM::BuildPath();
}
int32_t LeverEvent::PatternM::IsLowerSide() const {
    return PathLowerOf(m_Variant, 4);
}
int32_t LeverEvent::PatternM::GetPointCount() const {
    // The zigzag gives 2 * moves corners, then come the middle row, the centre, the target and the
    // exit: 8 for 2 moves.
    return 2 * m_VerticalMoves + 4;
}
void LeverEvent::PatternM::BuildPath() {
    PathSeedFromTimer();
    m_Count = 0;
    const float row = Row();
    const bool fromLeft = m_Variant % 2 == 0;
    const float x = PathSideZigzag(fromLeft, m_VerticalMoves, [this](float px, float py) { Add(px, py); });
    Add(x, kPathMiddleRow);
    Add(kPathCentreX, kPathMiddleRow);
    // From here x stays at 960, so the height alone decides the grade.
    Add(kPathCentreX, row);
    Add(kPathCentreX, IsLowerSide() != 0 ? kPathBottomOut : kPathTopOut);
}

// --- N: in from an edge, across the middle row, out through the target vertically ---
LeverEvent::PatternN::PatternN(uint32_t variant, int32_t) : Pattern(variant) {
    PatternN::BuildPath();
}
int32_t LeverEvent::PatternN::IsLowerSide() const {
    return PathLowerOf(m_Variant, 8);
}
int32_t LeverEvent::PatternN::GetPointCount() const {
    return 5;
}
void LeverEvent::PatternN::BuildPath() {
    PathSeedFromTimer();
    m_Count = 0;
    const float row = Row();
    // Entry edge and target are chosen separately: variant 2 comes in from the bottom on the left
    // half and leaves through the upper target at the top.
    const float x = m_Variant % 2 == 0 ? PathRandomLeft() : PathRandomRight();
    Add(x, (m_Variant % 4) < 2 ? kPathTopOut : kPathBottomOut);
    Add(x, kPathMiddleRow);
    Add(kPathCentreX, kPathMiddleRow);
    Add(kPathCentreX, row);
    Add(kPathCentreX, IsLowerSide() != 0 ? kPathBottomOut : kPathTopOut);
}

// --- U: across the middle row to the far half, then back through the target ---
LeverEvent::PatternU::PatternU(uint32_t variant, int32_t) : Pattern(variant) {
    PatternU::BuildPath();
}
int32_t LeverEvent::PatternU::IsLowerSide() const {
    return PathLowerOf(m_Variant, 4);
}
int32_t LeverEvent::PatternU::GetPointCount() const {
    return 7;
}
void LeverEvent::PatternU::BuildPath() {
    PathSeedFromTimer();
    m_Count = 0;
    const float row = Row();
    const bool fromLeft = m_Variant % 2 == 0;
    // Separate statements fix the order of the draws, which C++ leaves open between function
    // arguments. The two turns must lie on opposite halves for the path to double back.
    const float y = PathRandomY();
    const float first = fromLeft ? PathRandomLeft() : PathRandomRight();
    const float second = fromLeft ? PathRandomRight() : PathRandomLeft();
    const float side = fromLeft ? kPathLeftOut : kPathRightOut;
    Add(side, y);
    Add(first, y);
    Add(first, kPathMiddleRow);
    Add(second, kPathMiddleRow);
    Add(second, row);
    Add(kPathCentreX, row);
    Add(side, row);
}

// --- factory ---
LeverEvent::Pattern* LeverEvent::CreatePattern(int32_t type, int32_t variant, int32_t verticalMoves) {
    struct Entry {
        int32_t variants;
        const char* movesKey;
        Pattern* (*make)(uint32_t, int32_t);
    };
    // The place in the table is the type number, 0 for A to 8 for Back, with U at 5 ahead of M and
    // N, so moving a row changes what callers get. The variant count must agree with the one the
    // class passes to PathLowerOf.
    static const Entry kTypes[] = {
        {4, nullptr, [](uint32_t v, int32_t n) -> Pattern* { return new PatternA(v, n); }},
        {4, nullptr, [](uint32_t v, int32_t n) -> Pattern* { return new PatternB1(v, n); }},
        {8, nullptr, [](uint32_t v, int32_t n) -> Pattern* { return new PatternB2(v, n); }},
        {4, "LEVER_EVENT_PATTERN_C1_VERTICAL_MOVE_COUNT",
         [](uint32_t v, int32_t n) -> Pattern* { return new PatternC1(v, n); }},
        {8, "LEVER_EVENT_PATTERN_C2_VERTICAL_MOVE_COUNT",
         [](uint32_t v, int32_t n) -> Pattern* { return new PatternC2(v, n); }},
        {4, nullptr, [](uint32_t v, int32_t n) -> Pattern* { return new PatternU(v, n); }},
        {4, "LEVER_EVENT_PATTERN_M_VERTICAL_MOVE_COUNT",
         [](uint32_t v, int32_t n) -> Pattern* { return new PatternM(v, n); }},
        {8, nullptr, [](uint32_t v, int32_t n) -> Pattern* { return new PatternN(v, n); }},
        {4, nullptr, [](uint32_t v, int32_t n) -> Pattern* { return new PatternBack(v, n); }},
    };
    if (type < 0 || type >= static_cast<int32_t>(std::size(kTypes))) return nullptr;
    const Entry& entry = kTypes[type];
    // Drawn before the constructor seeds, so the choice goes by the state earlier code left in the
    // generator.
    if (variant < 0) variant = KaMathRandInt(entry.variants);
    if (variant >= entry.variants) return nullptr;
    int32_t moves = 0;
    // A count from the caller wins over the script's, even 0, which C1 and M then raise to 1.
    // Types without a key ignore the count.
    if (entry.movesKey != nullptr)
        moves = verticalMoves >= 0 ? verticalMoves : GetScriptGlobalIntChecked(entry.movesKey, 0, 1000, 0);
    return entry.make(static_cast<uint32_t>(variant), moves);
}
