#include "scenegfx/light/ka_light.h"

KaLight::KaLight() : KaContainer(nullptr), m_Kind(KA_LIGHT_PARALLEL) {
    SetTag(KA_TAG_LIGHT);
    const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    KaLightRecClear(&m_Record);
    m_Record.typeCode = 1;
    m_Record.position[2] = -1.0f;
    m_Record.position[3] = 1.0f;
    KaLightRecSetColour(&m_Record, white);
    KaLightRecSetSecondColour(&m_Record, white);
    KaLightRecSetAttenuation(&m_Record, 10.0f, 20.0f);
    m_Record.intensity = 1.0f;
    AddFlags(VO_FLAG_READY);
}
