/*
 * Tests how shader feature records become packed 128-bit keys and preprocessor macros. A record
 * starts cleared and gets chosen fields set. It then either goes through packing and unpacking to
 * be compared field by field, or through the macro builder into a map from name to definition.
 * Expected bits and macro values are written out by hand, so a change of field width, base or
 * order shows up here. The macro tests rely on a program-wide shader profile, which their fixture
 * installs first.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>

#include "xw/shader/xw_shader_defines.h"
#include "xw/shader/xw_shader_key.h"
#include "xw/shader/xw_shader_table.h"

namespace {

XwShaderFeatures Cleared() {
    XwShaderFeatures f;
    xwClearShaderFeatures(&f);
    return f;
}

// The result is built from the key alone, so a field comes back equal only if its value less its
// base fits the field's width.
XwShaderFeatures RoundTrip(const XwShaderFeatures& in) {
    XwShaderKey key;
    xwPackShaderKey(&key, &in);
    XwShaderFeatures out;
    xwUnpackShaderKey(&out, &key);
    return out;
}

TEST(ShaderKey, InRangeRecordsComeBackFromTheirKeys) {
    XwShaderFeatures highest = Cleared();
    XwShaderFeatures mixed = Cleared();
    for (int32_t i = 0; i < XW_SHADER_FIELD_COUNT; ++i) {
        // The largest value a field holds is all ones plus its base. A coordinate source has 3
        // bits and base -3, so 7 - 3 = 4.
        highest[i] = (1 << kXwShaderFieldWidth[i]) - 1 + kXwShaderFieldBase[i];
        // The remainder keeps each value inside its field's width while varying it from field to
        // field.
        mixed[i] = (i * 7 + 3) % (1 << kXwShaderFieldWidth[i]) + kXwShaderFieldBase[i];
    }
    // This differs from a cleared record: the coordinate sources go down to -3.
    XwShaderFeatures lowest = Cleared();
    for (int32_t i = 0; i < XW_SHADER_FIELD_COUNT; ++i) lowest[i] = kXwShaderFieldBase[i];
    for (const XwShaderFeatures& f : {Cleared(), highest, mixed, lowest}) {
        const XwShaderFeatures back = RoundTrip(f);
        for (int32_t i = 0; i < XW_SHADER_FIELD_COUNT; ++i) EXPECT_EQ(back[i], f[i]) << "field " << i;
    }
    XwShaderKey key;
    xwPackShaderKey(&key, &lowest);
    EXPECT_EQ(key, XwShaderKey{}) << "coordinate sources at their base pack to zero";
    xwPackShaderKey(&key, &highest);
    // 82 bits used: bits 0..63 all set, 64..81 set, the rest clear.
    EXPECT_EQ(key.Word(0), 0xFFFFFFFFu);
    EXPECT_EQ(key.Word(1), 0xFFFFFFFFu);
    // 82 - 64 leaves 18 bits for this word, and 18 ones are 0x3FFFF.
    EXPECT_EQ(key.Word(2), 0x3FFFFu);
    EXPECT_EQ(key.Word(3), 0u);
}

// A value outside its field (damaged model data) changes only its own bits, for every field.
TEST(ShaderKey, OutOfRangeFieldLeavesItsNeighboursIntact) {
    XwShaderFeatures mixed = Cleared();
    for (int32_t i = 0; i < XW_SHADER_FIELD_COUNT; ++i)
        mixed[i] = (i * 5 + 1) % (1 << kXwShaderFieldWidth[i]) + kXwShaderFieldBase[i];
    // For a coordinate source, which holds -3 to 4, the values -4 and 5 lie just outside the range
    // at either end. The extremes and 1 << 20 have bits far above any field's width.
    const int32_t wild[] = {INT32_MAX, INT32_MIN, -4, 5, 1 << 20, -1};
    for (int32_t field = 0; field < XW_SHADER_FIELD_COUNT; ++field) {
        for (const int32_t value : wild) {
            // Starting from the intact record each time limits the damage to one field, so a
            // changed neighbour can be traced to it.
            XwShaderFeatures f = mixed;
            f[field] = value;
            const XwShaderFeatures back = RoundTrip(f);
            for (int32_t i = 0; i < XW_SHADER_FIELD_COUNT; ++i) {
                // The damaged field is skipped, because a value too wide for its bits cannot come
                // back unchanged.
                if (i == field) continue;
                EXPECT_EQ(back[i], mixed[i]) << "field " << field << " = " << value << " changed field " << i;
            }
        }
    }
}

TEST(ShaderKey, FieldsLandAtTheirBits) {
    // Each value is one above its field's base, so only the field's lowest bit is set in the key.
    // For coordinate sources that value is -2.
    struct Case {
        int32_t field, value;
        int bit;
    } cases[] = {{XW_SF_VTX_COLOR, 1, 0},      {XW_SF_LIGHTING, 1, 7},         {XW_SF_BASE_MAP, 1, 18},
                 {XW_SF_USER_MAP1 + 7, 1, 35}, {XW_SF_SHADOW_COUNT, 1, 36},    {XW_SF_SAMPLER2D1 + 5, 1, 43},
                 {XW_SF_TEXCOORD0, -2, 44},     {XW_SF_TEXCOORD0 + 7, -2, 65}, {XW_SF_USER_PROFILE, 1, 68},
                 {XW_SF_USER_PROFILE_DRAW, 1, 74}};
    for (const Case& c : cases) {
        XwShaderFeatures f = Cleared();
        // Coordinate sources must sit at their base here, as a source of 0 would pack to 3 and set
        // two more bits. The tested field is written after this loop, which would otherwise
        // overwrite the coordinate cases.
        for (int32_t k = 0; k < kXwShaderTexCoordSlots; ++k) f[XW_SF_TEXCOORD0 + k] = -3;
        f[c.field] = c.value;
        XwShaderKey key;
        xwPackShaderKey(&key, &f);
        XwShaderKey expected{};
        // Bit 18, for example, falls in byte 18 / 8 = 2 at position 18 % 8 = 2, so byte 2 becomes
        // 4.
        expected.m_Bytes[c.bit / 8] = static_cast<uint8_t>(1u << (c.bit % 8));
        EXPECT_EQ(key, expected) << "field " << c.field;
    }
}

TEST(ShaderKey, ComparesBytesInMemoryOrder) {
    XwShaderKey a{}, b{};
    a.m_Bytes[0] = 2;
    b.m_Bytes[15] = 1;
    // The first byte decides even though b holds the larger 128-bit value.
    EXPECT_EQ(xwCompareShaderKeys(&a, &b), 1);
    EXPECT_EQ(xwCompareShaderKeys(&b, &a), -1);
    EXPECT_EQ(xwCompareShaderKeys(&a, &a), 0);
    // The expected layout has the low byte of each word first: word 0 puts its 1 in byte 0, and
    // word 3 starts at byte 3 * 4 = 12.
    const uint32_t words[4] = {1, 2, 3, 4};
    const XwShaderKey k = XwShaderKey::FromWords(words);
    EXPECT_EQ(k.m_Bytes[0], 1);
    EXPECT_EQ(k.m_Bytes[12], 4);
}

TEST(ShaderKey, SwitchBuiltRecords) {
    XwShaderFeatures f;
    xwShaderFeaturesFromSwitches(&f, 1, 1, 0, 1, 1);
    EXPECT_EQ(f[XW_SF_LIGHTING], 1);
    EXPECT_EQ(f[XW_SF_SPECULAR], 1);
    EXPECT_EQ(f[XW_SF_BASE_MAP], 1);
    EXPECT_EQ(f[XW_SF_TEXCOORD0], -1);
    // Coordinate slots go to the maps in use in turn: the base map takes slot 0 and the user map
    // slot 1.
    xwShaderFeaturesForPrim(&f, 0, 0, 1, 1, 0, 1);
    EXPECT_EQ(f[XW_SF_USER_MAP1 + 2], 1);
    EXPECT_EQ(f[XW_SF_TEXCOORD0], 0);
    EXPECT_EQ(f[XW_SF_TEXCOORD0 + 1], -2) << "the user map's set follows the base map's";
    EXPECT_EQ(f[XW_SF_USER_PROFILE_DRAW], 1);
    // The record is reused, so this also shows that slot 0, left at 0 by the previous call, is
    // overwritten.
    xwShaderFeaturesForPrim(&f, 0, 0, 1, 0, 0, 1);
    EXPECT_EQ(f[XW_SF_TEXCOORD0], -2) << "without a base map the user map takes the first set";
}

// Macro name -> definition.
std::map<std::string, std::string> Macros(const XwShaderFeatures& f, int32_t* count) {
    D3DXMACRO macros[kXwShaderMacroCapacity];
    // The definitions are copied into strings before this buffer goes away, so the returned map
    // does not depend on it.
    std::vector<char> text(kXwShaderMacroTextBytes);
    *count = XwStdShaderDefines(macros, text.data(), &f);
    std::map<std::string, std::string> out;
    int32_t i = 0;
    // A null name ends the list. A repeated name would overwrite its map entry and leave the map
    // smaller than the count.
    for (; macros[i].Name; ++i) out[macros[i].Name] = macros[i].Definition;
    EXPECT_EQ(macros[i].Definition, nullptr);
    EXPECT_EQ(i, *count);
    return out;
}

// Installs a freshly initialised profile before each test, so that no test depends on what another
// left behind.
class ShaderDefines : public ::testing::Test {
protected:
    void SetUp() override {
        XwShaderProfile p;
        xwInitStdShaderProfile(&p);
        xwSetStdShaderProfile(&p);
    }
};

TEST_F(ShaderDefines, ClearedRecordNamesNoMap) {
    int32_t count = 0;
    const auto m = Macros(Cleared(), &count);
    EXPECT_EQ(count, 98);
    EXPECT_EQ(m.size(), 98u) << "no name repeats";
    // An absent map is told by its sampler of -1. Its coordinate macro reads 0, which is also a
    // real set number.
    for (const char* map : {"NORMAL", "BASE", "DECAL", "DECAL3", "OPACITY", "USER8"}) {
        EXPECT_EQ(m.at(std::string("XWD_OPT_TEX_") + map), "-1") << map;
        EXPECT_EQ(m.at(std::string("XWD_OPT_TEXCOORD_") + map), "0") << map;
    }
    EXPECT_EQ(m.at("XWD_OPT_TEX_DUALPARABOLOID"), "-1");
    EXPECT_EQ(m.count("XWD_OPT_TEXCOORD_DUALPARABOLOID"), 0u);
    EXPECT_EQ(m.at("XWD_OPT_MAX_TEXCOORD"), "0");
    EXPECT_EQ(m.at("XWD_OPT_MAX_TEXMAP"), "0");
    EXPECT_EQ(m.at("XWD_PROF_SHADOWMAP_SIZE"), "512");
}

TEST_F(ShaderDefines, WorkedCases) {
    XwShaderFeatures f = Cleared();
    f[XW_SF_NORMAL_MAP] = 1;
    f[XW_SF_BASE_MAP] = 1;
    f[XW_SF_TEXCOORD0] = 1;  // the normal map's set
    f[XW_SF_TEXCOORD0 + 1] = 0;
    // 0x05 is 0x01 plus 0x04, and each bit's macro gives the bit's own value, so the results are 1
    // and 4.
    f[XW_SF_USER_PROFILE] = 0x05;
    f[XW_SF_SHADOW_COUNT] = 2;
    // Samplers are numbered through the maps present: normal 0, base 1, the two shadow maps 2 and
    // 3, this cube map 4. The total is therefore 5.
    f[XW_SF_SAMPLER2D1 + 4] = 1;
    f[XW_SF_NUM_FRAG_POINT_LIGHT] = 2;
    int32_t count = 0;
    auto m = Macros(f, &count);
    const std::map<std::string, std::string> expected = {
        {"XWD_OPT_TEX_NORMAL", "0"},      {"XWD_OPT_TEXCOORD_NORMAL", "1"}, {"XWD_OPT_TEX_BASE", "1"},
        {"XWD_OPT_TEXCOORD_BASE", "0"},   {"XWD_OPT_MAX_TEXCOORD", "2"},    {"XWD_OPT_TEX_SHADOW", "2"},
        {"XWD_OPT_TEX_SHADOW2", "3"},     {"XWD_OPT_TEX_SAMPLERCUBE1", "4"}, {"XWD_OPT_MAX_TEXMAP", "5"},
        {"XWD_OPT_TANGENT_SPACE", "1"},   {"XWD_OPT_FRAG_LIGHTING", "1"},   {"XWD_USER_PROFILE_01", "1"},
        {"XWD_USER_PROFILE_02", "0"},     {"XWD_USER_PROFILE_04", "4"},     {"XWD_USER_PROFILE_80", "0"},
        {"XWD_OPT_NORMALMAP_AXLY", "0"}};
    for (const auto& [name, value] : expected) EXPECT_EQ(m.at(name), value) << name;
    f[XW_SF_SHADOW_COUNT] = 3;
    m = Macros(f, &count);
    EXPECT_EQ(count, 96) << "a shadow count of 3 names neither shadow macro";
    EXPECT_EQ(m.count("XWD_OPT_TEX_SHADOW"), 0u);
}

TEST_F(ShaderDefines, EveryMapPresentStaysInTheTextBuffer) {
    // More coordinate maps than the key has sources: the extra ones read set 0.
    XwShaderFeatures f = Cleared();
    for (int32_t i = XW_SF_NORMAL_MAP; i < XW_SF_TEXCOORD0; ++i) f[i] = (1 << kXwShaderFieldWidth[i]) - 1;
    f[XW_SF_NORMAL_MAP] = 2;
    // Two keeps both shadow macros in the list, which the total of 98 depends on.
    f[XW_SF_SHADOW_COUNT] = 2;
    // The sources run from 0 to 4 and then from 0 to 2. The highest set is 4, and the maximum
    // macro is one above it, 5.
    for (int32_t k = 0; k < 8; ++k) f[XW_SF_TEXCOORD0 + k] = k % 5;
    // With 11 characters this is as long as a 32-bit decimal number gets, which puts more load on
    // the text buffer.
    f[XW_SF_USER_PROFILE] = -2147483647;
    int32_t count = 0;
    const auto m = Macros(f, &count);
    EXPECT_EQ(count, 98);
    EXPECT_EQ(m.at("XWD_OPT_TEXCOORD_USER8"), "0");
    EXPECT_EQ(m.at("XWD_OPT_MAX_TEXCOORD"), "5");
    EXPECT_EQ(m.at("XWD_OPT_MAX_TEXMAP"), "28");
    EXPECT_EQ(m.at("XWD_USER_PROFILE"), "-2147483647");
}

}  // namespace
