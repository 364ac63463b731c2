// Points from scripts, taken whole or refused with one line naming the function and the first
// coordinate that is no number of the world's reach.
#include "script/api/checked_point.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>

#include "support/framework/print_capture.h"

namespace {

TEST(CheckedPoint, APointIsTakenWholeOrRefusedNamingItsFirstBadCoordinate) {
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    constexpr double kInf = std::numeric_limits<double>::infinity();
    struct Case {
        double x, y, z;
        const char* refused;  // the coordinate named, null when the point is taken
    };
    const Case cases[] = {
        {0.0, -3.5, 120.0, nullptr},
        {kCheckedCoordinateMax, -kCheckedCoordinateMax, 0.0, nullptr},
        {kNaN, 0.0, 0.0, "SetSomething x: nan refused"},
        {0.0, kInf, kNaN, "SetSomething y: inf refused"},
        {0.0, 0.0, -kInf, "SetSomething z: -inf refused"},
        {1e30, 0.0, 0.0, "SetSomething x: 1e+30 refused (out of range)"},
        {0.0, 0.0, -kCheckedCoordinateMax * 1.5, "SetSomething z: -1.5e+06 refused (out of range)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << " " << c.y << " " << c.z);
        testsupport::PrintCapture capture;
        EXPECT_EQ(AcceptPoint(c.x, c.y, c.z, "SetSomething"), c.refused == nullptr);
        if (c.refused == nullptr) {
            EXPECT_EQ(capture.Text(), "");
        } else {
            EXPECT_NE(capture.Text().find(c.refused), std::string::npos) << capture.Text();
            const std::string text = capture.Text();
            EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << "one line: " << text;
        }
    }
}

}  // namespace
