// The model-entry draw on the recording device: pass filtering by material kinds and attribute
// flags, the draw paths each record's references choose, and the draw-flag handling.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "scenegfx/env/ka_env.h"
#include "scenegfx/math/ka_matrix.h"
#include "scenegfx/model/ka_model.h"
#include "scenegfx/model/ka_morph.h"
#include "scenegfx/model/ka_object3d.h"
#include "scenegfx/render/ka_render_state.h"
#include "scenegfx/system/ka_system.h"
#include "support/scenegfx/draw_fixture.h"
#include "datakit/morph_writer.h"
#include "support/scenegfx/report_recorder.h"
#include "datakit/xw_container_writer.h"
#include "xw/mesh/xw_draw_state.h"
#include "xw/object/xw_object.h"
#include "xw/transform/xw_transform.h"

namespace {

using testsupport::XwImage;

// One per drawn sub-mesh (for many copies: once, after the last copy).
struct EntrySeen {
    int32_t group;
    float x, z;     // translation x and z of the (last) matrix the sub-mesh drew with
    bool skipFlag;  // draw-flag bit 33 during the draw
    const XwObject* object;  // the object whose sub-mesh drew
    float u3, v3;            // texture slot 3's offset during the draw
};
std::vector<EntrySeen> g_EntrySeen;

int32_t EntryAfterHook(XwDrawState* d) {
    const float x = d->m_Palette != nullptr ? d->m_Palette->m[12] : 0.0f;
    const float z = d->m_Palette != nullptr ? d->m_Palette->m[14] : 0.0f;
    const float* uv = KaGetRenderBlock()->uvOffsets[3];
    g_EntrySeen.push_back({d->m_Group, x, z, ((KaGetDrawFlags() >> 33) & 1) != 0, d->m_Object, uv[0], uv[1]});
    return 1;
}

class KaModelEntries : public testsupport::LayerDrawTest {
protected:
    void SetUp() override {
        LayerDrawTest::SetUp();
        g_EntrySeen.clear();
        KaRenderStateSetAfterDrawHook(EntryAfterHook);
        m_Device->SetCallLogging(true);
        m_Device->ClearCallLog();
        m_Culling = KaGetCullingEnable();
        KaSetCullingEnable(0);
        // An environment draw leaves its last pass's group in the mask: start from the default.
        m_GroupMask = KaGetDrawGroupMask();
        KaModifyDrawGroupMask(0u, 0x307u);
    }
    void TearDown() override {
        KaModifyDrawGroupMask(0u, m_GroupMask);
        KaSetCullingEnable(m_Culling);
        KaRenderStateSetAfterDrawHook(nullptr);
        for (KaContainer* c : m_Release) c->Release();
        LayerDrawTest::TearDown();
    }
    KaModel* Cube(uint32_t flags = 0x3) {
        m_Images.push_back(std::make_unique<XwImage>(testsupport::MakeCubeModel(flags)));
        auto* model = new KaModel(m_Images.back()->data(), size_t(m_Images.back()->size()), 1);
        m_Release.push_back(model);
        return model;
    }
    KaMotion* Motion() {
        m_Images.push_back(std::make_unique<XwImage>(testsupport::MakeNodeMotion()));
        auto* motion = new KaMotion(m_Images.back()->data(), size_t(m_Images.back()->size()));
        m_Release.push_back(motion);
        return motion;
    }
    KaObject3D* Object(KaModel* model, KaMotion* motion = nullptr) {
        auto* object = new KaObject3D(model, motion);
        m_Release.push_back(object);
        return object;
    }
    // Strip draws issued since the last call.
    int32_t StripDraws() {
        int32_t n = 0;
        for (const std::string& line : m_Device->CallLog()) n += line.rfind("DrawIndexedPrimitive ", 0) == 0;
        m_Device->ClearCallLog();
        return n;
    }
    // The groups drawn, in order.
    std::vector<int32_t> Groups() {
        std::vector<int32_t> out;
        for (const EntrySeen& s : g_EntrySeen) out.push_back(s.group);
        g_EntrySeen.clear();
        return out;
    }

    std::vector<std::unique_ptr<XwImage>> m_Images;
    std::vector<KaContainer*> m_Release;
    int32_t m_Culling = 0;
    uint32_t m_GroupMask = 0;
};

TEST_F(KaModelEntries, PassesDrawTheMaterialKindsTheAttributeFlagsAllow) {
    KaModel* model = Cube();
    const struct {
        uint32_t attrFlags;
        int32_t pass;
        std::vector<int32_t> groups;
    } cases[] = {
        {0, 1, {0}},                // opaque kinds: the 0x101 group
        {0, 2, {1}},                // translucent kinds: the 0x102 group
        {1u << 3, 1, {}},           // translucent-only records skip the opaque pass
        {1u << 3, 2, {0, 1}},       // and draw every kind in the other
        {1u << 25, 1, {0, 1}},      // opaque-only records draw every kind in pass 1
        {1u << 27, 2, {}},
    };
    int32_t entry = 0;
    for (const auto& c : cases) {
        m_Env->CopyAttrOnWrite()->flags0 = c.attrFlags;
        Object(model)->Draw();
        ASSERT_EQ(DrawEntry(entry, c.pass), 1);
        EXPECT_EQ(Groups(), c.groups) << "attr " << std::hex << c.attrFlags << " pass " << c.pass;
        EXPECT_EQ(KaGetDrawGroupMask(), 0x307u) << "the group mask comes back";
        ++entry;
    }
    // A model without material kinds draws in neither pass.
    m_Env->CopyAttrOnWrite()->flags0 = 0;
    Object(Cube(0))->Draw();
    DrawEntry(entry, 1);
    DrawEntry(entry, 2);
    EXPECT_TRUE(Groups().empty());
}

// Each record applies its own queued user values as the slots' offsets; one queued without any
// puts zeros back after one with them.
TEST_F(KaModelEntries, RecordsApplyTheUserValuesTheyWereQueuedWith) {
    KaModel* model = Cube();
    KaObject3D* with = Object(model);
    KaObject3D* without = Object(model);
    with->SetUserValues(3, 0.25f, -0.5f);
    with->Draw();
    without->Draw();
    with->SetUserValues(3, 4.0f, 4.0f);
    // Ends with the entry without values, which clears the offset bit again.
    for (int32_t entry : {0, 1, 0, 1}) {
        g_EntrySeen.clear();
        DrawEntry(entry, 1);
        ASSERT_EQ(g_EntrySeen.size(), 1u) << "entry " << entry;
        EXPECT_EQ(g_EntrySeen[0].u3, entry == 0 ? 0.25f : 0.0f) << "entry " << entry;
        EXPECT_EQ(g_EntrySeen[0].v3, entry == 0 ? -0.5f : 0.0f) << "entry " << entry;
        EXPECT_EQ((KaGetDrawFlags() & KA_DRAW_UV_OFFSET_BIT) != 0, entry == 0) << "entry " << entry;
    }
}

TEST_F(KaModelEntries, StaticPartialModelsDrawPosedUnderBit33AndRestoreTheFlags) {
    KaModel* model = Cube();
    KaObject3D* object = Object(model);
    object->Draw();
    const uint64_t before = KaGetDrawFlags();
    DrawEntry(0, 1);
    ASSERT_EQ(g_EntrySeen.size(), 1u);
    EXPECT_TRUE(g_EntrySeen[0].skipFlag) << "the cube's groups lack kinds: a partial model";
    EXPECT_EQ(KaGetDrawFlags(), before);
    EXPECT_EQ(model->GetWrapper()->partialGroups, 1);

    // A node flag with bit 2 hides its node at draw time.
    g_EntrySeen.clear();
    object->SetNodeFlag4(1, 1);
    object->Draw();
    DrawEntry(1, 1);
    EXPECT_TRUE(Groups().empty()) << "node 1 carries the opaque group's sub-mesh";
}

TEST_F(KaModelEntries, CulledStaticModelsAreSkippedFirst) {
    Object(Cube())->Draw();
    KaMatrix behind;
    KaMatrixIdentity(&behind);
    behind.m[14] = 50.0f;  // the camera looks along -z
    KaSetCullingEnable(1);
    DrawEntry(0, 1, &behind);
    EXPECT_TRUE(Groups().empty());
    KaSetCullingEnable(0);
    DrawEntry(0, 1, &behind);
    EXPECT_EQ(Groups(), std::vector<int32_t>{0});
}

TEST_F(KaModelEntries, DeformedObjectsDrawWithBit33) {
    Object(Cube(0x13))->Draw();
    const uint64_t before = KaGetDrawFlags();
    DrawEntry(0, 1);
    ASSERT_EQ(g_EntrySeen.size(), 1u);
    EXPECT_TRUE(g_EntrySeen[0].skipFlag);
    EXPECT_EQ(KaGetDrawFlags() >> 33 & 1, 0u);
    EXPECT_EQ(KaGetDrawFlags(), before);
}

TEST_F(KaModelEntries, PrePosedRecordsReportAndDrawNothing) {
    KaMatrix nodes[3];
    for (KaMatrix& m : nodes) KaMatrixIdentity(&m);
    testsupport::ReportRecorder reports;
    Object(Cube())->DrawPrePosed(nodes);
    DrawEntry(0, 1);
    EXPECT_TRUE(reports.Has(3, 119));
    EXPECT_TRUE(Groups().empty());
}

TEST_F(KaModelEntries, InstanceMatricesDrawOneWorldEach) {
    KaMatrix m[2];
    KaMatrixIdentity(&m[0]);
    KaMatrixIdentity(&m[1]);
    m[0].m[14] = -4.0f;
    m[1].m[14] = -9.0f;
    Object(Cube())->DrawInstances(m, 2);
    KaMatrix view;
    KaMatrixIdentity(&view);
    view.m[14] = -1.0f;
    StripDraws();
    DrawEntry(0, 1, &view);
    EXPECT_EQ(StripDraws(), 2) << "the opaque group once per instance";
    ASSERT_EQ(g_EntrySeen.size(), 1u);
    EXPECT_FLOAT_EQ(g_EntrySeen[0].z, -10.0f) << "the last copy: view x instance matrix 1";
}

TEST_F(KaModelEntries, InstancedMotionsFallBackDropAndSortByPass) {
    KaModel* model = Cube();
    KaMotion* motion = Motion();
    KaMatrix m[3];
    const float z[3] = {-5.0f, -1.0f, -3.0f};
    for (int i = 0; i < 3; ++i) {
        KaMatrixIdentity(&m[i]);
        m[i].m[14] = z[i];
    }
    KaMotion* const onlySecond[3] = {nullptr, motion, nullptr};
    const float frames[3] = {0, 0, 0};
    // Without a motion of its own, instances lacking one are dropped.
    Object(model)->DrawInstancesWithMotions(m, 3, onlySecond, frames);
    StripDraws();
    DrawEntry(0, 1);
    EXPECT_EQ(StripDraws(), 1);
    ASSERT_EQ(g_EntrySeen.size(), 1u);
    const float alone = g_EntrySeen[0].z;
    g_EntrySeen.clear();

    // With the object's motion every instance draws. Opaque kinds go near to far (the last one
    // drawn is the farthest); translucent kinds far to near.
    Object(model, motion)->DrawInstancesWithMotions(m, 3, onlySecond, frames);
    DrawEntry(1, 1);
    EXPECT_EQ(StripDraws(), 3);
    ASSERT_EQ(g_EntrySeen.size(), 1u);
    const float lastOpaque = g_EntrySeen[0].z;
    g_EntrySeen.clear();
    DrawEntry(1, 2);
    EXPECT_EQ(StripDraws(), 3);
    ASSERT_EQ(g_EntrySeen.size(), 1u);
    const float lastTranslucent = g_EntrySeen[0].z;
    EXPECT_FLOAT_EQ(lastOpaque - alone, -5.0f - -1.0f) << "instance 0 (z -5) ends the opaque pass";
    EXPECT_FLOAT_EQ(lastTranslucent - alone, 0.0f) << "instance 1 (z -1) ends the translucent pass";
}

TEST_F(KaModelEntries, PoseResultsDrawTheirPaletteWithTheNodeRange) {
    KaModel* model = Cube();
    KaObject3D* object = Object(model);
    object->SetNodeOverride(0, 4);  // overrides give the object a pose result
    object->Draw();
    ASSERT_NE(object->GetPoseResult(), nullptr);
    DrawEntry(0, 1);
    EXPECT_EQ(Groups(), std::vector<int32_t>{0});
    // The model's node range hides node 1 through the node draw flags.
    KaModelWrapper* w = model->GetWrapper();
    w->rangeFirst = 1;
    w->rangeLast = 1;
    w->nodeValue = 1;
    DrawEntry(0, 1);
    EXPECT_TRUE(Groups().empty());
}

// A pose result's draw takes the node flags as they were at each queueing.
TEST_F(KaModelEntries, PoseResultsHideTheNodesFlaggedWhenQueued) {
    KaObject3D* object = Object(Cube());
    object->SetNodeOverride(0, 4);
    const struct {
        int32_t flag;  // node 1's bit-2 flag before the draw; -1 leaves the flags unmade
        std::vector<int32_t> groups;
    } cases[] = {{-1, {0}}, {1, {}}, {0, {0}}, {1, {}}};
    int32_t entry = 0;
    for (const auto& c : cases) {
        if (c.flag >= 0) object->SetNodeFlag4(1, c.flag);
        object->Draw();
        DrawEntry(entry++, 1);
        EXPECT_EQ(Groups(), c.groups) << "case " << entry;
    }
}

TEST_F(KaModelEntries, MotionRecordsPoseAtTheirFrame) {
    KaModel* model = Cube();
    KaMotion* motion = Motion();
    KaObject3D* object = Object(model, motion);
    object->SetFrame(0.0f);
    object->Draw();
    object->SetFrame(15.0f);  // halfway: node 1 moved by (1.5, 0, -1.5)
    object->Draw();
    DrawEntry(0, 1);
    DrawEntry(1, 1);
    ASSERT_EQ(g_EntrySeen.size(), 2u);
    EXPECT_NEAR(g_EntrySeen[1].x - g_EntrySeen[0].x, 1.5f, 1e-4f) << "the motion moves the node between its keys";
}

// The x of the working copy's first vertex.
float EntryWorkX(const KaMorphHolder* holder) {
    float x = 0.0f;
    std::memcpy(&x, xwObjectVertexArray(holder->GetWork(), 0)->m_Data.get(), sizeof x);
    return x;
}

TEST_F(KaModelEntries, MorphRowsBlendAndDrawTheWorkingCopy) {
    KaModel* model = Cube();
    KaMotion* motion = Motion();
    m_Images.push_back(std::make_unique<XwImage>(testsupport::MakeCubeMorphTargets()));
    auto* targets = new KaMorphTarget(m_Images.back()->data(), size_t(m_Images.back()->size()));
    m_Release.push_back(targets);
    m_Images.push_back(std::make_unique<XwImage>(testsupport::MakeMorphMotion({{0, {{0, 0}, {10, 1}}}})));
    auto* mm = new KaMorphMotion(m_Images.back()->data(), size_t(m_Images.back()->size()));
    auto* morph = new KaMorph();
    m_Release.push_back(mm);
    m_Release.push_back(morph);
    const float baseX = -1.0f;  // the cube's first vertex

    const struct {
        const char* what;
        bool byMotion;
        KaMotion* motion;
        bool poseResult;
        float expectX;
    } cases[] = {
        {"a morph at rest", false, nullptr, false, baseX + 0.25f},
        {"a morph posed by a motion", false, motion, false, baseX + 0.25f},
        {"a morph motion at its frame", true, nullptr, false, baseX + 0.4f},
        {"a morph motion posed by a motion", true, motion, false, baseX + 0.4f},
        {"a morph motion with a pose result", true, nullptr, true, baseX + 0.4f},
    };
    int32_t entry = 0;
    for (const auto& c : cases) {
        KaObject3D* object = Object(model, c.motion);
        KaMorphHolder* holder = nullptr;
        if (c.byMotion) {
            object->SetMorphMotion(mm);
            object->SetMorphFrame(4.0f);
            holder = mm;
        } else {
            object->SetMorph(morph);
            holder = morph;
        }
        ASSERT_EQ(holder->SetTarget(targets), 1) << c.what;
        morph->SetWeight(0, 0.25f);
        if (c.poseResult) object->SetNodeOverride(0, 4);
        object->Draw();
        DrawEntry(entry++, 1);
        ASSERT_FALSE(g_EntrySeen.empty()) << c.what;
        EXPECT_EQ(g_EntrySeen[0].object, holder->GetWork()) << c.what << ": the working copy draws";
        EXPECT_FLOAT_EQ(EntryWorkX(holder), c.expectX) << c.what;
        g_EntrySeen.clear();
    }

    // Without a motion the morph culls at the bind pose, with culling on only.
    KaMatrix behind;
    KaMatrixIdentity(&behind);
    behind.m[14] = 50.0f;
    KaObject3D* culled = Object(model);
    culled->SetMorph(morph);
    ASSERT_EQ(morph->SetTarget(targets), 1);
    culled->Draw();
    KaSetCullingEnable(1);
    DrawEntry(entry, 1, &behind);
    EXPECT_TRUE(g_EntrySeen.empty()) << "culled behind the camera";
    KaSetCullingEnable(0);
    DrawEntry(entry++, 1, &behind);
    EXPECT_FALSE(g_EntrySeen.empty()) << "culling off";
    g_EntrySeen.clear();

    // A plain morph with a pose result has no drawing path.
    testsupport::ReportRecorder reports;
    KaObject3D* object = Object(model);
    object->SetMorph(morph);
    ASSERT_EQ(morph->SetTarget(targets), 1);
    object->SetNodeOverride(0, 4);
    object->Draw();
    DrawEntry(entry, 1);
    EXPECT_TRUE(reports.Has(3, 119));
    EXPECT_TRUE(g_EntrySeen.empty());
}

}  // namespace
