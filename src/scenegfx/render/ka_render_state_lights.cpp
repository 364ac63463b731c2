// The light group of the render-state record: eleven light records with their enable words and
// their flush into the graphics library's light slots.
#include "scenegfx/render/ka_render_state_lights.h"

#include <cmath>
#include <cstring>

#include "scenegfx/render/ka_render_state.h"
#include "xw/shader/xw_lights.h"

namespace {

KaRenderLightBlock g_lights;

// The library's light types the flush loads.
constexpr int32_t kRsLightParallel = 1;
constexpr int32_t kRsLightPoint = 2;
constexpr int32_t kRsLightSpot = 4;
// The largest light description of the library.
constexpr int32_t kRsLightDescBytes = 68;

bool RsLightIndexValid(int32_t index) { return index >= 0 && index < KA_RS_LIGHT_RECORDS; }

void RsLightInvalidate() { KaClearRenderStateBits(KA_RS_LIGHT_VALID); }

// The library type a record code loads as; 0 for codes that only switch the slot on.
int32_t RsLightTypeForCode(uint8_t code) {
    switch (code) {
        case 1:
        case 3: return kRsLightParallel;
        case 2:
        case 4: return kRsLightPoint;
        case 7: return kRsLightSpot;
        default: return 0;
    }
}

void RsLightLoadSlot(int32_t slot, const KaLightRecord& r) {
    const int32_t type = RsLightTypeForCode(r.typeCode);
    if (type == 0) return;
    uint8_t desc[kRsLightDescBytes] = {};
    const float* position = r.position;
    if (type == kRsLightParallel) {
        // The record holds the negated direction (towards the light); the library takes the
        // direction the light travels, so a light along d lights the faces turned to -d.
        float direction[3] = {-r.position[0], -r.position[1], -r.position[2]};
        const float length = std::sqrt(direction[0] * direction[0] + direction[1] * direction[1] +
                                       direction[2] * direction[2]);
        if (length > 0.0f)
            for (float& d : direction) d /= length;
        xwInitParallelLight(desc, r.colour, r.intensity, direction);
    } else if (type == kRsLightPoint) {
        xwInitPointLight(desc, r.colour, r.intensity, position, r.attenuation[2], r.attenuation[3]);
    } else {
        xwInitSpotLight(desc, r.colour, r.intensity, position, r.spotDirection, r.cone1, r.cone2, r.attenuation[2],
                        r.attenuation[3]);
    }
    xwSetLight(slot, desc, type);
    xwSetLightSpecular(slot, r.secondColour[0], r.secondColour[1], r.secondColour[2], r.secondColour[3]);
}

}  // namespace

const KaRenderLightBlock* KaGetRenderLightBlock() { return &g_lights; }

void KaRenderStateSetLight(int32_t index, const KaLightRecord* record) {
    if (!RsLightIndexValid(index)) return;
    KaLightRecCopy(&g_lights.records[index], record);
    RsLightInvalidate();
}

void KaRenderStateSetLightEnable(int32_t index, int32_t enable) {
    if (!RsLightIndexValid(index)) return;
    g_lights.enable[index] = enable;
    RsLightInvalidate();
}

// The word is handed out as the light group's own, so reading it counts as a change.
int32_t KaRenderStateGetLightEnable(int32_t index) {
    if (!RsLightIndexValid(index)) return 0;
    RsLightInvalidate();
    return g_lights.enable[index];
}

void KaRenderStateClearLights() {
    std::memset(&g_lights, 0, sizeof g_lights);
    RsLightInvalidate();
}

void KaApplyRenderLightGroup() {
    const bool first = g_lights.enable[KA_RS_LIGHT_AMBIENT] == 1;
    const float* ambient = g_lights.records[KA_RS_LIGHT_AMBIENT].colour;
    if (first) xwSetSceneAmbient(ambient[0], ambient[1], ambient[2]);
    if (g_lights.enable[KA_RS_LIGHT_AMBIENT2] == 1) {
        // The second ambient colour adds to the first one, component by component.
        const float* second = g_lights.records[KA_RS_LIGHT_AMBIENT2].colour;
        float sum[3] = {second[0], second[1], second[2]};
        if (first)
            for (int32_t k = 0; k < 3; ++k) sum[k] += ambient[k];
        xwSetSceneAmbient(sum[0], sum[1], sum[2]);
    }
    for (int32_t slot = 0; slot < kXwLightSlots; ++slot) {
        const int32_t index = KA_RS_LIGHT_FIRST_SLOT + slot;
        const bool on = g_lights.enable[index] == 1;
        if (on) RsLightLoadSlot(slot, g_lights.records[index]);
        xwEnableLight(slot, on ? 1 : 0);
    }
    xwUpdateLights();
    KaSetRenderStateBits(KA_RS_LIGHT_VALID);
}
