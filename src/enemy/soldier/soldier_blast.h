// Pieces of a soldier's blast the soldier forms share: the point light from the BLAST_LIGHT_
// tuning keys, the drift of the blast effect and the ripple on the water-wave pass sized by the
// blast's distance from the game camera.
#pragma once

#include <cstdint>

#include "platform/d3d9/d3dx_math.h"
#include "scenegfx/math/ka_math_types.h"

class PlixEffect;

// The script keys a blast light reads; forms with a smaller or shorter light name their variants.
struct BlastLightKeys {
    const char* frame = "BLAST_LIGHT_FRAME";
    const char* colour = "BLAST_LIGHT_COLOR";
    const char* falloffStart = "BLAST_LIGHT_FALLOFF_START";
    const char* falloffEnd = "BLAST_LIGHT_FALLOFF_END";
};

// The light colour 0xRRGGBB of a tuning value: truncated toward zero to an integer and kept to its
// low 24 bits. A non-finite value or one beyond the 64-bit range is refused with a message (0).
uint32_t SoldierBlastLightColour(double value);
// The colour key read at full precision (a script number is a double) and converted as above; a
// nil key is 0.
uint32_t SoldierReadBlastLightColour(const char* key);
// Light type 1 for `frame` frames in the key's colour, falling off between the two falloff keys.
// Nothing for a null effect.
void SoldierSetBlastLight(PlixEffect* effect, const BlastLightKeys& keys = BlastLightKeys{});

// Drift of a blast: the effect's velocity is half of `velocity`, its acceleration `acceleration`.
struct BlastDrift {
    D3DXVECTOR3 velocity;
    D3DXVECTOR3 acceleration;
};
// v = `nodeVelocity`, or when its length is at most 0.001 the random fallback
// (r1 - 1, r2, r3 - 1) x 4 with r1, r3 in [0, 2) and r2 in [0, 0.5), drawn in that order (never
// heading down). The deceleration is -v / f x 60 with f = `reductionFrames` raised to 1.
BlastDrift SoldierBlastDrift(const D3DXVECTOR3& nodeVelocity, float reductionFrames);

// How the camera distance is held to the ripple range D before t = d / D.
//  ZeroThenRange: raised to 0, then lowered to D (a negative D gives t = 1).
//  Ordered: into [0, D], or into [D, 0] when D is negative (t = 0).
// Either way D = 0 gives t = 1: the minimum radius, as for a blast at or beyond the range.
enum class RippleClamp : int32_t { ZeroThenRange, Ordered };
// maxRadius x (1 - t) + minRadius x t.
float SoldierRippleRadius(float distance, float range, float maxRadius, float minRadius, RippleClamp clamp);
// Distance from the game camera (camera table slot 9) to `at`; from the origin without a camera.
float SoldierGameCameraDistance(const D3DXVECTOR3& at);
// The ripple of a blast at `at` from the ENEMY_EXPLOSION_WAVE_WATER_EFFECT_ keys, added through
// WaterWave_Add (phase speed 0.01, acceleration 0.001, 1.0, 0.04). Returns the radius; a key that
// is not a finite number is refused with a message and no ripple is added (0).
float SoldierAddBlastRipple(const D3DXVECTOR3& at, RippleClamp clamp = RippleClamp::ZeroThenRange);
