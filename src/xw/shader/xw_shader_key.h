// The standard shader's feature record, its 128-bit key and the key builders of switch-built
// variants.
//
// Key layout: field i takes kXwShaderFieldWidth[i] bits right above field i-1 (field 0 at bit 0)
// and stores (value - base). Bytes 0..7 are the low 64-bit half, 8..15 the high half, each
// little-endian; 82 bits are used. Keys sort by unsigned byte comparison in memory order.
#pragma once

#include <cstdint>
#include <cstring>

enum XwShaderField : int32_t {
    XW_SF_VTX_COLOR = 0,
    XW_SF_VTX_COLOR_SPECULAR,
    XW_SF_VTX_NORMAL,
    XW_SF_VTX_OBJECT_SPACE_NORMAL,
    XW_SF_VTX_REVERSE_TANGENT,
    XW_SF_VTX_TFM_MODE,  // 0 rigid, 1 skinned, 2 skinned with blend indices
    XW_SF_LIGHTING,
    XW_SF_SPECULAR,
    XW_SF_TWOSIDED_LIGHTING,
    XW_SF_NUM_FRAG_PARALLEL_LIGHT,
    XW_SF_NUM_FRAG_POINT_LIGHT,
    XW_SF_ENABLE_LIGHTING_TYPE,
    XW_SF_NORMAL_MAP,  // 0 none, 1 normal map, 2 the alternative layout
    XW_SF_BASE_MAP,
    XW_SF_DECAL_COUNT,  // 0..3
    XW_SF_SPECULAR_MAP,
    XW_SF_SHININESS_MAP,
    XW_SF_DUALPARABOLOID_MAP,  // takes a map slot but no coordinate set
    XW_SF_ENVMASK_MAP,
    XW_SF_MODULATE_MAP,
    XW_SF_ADD_MAP,
    XW_SF_OPACITY_MAP,
    XW_SF_USER_MAP1,  // .. XW_SF_USER_MAP1 + 7
    XW_SF_SHADOW_COUNT = XW_SF_USER_MAP1 + 8,
    XW_SF_SAMPLER2D1,  // then 2D 2, 3D 1, 3D 2, cube 1, cube 2
    XW_SF_TEXCOORD0 = XW_SF_SAMPLER2D1 + 6,  // .. +7: coordinate source of the n-th coordinate map
    XW_SF_USER_PROFILE = XW_SF_TEXCOORD0 + 8,
    XW_SF_USER_PROFILE_DRAW,
    XW_SHADER_FIELD_COUNT
};
static_assert(XW_SHADER_FIELD_COUNT == 47);

inline constexpr int32_t kXwShaderTexCoordSlots = 8;

struct XwShaderFeatures {
    int32_t m_Fields[XW_SHADER_FIELD_COUNT];

    int32_t& operator[](int32_t field) { return m_Fields[field]; }
    int32_t operator[](int32_t field) const { return m_Fields[field]; }
};
static_assert(sizeof(XwShaderFeatures) == 188);

struct XwShaderKey {
    uint8_t m_Bytes[16];

    // Word i of the 128-bit value, least significant first.
    uint32_t Word(int32_t i) const;
    static XwShaderKey FromWords(const uint32_t words[4]);
    // Inline: the shader table's lookups and every mesh draw's bind compare keys.
    bool operator==(const XwShaderKey& other) const { return std::memcmp(m_Bytes, other.m_Bytes, 16) == 0; }
    bool operator!=(const XwShaderKey& other) const { return !(*this == other); }
};
static_assert(sizeof(XwShaderKey) == 16);

extern const int32_t kXwShaderFieldWidth[XW_SHADER_FIELD_COUNT];
extern const int32_t kXwShaderFieldBase[XW_SHADER_FIELD_COUNT];

// Each field is stored modulo its width, so a value out of range never reaches its neighbours;
// the object validation refuses model data that would give one.
XwShaderKey* xwPackShaderKey(XwShaderKey* outKey, const XwShaderFeatures* features);
void xwUnpackShaderKey(XwShaderFeatures* features, const XwShaderKey* key);
int32_t xwCompareShaderKeys(const XwShaderKey* a, const XwShaderKey* b);  // -1, 0, 1
void xwClearShaderFeatures(XwShaderFeatures* features);

void xwShaderKeyFromSwitches(XwShaderKey* outKey, int32_t lighting, int32_t normal, int32_t colour, int32_t textured,
                             int32_t coordMode);
void xwShaderKeyTextured(XwShaderKey* outKey, int32_t textured);
void xwShaderKeyForPrim(XwShaderKey* outKey, int32_t lighting, int32_t normal, int32_t colour, int32_t textured,
                        int32_t coordMode, int32_t userTexture);
// The records behind the key builders above.
void xwShaderFeaturesFromSwitches(XwShaderFeatures* features, int32_t lighting, int32_t normal, int32_t colour,
                                  int32_t textured, int32_t coordMode);
void xwShaderFeaturesForPrim(XwShaderFeatures* features, int32_t lighting, int32_t normal, int32_t colour,
                             int32_t textured, int32_t coordMode, int32_t userTexture);
