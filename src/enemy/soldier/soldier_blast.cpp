/*
 * Turns script tuning values into the light, drift and water ripple of an explosion. The light
 * path reads a colour as text, parses it and reduces it to 24 bits; the ripple path checks its
 * three keys, measures the camera distance and maps it to a radius. Bad colour or ripple values
 * are reported and replaced by black or by no ripple. The functions keep no state between calls.
 */
#include "enemy/soldier/soldier_blast.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

#include "framework/base/vo_debug.h"
#include "game/script_globals.h"
#include "render/compositor/water_wave_technique.h"
#include "scene/camera/cam_screen_table_services.h"
#include "scenegfx/camera/ka_camera.h"
#include "scenegfx/math/ka_random.h"
#include "vfx/effect/plix_effect.h"

namespace {

constexpr int32_t kGameCameraSlot = 9;
constexpr int32_t kBlastLightType = 1;
constexpr uint32_t kColourBits = 0xFFFFFFu;
constexpr double kInt64Limit = 9223372036854775808.0;  // 2^63
constexpr float kStillSpeed = 0.001f;
constexpr float kFramesPerSecond = 60.0f;
constexpr float kRipplePhaseSpeed = 0.01f;
constexpr float kRippleAcceleration = 0.001f;
constexpr float kRippleParamA = 1.0f;
constexpr float kRippleParamB = 0.04f;

// A number key with a message when it is no finite number.
bool ReadFiniteKey(const char* key, float* out) {
    *out = GetScriptGlobalNumber(key);
    // The value is already written to *out when this fails, so callers must go by the return
    // value.
    if (std::isfinite(*out)) return true;
    VoPrintError("Blast: %s is not a finite number; no water ripple\n", key);
    return false;
}

}  // namespace

uint32_t SoldierBlastLightColour(double value) {
    const double whole = std::trunc(value);
    // The range is checked before the cast because converting an out-of-range double to int64_t is
    // undefined. The limits are uneven on purpose: -2^63 fits in an int64_t, 2^63 does not. NaN
    // and infinity survive trunc and are caught here.
    if (!std::isfinite(whole) || whole >= kInt64Limit || whole < -kInt64Limit) {
        VoPrintError("Blast: light colour %g is no usable number; black used\n", value);
        return 0;
    }
    // Going through uint64_t makes negative values wrap: 255.9 gives 0x0000FF, -1 gives 0xFFFFFF
    // and 16777216 gives 0.
    return static_cast<uint32_t>(static_cast<uint64_t>(static_cast<int64_t>(whole)) & kColourBits);
}

uint32_t SoldierReadBlastLightColour(const char* key) {
    if (key == nullptr || IsScriptGlobalNil(key)) return 0;
    // The number getter narrows to float, which rounds 0xFFFFFF.9 up to 0x1000000: read the
    // script's own text of the number instead.
    std::string text;
    if (!GetScriptGlobalString(key, &text)) {
        VoPrintError("Blast: %s is not a number; black used\n", key);
        return 0;
    }
    double value = 0.0;
    const char* first = text.data();
    const char* last = first + text.size();
    while (first != last && (*first == ' ' || *first == '\t')) ++first;
    // from_chars ignores the locale but does not skip leading blanks, hence the loop above. Text
    // after the number is ignored, so "255 x" reads as 255. "inf" and "nan" do parse and are
    // refused by SoldierBlastLightColour.
    const auto [end, error] = std::from_chars(first, last, value);
    if (error != std::errc() || end == first) {
        VoPrintError("Blast: %s (\"%s\") is not a number; black used\n", key, text.c_str());
        return 0;
    }
    return SoldierBlastLightColour(value);
}

void SoldierSetBlastLight(PlixEffect* effect, const BlastLightKeys& keys) {
    if (effect == nullptr) return;
    effect->SetBlastLight(kBlastLightType, GetScriptGlobalNumber(keys.frame), SoldierReadBlastLightColour(keys.colour),
                          GetScriptGlobalNumber(keys.falloffStart), GetScriptGlobalNumber(keys.falloffEnd));
}

BlastDrift SoldierBlastDrift(const D3DXVECTOR3& nodeVelocity, float reductionFrames) {
    D3DXVECTOR3 v = nodeVelocity;
    if (std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z) <= kStillSpeed) {
        // Separate statements fix the order of the draws, which constructor arguments would leave
        // unspecified. The result lies in -4..4 for X and Z and in 0..2 for Y.
        const float r1 = KaMathRandFloat(2.0f);
        const float r2 = KaMathRandFloat(0.5f);
        const float r3 = KaMathRandFloat(2.0f);
        v = D3DXVECTOR3((r1 - 1.0f) * 4.0f, r2 * 4.0f, (r3 - 1.0f) * 4.0f);
    }
    // A NaN frame count fails the comparison and is raised to 1 as well.
    const float frames = reductionFrames >= 1.0f ? reductionFrames : 1.0f;
    // This deceleration brings v to zero after `frames` / 60 seconds: with 30 frames k is 2, so
    // (6, 0, 0) gets (-12, 0, 0) and stops after half a second.
    const float k = kFramesPerSecond / frames;
    return BlastDrift{v, D3DXVECTOR3(-v.x * k, -v.y * k, -v.z * k)};
}

// Blends from maxRadius at the camera to minRadius at the range. Distance 25, range 100, radii 8
// and 2 give t = 0.25 and a radius of 6.5. The initial t = 1 covers a zero range without dividing.
float SoldierRippleRadius(float distance, float range, float maxRadius, float minRadius, RippleClamp clamp) {
    float t = 1.0f;
    if (range != 0.0f) {
        float d = distance;
        if (clamp == RippleClamp::ZeroThenRange) {
            // Written with min and max because std::clamp is undefined when its upper bound is
            // below the lower, as a negative range would make it.
            d = std::min(std::max(d, 0.0f), range);
        } else {
            // The bounds are sorted first, so a negative range is valid here: range -5 and
            // distance 10 clamp to 0.
            d = std::clamp(d, std::min(0.0f, range), std::max(0.0f, range));
        }
        t = d / range;
    }
    return maxRadius * (1.0f - t) + minRadius * t;
}

float SoldierGameCameraDistance(const D3DXVECTOR3& at) {
    D3DXVECTOR3 eye(0.0f, 0.0f, 0.0f);
    if (KaCamera* camera = CameraTable_GetCamera(kGameCameraSlot)) {
        const KaVector* position = camera->GetPositionPtr();
        eye = D3DXVECTOR3(position->x, position->y, position->z);
    }
    const float dx = at.x - eye.x, dy = at.y - eye.y, dz = at.z - eye.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

float SoldierAddBlastRipple(const D3DXVECTOR3& at, RippleClamp clamp) {
    float range = 0.0f, maxRadius = 0.0f, minRadius = 0.0f;
    // The first bad key ends the chain, so just one message is printed per call. A return of 0
    // does not prove failure, as the computed radius can be 0 too.
    if (!ReadFiniteKey("ENEMY_EXPLOSION_WAVE_WATER_EFFECT_DIST", &range) ||
        !ReadFiniteKey("ENEMY_EXPLOSION_WAVE_WATER_EFFECT_MAX_RADIUS", &maxRadius) ||
        !ReadFiniteKey("ENEMY_EXPLOSION_WAVE_WATER_EFFECT_MIN_RADIUS", &minRadius))
        return 0.0f;
    const float radius = SoldierRippleRadius(SoldierGameCameraDistance(at), range, maxRadius, minRadius, clamp);
    WaterWave_Add(at.x, at.y, at.z, radius, kRipplePhaseSpeed, kRippleAcceleration, kRippleParamA, kRippleParamB);
    return radius;
}
