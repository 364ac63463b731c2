// Vertex accessors and the static and dynamic primitives over the capture device.
#include <array>

#include "draw_fixture.h"
#include "effect/core/draw/qm_texture_list.h"
#include "effect/core/draw/qmx_primitive.h"
#include "effect/core/draw/qmx_vertex_format.h"
#include "effect/scene/qmx_texture_state.h"
#include "xw/fog/xw_fog.h"
#include "xw/math/xw_matrix.h"
#include "xw/transform/xw_transform.h"

namespace {

using drawtest::DrawDeviceTest;
using drawtest::WordOf;

// The values the cases write must differ from this pattern, because a word written with it would
// count as untouched.
constexpr uint32_t kSentinel = 0xA5A5A5A5u;

// A batch over a sentinel-filled buffer, so that every word an accessor writes shows.
struct SentinelBatch {
    // The batch points into words, so a copied SentinelBatch would still write to the buffer of
    // the one it was copied from.
    explicit SentinelBatch(uint32_t format, uint32_t capacity) {
        const QmxVertexFormatInfo& info = QmxGetVertexFormatInfo(format);
        // The buffer is counted in 32-bit words: four vertices of 24 bytes are 24 words.
        words.assign(size_t(capacity) * info.stride / 4, kSentinel);
        // The initializer is positional, so it depends on the member order of QmxVertexBatch. It
        // gives the size in bytes, the capacity in vertices, and the stride both in words and in
        // bytes.
        batch = {words.data(), capacity * info.stride, capacity, 0, capacity, info.stride / 4, info.stride, info.fvf, 0,
                 format};
    }
    // The indices come out in ascending order, so a case can list its expected words in order and
    // compare the vectors directly.
    std::vector<size_t> ChangedWords() const {
        std::vector<size_t> out;
        for (size_t i = 0; i < words.size(); ++i)
            if (words[i] != kSentinel) out.push_back(i);
        return out;
    }
    std::vector<uint32_t> words;
    QmxVertexBatch batch;
};

TEST(QmxVertexFormat, TableOfFormats) {
    // The strides follow from the vertex flags: 0x42 is position and colour, 12 + 4 = 16 bytes;
    // 0x142 adds one texture coordinate pair for 24; 0x152 adds a normal for 36. Formats 1 and 2
    // share a layout, as do 3 and 4, and differ in which accessor serves them.
    const std::array<QmxVertexFormatInfo, 5> expected = {{
        {0x42, 16, 2}, {0x142, 24, 4}, {0x142, 24, 4}, {0x152, 36, 5}, {0x152, 36, 5}}};
    for (uint32_t f = 0; f < 5; ++f) {
        EXPECT_EQ(QmxGetVertexFormatInfo(f).fvf, expected[f].fvf) << f;
        EXPECT_EQ(QmxGetVertexFormatInfo(f).stride, expected[f].stride) << f;
        EXPECT_EQ(QmxGetVertexFormatInfo(f).libraryKind, expected[f].libraryKind) << f;
    }
}

TEST(QmxVertexAccessor, EachOperationWritesExactlyItsWords) {
    struct Case {
        const char* what;
        uint32_t format, capacity;
        // A plain function pointer is enough because the lambdas capture nothing.
        void (*apply)(QmxVertexBatch*);
        std::vector<size_t> words;
    };
    // An expected index is the vertex times the stride in words plus the offset of the field. The
    // colour is word 3 of 6 in format 1, so filling four vertices touches 3, 9, 15 and 21; it is
    // word 6 of 9 in format 3, so two vertices give 6 and 15.
    const Case cases[] = {
        {"PT fill colour", 1, 4, [](QmxVertexBatch* b) { QmxVertexAccessorPT_DX a; a.Bind(b); a.FillColor(7); },
         {3, 9, 15, 21}},
        {"PT set vertex keeps the colour", 1, 2,
         [](QmxVertexBatch* b) { QmxVertexAccessorPT_DX a; a.Bind(b); a.SetVertex(1, 1, 2, 3, 4, 5); },
         {6, 7, 8, 10, 11}},
        {"PT set z", 1, 2, [](QmxVertexBatch* b) { QmxVertexAccessorPT_DX a; a.Bind(b); a.SetZ(1, 9); }, {8}},
        {"PCT colour", 2, 2, [](QmxVertexBatch* b) { QmxVertexAccessorPCT_DX a; a.Bind(b); a.SetColor(1, 1); }, {9}},
        {"PCT texture coordinates", 2, 2,
         [](QmxVertexBatch* b) { QmxVertexAccessorPCT_DX a; a.Bind(b); a.SetTexCoord(0, 1, 2); }, {4, 5}},
        {"PNT fill colour", 3, 2, [](QmxVertexBatch* b) { QmxVertexAccessorPNT_DX a; a.Bind(b); a.FillColor(1); },
         {6, 15}},
        {"PNT set vertex keeps the colour", 3, 1,
         [](QmxVertexBatch* b) { QmxVertexAccessorPNT_DX a; a.Bind(b); a.SetVertex(0, 1, 2, 3, 4, 5, 6, 7, 8); },
         {0, 1, 2, 3, 4, 5, 7, 8}},
        // Vertex 2's normal of a PNCT batch sits at bytes 84, 88 and 92.
        {"PNCT normal", 4, 3,
         [](QmxVertexBatch* b) { QmxVertexAccessorPNCT_DX a; a.Bind(b); a.SetNormal(2, 0, 0, 1); }, {21, 22, 23}},
        {"PNCT colour and uv", 4, 2,
         [](QmxVertexBatch* b) {
             // Vertex 1 starts at word 9: the colour is 9 + 6 = 15 and the coordinates follow at
             // 16 and 17.
             QmxVertexAccessorPNCT_DX a;
             a.Bind(b);
             a.SetColor(1, 3);
             a.SetTexCoord(1, 1, 1);
         },
         {15, 16, 17}},
        {"P writes nothing", 0, 4,
         [](QmxVertexBatch* b) {
             // The position-only accessor takes the calls, both SetPosition overloads included,
             // but leaves the buffer alone.
             QmxVertexAccessorP_DX a;
             a.Bind(b);
             a.FillColor(1);
             a.SetPosition(0, 1, 2, 3);
             const QmxVector v{1, 2, 3, 4};
             a.SetPosition(3, &v);
         },
         {}},
    };
    for (const Case& c : cases) {
        // Each case gets a fresh buffer, so the writes of one cannot hide in the next.
        SentinelBatch s(c.format, c.capacity);
        c.apply(&s.batch);
        EXPECT_EQ(s.ChangedWords(), c.words) << c.what;
    }
}

TEST(QmxVertexAccessor, CopyMovesOneStrideAndGettersReadThePosition) {
    SentinelBatch s(2, 3);
    QmxVertexAccessorPCT_DX a;
    a.Bind(&s.batch);
    a.SetVertex(1, 1.5f, 2.5f, 3.5f, 0x11223344u, 0.25f, 0.75f);
    // The destination comes first: vertex 1 is copied over vertex 0.
    a.CopyVertex(0, 1);
    // A vertex of format 2 is six words, so word w of vertex 0 pairs with word 6 + w of vertex 1.
    // Word 12 is the first one past the source and shows a copy that runs too far.
    for (size_t w = 0; w < 6; ++w) EXPECT_EQ(s.words[w], s.words[6 + w]) << w;
    EXPECT_EQ(s.words[12], kSentinel) << "vertex 2 untouched";
    EXPECT_EQ(a.GetX(0), 1.5f);
    EXPECT_EQ(a.GetY(0), 2.5f);
    EXPECT_EQ(a.GetZ(0), 3.5f);
    EXPECT_EQ(s.words[3], 0x11223344u);
}

class PrimitiveTest : public DrawDeviceTest {};

TEST_F(PrimitiveTest, StaticAccessorsFollowTheFormatAndScreenSpaceRefusesNormals) {
    for (uint32_t format = 0; format < 5; ++format) {
        for (uint32_t flags : {0u, QMX_DRAW_SCREEN}) {
            SCOPED_TRACE(format * 10 + flags);
            QmxPrimitive p(format, 4, 1, 0, flags);
            const bool screen = flags != 0;
            // An accessor is handed out only for the primitive's own format; asking for another
            // gives null. Callers must therefore check the pointer or know the format.
            EXPECT_EQ(p.GetAccessorP() != nullptr, format == 0);
            EXPECT_EQ(p.GetAccessorPT() != nullptr, format == 1);
            EXPECT_EQ(p.GetAccessorPCT() != nullptr, format == 2);
            // The two formats with normals give no accessor in screen space, even when the format
            // matches.
            EXPECT_EQ(p.GetAccessorPNT() != nullptr, format == 3 && !screen);
            EXPECT_EQ(p.GetAccessorPNCT() != nullptr, format == 4 && !screen);
        }
    }
}

TEST_F(PrimitiveTest, StaticDrawRangeReachesTheLibraryPath) {
    QmxPrimitive p(2, 12, 0, QMX_KIND_TRIANGLE_LIST, 0);
    ASSERT_FALSE(p.IsFailed());
    QmxVertexAccessorPCT* a = p.GetAccessorPCT();
    // The x of each vertex is its index, so the first captured vertex tells where the draw began.
    for (uint32_t i = 0; i < 12; ++i) a->SetVertex(i, float(i), 0, 0, 0xFFFFFFFFu, 0, 0);
    // An end of -1 stands for the end of the buffer, here 12.
    p.SetDrawRange(4, -1);
    EXPECT_EQ(p.GetDrawFirst(), 4u);
    EXPECT_EQ(p.GetDrawEnd(), 12u);
    p.Prepare();
    // Captures made while creating and preparing are dropped, so the count below is that of Draw
    // alone.
    m_Draws.clear();
    p.Draw(nullptr, 0);
    ASSERT_EQ(m_Draws.size(), 1u);
    // Vertices 4 to 11 are eight, which holds two whole triangles; the last two vertices are left
    // out.
    EXPECT_EQ(m_Draws[0].vertexCount, 6u) << "vertices 4 to 11 as two triangles";
    float x;
    std::memcpy(&x, m_Draws[0].vertices.data(), 4);
    EXPECT_EQ(x, 4.0f);
}

TEST_F(PrimitiveTest, AFailedStaticPrimitiveDrawsNothing) {
    // At 24 bytes each, 0x7FFFFFFF vertices need far more than 32 bits can count, so the creation
    // has to fail.
    QmxPrimitive p(2, 0x7FFFFFFF, 0, 0, 0);
    EXPECT_TRUE(p.IsFailed());
    EXPECT_NE(p.GetAccessorPCT(), nullptr) << "its accessors still bind to the empty batch";
    p.Prepare();
    m_Draws.clear();
    p.Draw(nullptr, 0);
    EXPECT_TRUE(m_Draws.empty());
}

TEST_F(PrimitiveTest, AddVertexOperationsWriteWholeVerticesAndTheShiftedPixelOnes) {
    QmxDynamicPrimitive d;
    ASSERT_EQ(d.Begin(4, 8, 0, 0, 0, nullptr, 0), 1);
    d.SetColor(0xFF102030u);
    // The return value is the number of bytes written, one stride of format 4.
    EXPECT_EQ(d.AddPNT(1, 2, 3, 4, 5, 6, 7, 8), 36u);
    EXPECT_EQ(d.AddVertexNormalColorUV(1, 2, 3, 4, 5, 6, 0x01020304u, 7, 8), 36u);
    const auto* words = static_cast<const uint32_t*>(d.GetBatch().data);
    EXPECT_EQ(words[6], 0xFF102030u) << "the current colour";
    // Vertex 1 starts at word 9, and its colour is the argument rather than the current colour.
    EXPECT_EQ(words[9 + 6], 0x01020304u);
    EXPECT_EQ(d.GetVertexCount(), 2u);

    // A new Begin on the same object starts a new batch, so the data pointer is fetched again
    // instead of reusing words.
    ASSERT_EQ(d.Begin(1, 8, 0, QMX_DRAW_SCREEN, 0, nullptr, 0), 1);
    d.AddPixelPT(10, 20, 0, 0, 0);
    d.AddPixelVertexColorUV(3, 4, 0.5f, 0x99u, 0.25f, 0.5f);
    const auto* f = static_cast<const float*>(d.GetBatch().data);
    // The pixel variants subtract 0.5 from x and y and leave z alone: 10 and 20 become 9.5 and
    // 19.5. The second vertex starts at f[6] with 3 - 0.5 = 2.5.
    EXPECT_EQ(f[0], 9.5f);
    EXPECT_EQ(f[1], 19.5f);
    EXPECT_EQ(f[6], 2.5f);
    EXPECT_EQ(f[7], 3.5f);
    EXPECT_EQ(f[8], 0.5f);
    // WordOf takes a byte offset: word 9 is the colour of vertex 1, 6 + 3.
    EXPECT_EQ(WordOf(f, 9 * 4), 0x99u);
    EXPECT_EQ(f[10], 0.25f);

    ASSERT_EQ(d.Begin(2, 4, 0, 0, 0, nullptr, 0), 1);
    D3DXMATRIX m;
    D3DXMatrixTranslation(&m, 10, 20, 30);
    // With the x scale at 2 the point (1, 1, 1) becomes 1 * 2 + 10 = 12, 1 + 20 = 21 and 1 + 30 =
    // 31, so the translation is not scaled.
    m._11 = 2.0f;
    d.AddPCTTransformed(1, 1, 1, 0x5u, 0, 0, &m);
    // A null matrix leaves the position as it is, which t[6] shows for the second vertex.
    d.AddPCTTransformed(1, 1, 1, 0x5u, 0, 0, nullptr);
    const auto* t = static_cast<const float*>(d.GetBatch().data);
    EXPECT_EQ(t[0], 12.0f);
    EXPECT_EQ(t[1], 21.0f);
    EXPECT_EQ(t[2], 31.0f);
    EXPECT_EQ(t[6], 1.0f);
}

TEST_F(PrimitiveTest, BeginSendsThePointSizeForPointsAndRefusesWhatTheArenaCannotHold) {
    QmxDynamicPrimitive d;
    ASSERT_EQ(d.Begin(1, 4, 0, 0, QMX_KIND_TRIANGLE_LIST, nullptr, 0), 1);
    EXPECT_EQ(drawtest::FloatOf(RenderState(D3DRS_POINTSIZE)), 5.0f) << "set at creation";
    d.SetPointSize(9.0f);
    ASSERT_EQ(d.Begin(1, 4, 0, 0, QMX_KIND_TRIANGLE_LIST, nullptr, 0), 1);
    EXPECT_EQ(drawtest::FloatOf(RenderState(D3DRS_POINTSIZE)), 5.0f) << "only point lists send it";
    ASSERT_EQ(d.Begin(1, 4, 0, 0, QMX_KIND_POINT_LIST, nullptr, 0), 1);
    EXPECT_EQ(drawtest::FloatOf(RenderState(D3DRS_POINTSIZE)), 9.0f);
    // One vertex more than the arena can hold at 36 bytes each: Begin answers 0 instead of giving
    // a shorter batch.
    EXPECT_EQ(d.Begin(4, int32_t(QMX_ARENA_SIZE / 36 + 1), 0, 0, 0, nullptr, 0), 0);
}

TEST_F(PrimitiveTest, DynamicDrawsTheVerticesAddedInTheLibraryPrimitiveOfItsKind) {
    struct Case {
        uint32_t kind, added;
        D3DPRIMITIVETYPE type;
        UINT drawnVertices;
    };
    // The kind picks the device primitive, and the count is of vertices added, not of the capacity
    // 6. Four vertices in a triangle list draw as one triangle of 3; a fan of three goes out as a
    // triangle list.
    const Case cases[] = {
        {QMX_KIND_TRIANGLE_LIST, 4, D3DPT_TRIANGLELIST, 3},  // capacity 6, four added
        {QMX_KIND_TRIANGLE_STRIP, 4, D3DPT_TRIANGLESTRIP, 4},
        {QMX_KIND_TRIANGLE_FAN, 3, D3DPT_TRIANGLELIST, 3},
        {QMX_KIND_LINE_STRIP, 3, D3DPT_LINESTRIP, 3},
        {QMX_KIND_LINE_LIST, 4, D3DPT_LINELIST, 4},
        {QMX_KIND_QUAD_TRIANGLES, 6, D3DPT_TRIANGLELIST, 6},
        {QMX_KIND_POINT_LIST, 5, D3DPT_POINTLIST, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        QmxDynamicPrimitive d;
        ASSERT_EQ(d.Begin(2, 6, 0, 0, c.kind, nullptr, 0), 1);
        for (uint32_t i = 0; i < c.added; ++i) d.AddPCT(float(i), 0, 0, 0xFFFFFFFFu, 0, 0);
        m_Draws.clear();
        d.Draw();
        ASSERT_EQ(m_Draws.size(), 1u);
        EXPECT_EQ(m_Draws[0].type, c.type);
        EXPECT_EQ(m_Draws[0].vertexCount, c.drawnVertices);
        EXPECT_EQ(m_Draws[0].stride, 24u);
    }
    QmxDynamicPrimitive none;
    ASSERT_EQ(none.Begin(2, 6, 0, 0, 0, nullptr, 0), 1);
    m_Draws.clear();
    none.Draw();
    EXPECT_TRUE(m_Draws.empty()) << "nothing added, nothing drawn";
}

TEST_F(PrimitiveTest, LightingFollowsTheFormatAndTheMaterialFlags) {
    struct Case {
        uint32_t format, flags;
        bool lit;
    };
    // Formats with a normal are lit without any flag. The others are lit only when a material flag
    // asks for it, as formats 1 and 0 do here.
    const Case cases[] = {{2, 0, false}, {3, 0, true}, {4, 0, true}, {1, QMX_DRAW_EMISSIVE, true},
                          {0, QMX_DRAW_SPECULAR, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format * 100 + c.flags);
        QmxDynamicPrimitive d;
        // The material is set before Begin and is expected on the device only in the lit cases.
        d.SetEmissive(0.5f, 0.25f, 0.0f, 1.0f);
        ASSERT_EQ(d.Begin(c.format, 3, 0, c.flags, 0, nullptr, 0), 1);
        for (int i = 0; i < 3; ++i) d.AddP(0, 0, 0);
        d.Draw();
        EXPECT_EQ((m_Qmx->GetStateBits() & QMX_STATE_LIGHTING) != 0, c.lit);
        if (c.lit) {
            EXPECT_EQ(m_Qmx->GetCurrentMaterial().Emissive.g, 0.25f);
        }
    }
}

TEST_F(PrimitiveTest, LibrarySetupPutsTheTextureMatricesAndTheFogSwitchBack) {
    QmTextureList list;
    ASSERT_EQ(list.Allocate(1), 1);
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(m_Qmx->CreateDynamicTexture(&texture, 4, 4), 1);
    // The list takes over the texture here, so no Release follows in this test.
    list.SetItemOwned(0, texture, nullptr, 1);
    QmxTextureState state;
    state.m_Floats[0] = 0.25f;
    state.m_Floats[1] = 0.5f;

    XwMatrix marker;
    xwMatrixIdentity(&marker);
    // A 3 in the first element tells the marker from an identity, which has 1 there, so a matrix
    // that was reset rather than restored shows.
    marker.m[0] = 3.0f;
    for (int stage = 0; stage < 3; ++stage) xwSetTextureMatrix(stage, &marker);
    // The library's switch is on while the environment's is off, so a draw that leaves its own
    // setting behind would turn this to 0.
    xwSetFogEnable(1);
    m_Env->SetFogEnabled(0);

    QmxDynamicPrimitive d;
    d.SetTexture(0, &list, &state);
    ASSERT_EQ(d.Begin(2, 3, 1, 0, 0, nullptr, 0), 1);
    for (int i = 0; i < 3; ++i) d.AddPCT(0, 0, 0, 0xFFFFFFFFu, 0, 0);
    d.Draw();
    EXPECT_EQ(xwPrimGetVertexType(), 4) << "format 2 draws as library kind 4";
    for (int stage = 0; stage < 3; ++stage) EXPECT_EQ(xwGetTextureMatrices()[stage].m[0], 3.0f) << stage;
    EXPECT_EQ(xwGetFogEnable(), 1);
    EXPECT_EQ(xwGetCachedTexture(0), texture);

    QmxDynamicPrimitive untextured;
    ASSERT_EQ(untextured.Begin(0, 3, 0, 0, 0, nullptr, 0), 1);
    for (int i = 0; i < 3; ++i) untextured.AddP(0, 0, 0);
    untextured.Draw();
    // The library kinds are those of the format table: 2 for format 0, 4 for format 2 and 5 for
    // format 3.
    EXPECT_EQ(xwPrimGetVertexType(), 2);
    QmxDynamicPrimitive lit;
    ASSERT_EQ(lit.Begin(3, 3, 0, 0, 0, nullptr, 0), 1);
    for (int i = 0; i < 3; ++i) lit.AddPNT(0, 0, 0, 0, 0, 1, 0, 0);
    lit.Draw();
    EXPECT_EQ(xwPrimGetVertexType(), 5);
}

TEST_F(PrimitiveTest, ModelMatrixMovesByTheWorldMatrixFirstThenTheStackTop) {
    QmxMatrix top{};
    // The matrix starts as all zeros, so the diagonal has to be filled before the scale is set.
    for (int i = 0; i < 4; ++i) top.m[i][i] = 1.0f;
    top.m[0][0] = 2.0f;  // scale x by 2
    m_Env->SetWorldMatrix(&top);
    D3DXMATRIX world;
    D3DXMatrixTranslation(&world, 10, 0, 0);
    QmxDynamicPrimitive d;
    ASSERT_EQ(d.Begin(2, 3, 0, 0, 0, &world, 0), 1);
    for (int i = 0; i < 3; ++i) d.AddPCT(0, 0, 0, 0xFFFFFFFFu, 0, 0);
    d.Draw();
    const XwMatrix* model = xwGetWorldMatrix();
    // (1, 0, 0) + 10 = 11, then doubled: 22.
    const float x = 1.0f * model->m[0] + model->m[12];
    // The order matters: scaling first would give 1 * 2 + 10 = 12 instead of 22.
    EXPECT_FLOAT_EQ(x, 22.0f);
    // The device keeps the matrix given to Begin as it was, without the scale of the stack top.
    EXPECT_EQ(std::memcmp(m_Qmx->GetWorldMatrix(), &world, sizeof world), 0);
}

TEST_F(PrimitiveTest, ExternalSourceOnAnEmptyStageBindsOnStaticAndClearsOnDynamic) {
    QmTextureList external;
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(m_Qmx->CreateDynamicTexture(&texture, 4, 4), 1);
    ASSERT_EQ(external.ConstructSingle(texture, nullptr), 1);
    ASSERT_EQ(QmxRegisterExtTexture(QMX_EXT_TEXTURE_KEYED, 77, &external, 4, 4), 1);
    QmxTextureState state;
    state.m_Values[QMX_TS_SOURCE] = 2;
    state.m_Values[QMX_TS_EXTERNAL_ID] = 77;

    QmxPrimitive s(2, 3, 1, 0, 0);
    // The stage has no list of its own, so the texture can come only from the state's external id
    // 77.
    s.SetTexture(0, nullptr, &state);
    s.Prepare();
    EXPECT_EQ(xwGetCachedTexture(0), texture);

    QmxDynamicPrimitive d;
    d.SetTexture(0, nullptr, &state);
    ASSERT_EQ(d.Begin(2, 3, 1, 0, 0, nullptr, 0), 1);
    // No vertex was added, yet stage 0 has to end up empty, although the static primitive left the
    // texture bound there just before.
    d.Draw();
    EXPECT_EQ(xwGetCachedTexture(0), nullptr);
    // The registration refers to the local list, so it is removed before the list goes out of
    // scope.
    QmxUnregisterExtTexture(QMX_EXT_TEXTURE_KEYED, 77);
    texture->Release();
}

}  // namespace
