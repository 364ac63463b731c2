#include "xw/shader/xw_shader_key.h"

#include <array>
#include <cstring>
#include <utility>

namespace {

struct Key128 {
    uint64_t low = 0, high = 0;

    void ShiftRight(int32_t n) {
        low = (low >> n) | (high << (64 - n));
        high >>= n;
    }
};

void Store(XwShaderKey* key, const Key128& value) {
    for (int i = 0; i < 8; ++i) {
        key->m_Bytes[i] = static_cast<uint8_t>(value.low >> (8 * i));
        key->m_Bytes[8 + i] = static_cast<uint8_t>(value.high >> (8 * i));
    }
}

Key128 Load(const XwShaderKey* key) {
    Key128 value;
    for (int i = 7; i >= 0; --i) {
        value.low = (value.low << 8) | key->m_Bytes[i];
        value.high = (value.high << 8) | key->m_Bytes[8 + i];
    }
    return value;
}

}  // namespace

constexpr int32_t kXwShaderFieldWidth[XW_SHADER_FIELD_COUNT] = {
    1, 1, 1, 1, 1, 2, 1, 1, 1, 2, 2, 2,  // vertex, lighting
    2, 1, 2, 1, 1, 1, 1, 1, 1, 1,        // normal .. opacity maps
    1, 1, 1, 1, 1, 1, 1, 1,              // user maps
    2, 1, 1, 1, 1, 1, 1,                 // shadow count, extra samplers
    3, 3, 3, 3, 3, 3, 3, 3,              // coordinate sources
    6, 8};
constexpr int32_t kXwShaderFieldBase[XW_SHADER_FIELD_COUNT] = {
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, -3, -3, -3, -3, -3, -3, -3, -3, 0, 0};

uint32_t XwShaderKey::Word(int32_t i) const {
    uint32_t w;
    std::memcpy(&w, m_Bytes + 4 * i, 4);
    return w;
}

XwShaderKey XwShaderKey::FromWords(const uint32_t words[4]) {
    XwShaderKey key;
    std::memcpy(key.m_Bytes, words, 16);
    return key;
}

namespace {

// Each field's lowest bit in the key: field 0 takes the lowest bits, each next field the bits above.
constexpr std::array<int32_t, XW_SHADER_FIELD_COUNT> FieldOffsets() {
    std::array<int32_t, XW_SHADER_FIELD_COUNT> offsets{};
    int32_t bit = 0;
    for (int32_t i = 0; i < XW_SHADER_FIELD_COUNT; ++i) {
        offsets[i] = bit;
        bit += kXwShaderFieldWidth[i];
    }
    return offsets;
}

constexpr std::array<int32_t, XW_SHADER_FIELD_COUNT> kFieldOffset = FieldOffsets();
static_assert(kFieldOffset[XW_SHADER_FIELD_COUNT - 1] + kXwShaderFieldWidth[XW_SHADER_FIELD_COUNT - 1] <= 128,
              "the fields fit the key's 128 bits");

// One field into its place; which word or words it lands in is known when compiling.
template <size_t I>
void PutField(const int32_t* fields, uint64_t* low, uint64_t* high) {
    constexpr int32_t kOffset = kFieldOffset[I];
    constexpr uint32_t kMask = (uint32_t{1} << kXwShaderFieldWidth[I]) - 1;
    // Unsigned and masked: a value outside its field (bad data) changes only its own bits.
    const uint64_t field = (static_cast<uint32_t>(fields[I]) - static_cast<uint32_t>(kXwShaderFieldBase[I])) & kMask;
    if constexpr (kOffset >= 64) {
        *high |= field << (kOffset - 64);
    } else {
        *low |= field << kOffset;
        if constexpr (kOffset + kXwShaderFieldWidth[I] > 64) *high |= field >> (64 - kOffset);
    }
}

template <size_t... I>
void PutFields(const int32_t* fields, uint64_t* low, uint64_t* high, std::index_sequence<I...>) {
    (PutField<I>(fields, low, high), ...);
}

}  // namespace

// Packed once per mesh draw: each field goes straight to its place, without shifting the key.
XwShaderKey* xwPackShaderKey(XwShaderKey* outKey, const XwShaderFeatures* features) {
    Key128 value;
    PutFields(features->m_Fields, &value.low, &value.high, std::make_index_sequence<XW_SHADER_FIELD_COUNT>{});
    Store(outKey, value);
    return outKey;
}

void xwUnpackShaderKey(XwShaderFeatures* features, const XwShaderKey* key) {
    Key128 acc = Load(key);
    for (int32_t i = 0; i < XW_SHADER_FIELD_COUNT; ++i) {
        const int32_t width = kXwShaderFieldWidth[i];
        features->m_Fields[i] = static_cast<int32_t>(acc.low & ((uint64_t{1} << width) - 1)) + kXwShaderFieldBase[i];
        acc.ShiftRight(width);
    }
}

// Byte by byte from the first, as unsigned values: memcmp's order. The table's bisection calls it
// for every mesh draw whose key differs from the bound one.
int32_t xwCompareShaderKeys(const XwShaderKey* a, const XwShaderKey* b) {
    const int order = std::memcmp(a->m_Bytes, b->m_Bytes, sizeof a->m_Bytes);
    return order < 0 ? -1 : order > 0 ? 1 : 0;
}

void xwClearShaderFeatures(XwShaderFeatures* features) {
    static const XwShaderFeatures kCleared{};
    *features = kCleared;
}

void xwShaderFeaturesFromSwitches(XwShaderFeatures* f, int32_t lighting, int32_t normal, int32_t colour,
                                  int32_t textured, int32_t coordMode) {
    xwClearShaderFeatures(f);
    (*f)[XW_SF_LIGHTING] = lighting;
    (*f)[XW_SF_VTX_NORMAL] = normal;
    (*f)[XW_SF_SPECULAR] = 1;
    (*f)[XW_SF_VTX_COLOR] = colour;
    if (textured) {
        (*f)[XW_SF_BASE_MAP] = 1;
        (*f)[XW_SF_TEXCOORD0] = coordMode == 1 ? -1 : 0;
    }
}

void xwShaderFeaturesForPrim(XwShaderFeatures* f, int32_t lighting, int32_t normal, int32_t colour,
                             int32_t textured, int32_t coordMode, int32_t userTexture) {
    xwShaderFeaturesFromSwitches(f, lighting, normal, colour, textured, coordMode);
    if (userTexture) {
        (*f)[XW_SF_USER_MAP1 + 2] = 1;
        (*f)[XW_SF_TEXCOORD0 + ((*f)[XW_SF_BASE_MAP] ? 1 : 0)] = -2;
        (*f)[XW_SF_USER_PROFILE_DRAW] = 1;
    }
}

void xwShaderKeyFromSwitches(XwShaderKey* outKey, int32_t lighting, int32_t normal, int32_t colour, int32_t textured,
                             int32_t coordMode) {
    XwShaderFeatures f;
    xwShaderFeaturesFromSwitches(&f, lighting, normal, colour, textured, coordMode);
    xwPackShaderKey(outKey, &f);
}

void xwShaderKeyTextured(XwShaderKey* outKey, int32_t textured) {
    XwShaderFeatures f;
    xwClearShaderFeatures(&f);
    if (textured) {
        f[XW_SF_BASE_MAP] = 1;
        f[XW_SF_TEXCOORD0] = 0;
    }
    xwPackShaderKey(outKey, &f);
}

void xwShaderKeyForPrim(XwShaderKey* outKey, int32_t lighting, int32_t normal, int32_t colour, int32_t textured,
                        int32_t coordMode, int32_t userTexture) {
    XwShaderFeatures f;
    xwShaderFeaturesForPrim(&f, lighting, normal, colour, textured, coordMode, userTexture);
    xwPackShaderKey(outKey, &f);
}
