#include "xw/shader/xw_lights.h"

#include <cstring>

#include "xw/math/xw_angle.h"
#include "xw/math/xw_matrix.h"
#include "xw/math/xw_vector.h"

namespace {

struct LightState {
    XwLightSlot slots[kXwLightSlots];
    XwEyeLightTable table;
    float sceneAmbient[4];
    uint64_t generation = 0;  // counts the changes of the table
};

LightState g_Lights;

XwLightSlot* Slot(int32_t slot) { return slot >= 0 && slot < kXwLightSlots ? &g_Lights.slots[slot] : nullptr; }

void Copy3(float* out, const float* in) { std::memcpy(out, in, 3 * sizeof(float)); }
void Copy4(float* out, const float* in) { std::memcpy(out, in, 4 * sizeof(float)); }

// Little-endian fields of a light description.
struct Desc {
    const uint8_t* bytes;
    float F(int at) const {
        float v;
        std::memcpy(&v, bytes + at, 4);
        return v;
    }
    int32_t I(int at) const {
        int32_t v;
        std::memcpy(&v, bytes + at, 4);
        return v;
    }
    void V(int at, float* out, int n) const { std::memcpy(out, bytes + at, size_t(n) * 4); }
};

struct DescWriter {
    uint8_t* bytes;
    void F(int at, float v) { std::memcpy(bytes + at, &v, 4); }
    void I(int at, int32_t v) { std::memcpy(bytes + at, &v, 4); }
    void V(int at, const float* v, int n) { std::memcpy(bytes + at, v, size_t(n) * 4); }
    void Head(const float* colour, float intensity) {
        V(4, colour, 4);
        F(20, intensity);
    }
};

float CosThroughTable(float radians) { return xwCos(static_cast<int32_t>(radians * XW_RAD_TO_ANGLE)); }

bool IsParallelClass(int32_t kind) { return kind == 1 || kind == 16 || kind == 32; }
bool IsSpotClass(int32_t kind) { return kind == 4 || kind == 8; }

int32_t ClassOf(int32_t kind) {
    if (IsParallelClass(kind)) return 0;
    if (kind == 2) return 1;
    if (IsSpotClass(kind)) return 2;
    return -1;
}

void ConvertColours(XwEyeLight& e, const XwLightSlot& s) {
    const float* from[3] = {s.m_Ambient, s.m_Diffuse, s.m_Specular};
    float* to[3] = {e.m_Ambient, e.m_Diffuse, e.m_Specular};
    for (int c = 0; c < 3; ++c) {
        if (s.m_Intensity == 1.0f) {
            Copy4(to[c], from[c]);
        } else {
            for (int k = 0; k < 3; ++k) to[c][k] = from[c][k] * s.m_Intensity;
            to[c][3] = from[c][3];
        }
    }
}

// The eye-space direction of a slot, and its world direction where the kind computes it.
void EyeDirection(XwLightSlot& s, const XwMatrix& view) {
    XwVector3 direction{s.m_Direction[0], s.m_Direction[1], s.m_Direction[2]};
    XwVector3 eye;
    switch (s.m_Kind) {
        case 1:
            xwVec3Rotate(&eye, &view, &direction);
            xwVec3Normalize(&eye, &eye);
            break;
        case 4:
        case 16: {
            const XwVector3 from{s.m_Position[0], s.m_Position[1], s.m_Position[2]};
            const XwVector3 to{s.m_Target[0], s.m_Target[1], s.m_Target[2]};
            xwVec3Sub(&direction, &to, &from);
            xwVec3Normalize(&direction, &direction);
            xwVec3Rotate(&eye, &view, &direction);
            break;
        }
        case 8:
        case 32: {
            XwMatrix rotation;
            const int32_t* a = s.m_Rotation;
            bool built = true;
            if (s.m_RotationOrder == 0)
                xwMatrixRotateZYX(&rotation, a[0], a[1], a[2]);
            else if (s.m_RotationOrder == 1)
                xwMatrixRotateYZX(&rotation, a[0], a[1], a[2]);
            else if (s.m_RotationOrder == 4)
                xwMatrixRotateYXZ(&rotation, a[0], a[1], a[2]);
            else
                built = false;
            if (built) {
                const XwVector3 forward{0.0f, 0.0f, -1.0f};
                xwVec3Rotate(&direction, &rotation, &forward);
            }
            xwVec3Rotate(&eye, &view, &direction);
            break;
        }
        default: return;
    }
    Copy3(s.m_Direction, &direction.x);
    Copy3(s.m_EyeDirection, &eye.x);
}

}  // namespace

void xwInitLights() {
    for (XwLightSlot& s : g_Lights.slots) {
        s = XwLightSlot{};
        s.m_Kind = 1;
        for (float& c : s.m_Color) c = 1.0f;
        s.m_Intensity = 1.0f;
        s.m_AttenuationMode = 3;
        for (float& c : s.m_Diffuse) c = 1.0f;
        s.m_SpotExponent = 1.0f;
        s.m_Attenuation[0] = 1.0f;
    }
    g_Lights.table = XwEyeLightTable{};
    xwMatrixIdentity(&g_Lights.table.m_View);
    ++g_Lights.generation;
    std::memset(g_Lights.sceneAmbient, 0, sizeof g_Lights.sceneAmbient);
}

const XwLightSlot* xwGetLightSlot(int32_t slot) { return Slot(slot); }
const XwEyeLightTable* xwGetEyeLights() { return &g_Lights.table; }
const float* xwGetSceneAmbient() { return g_Lights.sceneAmbient; }

int32_t xwGetLightDescSize(int32_t kind) {
    switch (kind) {
        case 1: return 36;
        case 2: return 44;
        case 4: return 64;
        default: return 68;
    }
}

void xwSetLight(int32_t slot, const void* description, int32_t kind) {
    XwLightSlot* s = Slot(slot);
    if (!s || !description) return;
    xwSetLightType(slot, kind);
    const Desc d{static_cast<const uint8_t*>(description)};
    auto head = [&] {
        d.V(4, s->m_Color, 4);
        s->m_Intensity = d.F(20);
    };
    switch (kind & 0x3F) {
        case 1:
            d.V(24, s->m_Direction, 3);
            head();
            break;
        case 2:
            d.V(24, s->m_Position, 3);
            head();
            xwSetLightFallOff(slot, d.F(36), d.F(40));
            xwSetLightAttenuation(slot, 1.0f, 0.020833f, 0.000868f);
            break;
        case 4:
            d.V(24, s->m_Position, 3);
            d.V(36, s->m_Target, 3);
            head();
            xwSetLightFallOff(slot, d.F(56), d.F(60));
            xwSetLightAttenuation(slot, 1.0f, 0.1137f, 0.001f);
            xwSetLightSpot(slot, d.I(48), d.I(52), 1.0f);
            break;
        case 8:
            d.V(24, s->m_Position, 3);
            xwSetLightRotation(slot, d.I(36), d.I(40), d.I(44), d.I(48));
            head();
            xwSetLightFallOff(slot, d.F(60), d.F(64));
            xwSetLightAttenuation(slot, 1.0f, 0.1137f, 0.001f);
            xwSetLightSpot(slot, d.I(52), d.I(56), 1.0f);
            break;
        case 16:
            d.V(24, s->m_Position, 3);
            d.V(36, s->m_Target, 3);
            head();
            xwSetLightFallOff(slot, d.F(56), d.F(60));
            xwSetLightAux(slot, d.F(48), d.F(52));
            break;
        case 32:
            d.V(24, s->m_Position, 3);
            xwSetLightRotation(slot, d.I(36), d.I(40), d.I(44), d.I(48));
            head();
            xwSetLightFallOff(slot, d.F(60), d.F(64));
            xwSetLightAux(slot, d.F(52), d.F(56));
            break;
        default: return;
    }
    Copy4(s->m_Diffuse, s->m_Color);
    Copy4(s->m_Specular, s->m_Color);
    std::memset(s->m_Ambient, 0, sizeof s->m_Ambient);
}

void xwEnableLight(int32_t slot, int32_t on) {
    if (XwLightSlot* s = Slot(slot)) s->m_Enabled = on;
}

void xwSetLightType(int32_t slot, int32_t kind) {
    XwLightSlot* s = Slot(slot);
    if (!s) return;
    s->m_Kind = kind;
    if (kind == 1) s->m_AttenuationMode = 3;
    else if (kind == 2) s->m_AttenuationMode = 1;
    else if (kind == 4 || kind == 8) s->m_AttenuationMode = 2;
}

void xwSetLightPosition(int32_t slot, float x, float y, float z) {
    if (XwLightSlot* s = Slot(slot)) s->m_Position[0] = x, s->m_Position[1] = y, s->m_Position[2] = z;
}
void xwSetLightDirection(int32_t slot, float x, float y, float z) {
    if (XwLightSlot* s = Slot(slot)) s->m_Direction[0] = x, s->m_Direction[1] = y, s->m_Direction[2] = z;
}
void xwSetLightTarget(int32_t slot, float x, float y, float z) {
    if (XwLightSlot* s = Slot(slot)) s->m_Target[0] = x, s->m_Target[1] = y, s->m_Target[2] = z;
}
void xwSetLightColor(int32_t slot, float r, float g, float b) {
    if (XwLightSlot* s = Slot(slot)) s->m_Color[0] = r, s->m_Color[1] = g, s->m_Color[2] = b;
}
void xwSetLightColorAlpha(int32_t slot, float a) {
    if (XwLightSlot* s = Slot(slot)) s->m_Color[3] = a;
}
void xwSetLightIntensity(int32_t slot, float intensity) {
    if (XwLightSlot* s = Slot(slot)) s->m_Intensity = intensity;
}
void xwSetLightRotation(int32_t slot, int32_t order, int32_t x, int32_t y, int32_t z) {
    if (XwLightSlot* s = Slot(slot)) s->m_RotationOrder = order, s->m_Rotation[0] = x, s->m_Rotation[1] = y, s->m_Rotation[2] = z;
}
void xwSetLightAux(int32_t slot, float a, float b) {
    if (XwLightSlot* s = Slot(slot)) s->m_Extra[0] = a, s->m_Extra[1] = b;
}
void xwSetLightDiffuse(int32_t slot, float r, float g, float b, float a) {
    const float c[4] = {r, g, b, a};
    if (XwLightSlot* s = Slot(slot)) Copy4(s->m_Diffuse, c);
}
void xwSetLightSpecular(int32_t slot, float r, float g, float b, float a) {
    const float c[4] = {r, g, b, a};
    if (XwLightSlot* s = Slot(slot)) Copy4(s->m_Specular, c);
}
void xwSetLightAmbient(int32_t slot, float r, float g, float b, float a) {
    const float c[4] = {r, g, b, a};
    if (XwLightSlot* s = Slot(slot)) Copy4(s->m_Ambient, c);
}
void xwSetLightAttenuation(int32_t slot, float constant, float linear, float quadratic) {
    if (XwLightSlot* s = Slot(slot)) s->m_Attenuation[0] = constant, s->m_Attenuation[1] = linear, s->m_Attenuation[2] = quadratic;
}

void xwSetLightFallOff(int32_t slot, float start, float end) {
    XwLightSlot* s = Slot(slot);
    if (!s) return;
    s->m_FallOffStart = start;
    s->m_FallOffEnd = end;
    s->m_EyeDirection[3] = end;
    xwSetLightAttenuation(slot, 1.0f, 0.0f, start <= 1e-12f ? 1e12f : 1.0f / (start * start));
}

void xwSetLightSpot(int32_t slot, int32_t innerAngle, int32_t outerAngle, float exponent) {
    XwLightSlot* s = Slot(slot);
    if (!s) return;
    s->m_InnerAngle = static_cast<float>(innerAngle) * XW_ANGLE_TO_RAD;
    s->m_OuterAngle = static_cast<float>(outerAngle) * XW_ANGLE_TO_RAD;
    s->m_SpotExponent = exponent;
}

void xwSetLightSpotHalfAngles(int32_t slot, int32_t inner, int32_t outer) {
    xwSetLightSpot(slot, inner * 2, outer * 2, 1.0f);
}

void xwSetSceneAmbient(float r, float g, float b) {
    g_Lights.sceneAmbient[0] = r;
    g_Lights.sceneAmbient[1] = g;
    g_Lights.sceneAmbient[2] = b;
}

void xwSetLightViewMatrix(const XwMatrix* matrix) {
    if (matrix) g_Lights.table.m_View = *matrix;
}

void xwUpdateLights() {
    XwEyeLightTable& t = g_Lights.table;
    const XwEyeLightTable before = t;
    int32_t counts[3] = {0, 0, 0};
    int32_t rank[kXwLightSlots];
    for (int32_t i = 0; i < kXwLightSlots; ++i) {
        rank[i] = -1;
        const XwLightSlot& s = g_Lights.slots[i];
        const int32_t c = ClassOf(s.m_Kind);
        if (!s.m_Enabled || c < 0 || counts[c] >= kXwLightsPerClass) continue;
        rank[i] = counts[c]++;
    }
    t.m_ParallelCount = counts[0];
    t.m_PointCount = counts[1];
    t.m_SpotCount = counts[2];
    const int32_t offsets[3] = {0, counts[0], counts[0] + counts[1]};
    for (int32_t i = 0; i < kXwLightSlots; ++i) {
        if (rank[i] < 0) continue;
        XwLightSlot& s = g_Lights.slots[i];
        const int32_t c = ClassOf(s.m_Kind);
        XwEyeLight& e = t.m_Lights[offsets[c] + rank[i]];
        EyeDirection(s, t.m_View);
        if (s.m_Kind == 2 || IsSpotClass(s.m_Kind)) {
            const XwVector3 p{s.m_Position[0], s.m_Position[1], s.m_Position[2]};
            XwVector3 eye;
            xwVec3Transform(&eye, &t.m_View, &p);
            Copy3(s.m_EyePosition, &eye.x);
        }
        ConvertColours(e, s);
        if (c == 0) {
            for (int k = 0; k < 3; ++k) e.m_Position[k] = -s.m_EyeDirection[k];
        } else {
            Copy3(e.m_Position, s.m_EyePosition);
        }
        e.m_Position[3] = 0.0f;
        Copy4(e.m_SpotDirection, s.m_EyeDirection);
        e.m_SpotExponent = s.m_SpotExponent;
        e.m_SpotCutoff = s.m_OuterAngle * 57.29578f;
        e.m_SpotCosCutoff = CosThroughTable(s.m_OuterAngle);
        e.m_ConstantAttenuation = s.m_Attenuation[0];
        e.m_LinearAttenuation = s.m_Attenuation[1];
        e.m_QuadraticAttenuation = s.m_Attenuation[2];
        const float range = s.m_FallOffEnd - s.m_FallOffStart;
        const float fallOffScale = range > 1e-12f ? 1.0f / range : 1e12f;
        if (c == 1) {
            t.m_PointFallOffEnd[rank[i]] = s.m_FallOffEnd;
            t.m_PointFallOffScale[rank[i]] = fallOffScale;
        } else if (c == 2) {
            t.m_SpotFallOffEnd[rank[i]] = s.m_FallOffEnd;
            t.m_SpotFallOffScale[rank[i]] = fallOffScale;
            // Equal cones (and an inner cone wider than the outer) give a hard edge: the same
            // finite extreme as a reversed pair, instead of a division by zero.
            const float cosine = CosThroughTable(s.m_OuterAngle) - CosThroughTable(s.m_InnerAngle);
            t.m_SpotAngleScale[rank[i]] = cosine < -1e-12f ? 1.0f / cosine : -1e12f;
        }
    }
    if (std::memcmp(&before, &t, sizeof t) != 0) ++g_Lights.generation;
}

uint64_t xwGetEyeLightsGeneration() { return g_Lights.generation; }

void xwInitParallelLight(void* desc, const float* colour, float intensity, const float* direction) {
    DescWriter w{static_cast<uint8_t*>(desc)};
    w.Head(colour, intensity);
    w.V(24, direction, 3);
}

void xwInitPointLight(void* desc, const float* colour, float intensity, const float* position, float start,
                      float end) {
    DescWriter w{static_cast<uint8_t*>(desc)};
    w.Head(colour, intensity);
    w.V(24, position, 3);
    w.F(36, start);
    w.F(40, end);
}

void xwInitSpotLight(void* desc, const float* colour, float intensity, const float* position, const float* target,
                     int32_t innerAngle, int32_t outerAngle, float start, float end) {
    DescWriter w{static_cast<uint8_t*>(desc)};
    w.Head(colour, intensity);
    w.V(24, position, 3);
    w.V(36, target, 3);
    w.I(48, innerAngle);
    w.I(52, outerAngle);
    w.F(56, start);
    w.F(60, end);
}

void xwInitSpotLightByAngles(void* desc, const float* colour, float intensity, const float* position, int32_t order,
                             const int32_t* angles, int32_t outerAngle, int32_t innerAngle, float start, float end) {
    DescWriter w{static_cast<uint8_t*>(desc)};
    w.Head(colour, intensity);
    w.V(24, position, 3);
    w.I(36, order);
    for (int k = 0; k < 3; ++k) w.I(40 + 4 * k, angles[k]);
    w.I(52, innerAngle);
    w.I(56, outerAngle);
    w.F(60, start);
    w.F(64, end);
}

void xwInitTargetParallelLight(void* desc, const float* colour, float intensity, const float* position,
                               const float* target, float extra1, float extra2, float start, float end) {
    DescWriter w{static_cast<uint8_t*>(desc)};
    w.Head(colour, intensity);
    w.V(24, position, 3);
    w.V(36, target, 3);
    w.F(48, extra1);
    w.F(52, extra2);
    w.F(56, start);
    w.F(60, end);
}

void xwInitRotatedParallelLight(void* desc, const float* colour, float intensity, const float* position,
                                int32_t order, const int32_t* angles, float extra1, float extra2, float start,
                                float end) {
    DescWriter w{static_cast<uint8_t*>(desc)};
    w.Head(colour, intensity);
    w.V(24, position, 3);
    w.I(36, order);
    for (int k = 0; k < 3; ++k) w.I(40 + 4 * k, angles[k]);
    w.F(52, extra1);
    w.F(56, extra2);
    w.F(60, start);
    w.F(64, end);
}
