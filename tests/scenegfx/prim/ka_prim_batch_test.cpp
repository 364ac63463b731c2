/*
 * Follows primitive batches from opening to drawing. KaPrimBegin queues one callback entry whose
 * state starts from the attribute block, the setters change that state, and the append calls store
 * vertices in linked runs that keep the state and shader parameters of that moment. After
 * KaPrimEnd closes the batch, drawing the entry walks the runs, and the fixture records the
 * resulting draws in m_Draws. The shaded tests build on a second fixture that compiles two small
 * shaders and reads constant registers back from the device. Refusals are checked through return
 * values and recorded reports.
 */
#include "scenegfx/prim/ka_prim_batch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/d3d9/d3d9_device.h"
#include "platform/d3d9/d3dx_shader.h"
#include "scenegfx/env/ka_env.h"
#include "scenegfx/math/ka_matrix.h"
#include "scenegfx/prim/ka_prim_batch_state.h"
#include "support/scenegfx/draw_fixture.h"
#include "support/scenegfx/report_recorder.h"
#include "xw/device/xw_projection.h"

namespace {

// Mirrors the 20 bytes of an untextured screen vertex as drawn. Captured bytes are copied straight
// into it, so field order and size must match the draw's stride.
struct ScreenVertex {
    float x, y, z, rhw;
    uint32_t color;
};
// The textured counterpart, 28 bytes, with the texture coordinates after the colour.
struct ScreenTexVertex {
    float x, y, z, rhw;
    uint32_t color;
    float u, v;
};

class KaPrimBatchTest : public testsupport::LayerDrawTest {};

TEST_F(KaPrimBatchTest, CallsOutsideABatchAndReEntryAreRefused) {
    testsupport::ReportRecorder reports;
    KaPrimVertexPC v[3] = {};
    const struct {
        const char* name;
        // One signature serves the whole table; only the vertex append uses its arguments.
        int32_t (*call)(const KaPrimVertexPC*, const KaMatrix*);
    } calls[] = {
        {"End", [](const KaPrimVertexPC*, const KaMatrix*) { return KaPrimEnd(); }},
        {"SetType", [](const KaPrimVertexPC*, const KaMatrix*) { return KaPrimSetType(4, 0); }},
        {"SetTexture", [](const KaPrimVertexPC*, const KaMatrix*) { return KaPrimSetTexture(nullptr); }},
        {"SetStageCount", [](const KaPrimVertexPC*, const KaMatrix*) { return KaPrimSetStageCount(1); }},
        {"SetBlendMode", [](const KaPrimVertexPC*, const KaMatrix*) { return KaPrimSetBlendMode(4); }},
        {"SetShaderParam", [](const KaPrimVertexPC*, const KaMatrix*) { return KaPrimSetShaderParam(nullptr); }},
        {"AddVerticesPC", [](const KaPrimVertexPC* p, const KaMatrix* m) { return KaPrimAddVerticesPC(p, 3, 3, m); }},
    };
    for (const auto& c : calls) {
        // Clearing first makes sure that the report found belongs to this call and not to an
        // earlier one.
        reports.Clear();
        EXPECT_EQ(c.call(v, &m_Identity), 0) << c.name;
        EXPECT_TRUE(reports.Has(3, 104)) << c.name;
    }
    ASSERT_EQ(KaPrimBegin(), 1);
    reports.Clear();
    // A second Begin is refused with a report of its own and queues no entry: the count stays at 1
    // and the first batch can still be ended.
    EXPECT_EQ(KaPrimBegin(), 0);
    EXPECT_TRUE(reports.Has(3, 102));
    EXPECT_EQ(m_Env->GetEntryCount(), 1);
    EXPECT_EQ(KaPrimEnd(), 1);
    KaSetCurrentEnv(nullptr);
    EXPECT_EQ(KaPrimBegin(), 0);  // nowhere to queue
}

TEST_F(KaPrimBatchTest, BeginTakesItsDefaultsFromTheAttributeBlock) {
    KaAttr* attr = m_Env->CopyAttrOnWrite();
    attr->blendMode = 4;
    // The filter sits in the low three bits and the addressing above them: 0x2B is 101 011 in
    // binary, so 0x2B & 7 = 3 and 0x2B >> 3 = 5.
    attr->textureMode = 0x2B;  // addressing 5, filter 3
    ASSERT_EQ(KaPrimBegin(), 1);
    const KaPrimBatchHeader* header = KaPrimGetOpenBatch();
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->closed, 0);
    EXPECT_EQ(header->state.program, KA_PRIM_NO_PROGRAM);
    // Until KaPrimSetStageCount is called the batch holds -1, which keeps "not set" apart from a
    // count of 0.
    EXPECT_EQ(header->state.stageCount, -1);
    EXPECT_EQ(header->state.blendMode, 4);
    EXPECT_EQ(header->state.texAddress, 5);
    EXPECT_EQ(header->state.texAttrib, 3);
    EXPECT_EQ(header->shader->vertexShader, nullptr);
    EXPECT_EQ(m_Env->GetEntry(0)->GetKind(), KA_ENTRY_CALLBACK);
    EXPECT_EQ(m_Env->GetEntry(0)->GetData(), header);
    KaPrimEnd();
    // The header is still readable after the batch has ended, since the queued entry points at it
    // and drawing needs it later.
    EXPECT_EQ(header->closed, 1);
    EXPECT_EQ(KaPrimGetOpenBatch(), nullptr);
}

TEST_F(KaPrimBatchTest, RunsKeepSnapshotsWhileAttributeSettersWriteTheBatchsOwnBlock) {
    // A copy of the whole block, not a pointer, so later writes by the batch cannot change what
    // the end of the test compares against.
    const KaAttr before = *m_Env->GetAttr();
    ASSERT_EQ(KaPrimBegin(), 1);
    KaPrimVertexPCT v[4] = {};
    KaPrimSetType(3, 0);
    KaPrimAddVerticesPCT(v, 4, 4, &m_Identity);
    KaPrimSetType(4, 1);
    KaPrimSetBlendMode(4);
    KaPrimSetTexAddress(3);
    // The value goes two ways: the run's state turns 9 into 0, while the entry's attribute block
    // holds 9 + 1 = 10.
    KaPrimSetStageCount(9);
    KaPrimSetTexAttrib(1);
    KaPrimAddVerticesPCT(v, 4, 4, &m_Identity);
    const KaPrimBatchHeader* header = KaPrimGetOpenBatch();
    const KaPrimRun* first = header->firstRun;
    ASSERT_NE(first, nullptr);
    ASSERT_NE(first->next, nullptr);
    EXPECT_EQ(first->state.program, 3);
    // The first run was added before KaPrimSetBlendMode(4), so it keeps the mode that the batch
    // held then.
    EXPECT_EQ(first->state.blendMode, 3);
    EXPECT_EQ(first->next->state.program, 4);
    EXPECT_EQ(first->next->state.translucent, 1);
    EXPECT_EQ(first->next->state.stageCount, 0);  // 9 is not below 8
    // The entry's own block has the values of the last setter calls, unlike the runs, which differ
    // from each other.
    KaAttr* captured = m_Env->GetEntry(0)->GetAttr();
    EXPECT_EQ(captured->blendMode, 4);
    EXPECT_EQ(captured->GetTexAddress(), 3);
    EXPECT_EQ(captured->stageCount, 10);
    EXPECT_EQ(captured->GetTexFilter(), 1);
    KaPrimEnd();
    // The environment went on with a copy: a later entry and the next batch begin from the
    // block as it was.
    KaQmxEnvEntry* later = m_Env->AddCallbackEntry();
    // This entry is added after the batch wrote to its block; sharing that block would give it the
    // batch's blend mode, texture mode and stage count.
    ASSERT_NE(later, nullptr);
    EXPECT_NE(later->GetAttr(), captured);
    EXPECT_EQ(later->GetAttr()->blendMode, before.blendMode);
    EXPECT_EQ(later->GetAttr()->textureMode, before.textureMode);
    EXPECT_EQ(later->GetAttr()->stageCount, before.stageCount);
    ASSERT_EQ(KaPrimBegin(), 1);
    EXPECT_EQ(KaPrimGetOpenBatch()->state.texAttrib, before.textureMode & 7);
    EXPECT_EQ(KaPrimGetOpenBatch()->defaultTexAttrib, before.textureMode & 7);
    KaPrimEnd();
}

// Two tables of two scalar constants each, compiled without GL, for shader records.
class KaPrimShadedBatchTest : public KaPrimBatchTest {
protected:
    // The base fixture comes up first. If one compile fails the other table may still exist, which
    // is why TearDown tests each pointer before releasing it.
    void SetUp() override {
        KaPrimBatchTest::SetUp();
        m_Vertex = Compile("MainVS", "vs_3_0");
        m_Pixel = Compile("MainPS", "ps_3_0");
        ASSERT_NE(m_Vertex, nullptr);
        ASSERT_NE(m_Pixel, nullptr);
    }
    void TearDown() override {
        if (m_Vertex != nullptr) m_Vertex->Release();
        if (m_Pixel != nullptr) m_Pixel->Release();
        KaPrimBatchTest::TearDown();
    }
    // Returns a constant table that the caller must release, or null when the compile fails. Both
    // entry points read Gain and Bias, because the compiler leaves a constant that no code uses
    // out of the table.
    static ID3DXConstantTable* Compile(const char* entry, const char* profile) {
        static const char kSource[] = R"(
float Gain;
float Bias;
float4 MainVS(float3 position : POSITION) : POSITION { return float4(position * Gain + Bias, 1.0); }
float4 MainPS() : COLOR0 { return float4(Gain, Bias, 0.0, 1.0); }
)";
        ID3DXBuffer* code = nullptr;
        ID3DXConstantTable* table = nullptr;
        const HRESULT hr = D3DXCompileShader(kSource, static_cast<UINT>(std::strlen(kSource)), nullptr, nullptr,
                                             entry, profile, 0, &code, nullptr, &table);
        // Only the table is wanted; the compiled code is released at once, whether or not the
        // compile succeeded.
        if (code != nullptr) code->Release();
        return hr == D3D_OK ? table : nullptr;
    }
    // The first component of the registers of Gain and Bias in a stage.
    std::pair<float, float> Held(bool pixel) const {
        // The register is looked up by name for each stage, so the test does not depend on where
        // the compiler placed the constants.
        const ID3DXConstantTable* table = pixel ? m_Pixel : m_Vertex;
        float out[2] = {};
        const char* names[2] = {"Gain", "Bias"};
        for (int32_t i = 0; i < 2; ++i) {
            D3DXCONSTANT_DESC desc{};
            UINT count = 1;
            table->GetConstantDesc(table->GetConstantByName(nullptr, names[i]), &desc, &count);
            float reg[4] = {};
            if (pixel) {
                m_Device->GetPixelShaderConstantF(desc.RegisterIndex, reg, 1);
            } else {
                m_Device->GetVertexShaderConstantF(desc.RegisterIndex, reg, 1);
            }
            out[i] = reg[0];
        }
        return {out[0], out[1]};
    }
    void ClearRegisters() const {
        // Eight registers of four floats. The tests' records hold no negative values, so a
        // register that still reads -1 was not written by the draw.
        const float minusOne[4 * 8] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                                       -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
        m_Device->SetVertexShaderConstantF(0, minusOne, 8);
        m_Device->SetPixelShaderConstantF(0, minusOne, 8);
    }
    // Spreads the handles over slots 0 and 31 for the vertex stage and 17 and 3 for the pixel
    // stage, so that code stopping at the first empty slot would miss some. Pixel values are ten
    // times the vertex ones, which tells the stages apart: Record(2, 3) gives 2 and 3, then 20 and
    // 30.
    KaPostShader Record(float gain, float bias) const {
        KaPostShader record{};
        record.vertexConstants = m_Vertex;
        record.pixelConstants = m_Pixel;
        record.vertexHandles[0] = m_Vertex->GetConstantByName(nullptr, "Gain");
        record.vertexHandles[31] = m_Vertex->GetConstantByName(nullptr, "Bias");
        record.pixelHandles[17] = m_Pixel->GetConstantByName(nullptr, "Gain");
        record.pixelHandles[3] = m_Pixel->GetConstantByName(nullptr, "Bias");
        record.vertexValues[0] = gain;
        record.vertexValues[31] = bias;
        record.pixelValues[17] = gain * 10.0f;
        record.pixelValues[3] = bias * 10.0f;
        record.vertexValues[5] = 99.0f;  // no handle: never set
        return record;
    }
    // One batch of program 21 given `record`, drawn into registers cleared to -1.
    void DrawShaded(const KaPostShader& record) {
        ASSERT_EQ(KaPrimBegin(), 1);
        // The parameters have to be set before the append, because a run takes those that the
        // batch holds when it is added.
        ASSERT_EQ(KaPrimSetShaderParam(&record), 1);
        KaPrimSetType(21, 0);
        KaPrimVertexPCT v[4] = {};
        ASSERT_EQ(KaPrimAddVerticesPCT(v, 4, 4, &m_Identity), 1);
        KaPrimEnd();
        // Cleared just before the draw, so that a value left by the previous case cannot pass for
        // one set by this draw.
        ClearRegisters();
        // Cases share one frame without a reset, so the batch just closed is the last entry, not
        // entry 0.
        ASSERT_EQ(DrawEntry(m_Env->GetEntryCount() - 1, 1), 1);
    }

    ID3DXConstantTable* m_Vertex = nullptr;
    ID3DXConstantTable* m_Pixel = nullptr;
};

// A shaded run sets each slot that has a handle, wherever it sits among the 32, from its stage's
// table; a stage without a table sets none of its slots.
TEST_F(KaPrimShadedBatchTest, ShadedRunsSetTheSlotsThatHaveHandles) {
    struct Case {
        const char* what;
        bool vertexTable, pixelTable;
        std::pair<float, float> vertex, pixel;
    } cases[] = {
        {"both tables", true, true, {2.0f, 3.0f}, {20.0f, 30.0f}},
        {"no vertex table", false, true, {-1.0f, -1.0f}, {20.0f, 30.0f}},
        {"no pixel table", true, false, {2.0f, 3.0f}, {-1.0f, -1.0f}},
    };
    for (const Case& c : cases) {
        KaPostShader record = Record(2.0f, 3.0f);
        // The handles and values stay in the record; the missing table alone must keep the stage's
        // registers at -1.
        if (!c.vertexTable) record.vertexConstants = nullptr;
        if (!c.pixelTable) record.pixelConstants = nullptr;
        DrawShaded(record);
        EXPECT_EQ(Held(false), c.vertex) << c.what;
        EXPECT_EQ(Held(true), c.pixel) << c.what;
    }
}

// Each run draws with the shader parameters the batch had when the run was added, whatever the
// batch or the record is given later; a run added before any has none.
TEST_F(KaPrimShadedBatchTest, RunsKeepTheShaderParametersTheyWereAddedWith) {
    KaPostShader first = Record(1.0f, 2.0f);
    KaPostShader second = Record(3.0f, 4.0f);
    // Without a pixel table its handles are not taken, so the last run is expected to hold two
    // vertex slots and nothing else.
    second.pixelConstants = nullptr;
    ASSERT_EQ(KaPrimBegin(), 1);
    KaPrimVertexPCT v[4] = {};
    KaPrimAddVerticesPCT(v, 4, 4, &m_Identity);
    ASSERT_EQ(KaPrimSetShaderParam(&first), 1);
    // Written after the batch was given the record: the next two runs must still show 1 and not 7.
    first.vertexValues[0] = 7.0f;  // the batch keeps a copy
    KaPrimAddVerticesPCT(v, 4, 4, &m_Identity);
    KaPrimAddVerticesPCT(v, 4, 4, &m_Identity);
    ASSERT_EQ(KaPrimSetShaderParam(&second), 1);
    // Changes a record that the batch no longer uses; the two middle runs keep 2 x 10 = 20 in that
    // slot.
    first.pixelValues[3] = 8.0f;
    KaPrimAddVerticesPCT(v, 4, 4, &m_Identity);
    struct Expected {
        const ID3DXConstantTable* vertexTable;
        std::vector<std::pair<D3DXHANDLE, float>> slots;
    };
    const D3DXHANDLE gain = first.vertexHandles[0], bias = first.vertexHandles[31];
    const D3DXHANDLE pixelGain = first.pixelHandles[17], pixelBias = first.pixelHandles[3];
    // Slots come in index order within a stage, so pixel slot 3 (Bias, 20) stands before slot 17
    // (Gain, 10). The first run has a parameter block too, but one with no table and no slots.
    const Expected expected[] = {
        {nullptr, {}},
        {m_Vertex, {{gain, 1.0f}, {bias, 2.0f}, {pixelBias, 20.0f}, {pixelGain, 10.0f}}},
        {m_Vertex, {{gain, 1.0f}, {bias, 2.0f}, {pixelBias, 20.0f}, {pixelGain, 10.0f}}},
        {m_Vertex, {{gain, 3.0f}, {bias, 4.0f}}},
    };
    const KaPrimRun* run = KaPrimGetOpenBatch()->firstRun;
    for (const Expected& e : expected) {
        ASSERT_NE(run, nullptr);
        EXPECT_EQ(run->shader->vertexConstants, e.vertexTable);
        std::vector<std::pair<D3DXHANDLE, float>> slots;
        // Both stages share one array, with the vertex slots first and the pixel slots right
        // behind them.
        for (int32_t i = 0; i < run->shader->vertexCount + run->shader->pixelCount; ++i)
            slots.emplace_back(run->shader->slots[i].handle, run->shader->slots[i].value);
        EXPECT_EQ(slots, e.slots);
        EXPECT_EQ(run->shader->vertexShader, nullptr);
        run = run->next;
    }
    EXPECT_EQ(run, nullptr);
    KaPrimEnd();
}

// Given slot counts, a batch takes the handles of each stage's first slots only (counts outside
// 0..32 are clamped), in slot order, vertex ones first.
TEST_F(KaPrimShadedBatchTest, SlotCountsLimitTheSlotsTaken) {
    const KaPostShader record = Record(1.0f, 2.0f);
    const D3DXHANDLE gain = record.vertexHandles[0], bias = record.vertexHandles[31];
    const D3DXHANDLE pixelGain = record.pixelHandles[17], pixelBias = record.pixelHandles[3];
    struct Case {
        int32_t vertexSlots, pixelSlots;
        std::vector<std::pair<D3DXHANDLE, float>> slots;
        int32_t vertexCount;
    } cases[] = {
        {32, 32, {{gain, 1.0f}, {bias, 2.0f}, {pixelBias, 20.0f}, {pixelGain, 10.0f}}, 2},
        {31, 18, {{gain, 1.0f}, {pixelBias, 20.0f}, {pixelGain, 10.0f}}, 1},
        {1, 17, {{gain, 1.0f}, {pixelBias, 20.0f}}, 1},
        {0, 4, {{pixelBias, 20.0f}}, 0},
        {-1, 3, {}, 0},
        {40, 0, {{gain, 1.0f}, {bias, 2.0f}}, 2},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(KaPrimBegin(), 1);
        ASSERT_EQ(KaPrimSetShaderParamSlots(&record, c.vertexSlots, c.pixelSlots), 1);
        KaPrimVertexPCT v[4] = {};
        ASSERT_EQ(KaPrimAddVerticesPCT(v, 4, 4, &m_Identity), 1);
        // Read through the open batch, so the batches that earlier cases left in the queue do not
        // matter.
        const KaPrimShaderParams* shader = KaPrimGetOpenBatch()->firstRun->shader;
        std::vector<std::pair<D3DXHANDLE, float>> slots;
        for (int32_t i = 0; i < shader->vertexCount + shader->pixelCount; ++i)
            slots.emplace_back(shader->slots[i].handle, shader->slots[i].value);
        EXPECT_EQ(slots, c.slots) << c.vertexSlots << ", " << c.pixelSlots;
        EXPECT_EQ(shader->vertexCount, c.vertexCount) << c.vertexSlots << ", " << c.pixelSlots;
        KaPrimEnd();
    }
}

TEST_F(KaPrimBatchTest, VerticesAreStoredWithTheirColourRotated) {
    ASSERT_EQ(KaPrimBegin(), 1);
    // Storing rotates the colour left by eight bits, which moves the top byte to the bottom:
    // 0x80FF0010 becomes 0xFF001080 and 0x11223344 becomes 0x22334411. The textured input has its
    // colour after the texture coordinates.
    KaPrimVertexPC pc[3] = {{1, 2, 3, 0x80FF0010u}, {}, {}};
    KaPrimVertexPCT pct[3] = {{1, 2, 3, 0.25f, 0.75f, 0x11223344u}, {}, {}};
    ASSERT_EQ(KaPrimAddVerticesPC(pc, 3, 3, &m_Identity), 1);
    ASSERT_EQ(KaPrimAddVerticesPCT(pct, 3, 3, &m_Identity), 1);
    const KaPrimRun* run = KaPrimGetOpenBatch()->firstRun;
    const auto* stored = static_cast<const KaPrimStoredPC*>(run->vertices);
    EXPECT_EQ(stored[0].color, 0xFF001080u);
    EXPECT_FLOAT_EQ(stored[0].z, 3.0f);
    const auto* tex = static_cast<const KaPrimStoredPCT*>(run->next->vertices);
    EXPECT_EQ(tex[0].color, 0x22334411u);
    EXPECT_FLOAT_EQ(tex[0].u, 0.25f);
    EXPECT_FLOAT_EQ(tex[0].v, 0.75f);
    KaPrimEnd();
}

TEST_F(KaPrimBatchTest, ExhaustedVertexMemoryLeavesAnEmptyRunForTheNextAppend) {
    ASSERT_EQ(KaPrimBegin(), 1);
    std::vector<KaPrimVertexPC> many(200);
    // The failed append returns 0 but has already linked its run, which stays empty with null
    // vertices.
    EXPECT_EQ(KaPrimAddVerticesPC(many.data(), 200, 4, &m_Identity), 0);  // more than the temporary area
    const KaPrimRun* run = KaPrimGetOpenBatch()->firstRun;
    ASSERT_NE(run, nullptr);
    EXPECT_EQ(run->vertices, nullptr);
    EXPECT_EQ(run->count, 0);
    ASSERT_EQ(KaPrimAddVerticesPC(many.data(), 4, 4, &m_Identity), 1);
    // The next append fills that same run instead of linking another, so no empty run is left in
    // the chain.
    EXPECT_EQ(KaPrimGetOpenBatch()->firstRun, run);
    EXPECT_EQ(run->next, nullptr);
    EXPECT_EQ(run->count, 4);
    KaPrimEnd();
}

TEST_F(KaPrimBatchTest, UnclosedBatchesAndMissingProgramsDrawNothing) {
    testsupport::ReportRecorder reports;
    ASSERT_EQ(KaPrimBegin(), 1);
    KaPrimVertexPC v[3] = {};
    KaPrimAddVerticesPC(v, 3, 3, &m_Identity);
    KaPrimAddVerticesPC(v, 3, 3, &m_Identity);
    EXPECT_EQ(DrawEntry(0, 1), 0);  // still open
    KaPrimEnd();
    // A closed batch counts as drawn even though no program was set; the two runs are reported and
    // skipped.
    EXPECT_EQ(DrawEntry(0, 1), 1);
    int32_t unknown = 0;
    // Other reports may have been recorded as well, so only this pair is counted.
    for (const auto& r : reports.Reports()) unknown += r == std::make_pair(3, 119);
    EXPECT_EQ(unknown, 2);  // once per run
    EXPECT_TRUE(m_Draws.empty());
}

TEST_F(KaPrimBatchTest, ScreenProgramsOffsetTexturedVerticesAndSplitStrips) {
    ASSERT_EQ(KaPrimBegin(), 1);
    KaPrimSetType(3, 0);
    // The textured program shifts positions by half a pixel, from (10, 20) to (9.5, 19.5); the
    // untextured one below leaves them alone.
    KaPrimVertexPCT tex[4] = {{10, 20, -5, 0.5f, 0.25f, 0x80FF0000u}, {}, {}, {}};
    KaPrimAddVerticesPCT(tex, 4, 4, &m_Identity);
    KaPrimSetType(4, 0);
    KaPrimVertexPC col[7] = {{10, 20, -5, 0x80FF0000u}, {1, 1, -5, 0xFF00FF00u}, {2, 2, -5, 0},
                             {30, 40, -5, 0xFF0000FFu}, {}, {}, {}};
    // Seven vertices in strips of three make 7 / 3 = 2 strips, and the seventh vertex is dropped.
    KaPrimAddVerticesPC(col, 7, 3, &m_Identity);
    KaPrimEnd();
    ASSERT_EQ(DrawEntry(0, 1), 1);
    ASSERT_EQ(m_Draws.size(), 3u);  // one textured strip, then two strips of three (one left over)
    ASSERT_EQ(m_Draws[0].stride, sizeof(ScreenTexVertex));
    ScreenTexVertex t;
    // The capture is a plain byte buffer, so vertices are copied into a typed struct instead of
    // being read through a cast pointer.
    std::memcpy(&t, m_Draws[0].vertices.data(), sizeof t);
    EXPECT_FLOAT_EQ(t.x, 9.5f);
    EXPECT_FLOAT_EQ(t.y, 19.5f);
    // The rotation done when storing is undone for the draw, so the colour comes out as it was
    // given.
    EXPECT_EQ(t.color, 0x80FF0000u);
    EXPECT_FLOAT_EQ(t.u, 0.5f);
    ASSERT_EQ(m_Draws[1].stride, sizeof(ScreenVertex));
    EXPECT_EQ(m_Draws[1].vertexCount, 3u);
    EXPECT_EQ(m_Draws[2].vertexCount, 3u);
    ScreenVertex c[3];
    std::memcpy(c, m_Draws[1].vertices.data(), sizeof c);
    EXPECT_FLOAT_EQ(c[0].x, 10.0f);  // not offset
    // Vertex 1 was given 0xFF00FF00, but the whole strip takes the colour of its first vertex. The
    // second strip starts at col[3] and takes that one's colour in the same way.
    EXPECT_EQ(c[1].color, 0x80FF0000u);  // the primitive's first colour
    std::memcpy(c, m_Draws[2].vertices.data(), sizeof c);
    EXPECT_FLOAT_EQ(c[0].x, 30.0f);
    EXPECT_EQ(c[2].color, 0xFF0000FFu);
}

TEST_F(KaPrimBatchTest, PassChoiceFollowsTheRunFlagAndAttributeBits) {
    struct Case {
        int32_t translucentFlag;
        uint32_t attrFlags;
        bool translucent;
    };
    // Either the run's flag or attribute bit 0x8 makes a run translucent. Bit 0x2000000 or
    // 0x8000000 overrides the run's flag, and 0x8000000 overrides 0x8 as well, as the last case
    // shows.
    const Case cases[] = {{0, 0, false}, {1, 0, true}, {0, 0x8, true}, {1, 0x2000000, false}, {1, 0x8000000, false},
                          {0, 0x8 | 0x8000000, false}};
    for (const Case& c : cases) {
        m_Env->ResetFrame();
        // Set before KaPrimBegin, because the entry captures the attribute block as it is then.
        m_Env->CopyAttrOnWrite()->flags0 = c.attrFlags;
        ASSERT_EQ(KaPrimBegin(), 1);
        KaPrimSetType(4, c.translucentFlag);
        KaPrimVertexPC v[3] = {};
        KaPrimAddVerticesPC(v, 3, 3, &m_Identity);
        KaPrimEnd();
        for (int32_t pass : {1, 2, 0}) {
            // One entry is drawn three times, so the draws of the previous pass have to be dropped
            // before counting.
            m_Draws.clear();
            DrawEntry(0, pass);
            // Pass 0 draws everything, pass 1 the opaque runs and pass 2 the translucent ones.
            bool expected = pass == 0 || (pass == 2) == c.translucent;
            EXPECT_EQ(m_Draws.size(), expected ? 1u : 0u) << c.translucentFlag << " " << c.attrFlags << " pass " << pass;
        }
    }
}

TEST_F(KaPrimBatchTest, ColourWritesFollowTheAttributeFlag) {
    for (uint32_t flags : {0u, 0x400000u}) {
        m_Env->ResetFrame();
        m_Env->CopyAttrOnWrite()->flags0 = flags;
        ASSERT_EQ(KaPrimBegin(), 1);
        // The batch has no runs at all: drawing the entry sets the colour write state even when
        // there is nothing to draw.
        KaPrimEnd();
        DrawEntry(0, 1);
        DWORD value = 99;
        m_Device->GetRenderState(D3DRS_COLORWRITEENABLE, &value);
        // 15 is 1 + 2 + 4 + 8, the write bits of all four channels. The starting value 99 matches
        // neither result, so a failed query would show.
        EXPECT_EQ(value, flags != 0 ? 0u : 15u);
    }
}

TEST_F(KaPrimBatchTest, WorldLinesClipAnEndBeyondTheFarPlane) {
    // With identity projection and world matrices the vertex positions are already clip-space
    // positions, so the numbers below can be followed by hand.
    XwMatrix identity{};
    identity.m[0] = identity.m[5] = identity.m[10] = identity.m[15] = 1.0f;
    xwSetProjection(&identity, 0);
    ASSERT_EQ(KaPrimBegin(), 1);
    KaPrimSetType(6, 0);
    // Clip-space points (W = 1): the first segment has its second end beyond sz = 1, the
    // second has both ends beyond and is skipped.
    KaPrimVertexPC v[3] = {{0.0f, 0.0f, 0.5f, 0xFFFFFFFFu}, {0.5f, 0.0f, 1.5f, 0}, {0.6f, 0.0f, 2.0f, 0}};
    KaPrimAddVerticesPC(v, 3, 3, &m_Identity);
    KaPrimEnd();
    DrawEntry(0, 1);
    ASSERT_EQ(m_Draws.size(), 1u);
    // Three vertices form two segments and a visible one becomes a quad of four vertices, so a
    // single draw of four shows that the second was skipped.
    ASSERT_EQ(m_Draws[0].vertexCount, 4u);
    ScreenVertex q[4];
    std::memcpy(q, m_Draws[0].vertices.data(), sizeof q);
    const float hx = 640.0f;  // half the layer's 1280-pixel display
    // x = 0 in clip space is the middle of the display, hence 640. Vertices 0 and 1 are the two
    // sides of the line's start, and vertex 2 belongs to its other end.
    EXPECT_FLOAT_EQ(q[0].x, hx);
    // The far end moves to where sz would be 0: t = 0.5 / (0.5 - 1.5) along the segment.
    EXPECT_NEAR(q[2].x, hx - 0.25f * hx, 1e-3);
    EXPECT_FLOAT_EQ(q[2].z, 1.0f);
    EXPECT_FLOAT_EQ(q[0].z, 0.5f);
    // Half a pixel either side of the line.
    EXPECT_FLOAT_EQ(std::fabs(q[0].y - q[1].y), 1.0f);
}

}  // namespace
