#include "scenegfx/light/ka_light.h"

#include <algorithm>

#include "scenegfx/ka_report_error.h"
#include "scenegfx/math/ka_math_types.h"

namespace {

// A new record as the setters build it: w 1.0 after each vector, intensity 1.0, zeros elsewhere.
KaLightRecord LightBaseRecord(uint8_t code, const float colour[4]) {
    KaLightRecord r;
    KaLightRecClear(&r);
    r.typeCode = code;
    r.position[3] = 1.0f;
    r.spotDirection[3] = 1.0f;
    KaLightRecSetColour(&r, colour);
    r.intensity = 1.0f;
    r.attenuation[3] = 1.0f;  // start 0, end 1.0: the form of lights without a falloff
    return r;
}

KaLightRecord LightPointRecord(uint8_t code, const KaVector* position, const float colour[4],
                               const float specular[4], float start, float end) {
    KaLightRecord r = LightBaseRecord(code, colour);
    KaLightRecSetPosition(&r, position->x, position->y, position->z);
    KaLightRecSetSecondColour(&r, specular);
    KaLightRecSetAttenuation(&r, start, end);
    return r;
}

void LightSpotAttenuation(KaLightRecord* r, float start, float end) {
    const float span = end - start;
    // A zero span has no linear falloff; it keeps zeros instead of dividing by zero.
    r->attenuation[0] = span != 0.0f ? -1.0f / span : 0.0f;
    r->attenuation[1] = span != 0.0f ? end / span : 0.0f;
    r->attenuation[2] = start;
    r->attenuation[3] = end;
}

float LightClampUnit(float value) { return std::clamp(value, 0.0f, 1.0f); }
float LightClampRange(float value) { return value < 0.0f ? 0.0f : value; }

}  // namespace

KaLight::KaLight() : KaContainer(nullptr), m_Kind(KA_LIGHT_PARALLEL) { SetDefaults(); }

KaLight::KaLight(const void*) : KaContainer(nullptr), m_Kind(KA_LIGHT_PARALLEL) {
    SetDefaults();
    KaReportError(3, 119);
}

void KaLight::SetDefaults() {
    SetTag(KA_TAG_LIGHT);
    const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    KaLightRecClear(&m_Record);
    m_Record.typeCode = KA_LIGHT_CODE_PARALLEL;
    m_Record.position[2] = -1.0f;
    m_Record.position[3] = 1.0f;
    KaLightRecSetColour(&m_Record, white);
    KaLightRecSetSecondColour(&m_Record, white);
    KaLightRecSetAttenuation(&m_Record, 10.0f, 20.0f);
    m_Record.intensity = 1.0f;
    AddFlags(VO_FLAG_READY);
}

void KaLight::Replace(const KaLightRecord& record, int32_t kind) {
    if (IsReady()) KaLightRecClear(&m_Record);
    KaLightRecCopy(&m_Record, &record);
    m_Kind = kind;
}

void KaLight::SetAmbient(const float colour[4]) {
    Replace(LightBaseRecord(KA_LIGHT_CODE_AMBIENT, colour), KA_LIGHT_AMBIENT);
}

void KaLight::SetParallel(const KaVector* direction, const float colour[4]) {
    KaLightRecord r = LightBaseRecord(KA_LIGHT_CODE_PARALLEL, colour);
    KaLightRecSetDirection(&r, direction->x, direction->y, direction->z);
    Replace(r, KA_LIGHT_PARALLEL);
}

void KaLight::SetParallelSpecular(const KaVector* direction, const float colour[4], const float specular[4]) {
    KaLightRecord r = LightBaseRecord(KA_LIGHT_CODE_PARALLEL, colour);
    KaLightRecSetDirection(&r, direction->x, direction->y, direction->z);
    KaLightRecSetSecondColour(&r, specular);
    Replace(r, KA_LIGHT_PARALLEL_SPECULAR);
}

void KaLight::SetPoint(const KaVector* position, const float colour[4], float start, float end) {
    Replace(LightPointRecord(KA_LIGHT_CODE_POINT, position, colour, nullptr, start, end), KA_LIGHT_POINT);
}

void KaLight::SetPointSpecular(const KaVector* position, const float colour[4], const float specular[4],
                               float start, float end) {
    Replace(LightPointRecord(KA_LIGHT_CODE_POINT, position, colour, specular, start, end), KA_LIGHT_POINT_SPECULAR);
}

void KaLight::SetPoint2(const KaVector* position, const float colour[4], float start, float end) {
    Replace(LightPointRecord(KA_LIGHT_CODE_POINT2, position, colour, nullptr, start, end), KA_LIGHT_POINT2);
}

void KaLight::SetSpot(const KaVector* position, const KaVector* direction, const float colour[4], float start,
                      float end, int32_t cone1, int32_t cone2) {
    KaLightRecord r = LightBaseRecord(KA_LIGHT_CODE_SPOT, colour);
    KaLightRecSetPosition(&r, position->x, position->y, position->z);
    KaLightRecSetSpotDirection(&r, direction->x, direction->y, direction->z);
    LightSpotAttenuation(&r, start, end);
    r.cone1 = cone1;
    r.cone2 = cone2;
    Replace(r, KA_LIGHT_SPOT);
}

void KaLight::SetPosition(const KaVector* position) {
    KaLightRecSetPosition(&m_Record, position->x, position->y, position->z);
}

void KaLight::SetDirection(const KaVector* direction) {
    KaLightRecSetDirection(&m_Record, direction->x, direction->y, direction->z);
}

void KaLight::SetSpotDirection(const KaVector* direction) {
    KaLightRecSetSpotDirection(&m_Record, direction->x, direction->y, direction->z);
}

void KaLight::SetColor(const float colour[4]) { KaLightRecSetColour(&m_Record, colour); }

void KaLight::SetColorRGBA(float r, float g, float b, float a) {
    const float colour[4] = {LightClampUnit(r), LightClampUnit(g), LightClampUnit(b), LightClampUnit(a)};
    KaLightRecSetColour(&m_Record, colour);
}

void KaLight::SetSpecular(const float specular[4]) { KaLightRecSetSecondColour(&m_Record, specular); }

void KaLight::SetSpecularRGBA(float r, float g, float b, float a) {
    const float specular[4] = {LightClampUnit(r), LightClampUnit(g), LightClampUnit(b), LightClampUnit(a)};
    KaLightRecSetSecondColour(&m_Record, specular);
}

void KaLight::SetRange(float start, float end) {
    KaLightRecSetAttenuation(&m_Record, LightClampRange(start), LightClampRange(end));
}

void KaLight::SetRangeStart(float start) { KaLightRecSetAttenuationStart(&m_Record, LightClampRange(start)); }
void KaLight::SetRangeEnd(float end) { KaLightRecSetAttenuationEnd(&m_Record, LightClampRange(end)); }

void KaLight::GetPosition(KaVector* out) const {
    float v[4];
    KaLightRecGetPosition(&m_Record, v);
    *out = {v[0], v[1], v[2], v[3]};
}

void KaLight::GetDirection(KaVector* out) const {
    float v[4];
    KaLightRecGetNegatedDirection(&m_Record, v);
    *out = {v[0], v[1], v[2], v[3]};
}

void KaLight::GetSpotDirection(KaVector* out) const {
    float v[4];
    KaLightRecGetSpotDirection(&m_Record, v);
    *out = {v[0], v[1], v[2], v[3]};
}
