// A light of the layer: a container holding a light record and the light kind that decides how
// light sets re-type the record.
#pragma once

#include <cstdint>

#include "scenegfx/container/ka_container.h"
#include "scenegfx/light/ka_light_record.h"

inline constexpr uint32_t KA_TAG_LIGHT = VoMakeTag("KLIT");

// Light kinds.
inline constexpr int32_t KA_LIGHT_AMBIENT = 0;
inline constexpr int32_t KA_LIGHT_PARALLEL = 2;
inline constexpr int32_t KA_LIGHT_PARALLEL_SPECULAR = 3;
inline constexpr int32_t KA_LIGHT_POINT = 4;
inline constexpr int32_t KA_LIGHT_POINT_SPECULAR = 5;
inline constexpr int32_t KA_LIGHT_POINT2 = 6;
inline constexpr int32_t KA_LIGHT_SPOT = 7;

class KaLight : public KaContainer {
public:
    // A parallel light along -z, white, with the point-light falloff of range 10 to 20.
    KaLight();

    void OnRelocateQuery(void*, void*) override {}
    void OnRelocated(void*, void*) override {}

    int32_t GetKind() const { return m_Kind; }
    void SetKind(int32_t kind) { m_Kind = kind; }
    KaLightRecord* GetRecord() { return &m_Record; }
    const KaLightRecord* GetRecord() const { return &m_Record; }

private:
    KaLightRecord m_Record;
    int32_t m_Kind;
};
