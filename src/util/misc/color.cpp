/*
 * Converts hue-based colours to RGB, packs and unpacks colour words, and turns directions into
 * angles. Both hue conversions split the hue into one of six sectors and a fraction, compute the
 * few levels a channel can take, and let the sector decide which channel gets which level.
 */
#include "util/misc/color.h"

#include <cmath>

#include "util/misc/float_util.h"

namespace prj {

namespace {

struct Sector {
    int index;
    float fraction;
};

// Sector of the colour hexagon; the remainder keeps the hue's sign.
Sector hue_sector(float hue) {
    // A hue of 1.25 gives 7.5, remainder 1.5, hence sector 1 and fraction 0.5.
    const float hh = static_cast<float>(std::fmod(static_cast<double>(hue) * 6.0, 6.0));
    const int index = static_cast<int>(hh);
    return {index, hh - static_cast<float>(index)};
}

void set(float rgb[3], float r, float g, float b) {
    rgb[0] = r;
    rgb[1] = g;
    rgb[2] = b;
}

}  // namespace

void hsl_to_rgb(const float hsl[3], float rgb[3]) {
    const float s = hsl[1], l = hsl[2];
    // Without saturation the hue has no effect, so all channels take the lightness.
    if (near_zero(s)) {
        set(rgb, l, l, l);
        return;
    }
    const Sector sector = hue_sector(hsl[0]);
    const float f = sector.fraction;
    // q is the highest channel level and p the lowest; t climbs from p to q across a sector while
    // u falls. Full saturation at lightness 0.5 gives q = 1 and p = 0.
    const float q = l < 0.5f ? (s + 1.0f) * l : l + s - l * s;
    const float p = 2.0f * l - q;
    const float t = (q - p) * f + p;
    const float u = (1.0f - f) * (q - p) + p;
    switch (sector.index) {
        case 1: set(rgb, u, q, p); break;
        case 2: set(rgb, p, q, t); break;
        case 3: set(rgb, p, u, q); break;
        case 4: set(rgb, t, p, q); break;
        case 5: set(rgb, q, p, u); break;
        default: set(rgb, q, t, p); break;
    }
}

void hsv_to_rgb(const float hsv[3], float rgb[3]) {
    const float s = hsv[1], v = hsv[2];
    if (near_zero(s)) {
        set(rgb, v, v, v);
        return;
    }
    const Sector sector = hue_sector(hsv[0]);
    const double f = sector.fraction;
    // With s and v both 1, p is 0, q is 1 - f and t is f.
    const float p = static_cast<float>((1.0 - s) * v);
    const float q = static_cast<float>((1.0 - f * s) * v);
    const float t = static_cast<float>((1.0 - (1.0 - f) * s) * v);
    switch (sector.index) {
        case 1: set(rgb, q, v, p); break;
        case 2: set(rgb, p, v, t); break;
        case 3: set(rgb, p, q, v); break;
        case 4: set(rgb, t, p, v); break;
        case 5: set(rgb, v, p, q); break;
        default: set(rgb, v, t, p); break;
    }
}

void unpack_color(uint32_t word, float c[4]) {
    for (int i = 0; i < 4; ++i) c[i] = static_cast<float>((word >> (8 * i)) & 0xFF) / 255.0f;
}

uint32_t pack_color(const float c[4]) {
    auto byte = [](float component) {
        // Going through int32_t lets a negative component wrap; converting a negative float
        // straight to unsigned is undefined.
        return static_cast<uint32_t>(static_cast<int32_t>(component * 255.0f));
    };
    return (byte(c[3]) << 24) | ((byte(c[0]) & 0xFF) << 16) | ((byte(c[1]) & 0xFF) << 8) | (byte(c[2]) & 0xFF);
}

// Only ratios matter, so the direction need not have unit length. Straight up, (0, 1, 0), gives a
// pitch of -pi/2.
void direction_to_angles(const float direction[3], float angles[3]) {
    const double x = direction[0], y = direction[1], z = direction[2];
    angles[0] = static_cast<float>(std::atan2(-y, std::sqrt(x * x + z * z)));
    angles[1] = static_cast<float>(std::atan2(x, z));
    angles[2] = 0.0f;
}

}  // namespace prj
