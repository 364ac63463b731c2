#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "event_fixture.h"
#include "ui/event/lever_event_pattern.h"

namespace eventtest {
namespace {

using Pattern = LeverEvent::Pattern;
using PatternPtr = std::unique_ptr<Pattern>;

constexpr float kD = 180.0f;

class LeverPatternTest : public EventTest {
protected:
    void SetUp() override {
        EventTest::SetUp();
        LeverEvent::LoadTuning(3);
    }
    static PatternPtr Make(int32_t type, int32_t variant, int32_t moves = -1) {
        return PatternPtr(LeverEvent::CreatePattern(type, variant, moves));
    }
    static std::vector<LeverEvent::Point> Points(const Pattern& pattern) {
        std::vector<LeverEvent::Point> points;
        for (int32_t i = 0; i < pattern.GetPointCount(); ++i) points.push_back(pattern.GetPoint(i));
        return points;
    }
};

// Every type and variant: the point count, the target side, the target centre on the path, the
// first and last points where the type puts them and the random corners inside their halves.
TEST_F(LeverPatternTest, EveryTypeAndVariantBuildsItsPath) {
    struct TypeCase {
        int32_t type;
        int32_t variants;
        int32_t points;  // with the script's vertical moves: C1 3, C2 2, M 4
    };
    const TypeCase kTypes[] = {{0, 4, 3}, {1, 4, 5},  {2, 8, 4}, {3, 4, 9}, {4, 8, 8},
                               {5, 4, 7}, {6, 4, 12}, {7, 8, 5}, {8, 4, 5}};
    for (const TypeCase& c : kTypes) {
        for (int32_t variant = 0; variant < c.variants; ++variant) {
            SCOPED_TRACE(testing::Message() << "type " << c.type << " variant " << variant);
            PatternPtr pattern = Make(c.type, variant);
            ASSERT_NE(pattern, nullptr);
            EXPECT_EQ(pattern->GetVariant(), static_cast<uint32_t>(variant));
            ASSERT_EQ(pattern->GetPointCount(), c.points);
            const int32_t lower = variant >= c.variants / 2 ? 1 : 0;
            EXPECT_EQ(pattern->IsLowerSide(), lower);
            const float row = lower != 0 ? 810.0f : 270.0f;
            const auto points = Points(*pattern);
            bool throughCentre = false;
            for (const auto& p : points) throughCentre |= p.x == 960.0f && p.y == row;
            EXPECT_TRUE(throughCentre);
            const auto& last = points.back();
            EXPECT_TRUE(last.x == -80.0f || last.x == 2000.0f || last.y == -80.0f || last.y == 1160.0f);
            for (size_t i = 1; i + 1 < points.size(); ++i) {
                const float x = points[i].x;
                if (x == 960.0f) continue;
                EXPECT_TRUE((x >= 80.0f && x <= 879.0f - kD) || (x >= 1040.0f + kD && x <= 1839.0f))
                    << "corner " << i;
            }
        }
    }
}

TEST_F(LeverPatternTest, FixedTypesGiveTheirExactPoints) {
    const auto a1 = Points(*Make(0, 1));
    ASSERT_EQ(a1.size(), 3u);
    EXPECT_EQ(a1[0].x, 1840.0f);
    EXPECT_EQ(a1[2].x, -80.0f);
    EXPECT_EQ(a1[1].y, 270.0f);
    const auto b2 = Points(*Make(2, 6));
    const float expected[4][2] = {{480, 1160}, {480, 810}, {960, 810}, {2000, 810}};
    for (int32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(b2[i].x, expected[i][0]);
        EXPECT_EQ(b2[i].y, expected[i][1]);
    }
}

// The same timer reading gives the same path; another reading changes every random type, while A
// and B2 stay equal between starts.
TEST_F(LeverPatternTest, RandomTypesFollowTheTimerSeedAndFixedTypesDoNot) {
    for (int32_t type = 0; type < 9; ++type) {
        SCOPED_TRACE(type);
        SetElapsedTicks(12345);
        const auto first = Points(*Make(type, 0));
        SetElapsedTicks(12345);
        const auto again = Points(*Make(type, 0));
        SetElapsedTicks(987654321);
        const auto other = Points(*Make(type, 0));
        ASSERT_EQ(first.size(), again.size());
        bool sameAgain = true;
        bool sameOther = first.size() == other.size();
        for (size_t i = 0; i < first.size(); ++i) {
            sameAgain &= first[i].x == again[i].x && first[i].y == again[i].y;
            if (i < other.size()) sameOther &= first[i].x == other[i].x && first[i].y == other[i].y;
        }
        EXPECT_TRUE(sameAgain);
        EXPECT_EQ(sameOther, type == 0 || type == 2);
    }
}

// The show's override (0 or more) replaces the script's count; counts above 48 stop at 48 (the
// point store holds 100) and C1 and M take at least one move.
TEST_F(LeverPatternTest, VerticalMovesSetThePointCountAndAreClamped) {
    struct MovesCase {
        int32_t type;
        int32_t script;
        int32_t override;
        int32_t points;
    };
    const MovesCase kCases[] = {
        {3, 1, -1, 5},   {6, 1, -1, 6},   {4, 0, -1, 4},    {3, 9, 5, 13}, {4, 9, 5, 14},  {6, 9, 5, 14},
        {3, 60, -1, 99}, {4, 9, 60, 100}, {6, 60, -1, 100}, {3, 9, 0, 5},  {6, -3, -1, 6}, {4, -3, -1, 4},
    };
    for (const MovesCase& c : kCases) {
        SCOPED_TRACE(testing::Message()
                     << "type " << c.type << " script " << c.script << " override " << c.override);
        const std::string value = std::to_string(c.script);
        RunLua("LEVER_EVENT_PATTERN_C1_VERTICAL_MOVE_COUNT = " + value +
               " LEVER_EVENT_PATTERN_C2_VERTICAL_MOVE_COUNT = " + value +
               " LEVER_EVENT_PATTERN_M_VERTICAL_MOVE_COUNT = " + value);
        PatternPtr pattern = Make(c.type, 0, c.override);
        ASSERT_NE(pattern, nullptr);
        EXPECT_EQ(pattern->GetPointCount(), c.points);
        EXPECT_LE(pattern->GetPointCount(), Pattern::kMaxPoints);
        // The points are all built: the last one leaves the screen through the target's row or column.
        const LeverEvent::Point last = pattern->GetPoint(c.points - 1);
        EXPECT_TRUE(last.x == -80.0f || last.x == 2000.0f || last.y == -80.0f || last.y == 1160.0f);
    }
}

TEST_F(LeverPatternTest, PositionAtBeforeAndPastTheEnds) {
    PatternPtr a = Make(0, 1);
    EXPECT_EQ(a->GetTotalLength(), 1920.0f);
    struct At {
        float distance;
        float x;
        float y;
    };
    const At kAt[] = {{0.0f, 1840.0f, 270.0f},  {-100.0f, 1940.0f, 270.0f}, {440.0f, 1400.0f, 270.0f},
                      {880.0f, 960.0f, 270.0f}, {1920.0f, -80.0f, 270.0f},  {1920.5f, -1000.0f, -1000.0f}};
    for (const At& at : kAt) {
        const LeverEvent::Point p = a->GetPosition(at.distance);
        EXPECT_FLOAT_EQ(p.x, at.x) << at.distance;
        EXPECT_FLOAT_EQ(p.y, at.y) << at.distance;
    }
    // Round a corner: B2 variant 0 goes down 350 pixels, then right.
    PatternPtr b2 = Make(2, 0);
    const LeverEvent::Point corner = b2->GetPosition(350.0f + 100.0f);
    EXPECT_FLOAT_EQ(corner.x, 580.0f);
    EXPECT_FLOAT_EQ(corner.y, 270.0f);
}

TEST_F(LeverPatternTest, OnPathAndOnLastSegment) {
    PatternPtr a = Make(0, 0);
    struct Case {
        float distance;
        int32_t onPath;
        int32_t last;
    };
    const Case kCases[] = {{-0.5f, 0, 0},  {0.0f, 1, 0},    {879.5f, 1, 0},
                           {880.0f, 1, 1}, {1919.5f, 1, 1}, {1920.0f, 0, 0}};
    for (const Case& c : kCases) {
        EXPECT_EQ(a->IsOnPath(c.distance), c.onPath) << c.distance;
        EXPECT_EQ(a->IsOnLastSegment(c.distance), c.last) << c.distance;
    }
}

TEST_F(LeverPatternTest, JudgeGradesBySquareAndSide) {
    PatternPtr upper = Make(0, 0);  // (80, 270) to (2000, 270), centre at 880
    PatternPtr lower = Make(0, 2);
    struct Case {
        float offset;
        int32_t grade;
    };
    const Case kCases[] = {{0, 0},   {20, 0},  {30, 1},  {60, 1},  {90, 2},
                           {130, 3}, {170, 4}, {180, 4}, {181, 5}, {-30, 1}};
    for (const Case& c : kCases) {
        EXPECT_EQ(upper->Judge(0, 880.0f + c.offset), c.grade) << c.offset;
        EXPECT_EQ(upper->Judge(-1, 880.0f + c.offset), c.grade) << c.offset;
        EXPECT_EQ(lower->Judge(1, 880.0f + c.offset), c.grade) << c.offset;
        // The wrong lever is a miss wherever the mark is.
        EXPECT_EQ(upper->Judge(1, 880.0f + c.offset), 5);
        EXPECT_EQ(lower->Judge(0, 880.0f + c.offset), 5);
    }
    // The square is two-dimensional: on N the mark comes down through the centre vertically.
    PatternPtr n = Make(7, 0);
    const float toCentre = n->GetTotalLength() - (270.0f + 80.0f);
    EXPECT_EQ(n->Judge(0, toCentre), 0);
    EXPECT_EQ(n->Judge(0, toCentre - 50.0f), 1);
}

TEST_F(LeverPatternTest, FactoryDrawsNegativeVariantsAndRefusesOthers) {
    std::set<uint32_t> drawn[2];
    // Each draw follows the previous path's timer seeding, so the clock moves between them.
    for (int32_t i = 0; i < 40; ++i) {
        SetElapsedTicks(i * 7919);
        PatternPtr four = Make(1, -1);
        PatternPtr eight = Make(7, -1);
        ASSERT_NE(four, nullptr);
        ASSERT_NE(eight, nullptr);
        drawn[0].insert(four->GetVariant());
        drawn[1].insert(eight->GetVariant());
    }
    EXPECT_EQ(drawn[0], (std::set<uint32_t>{0, 1, 2, 3}));
    EXPECT_GT(drawn[1].size(), 4u);
    EXPECT_LT(*drawn[1].rbegin(), 8u);
    const int32_t kRefused[][2] = {{0, 4}, {2, 8}, {4, 8}, {8, 4}, {-1, 0}, {9, 0}, {100, 0}};
    for (const auto& r : kRefused) EXPECT_EQ(Make(r[0], r[1]), nullptr) << r[0] << " " << r[1];
}

// A D of 800 or more leaves no room on either half: the random corners stand at the inner edge
// of the range instead of drawing from an empty one.
TEST_F(LeverPatternTest, HugeMarginKeepsCornersOnTheEdgeOfTheirRange) {
    m_Dir.Write("fs/script/event.lua",
                DefaultTuning() + "LEVER_EVENT_JUDGE_RANGE_HALF_SIDE_LENGTH_HIT_D = 900\n");
    LeverEvent::LoadTuning(3);
    ASSERT_EQ(LeverEvent::GetTuning().marginD, 900.0f);
    for (int32_t type = 0; type < 9; ++type) {
        for (int32_t variant = 0; variant < 4; ++variant) {
            PatternPtr pattern = Make(type, variant);
            ASSERT_NE(pattern, nullptr);
            for (const auto& p : Points(*pattern)) {
                if (p.x == 960.0f || p.x == -80.0f || p.x == 2000.0f || p.x == 480.0f || p.x == 1440.0f ||
                    p.x == 1840.0f)
                    continue;
                EXPECT_TRUE(p.x == 80.0f || p.x == 1040.0f + 900.0f) << "type " << type << " x " << p.x;
            }
        }
    }
}

}  // namespace
}  // namespace eventtest
