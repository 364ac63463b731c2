/*
 * Tests x, y and z in turn; the short-circuit && stops at the first refusal, so one warning
 * prints.
 */
#include "script/api/checked_point.h"

#include "script/api/checked_number.h"

bool AcceptPoint(double x, double y, double z, const char* function) {
    constexpr double kMax = kCheckedCoordinateMax;
    return AcceptNumber(x, -kMax, kMax, {function, "x"}) && AcceptNumber(y, -kMax, kMax, {function, "y"}) &&
           AcceptNumber(z, -kMax, kMax, {function, "z"});
}
