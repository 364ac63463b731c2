// The random aim point of a real shot and the side rule behind it: a point on the plane 3 units in
// front of the camera, in the left or right half of the view, never three times in a row on the
// same half for the guns (or the cannons) that share one pair of counters.
#pragma once

#include <cstdint>

#include "scenegfx/math/ka_math_types.h"

struct SideCounters {
    int32_t plusInARow = 0;
    int32_t minusInARow = 0;
};

// The pair every light gun shares, and the separate pair of the cannons.
SideCounters& LightGunSideCounters();
SideCounters& CannonSideCounters();

// +1 or -1 from one draw, corrected by the counters.
int32_t PickAimSide(SideCounters& counters);
// Camera-space point (x, y, -3) from the game camera's field of view and aspect (slot 9); a side
// of +1 gives the left half of the view.
KaVector PickRandomTargetPoint(SideCounters& counters);
KaVector WeaponEnemyLightGun_PickRandomTargetPoint();

// The marker of a target point that was never set.
inline constexpr float kUnsetTargetCoordinate = -1000.0f;
// True unless the point is the unset marker (compared word by word).
bool IsTargetPointSet(const KaVector& point);
// 1 when the aim point lies in the right half of the view (x >= 0), else 0; a stored target player
// other than -1 wins.
int32_t VictimForAimPoint(int32_t targetPlayer, const KaVector& aim);
