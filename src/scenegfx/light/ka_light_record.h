// The layer's light record (kept by each light and copied into the render-state light slots) and
// its accessors. Vectors given as three words get w = 1.0.
#pragma once

#include <cstdint>

struct KaLightRecord {
    uint8_t typeCode;
    uint8_t pad[3];
    float position[4];  // position, or the negated direction of a parallel light
    float spotDirection[4];
    int32_t cone1;
    int32_t cone2;
    float colour[4];
    float intensity;
    float secondColour[4];
    float attenuation[4];  // start squared, end squared, start, end
};
static_assert(sizeof(KaLightRecord) == 96);

// Record code of a light kind (0 for kinds without one) and back.
uint8_t KaLightKindToCode(int32_t kind);
int32_t KaLightCodeToKind(uint8_t code);

void KaLightRecClear(KaLightRecord* r);
// With no source, clears.
void KaLightRecCopy(KaLightRecord* r, const KaLightRecord* source);
void KaLightRecSetKind(KaLightRecord* r, int32_t kind);
int32_t KaLightRecGetKind(const KaLightRecord* r);
void KaLightRecInitParallel(KaLightRecord* r, float x, float y, float z, const float colour[4],
                            const float secondColour[4]);
void KaLightRecInitPoint(KaLightRecord* r, float x, float y, float z, float start, float end,
                         const float colour[4], const float secondColour[4]);
void KaLightRecInitKind8(KaLightRecord* r, float x, float y, float z, float red, float green, float blue);
void KaLightRecInitPlain(KaLightRecord* r, const float colour[4]);
void KaLightRecSetAttenuation(KaLightRecord* r, float start, float end);
void KaLightRecSetAttenuationStart(KaLightRecord* r, float start);
void KaLightRecSetAttenuationEnd(KaLightRecord* r, float end);
float KaLightRecGetAttenuationStart(const KaLightRecord* r);
float KaLightRecGetAttenuationEnd(const KaLightRecord* r);
void KaLightRecSetPosition(KaLightRecord* r, float x, float y, float z);
void KaLightRecSetDirection(KaLightRecord* r, float x, float y, float z);
void KaLightRecSetSpotDirection(KaLightRecord* r, float x, float y, float z);
void KaLightRecGetPosition(const KaLightRecord* r, float out[4]);
void KaLightRecGetSpotDirection(const KaLightRecord* r, float out[4]);
void KaLightRecGetNegatedDirection(const KaLightRecord* r, float out[4]);
void KaLightRecSetColour(KaLightRecord* r, const float colour[4]);
void KaLightRecGetColour(const KaLightRecord* r, float out[4]);
void KaLightRecSetSecondColour(KaLightRecord* r, const float colour[4]);
void KaLightRecGetSecondColour(const KaLightRecord* r, float out[4]);
void KaLightRecSetCone1(KaLightRecord* r, int32_t value);
int32_t KaLightRecGetCone1(const KaLightRecord* r);
void KaLightRecSetCone2(KaLightRecord* r, int32_t value);
int32_t KaLightRecGetCone2(const KaLightRecord* r);
void KaLightRecSetIntensity(KaLightRecord* r, float value);
float KaLightRecGetIntensity(const KaLightRecord* r);
