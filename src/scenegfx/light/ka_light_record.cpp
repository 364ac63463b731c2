#include "scenegfx/light/ka_light_record.h"

#include <cstring>

namespace {

struct KindCode {
    int32_t kind;
    uint8_t code;
};
constexpr KindCode kKindCodes[] = {{1, 5}, {2, 6}, {3, 1}, {4, 2}, {7, 18}, {9, 3}, {10, 4}, {11, 7}};

void Set4(float out[4], float x, float y, float z, float w) {
    out[0] = x;
    out[1] = y;
    out[2] = z;
    out[3] = w;
}

void Copy4(float out[4], const float in[4]) {
    if (in != nullptr) std::memcpy(out, in, 4 * sizeof(float));
    else Set4(out, 0.0f, 0.0f, 0.0f, 0.0f);
}

// Start 0 and end 1.0 with both squares 0, the form of lights without a falloff.
void NoFalloff(KaLightRecord* r) { Set4(r->attenuation, 0.0f, 0.0f, 0.0f, 1.0f); }

}  // namespace

uint8_t KaLightKindToCode(int32_t kind) {
    for (const KindCode& k : kKindCodes)
        if (k.kind == kind) return k.code;
    return 0;
}

int32_t KaLightCodeToKind(uint8_t code) {
    for (const KindCode& k : kKindCodes)
        if (k.code == code) return k.kind;
    return 0;
}

void KaLightRecClear(KaLightRecord* r) { std::memset(r, 0, sizeof *r); }

void KaLightRecCopy(KaLightRecord* r, const KaLightRecord* source) {
    if (source == nullptr) KaLightRecClear(r);
    else if (source != r) std::memcpy(r, source, sizeof *r);
}

void KaLightRecSetKind(KaLightRecord* r, int32_t kind) { r->typeCode = KaLightKindToCode(kind); }
int32_t KaLightRecGetKind(const KaLightRecord* r) { return KaLightCodeToKind(r->typeCode); }

void KaLightRecInitParallel(KaLightRecord* r, float x, float y, float z, const float colour[4],
                            const float secondColour[4]) {
    r->typeCode = KaLightKindToCode(3);
    Set4(r->position, -x, -y, -z, 1.0f);
    NoFalloff(r);
    Copy4(r->colour, colour);
    Copy4(r->secondColour, secondColour);
    r->intensity = 0.0f;
}

void KaLightRecInitPoint(KaLightRecord* r, float x, float y, float z, float start, float end,
                         const float colour[4], const float secondColour[4]) {
    r->typeCode = KaLightKindToCode(4);
    Set4(r->position, x, y, z, 1.0f);
    KaLightRecSetAttenuation(r, start, end);
    Copy4(r->colour, colour);
    Copy4(r->secondColour, secondColour);
    r->intensity = 0.0f;
}

void KaLightRecInitKind8(KaLightRecord* r, float x, float y, float z, float red, float green, float blue) {
    r->typeCode = KaLightKindToCode(8);
    Set4(r->position, -x, -y, -z, 1.0f);
    NoFalloff(r);
    Set4(r->colour, red, green, blue, 1.0f);
    Set4(r->secondColour, 0.0f, 0.0f, 0.0f, 0.0f);
    r->intensity = 0.0f;
}

void KaLightRecInitPlain(KaLightRecord* r, const float colour[4]) {
    Set4(r->position, 0.0f, 0.0f, 0.0f, 1.0f);
    NoFalloff(r);
    Copy4(r->colour, colour);
    Set4(r->secondColour, 0.0f, 0.0f, 0.0f, 0.0f);
    r->intensity = 0.0f;
}

void KaLightRecSetAttenuation(KaLightRecord* r, float start, float end) {
    Set4(r->attenuation, start * start, end * end, start, end);
}

void KaLightRecSetAttenuationStart(KaLightRecord* r, float start) {
    KaLightRecSetAttenuation(r, start, r->attenuation[3]);
}

void KaLightRecSetAttenuationEnd(KaLightRecord* r, float end) {
    KaLightRecSetAttenuation(r, r->attenuation[2], end);
}

float KaLightRecGetAttenuationStart(const KaLightRecord* r) { return r->attenuation[2]; }
float KaLightRecGetAttenuationEnd(const KaLightRecord* r) { return r->attenuation[3]; }

void KaLightRecSetPosition(KaLightRecord* r, float x, float y, float z) { Set4(r->position, x, y, z, 1.0f); }
void KaLightRecSetDirection(KaLightRecord* r, float x, float y, float z) { Set4(r->position, -x, -y, -z, 1.0f); }
void KaLightRecSetSpotDirection(KaLightRecord* r, float x, float y, float z) {
    Set4(r->spotDirection, x, y, z, 1.0f);
}

void KaLightRecGetPosition(const KaLightRecord* r, float out[4]) {
    Set4(out, r->position[0], r->position[1], r->position[2], 1.0f);
}

void KaLightRecGetSpotDirection(const KaLightRecord* r, float out[4]) {
    Set4(out, r->spotDirection[0], r->spotDirection[1], r->spotDirection[2], 1.0f);
}

void KaLightRecGetNegatedDirection(const KaLightRecord* r, float out[4]) {
    Set4(out, -r->position[0], -r->position[1], -r->position[2], 1.0f);
}

void KaLightRecSetColour(KaLightRecord* r, const float colour[4]) { Copy4(r->colour, colour); }
void KaLightRecGetColour(const KaLightRecord* r, float out[4]) { Copy4(out, r->colour); }
void KaLightRecSetSecondColour(KaLightRecord* r, const float colour[4]) { Copy4(r->secondColour, colour); }
void KaLightRecGetSecondColour(const KaLightRecord* r, float out[4]) { Copy4(out, r->secondColour); }
void KaLightRecSetCone1(KaLightRecord* r, int32_t value) { r->cone1 = value; }
int32_t KaLightRecGetCone1(const KaLightRecord* r) { return r->cone1; }
void KaLightRecSetCone2(KaLightRecord* r, int32_t value) { r->cone2 = value; }
int32_t KaLightRecGetCone2(const KaLightRecord* r) { return r->cone2; }
void KaLightRecSetIntensity(KaLightRecord* r, float value) { r->intensity = value; }
float KaLightRecGetIntensity(const KaLightRecord* r) { return r->intensity; }
