#include "xw/shader/xw_shader_defines.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "xw/shader/xw_shader_profile.h"

namespace {

class MacroWriter {
public:
    MacroWriter(D3DXMACRO* macros, char* text) : m_Macros(macros), m_Text(text) {}

    void Add(const char* prefix, const char* name, int32_t value) {
        char* nameAt = Put("%s%s", prefix, name);
        char definition[16];
        std::snprintf(definition, sizeof definition, "%d", value);
        char* valueAt = Put("%s%s", definition, "");
        m_Macros[m_Count++] = {nameAt, valueAt};
    }
    int32_t Finish() {
        m_Macros[m_Count] = {nullptr, nullptr};
        return m_Count;
    }

private:
    char* Put(const char* format, const char* a, const char* b) {
        char* at = m_Text + m_Used;
        const int n = std::snprintf(at, kXwShaderMacroTextBytes - m_Used, format, a, b);
        m_Used += static_cast<size_t>(n) + 1;
        return at;
    }

    D3DXMACRO* m_Macros;
    char* m_Text;
    size_t m_Used = 0;
    int32_t m_Count = 0;
};

constexpr const char* kProf = "XWD_PROF_";
constexpr const char* kOpt = "XWD_OPT_";

// Maps in the order the macros name them, with the feature field each one reads and, for the
// decals, the count that makes it present.
struct MapMacro {
    const char* name;
    int32_t field;
    int32_t decalCount;  // 0: present when the field is non-zero
    bool takesCoordinates;
};
constexpr MapMacro kMaps[] = {
    {"BASE", XW_SF_BASE_MAP, 0, true},          {"DECAL", XW_SF_DECAL_COUNT, 1, true},
    {"DECAL2", XW_SF_DECAL_COUNT, 2, true},     {"DECAL3", XW_SF_DECAL_COUNT, 3, true},
    {"SPECULAR", XW_SF_SPECULAR_MAP, 0, true},  {"SHININESS", XW_SF_SHININESS_MAP, 0, true},
    {"DUALPARABOLOID", XW_SF_DUALPARABOLOID_MAP, 0, false},
    {"ENVMASK", XW_SF_ENVMASK_MAP, 0, true},    {"MODULATE", XW_SF_MODULATE_MAP, 0, true},
    {"ADD", XW_SF_ADD_MAP, 0, true},            {"OPACITY", XW_SF_OPACITY_MAP, 0, true},
    {"USER1", XW_SF_USER_MAP1 + 0, 0, true},    {"USER2", XW_SF_USER_MAP1 + 1, 0, true},
    {"USER3", XW_SF_USER_MAP1 + 2, 0, true},    {"USER4", XW_SF_USER_MAP1 + 3, 0, true},
    {"USER5", XW_SF_USER_MAP1 + 4, 0, true},    {"USER6", XW_SF_USER_MAP1 + 5, 0, true},
    {"USER7", XW_SF_USER_MAP1 + 6, 0, true},    {"USER8", XW_SF_USER_MAP1 + 7, 0, true},
};
constexpr const char* kSamplers[6] = {"SAMPLER2D1", "SAMPLER2D2", "SAMPLER3D1",
                                      "SAMPLER3D2", "SAMPLERCUBE1", "SAMPLERCUBE2"};

// The map, coordinate and highest-set counters of the texture macros.
struct MapCounters {
    const XwShaderFeatures& features;
    int32_t map = 0, coordinate = 0, highest = -1;

    // The next coordinate source. A hand-made record may name more coordinate maps than the
    // key holds sources for; those read set 0 and leave the highest set alone.
    int32_t TakeSet() {
        if (coordinate >= kXwShaderTexCoordSlots) return 0;
        const int32_t set = features[XW_SF_TEXCOORD0 + coordinate++];
        highest = std::max(highest, set);
        return set;
    }
};

void AddProfile(MacroWriter& w, const XwShaderProfile& p) {
    w.Add(kProf, "NORMALIZE_VTX_NORMAL", p.NORMALIZE_VTX_NORMAL);
    w.Add(kProf, "RESCALE_NORMAL", p.RESCALE_NORMAL);
    w.Add(kProf, "VTX_SPECULAR", p.VTX_SPECULAR);
    w.Add(kProf, "MAX_PARALLEL_LIGHT", p.MAX_PARALLEL_LIGHT);
    w.Add(kProf, "MAX_POINT_LIGHT", p.MAX_POINT_LIGHT);
    w.Add(kProf, "MAX_SPOT_LIGHT", p.MAX_SPOT_LIGHT);
    w.Add(kProf, "LIGHT_AMBIENT", p.LIGHT_AMBIENT);
    w.Add(kProf, "POINTLIGHT_DISTATTEN", p.POINTLIGHT_DISTATTEN);
    w.Add(kProf, "SPOTLIGHT_DISTATTEN", p.SPOTLIGHT_DISTATTEN);
    w.Add(kProf, "CALC_VTX_BINORMAL", p.CALC_VTX_BINORMAL);
    w.Add(kProf, "FOG_MODEL", p.FOG_MODEL);
    w.Add(kProf, "DISTANCE_FOG", p.DISTANCE_FOG);
    w.Add(kProf, "FRAG_FOG", p.FRAG_FOG);
    w.Add(kProf, "MAX_USER_UNIFORM", p.MAX_USER_UNIFORM);
    w.Add(kProf, "NO_SCALE_ENVELOPE", p.NO_SCALE_ENVELOPE);
    w.Add(kProf, "SHADOWMAP_SIZE", p.SHADOWMAP_SIZE);
}

void AddVertexAndLighting(MacroWriter& w, const XwShaderFeatures& f) {
    w.Add(kOpt, "VTX_COLOR", f[XW_SF_VTX_COLOR]);
    w.Add(kOpt, "VTX_COLOR_SPECULAR", f[XW_SF_VTX_COLOR_SPECULAR]);
    w.Add(kOpt, "VTX_NORMAL", f[XW_SF_VTX_NORMAL]);
    w.Add(kOpt, "VTX_OBJECT_SPACE_NORMAL", f[XW_SF_VTX_OBJECT_SPACE_NORMAL]);
    w.Add(kOpt, "VTX_REVERSE_TANGENT", f[XW_SF_VTX_REVERSE_TANGENT]);
    w.Add(kOpt, "VTX_TFM_MODE", f[XW_SF_VTX_TFM_MODE]);
    w.Add(kOpt, "LIGHTING", f[XW_SF_LIGHTING]);
    w.Add(kOpt, "SPECULAR", f[XW_SF_SPECULAR]);
    w.Add(kOpt, "TWOSIDED_LIGHTING", f[XW_SF_TWOSIDED_LIGHTING]);
    w.Add(kOpt, "TANGENT_SPACE", f[XW_SF_NORMAL_MAP] != 0 ? 1 : 0);
    w.Add(kOpt, "FRAG_LIGHTING", f[XW_SF_NUM_FRAG_PARALLEL_LIGHT] > 0 || f[XW_SF_NUM_FRAG_POINT_LIGHT] > 0 ? 1 : 0);
    w.Add(kOpt, "NUM_FRAG_PARALLEL_LIGHT", f[XW_SF_NUM_FRAG_PARALLEL_LIGHT]);
    w.Add(kOpt, "NUM_FRAG_POINT_LIGHT", f[XW_SF_NUM_FRAG_POINT_LIGHT]);
    w.Add(kOpt, "ENABLE_LIGHTING_TYPE", f[XW_SF_ENABLE_LIGHTING_TYPE]);
}

void AddTextureMaps(MacroWriter& w, const XwShaderFeatures& f) {
    MapCounters c{f};
    if (f[XW_SF_NORMAL_MAP] != 0) {
        w.Add(kOpt, "TEX_NORMAL", c.map++);
        w.Add(kOpt, "NORMALMAP_AXLY", f[XW_SF_NORMAL_MAP] == 2 ? 1 : 0);
        w.Add(kOpt, "TEXCOORD_NORMAL", c.TakeSet());
    } else {
        w.Add(kOpt, "TEX_NORMAL", -1);
        w.Add(kOpt, "NORMALMAP_AXLY", 0);
        w.Add(kOpt, "TEXCOORD_NORMAL", 0);
    }
    char name[32];
    for (const MapMacro& m : kMaps) {
        const bool present = m.decalCount > 0 ? f[m.field] >= m.decalCount : f[m.field] != 0;
        std::snprintf(name, sizeof name, "TEX_%s", m.name);
        w.Add(kOpt, name, present ? c.map++ : -1);
        if (!m.takesCoordinates) continue;
        std::snprintf(name, sizeof name, "TEXCOORD_%s", m.name);
        w.Add(kOpt, name, present ? c.TakeSet() : 0);
    }
    const int32_t shadows = f[XW_SF_SHADOW_COUNT];
    if (shadows == 0 || shadows == 1 || shadows == 2) {
        w.Add(kOpt, "TEX_SHADOW", shadows >= 1 ? c.map++ : -1);
        w.Add(kOpt, "TEX_SHADOW2", shadows == 2 ? c.map++ : -1);
    }
    for (int32_t i = 0; i < 6; ++i) {
        std::snprintf(name, sizeof name, "TEX_%s", kSamplers[i]);
        w.Add(kOpt, name, f[XW_SF_SAMPLER2D1 + i] ? c.map++ : -1);
    }
    w.Add(kOpt, "MAX_TEXCOORD", c.highest + 1);
    w.Add(kOpt, "MAX_TEXMAP", c.map);
}

void AddUserProfiles(MacroWriter& w, const XwShaderFeatures& f) {
    w.Add("", "XWD_USER_PROFILE", f[XW_SF_USER_PROFILE]);
    w.Add("", "XWD_USER_PROFILE_DRAWOBJ", f[XW_SF_USER_PROFILE_DRAW]);
    static const char* const kBits[8] = {"01", "02", "04", "08", "10", "20", "40", "80"};
    char name[40];
    for (int32_t i = 0; i < 8; ++i) {
        std::snprintf(name, sizeof name, "XWD_USER_PROFILE_%s", kBits[i]);
        w.Add("", name, f[XW_SF_USER_PROFILE] & (1 << i));
    }
    for (int32_t i = 0; i < 8; ++i) {
        std::snprintf(name, sizeof name, "XWD_USER_PROFILE_DRAWOBJ_%s", kBits[i]);
        w.Add("", name, f[XW_SF_USER_PROFILE_DRAW] & (1 << i));
    }
}

}  // namespace

int32_t XwStdShaderDefines(D3DXMACRO* macros, char* text, const XwShaderFeatures* features) {
    MacroWriter writer(macros, text);
    AddProfile(writer, *xwStdShaderProfile());
    AddVertexAndLighting(writer, *features);
    AddTextureMaps(writer, *features);
    AddUserProfiles(writer, *features);
    return writer.Finish();
}
