#include "scenegfx/env/ka_env.h"

#include <gtest/gtest.h>

#include <cstring>

#include "scenegfx/math/ka_matrix.h"
#include "support/framework/print_capture.h"
#include "support/scenegfx/layer_fixture.h"
#include "support/scenegfx/report_recorder.h"

namespace {

class KaEnvRecord : public testsupport::LayerTest {};

TEST_F(KaEnvRecord, ConstructionLinksTheListAndSetsTheDefaults) {
    KaEnv* a = new KaEnv(4);
    KaEnv* b = new KaEnv(4);
    EXPECT_EQ(a->GetTag(), KA_TAG_ENV);
    EXPECT_FALSE(a->IsFailed());
    EXPECT_EQ(KaGetEnvListHead(), b);
    EXPECT_EQ(b->GetNext(), a);
    EXPECT_EQ(a->GetPrev(), b);
    EXPECT_EQ(a->GetEntryCapacity(), 4);
    EXPECT_EQ(a->GetUserParamCount(), 4);
    EXPECT_EQ(a->GetCurrentLightSet()->lightMask, 1023u);
    EXPECT_EQ(a->GetAttr(), a->GetOwnAttr());
    EXPECT_EQ(a->GetAttr()->layer, 127);
    EXPECT_EQ(a->GetDefaultObjectKind(), 1);
    EXPECT_EQ(a->GetClearDepth(), 1);
    EXPECT_EQ(a->GetClearTarget(), 1);
    KaMatrix identity;
    KaMatrixIdentity(&identity);
    EXPECT_EQ(std::memcmp(a->GetMatrix(), &identity, sizeof identity), 0);
    EXPECT_EQ(std::memcmp(a->GetViewMatrix(), &identity, sizeof identity), 0);
    KaSetCurrentEnv(b);
    delete b;
    EXPECT_EQ(KaGetCurrentEnv(), nullptr);
    EXPECT_EQ(KaGetEnvListHead(), a);
    EXPECT_EQ(a->GetPrev(), nullptr);
    delete a;
    EXPECT_EQ(KaGetEnvListHead(), nullptr);
}

TEST_F(KaEnvRecord, EntriesShareABlockUntilItChanges) {
    KaEnv env(4);
    KaQmxEnvEntry* first = env.AddObjectEntry();
    KaQmxEnvEntry* second = env.AddCallbackEntry();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->GetAttr(), second->GetAttr());
    EXPECT_EQ(first->GetLightSet(), second->GetLightSet());
    EXPECT_EQ(first->GetUserParams(), second->GetUserParams());

    KaAttr* writable = env.CopyAttrOnWrite();
    EXPECT_NE(writable, first->GetAttr());
    writable->layer = 5;
    writable->flags0 = 0x800;
    KaQmxEnvEntry* third = env.AddEntry(0x17, 0x23, 4);
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(first->GetAttr()->layer, 127);
    EXPECT_EQ(first->GetFlags(), 0u);
    EXPECT_EQ(third->GetAttr(), writable);
    EXPECT_EQ(third->GetLayer(), 5);
    EXPECT_EQ(third->GetFlags(), 0x800u);
    EXPECT_EQ(third->GetGroup(), 7);
    EXPECT_EQ(third->GetSubgroup(), 3);
    EXPECT_EQ(third->GetKind(), 4);
    EXPECT_EQ(first->GetKind(), 1);
    EXPECT_EQ(second->GetKind(), 4);
    EXPECT_EQ(env.AddEffectEntry()->GetKind(), 5);

    // A private block is written in place.
    EXPECT_EQ(env.CopyAttrOnWrite(), env.CopyAttrOnWrite());
}

TEST_F(KaEnvRecord, ObjectEntriesOfEqualAttributesShareOneBlockAndTheCurrentOneStaysWritable) {
    KaEnv env(8);
    // An object drawn in a changed channel, the channel put back, then changed the same way.
    env.CopyAttrOnWrite()->layer = 9;
    KaQmxEnvEntry* first = env.AddObjectEntry();
    env.CopyAttrOnWrite()->layer = 127;
    env.CopyAttrOnWrite()->layer = 9;
    KaQmxEnvEntry* second = env.AddObjectEntry();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->GetAttr(), first->GetAttr());
    KaAttr* current = env.GetAttr();
    EXPECT_NE(current, first->GetAttr());
    EXPECT_EQ(env.CopyAttrOnWrite(), current) << "still the environment's own, written in place";
    current->layer = 127;
    EXPECT_EQ(first->GetAttr()->layer, 9);

    // Other bytes: a block of its own.
    KaQmxEnvEntry* third = env.AddObjectEntry();
    ASSERT_NE(third, nullptr);
    EXPECT_NE(third->GetAttr(), first->GetAttr());
    EXPECT_EQ(third->GetAttr()->layer, 127);

    // An entry that may write the block it took ends the run: the next object entry, though of
    // the same bytes as the third, does not take the third's block.
    ASSERT_NE(env.AddCallbackEntry(), nullptr);
    env.CopyAttrOnWrite()->layer = 127;
    KaQmxEnvEntry* fourth = env.AddObjectEntry();
    ASSERT_NE(fourth, nullptr);
    EXPECT_NE(fourth->GetAttr(), third->GetAttr());
    EXPECT_EQ(fourth->GetAttr(), env.GetAttr());

    // Nor does an entry of the next frame take a block of the frame before.
    env.ResetFrame();
    KaQmxEnvEntry* next = env.AddObjectEntry();
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->GetAttr(), env.GetOwnAttr());
}

TEST_F(KaEnvRecord, LightSetAndUserParamsAreCopiedOnWriteToo) {
    KaEnv env(2);
    KaEnvLightSet* handed = env.GetLightSet();
    KaEnvLightSet* writable = env.CopyLightSetOnWrite();
    EXPECT_NE(handed, writable);
    writable->lightMask = 1;
    EXPECT_EQ(handed->lightMask, 1023u);
    float (*params)[4] = env.GetUserParams();
    float (*privateParams)[4] = env.CopyUserParamsOnWrite();
    ASSERT_NE(privateParams, nullptr);
    EXPECT_NE(params, privateParams);
    privateParams[3][2] = 9.0f;
    EXPECT_FLOAT_EQ(params[3][2], 0.0f);
}

TEST_F(KaEnvRecord, EntryCapturesMatrixParametersAndRenumberedLights) {
    KaEnv env(2);
    KaMatrix m;
    KaMatrixIdentity(&m);
    m.m[12] = 3.0f;
    m.m[14] = -8.0f;
    ASSERT_NE(env.PushMatrix(), nullptr);
    env.LoadMatrix(&m);
    env.GetEntryParams()[2][1] = 4.5f;
    KaQmxEnvEntry* e = env.AddObjectEntry();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(std::memcmp(e->GetWorldMatrix(), &m, sizeof m), 0);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(e->GetWorldMatrix()) % 64, 0u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(e) % 64, 0u) << "entries start lines";
    EXPECT_EQ(e->GetViewMatrix(), e->GetWorldMatrix() + 1);
    EXPECT_FLOAT_EQ(e->GetEntryParams()[2][1], 4.5f);
    EXPECT_EQ(e->GetCallback(), nullptr);
    // Later changes of the stack do not reach the captured copy.
    env.PopMatrix();
    EXPECT_FLOAT_EQ(e->GetWorldMatrix()->m[12], 3.0f);
    KaQmxEnvEntry* f = env.AddObjectEntry();
    EXPECT_EQ(reinterpret_cast<uint8_t*>(f->GetWorldMatrix()) - reinterpret_cast<uint8_t*>(e->GetWorldMatrix()), 128);
    EXPECT_FLOAT_EQ(f->GetWorldMatrix()->m[12], 0.0f);
}

// Each entry keeps the parameters as they were when it was captured, through later writes, a
// full table and the next frame.
TEST_F(KaEnvRecord, EntriesKeepTheParametersOfTheirCapture) {
    KaEnv env(4);
    for (int32_t frame = 0; frame < 2; ++frame) {
        const float base = 10.0f * float(frame);
        KaQmxEnvEntry* a = env.AddObjectEntry();
        env.GetEntryParams()[0][3] = base + 1.0f;
        KaQmxEnvEntry* b = env.AddObjectEntry();
        KaQmxEnvEntry* c = env.AddObjectEntry();
        env.GetEntryParams()[3][0] = base + 2.0f;
        KaQmxEnvEntry* d = env.AddObjectEntry();
        env.GetEntryParams()[0][3] = base + 3.0f;
        ASSERT_TRUE(a != nullptr && b != nullptr && c != nullptr && d != nullptr);
        const float before = frame == 0 ? 0.0f : 3.0f;  // the last frame's values carry over
        const struct {
            const KaQmxEnvEntry* entry;
            float p03, p30;
        } cases[] = {{a, before, frame == 0 ? 0.0f : 2.0f},
                     {b, base + 1.0f, frame == 0 ? 0.0f : 2.0f},
                     {c, base + 1.0f, frame == 0 ? 0.0f : 2.0f},
                     {d, base + 1.0f, base + 2.0f}};
        for (const auto& k : cases) {
            EXPECT_EQ(k.entry->GetEntryParams()[0][3], k.p03) << "frame " << frame;
            EXPECT_EQ(k.entry->GetEntryParams()[3][0], k.p30) << "frame " << frame;
        }
        testsupport::ReportRecorder reports;
        EXPECT_EQ(env.AddObjectEntry(), nullptr);
        EXPECT_EQ(d->GetEntryParams()[3][0], base + 2.0f) << "a refused entry changes no capture";
        env.ResetFrame();
    }
}

TEST_F(KaEnvRecord, TableFullAndEmptyTableReport88) {
    for (int32_t capacity : {0, 1, 3}) {
        KaEnv env(capacity);
        testsupport::ReportRecorder reports;
        for (int32_t i = 0; i < capacity; ++i) EXPECT_NE(env.AddObjectEntry(), nullptr);
        EXPECT_TRUE(reports.Reports().empty());
        EXPECT_EQ(env.AddObjectEntry(), nullptr) << capacity;
        EXPECT_TRUE(reports.Has(3, 88)) << capacity;
        EXPECT_EQ(env.GetEntryCount(), capacity);
    }
}

TEST_F(KaEnvRecord, MatrixStackHoldsSixtyThreePushes) {
    KaEnv env(1);
    testsupport::ReportRecorder reports;
    KaMatrix* bottom = env.GetMatrix();
    EXPECT_EQ(env.PopMatrix(), nullptr);
    EXPECT_TRUE(reports.Has(3, 83));
    EXPECT_EQ(env.GetMatrix(), bottom);
    reports.Clear();
    for (int i = 1; i <= 63; ++i) ASSERT_EQ(env.PushMatrix(), bottom + i) << i;
    EXPECT_TRUE(reports.Reports().empty());
    EXPECT_EQ(env.PushMatrix(), nullptr);
    EXPECT_TRUE(reports.Has(3, 82));
    EXPECT_EQ(env.GetMatrix(), bottom + 63);
    EXPECT_EQ(env.PopMatrix(), bottom + 62);
}

TEST_F(KaEnvRecord, PushedAttributesSurviveChangesAndPopRestoresThem) {
    KaEnv env(2);
    env.CopyAttrOnWrite()->layer = 10;
    ASSERT_EQ(env.PushAttr(), 1);
    const KaAttr* pushedAt = env.GetAttr();
    env.CopyAttrOnWrite()->layer = 20;
    KaQmxEnvEntry* e = env.AddObjectEntry();
    EXPECT_EQ(e->GetLayer(), 20);
    ASSERT_EQ(env.PopAttr(), 1);
    EXPECT_EQ(env.GetAttr()->layer, 10);
    EXPECT_EQ(e->GetAttr()->layer, 20);  // the captured block is untouched by the pop
    (void)pushedAt;

    env.CopyLightSetOnWrite()->lightMask = 5;
    ASSERT_EQ(env.PushLightSet(), 1);
    env.CopyLightSetOnWrite()->lightMask = 6;
    ASSERT_EQ(env.PopLightSet(), 1);
    EXPECT_EQ(env.GetCurrentLightSet()->lightMask, 5u);
}

TEST_F(KaEnvRecord, StacksCrossChunksAndReportUnderflow) {
    KaEnv env(1);
    testsupport::PrintCapture print;
    for (int i = 0; i < 70; ++i) {
        env.CopyAttrOnWrite()->layer = static_cast<uint16_t>(i);
        ASSERT_EQ(env.PushAttr(), 1) << i;
    }
    for (int i = 69; i >= 0; --i) {
        ASSERT_EQ(env.PopAttr(), 1) << i;
        EXPECT_EQ(env.GetAttr()->layer, i);
    }
    EXPECT_EQ(print.Text().find("under"), std::string::npos);
    EXPECT_EQ(env.PopAttr(), 0);
    EXPECT_NE(print.Text().find("attr stack under."), std::string::npos);
    EXPECT_EQ(env.PopLightSet(), 0);
    EXPECT_NE(print.Text().find("light stack under."), std::string::npos);
}

TEST_F(KaEnvRecord, ResetFrameCarriesStateOverAndWarnsOfLeftStacks) {
    KaEnv env(2);
    env.AddObjectEntry();
    env.CopyAttrOnWrite()->layer = 3;
    env.GetLightSet();
    env.CopyLightSetOnWrite()->lightMask = 4;
    env.GetUserParams();
    env.CopyUserParamsOnWrite()[1][0] = 2.0f;
    {
        testsupport::PrintCapture print;
        env.ResetFrame();
        EXPECT_EQ(print.Text(), "");
    }
    EXPECT_EQ(env.GetEntryCount(), 0);
    EXPECT_EQ(env.GetAttr(), env.GetOwnAttr());
    EXPECT_EQ(env.GetAttr()->layer, 3);
    EXPECT_EQ(env.GetCurrentLightSet()->lightMask, 4u);
    EXPECT_FLOAT_EQ(env.GetUserParams()[1][0], 2.0f);

    env.PushAttr();
    env.PushLightSet();
    testsupport::PrintCapture print;
    env.ResetFrame();
    EXPECT_NE(print.Text().find("Attr stack was left."), std::string::npos);
    EXPECT_NE(print.Text().find("Light stack was left."), std::string::npos);
}

TEST_F(KaEnvRecord, ResetAllFramesEmptiesEveryTable) {
    KaEnv a(2), b(2);
    a.AddObjectEntry();
    b.AddObjectEntry();
    b.AddObjectEntry();
    KaEnvResetAllFrames();
    EXPECT_EQ(a.GetEntryCount(), 0);
    EXPECT_EQ(b.GetEntryCount(), 0);
}

}  // namespace
