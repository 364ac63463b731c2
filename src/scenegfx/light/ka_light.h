// A light of the layer: a container holding a light record and the light kind that decides how
// light sets re-type the record.
#pragma once

#include <cstdint>

#include "scenegfx/container/ka_container.h"
#include "scenegfx/light/ka_light_record.h"

struct KaVector;
class KaLightMotion;

inline constexpr uint32_t KA_TAG_LIGHT = VoMakeTag("KLIT");

// Light kinds.
inline constexpr int32_t KA_LIGHT_AMBIENT = 0;
inline constexpr int32_t KA_LIGHT_PARALLEL = 2;
inline constexpr int32_t KA_LIGHT_PARALLEL_SPECULAR = 3;
inline constexpr int32_t KA_LIGHT_POINT = 4;
inline constexpr int32_t KA_LIGHT_POINT_SPECULAR = 5;
inline constexpr int32_t KA_LIGHT_POINT2 = 6;
inline constexpr int32_t KA_LIGHT_SPOT = 7;

// Record type codes the setters write.
inline constexpr uint8_t KA_LIGHT_CODE_AMBIENT = 0;
inline constexpr uint8_t KA_LIGHT_CODE_PARALLEL = 1;
inline constexpr uint8_t KA_LIGHT_CODE_POINT = 2;
inline constexpr uint8_t KA_LIGHT_CODE_POINT2 = 18;
inline constexpr uint8_t KA_LIGHT_CODE_SPOT = 7;

class KaLight : public KaContainer {
public:
    // A parallel light along -z, white, with the point-light falloff of range 10 to 20.
    KaLight();
    // The same defaults: light data from files is not read (reports (3, 119)).
    explicit KaLight(const void* data);

    void OnRelocateQuery(void*, void*) override {}
    void OnRelocated(void*, void*) override {}

    // Each builds a whole new record (intensity 1.0, no specular unless given) and sets the kind.
    void SetAmbient(const float colour[4]);
    void SetParallel(const KaVector* direction, const float colour[4]);
    void SetParallelSpecular(const KaVector* direction, const float colour[4], const float specular[4]);
    void SetPoint(const KaVector* position, const float colour[4], float start, float end);
    void SetPointSpecular(const KaVector* position, const float colour[4], const float specular[4], float start,
                          float end);
    void SetPoint2(const KaVector* position, const float colour[4], float start, float end);
    void SetSpot(const KaVector* position, const KaVector* direction, const float colour[4], float start, float end,
                 int32_t cone1, int32_t cone2);

    int32_t GetKind() const { return m_Kind; }
    void SetKind(int32_t kind) { m_Kind = kind; }
    void SetPosition(const KaVector* position);
    // Stored negated in the position word.
    void SetDirection(const KaVector* direction);
    void SetSpotDirection(const KaVector* direction);
    void SetColor(const float colour[4]);
    // Each component clamped to [0, 1].
    void SetColorRGBA(float r, float g, float b, float a);
    void SetSpecular(const float specular[4]);
    void SetSpecularRGBA(float r, float g, float b, float a);
    // Negative distances become 0; the attenuation takes the point-light form whatever the kind.
    void SetRange(float start, float end);
    void SetRangeStart(float start);
    void SetRangeEnd(float end);
    void SetIntensity(float intensity) { m_Record.intensity = intensity; }
    void SetCone1(int32_t cone) { m_Record.cone1 = cone; }
    void SetCone2(int32_t cone) { m_Record.cone2 = cone; }

    // Vectors come back with w 1.0.
    void GetPosition(KaVector* out) const;
    void GetDirection(KaVector* out) const;
    void GetSpotDirection(KaVector* out) const;
    void GetColor(float out[4]) const { KaLightRecGetColour(&m_Record, out); }
    void GetSpecular(float out[4]) const { KaLightRecGetSecondColour(&m_Record, out); }
    float GetIntensity() const { return m_Record.intensity; }
    float GetRangeStart() const { return KaLightRecGetAttenuationStart(&m_Record); }
    float GetRangeEnd() const { return KaLightRecGetAttenuationEnd(&m_Record); }
    int32_t GetCone1() const { return m_Record.cone1; }
    int32_t GetCone2() const { return m_Record.cone2; }

    // Takes the light motion's light evaluated at the motion's frame: 1, or 0 when either object
    // is not ready, the work record cannot be allocated or the light type is unknown.
    int32_t ApplyMotion(KaLightMotion* motion);

    KaLightRecord* GetRecord() { return &m_Record; }
    const KaLightRecord* GetRecord() const { return &m_Record; }

private:
    void SetDefaults();
    // Copies a freshly built record over the light's own.
    void Replace(const KaLightRecord& record, int32_t kind);

    KaLightRecord m_Record;
    int32_t m_Kind;
};
