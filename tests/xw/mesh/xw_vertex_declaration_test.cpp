// Vertex declarations built from format words, their cache, and the multi-stream choice.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "../device/xw_device_fixture.h"
#include "xw/mesh/xw_vertex_declaration.h"
#include "xw/object/xw_object.h"

namespace {

// Holds the four fields of a D3DVERTEXELEMENT9 that vary with the format, as plain ints, so that
// the defaulted comparison lets EXPECT_EQ compare whole element lists. Stream is checked in Build
// instead.
struct Element {
    int offset, type, usage, index;
    bool operator==(const Element&) const = default;
};

// Runs the builder into a full-size array and copies the result up to the end marker. The
// builder's return value is the index of that marker, so it is both the element count and the slot
// checked for stream 0xFF.
std::vector<Element> Build(uint32_t format, int32_t skinning) {
    D3DVERTEXELEMENT9 e[kXwMaxVertexElements];
    const int32_t end = xwBuildVertexElements(e, format, skinning);
    std::vector<Element> out;
    for (int32_t i = 0; i < end; ++i) {
        EXPECT_EQ(e[i].Stream, 0);
        out.push_back({e[i].Offset, e[i].Type, e[i].Usage, e[i].UsageIndex});
    }
    EXPECT_EQ(e[end].Stream, 0xFF) << "end marker";
    return out;
}

TEST(VertexElements, FromTheFormatWord) {
    constexpr int P = D3DDECLUSAGE_POSITION, W = D3DDECLUSAGE_BLENDWEIGHT, I = D3DDECLUSAGE_BLENDINDICES,
                  N = D3DDECLUSAGE_NORMAL, C = D3DDECLUSAGE_COLOR, T = D3DDECLUSAGE_TEXCOORD,
                  TG = D3DDECLUSAGE_TANGENT, B = D3DDECLUSAGE_BINORMAL;
    // Sizes in bytes are 12 for F3, 8 for F2 and 4 for H2, DEC, COL and U4. Offsets below are
    // running sums of these: position 0, packed normal 12, colour 16, texture coordinates 20.
    constexpr int F3 = D3DDECLTYPE_FLOAT3, F2 = D3DDECLTYPE_FLOAT2, H2 = D3DDECLTYPE_FLOAT16_2,
                  DEC = D3DDECLTYPE_DEC3N, COL = D3DDECLTYPE_D3DCOLOR, U4 = D3DDECLTYPE_UBYTE4;
    // The low bits choose components, bits 16..19 count texture coordinate sets and the bits from
    // 0x100000 up choose their encoding. So 0x320019 is position, two colours and two half-float
    // sets. 0x1C2 shows two rules: the position is emitted although bit 0 is clear, and with both
    // tangent bits (0x40 float, 0x80 packed) set the float form wins. Skinning elements need the
    // skinning argument as well as the value 7 in bits 12..15, which is why 0x7403 appears twice.
    struct Case {
        uint32_t format;
        int32_t skinning;
        std::vector<Element> elements;
    } cases[] = {
        {0x1000D, 0, {{0, F3, P, 0}, {12, DEC, N, 0}, {16, COL, C, 0}, {20, F2, T, 0}}},
        {0x320019, 0, {{0, F3, P, 0}, {12, COL, C, 0}, {16, COL, C, 1}, {20, H2, T, 0}, {24, H2, T, 1}}},
        {0x7403, 1, {{0, F3, P, 0}, {12, F3, W, 0}, {24, U4, I, 0}, {28, F3, N, 0}}},
        {0x7403, 0, {{0, F3, P, 0}, {12, F3, N, 0}}},
        {0x7801, 1, {{0, F3, P, 0}, {12, DEC, W, 0}}},
        {0x3403, 1, {{0, F3, P, 0}, {12, F3, N, 0}}},  // not skinned: bits 12..15 are not 7
        {0x1C2, 0, {{0, F3, P, 0}, {12, F3, N, 0}, {24, F3, TG, 0}, {36, F3, B, 0}}},
        {0x281, 0, {{0, F3, P, 0}, {12, DEC, TG, 0}, {16, DEC, B, 0}}},
        {0x140001, 0, {{0, F3, P, 0}}},  // encoding 0x100000: no texture coordinates
        {0x40001, 0, {{0, F3, P, 0}, {12, F2, T, 0}, {20, F2, T, 1}, {28, F2, T, 2}, {36, F2, T, 3}}},
    };
    for (const Case& c : cases) EXPECT_EQ(Build(c.format, c.skinning), c.elements) << std::hex << c.format;
}

TEST(VertexElements, CacheKeyDropsSkinningBitsOnlyWithoutSkinning) {
    // Without skinning, bits 10..15 (0xFC00) are masked out: 0x1FC0F becomes 0x1000F. Those bits
    // would add no elements, so formats differing only there can share one declaration.
    EXPECT_EQ(xwVertexDeclarationKey(0x1FC0F, 0), 0x1000Fu);
    EXPECT_EQ(xwVertexDeclarationKey(0x1FC0F, 1), 0x1FC0Fu);
}

using VertexDeclarationCache = xwtest::RecordingDeviceTest;

// The remembered current declaration belongs to the device it was set on.
TEST_F(VertexDeclarationCache, TheDeclarationReachesASecondDevice) {
    IDirect3DVertexDeclaration9* declaration = xwGetVertexDeclaration(0x1000D, 0);
    ASSERT_NE(declaration, nullptr);
    xwSetVertexDeclaration(declaration);
    xwSetVertexDeclaration(declaration);
    // Two sets, one device call: the second finds the declaration already current.
    EXPECT_EQ(Calls(d3d9::Call::SetVertexDeclaration), 1u);

    D3DPRESENT_PARAMETERS pp = xwtest::PresentParameters();
    const D3DCAPS9 caps = d3d9::DefaultCaps();
    IDirect3DDevice9* second = nullptr;
    ASSERT_EQ(d3d9::CreateRecordingDevice(pp, &caps, &second), D3D_OK);
    xwResetSaveSet();
    XwDeviceInit(second, &pp, 4, 4);
    // Counting starts after the init, so only the set below is measured.
    second->ResetCallCounts();
    xwSetVertexDeclaration(declaration);
    // The pointer is the one remembered from the first device. A check of the pointer alone would
    // skip this call and leave the second device without the declaration.
    EXPECT_EQ(second->CallCount(d3d9::Call::SetVertexDeclaration), 1u);
    IDirect3DVertexDeclaration9* current = nullptr;
    second->GetVertexDeclaration(&current);
    EXPECT_EQ(current, declaration);
    // GetVertexDeclaration adds a reference for the caller, which has to be given back.
    if (current) current->Release();

    // And back on the first one.
    xwDeviceRelease();
    second->Release();
    XwDeviceInit(m_Device, &m_Parameters, 4, 4);
    m_Device->ResetCallCounts();
    xwSetVertexDeclaration(declaration);
    EXPECT_EQ(Calls(d3d9::Call::SetVertexDeclaration), 1u);
    xwSetVertexDeclaration(nullptr);
    xwReleaseVertexDeclaration(declaration);
}

TEST_F(VertexDeclarationCache, SharedAndReferenceCounted) {
    // Sizes are compared with this starting count, so entries already in the cache do not disturb
    // the test.
    const int32_t before = xwGetVertexDeclarationCacheSize();
    IDirect3DVertexDeclaration9* a = xwGetVertexDeclaration(0x7403, 0);
    IDirect3DVertexDeclaration9* b = xwGetVertexDeclaration(0x3, 0);
    ASSERT_NE(a, nullptr);
    // 0x7403 without bits 10..15 is 0x3, so the second request finds the first entry and only adds
    // a reference.
    EXPECT_EQ(a, b) << "without skinning both formats have one key";
    EXPECT_EQ(Calls(d3d9::Call::CreateVertexDeclaration), 1u);
    IDirect3DVertexDeclaration9* skinned = xwGetVertexDeclaration(0x7403, 1);
    EXPECT_NE(skinned, a);
    EXPECT_EQ(xwGetVertexDeclarationCacheSize(), before + 2);

    // The device's own reference does not keep the pair in the cache.
    xwSetVertexDeclaration(a);
    // The return value is the number of cache references left. At 0 the entry leaves the cache,
    // even though the device still has the declaration set.
    EXPECT_EQ(xwReleaseVertexDeclaration(a), 1);
    EXPECT_EQ(xwReleaseVertexDeclaration(b), 0);
    EXPECT_EQ(xwGetVertexDeclarationCacheSize(), before + 1);
    IDirect3DVertexDeclaration9* again = xwGetVertexDeclaration(0x3, 0);
    // The three creations are the first unskinned one, the skinned one and this one; the request
    // for b made none.
    EXPECT_EQ(Calls(d3d9::Call::CreateVertexDeclaration), 3u) << "a released key is made anew";
    m_Device->ResetCallCounts();
    xwSetVertexDeclaration(again);
    xwSetVertexDeclaration(again);
    EXPECT_EQ(Calls(d3d9::Call::SetVertexDeclaration), 1u) << "a repeated set skips the device";
    EXPECT_EQ(xwReleaseVertexDeclaration(again), 0);
    EXPECT_EQ(xwReleaseVertexDeclaration(skinned), 0);
    EXPECT_EQ(xwGetVertexDeclarationCacheSize(), before);
}

// Other drawing code (the 2D primitives, the effect device) sets declarations or vertex formats
// on the device directly: the next set of the remembered declaration must reach the device again.
TEST_F(VertexDeclarationCache, SetsAgainAfterTheDeviceWasGivenAnotherInput) {
    IDirect3DVertexDeclaration9* mesh = xwGetVertexDeclaration(0x1000D, 0);
    IDirect3DVertexDeclaration9* other = xwGetVertexDeclaration(0x3, 0);
    ASSERT_NE(mesh, nullptr);
    ASSERT_NE(other, nullptr);
    // Returns the pointer after giving back its reference, so it serves only for comparison. The
    // test's own cache references keep both declarations alive meanwhile.
    const auto held = [&] {
        IDirect3DVertexDeclaration9* current = nullptr;
        m_Device->GetVertexDeclaration(&current);
        if (current) current->Release();
        return current;
    };
    // Each action changes the device's vertex input without going through xwSetVertexDeclaration.
    // SetFVF belongs here because in Direct3D 9 it replaces the current declaration too.
    struct Case {
        const char* name;
        std::function<void()> direct;
    } cases[] = {
        {"another declaration", [&] { m_Device->SetVertexDeclaration(other); }},
        {"a vertex format", [&] { m_Device->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE); }},
        {"no declaration", [&] { m_Device->SetVertexDeclaration(nullptr); }},
    };
    for (const Case& c : cases) {
        xwSetVertexDeclaration(mesh);
        c.direct();
        // Some of the direct actions call SetVertexDeclaration themselves, so the count is cleared
        // after them.
        m_Device->ResetCallCounts();
        xwSetVertexDeclaration(mesh);
        EXPECT_EQ(held(), mesh) << c.name;
        EXPECT_EQ(Calls(d3d9::Call::SetVertexDeclaration), 1u) << c.name;
        xwSetVertexDeclaration(mesh);
        EXPECT_EQ(Calls(d3d9::Call::SetVertexDeclaration), 1u) << c.name << ": a repeated set still skips the device";
    }
    // Unset first, so the device no longer uses the declaration when its cache references go.
    xwSetVertexDeclaration(nullptr);
    xwReleaseVertexDeclaration(other);
    xwReleaseVertexDeclaration(mesh);
}

TEST_F(VertexDeclarationCache, GrowsPastAnyFixedSize) {
    std::vector<IDirect3DVertexDeclaration9*> made;
    for (uint32_t sets = 0; sets <= 4; ++sets)
        for (uint32_t bits = 0; bits < 64; ++bits) {
            // Spreads the six bits over format bits 1..4, 6 and 7, clear of the skinning bits. For
            // example sets = 2 and bits = 0x15 give 0x1 | 0x20000 | 0x2 | 0x8 | 0x40 = 0x2004B.
            // The loops make 5 x 64 = 320 different words.
            const uint32_t format = 0x1 | (sets << 16) | ((bits & 0x3) << 1) | ((bits & 0xC) << 1) | ((bits & 0x30) << 2);
            made.push_back(xwGetVertexDeclaration(format, 0));
            ASSERT_NE(made.back(), nullptr);
        }
    EXPECT_GE(xwGetVertexDeclarationCacheSize(), 200);
    for (IDirect3DVertexDeclaration9* d : made) xwReleaseVertexDeclaration(d);
    // Each get is matched by one release. The expected size is 0 rather than an earlier count, so
    // tests run before this one in the same process must have released their declarations as well.
    EXPECT_EQ(xwGetVertexDeclarationCacheSize(), 0);
}

// Each row gives the formats of streams 0..3 and the expected declaration number. A stream with
// format 0 does not end the search: {1, 0, 8, 32} still takes streams 2 and 3 into account.
// Normals count whether they share stream 0 (format 3) or have a stream of their own (format 2).
TEST(MultiStreamDeclaration, StreamFormatsChooseTheBuiltInDeclaration) {
    struct Case {
        uint32_t formats[4];
        int32_t declaration;
    } cases[] = {
        {{1, 0, 0, 0}, 2},    {{1, 2, 0, 0}, 5},    {{1, 2, 32, 0}, 6},  {{1, 2, 0, 96}, 10}, {{1, 8, 0, 0}, 3},
        {{1, 0, 8, 32}, 4},   {{1, 0, 8, 96}, 9},   {{1, 32, 0, 0}, 7},  {{1, 0, 64, 0}, 8},  {{3, 96, 0, 64}, 6},  // code 18 carries normals; stream 3 wins
    };
    for (const Case& c : cases) {
        // Everything but the four formats stays zero, so the choice can rest only on them.
        XwMultiStreamArray a{};
        for (int s = 0; s < 4; ++s) a.m_Streams[s].m_Format = c.formats[s];
        EXPECT_EQ(xwChooseMultiStreamDeclaration(a), c.declaration)
            << c.formats[0] << " " << c.formats[1] << " " << c.formats[2] << " " << c.formats[3];
    }
}

}  // namespace
