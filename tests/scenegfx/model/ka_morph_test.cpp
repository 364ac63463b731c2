// The morph family over the fixture cube: target sets and morph motions from light-list
// containers (and their refusal of other or damaged data), the working copy a morph builds, its
// weights, and the small record routines with their store-error reports.
#include "scenegfx/model/ka_morph.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "scenegfx/container/ka_object_manager.h"
#include "scenegfx/env/ka_env.h"
#include "scenegfx/model/ka_model.h"
#include "scenegfx/model/ka_model_morph_draw.h"
#include "scenegfx/model/ka_object3d.h"
#include "scenegfx/store_error_hooks.h"
#include "support/framework/print_capture.h"
#include "support/scenegfx/draw_fixture.h"
#include "datakit/morph_writer.h"
#include "support/scenegfx/report_recorder.h"
#include "datakit/xw_container_writer.h"
#include "support/ui2d/seeded_mutator.h"
#include "xw/morph/xw_morph_data.h"
#include "xw/motion/xw_motion_data.h"
#include "xw/object/xw_object.h"

namespace {

using testsupport::FloatWords;
using testsupport::MorphArraySpec;
using testsupport::XwImage;

// Global because the hook is a plain function pointer and cannot carry a fixture with it.
std::vector<std::pair<int32_t, int32_t>> g_MorphStored;
void MorphStore(int32_t module, int32_t code) {
    g_MorphStored.emplace_back(module, code);
}

// The container tag is a parameter so that a test can wrap the same targets in a container the
// loader must refuse.
std::vector<uint8_t> MorphCubeTargets(const std::string& info = "XLIF") {
    return testsupport::MakeCubeMorphTargets(info);
}

// Tests hand their containers to Keep and their file bytes to Image. TearDown releases the
// containers first, and the bytes go later with the fixture's members, so no container outlives
// its data.
class KaMorphTest : public testsupport::LayerDrawTest {
protected:
    void SetUp() override {
        LayerDrawTest::SetUp();
        KaStoreErrorBuildTable();
        // The hook is global state. It is set for each test and taken out again in TearDown, and
        // the list is cleared so that codes from an earlier test do not count.
        KaStoreErrorSetHook(&MorphStore);
        g_MorphStored.clear();
    }
    void TearDown() override {
        KaStoreErrorSetHook(nullptr);
        // The two frame ends after this loop let a model's release countdown finish while the
        // layer still exists.
        for (KaContainer* c : m_Release) c->Release();
        KaObjectManagerFrame();
        KaObjectManagerFrame();
        LayerDrawTest::TearDown();
    }
    template <class T>
    T* Keep(T* c) {
        m_Release.push_back(c);
        return c;
    }
    XwImage* Image(std::vector<uint8_t> bytes) {
        // Held through unique_ptr, so the returned pointer stays valid when the vector grows.
        m_Images.push_back(std::make_unique<XwImage>(bytes));
        return m_Images.back().get();
    }
    KaModel* Cube() {
        XwImage* image = Image(testsupport::MakeCubeModel(0x3));
        return Keep(new KaModel(image->data(), size_t(image->size()), 1));
    }
    KaMorphTarget* Targets() {
        XwImage* image = Image(MorphCubeTargets());
        return Keep(new KaMorphTarget(image->data(), size_t(image->size())));
    }

    std::vector<std::unique_ptr<XwImage>> m_Images;
    std::vector<KaContainer*> m_Release;
};

TEST_F(KaMorphTest, TargetSetsAndMorphMotionsComeFromLightListsOnly) {
    testsupport::ReportRecorder reports;
    testsupport::PrintCapture capture;
    XwImage* list = Image(MorphCubeTargets());
    // One set is made without a size and one with it. Both ways must accept the same data.
    for (KaMorphTarget* t : {Keep(new KaMorphTarget(list->data())), Targets()}) {
        EXPECT_EQ(t->GetTag(), KA_TAG_MORPH_TARGET);
        EXPECT_EQ(t->GetReadiness(), KA_MORPH_READY);
        ASSERT_NE(t->GetTargets(), nullptr);
        EXPECT_EQ(t->GetTargets()->m_TargetCount, 2);
    }
    EXPECT_TRUE(reports.Reports().empty());
    // The same targets under another container tag, so the tag alone is the reason for the refusal
    // and for report (3, 68).
    XwImage* model = Image(MorphCubeTargets("XZIF"));
    KaMorphTarget* wrong = Keep(new KaMorphTarget(model->data(), size_t(model->size())));
    EXPECT_EQ(wrong->GetTargets(), nullptr);
    EXPECT_TRUE(wrong->GetFlags() & VO_FLAG_FAILED);
    EXPECT_TRUE(reports.Has(3, 68));

    // The last key is at frame 10 but the end is given as 12. GetEndFrame must return 12, so the
    // end comes from the motion's own value and not from its keys.
    XwImage* motionList = Image(testsupport::MakeMorphMotion({{0, {{0, 0}, {10, 1}}}}, 0x10000, 12.0f));
    KaMorphMotion* motion = Keep(new KaMorphMotion(motionList->data(), size_t(motionList->size())));
    EXPECT_EQ(motion->GetTag(), KA_TAG_MORPH_MOTION);
    EXPECT_EQ(motion->GetReadiness(), KA_MORPH_READY);
    EXPECT_FLOAT_EQ(motion->GetEndFrame(), 12.0f);
    XwImage* notList = Image(testsupport::MakeMorphMotion({{0, {{0, 0}}}}, 0x10000, 12.0f, "XZIF"));
    KaMorphMotion* refused = Keep(new KaMorphMotion(notList->data(), size_t(notList->size())));
    // A refused motion answers 0 for its end frame, so a caller can ask without checking first.
    EXPECT_FLOAT_EQ(refused->GetEndFrame(), 0.0f);
    EXPECT_TRUE(refused->GetFlags() & VO_FLAG_FAILED);
    EXPECT_TRUE(reports.Has(3, 69));
    // A node motion in a light list is not a morph motion.
    std::vector<uint8_t> node = testsupport::MakeMorphMotion({{0, {{0, 0}}}});
    // Byte 36 is the one change to an otherwise valid file, so the refusal can come only from the
    // motion word.
    node[24 + 12] = 0x01;  // the motion word of the first chunk's payload
    XwImage* nodeList = Image(node);
    EXPECT_EQ(Keep(new KaMorphMotion(nodeList->data(), size_t(nodeList->size())))->GetMotion(), nullptr);
}

TEST_F(KaMorphTest, DamagedMorphDataIsRefusedWithoutHarm) {
    testsupport::ReportRecorder reports;
    testsupport::PrintCapture capture;
    KaModel* model = Cube();
    const struct {
        std::vector<uint8_t> valid;
        bool motion;
    } files[] = {{MorphCubeTargets(), false},
                 {testsupport::MakeMorphMotion({{0, {{0, 0}, {10, 1}}}, {1, {{5, 1}}}}), true}};
    for (const auto& f : files) {
        const std::string bytes(f.valid.begin(), f.valid.end());
        testsupport::SeededMutator mutator(f.motion ? 91 : 53);
        int refused = 0;
        for (int i = 0; i < 300; ++i) {
            const std::string damaged = mutator.Damage(bytes, 6, 0, i % 3 == 0);
            if (damaged.size() < 4) continue;
            XwImage image(std::vector<uint8_t>(damaged.begin(), damaged.end()));
            KaMorphHolder* holder = nullptr;
            KaMorphTarget* target = nullptr;
            if (f.motion) {
                auto* mm = new KaMorphMotion(image.data(), size_t(image.size()));
                // Adds 1 when no motion was accepted. The comparison binds tighter than the
                // assignment.
                refused += mm->GetMotion() == nullptr;
                holder = mm;
                // A damaged motion is paired with a sound target set, and damaged targets with a
                // plain morph. In each pass just one side is damaged, and the other takes it
                // through the whole path.
                target = new KaMorphTarget(
                    m_Images.emplace_back(std::make_unique<XwImage>(MorphCubeTargets()))->data());
            } else {
                target = new KaMorphTarget(image.data(), size_t(image.size()));
                refused += target->GetTargets() == nullptr;
                holder = new KaMorph();
            }
            // Whatever was accepted must build, evaluate and blend inside its data.
            holder->SetObject(model->GetObject());
            if (holder->SetTarget(target) == 1) {
                // Full weights make the blend read the data of every target. With weights of 0 a
                // bad offset could go unnoticed.
                for (int32_t j = 0; j < holder->GetTargetCount(); ++j) holder->GetWeights()[j] = 1.0f;
                // Only a morph motion may be cast and evaluated here. In the target files the
                // holder is a plain KaMorph.
                if (f.motion) KaModelEvalMorphMotion(static_cast<KaMorphMotion*>(holder), 5.0f, nullptr);
                KaModelBlendMorph(holder, nullptr);
            }
            // Released by hand and not through Keep, because the damaged image is a local that
            // ends with this pass.
            holder->Release();
            target->Release();
            KaObjectManagerFrame();
        }
        EXPECT_GT(refused, 0) << (f.motion ? "motion" : "targets");
    }
}

TEST_F(KaMorphTest, SetTargetBuildsTheWorkingCopyOfTheModelObject) {
    testsupport::ReportRecorder reports;
    KaModel* model = Cube();
    auto* object = Keep(new KaObject3D(model));
    auto* morph = Keep(new KaMorph());
    EXPECT_EQ(morph->GetTag(), KA_TAG_MORPH);
    EXPECT_EQ(morph->GetReadiness(), KA_MORPH_READY);
    // A morph learns its model object from the 3D object. Until then SetTarget has nothing to
    // copy, so it returns 0 and reports (3, 70).
    EXPECT_EQ(morph->SetTarget(Targets()), 0) << "no model object yet";
    EXPECT_TRUE(reports.Has(3, 70));
    reports.Clear();
    // Attaching the morph hands it the model's object, so this call has to come before SetTarget.
    object->SetMorph(morph);
    EXPECT_EQ(morph->GetModelObject(), model->GetObject());
    ASSERT_EQ(morph->SetTarget(Targets()), 1);
    EXPECT_TRUE(reports.Reports().empty());
    ASSERT_NE(morph->GetWork(), nullptr);
    EXPECT_EQ(morph->IsDataValid(), 1);
    EXPECT_TRUE(morph->GetWork()->m_Flags & XW_OBJECT_MORPH_WORK);
    // The working copy needs vertices of its own, since the blend writes into them and other users
    // of the model must not see the result.
    EXPECT_NE(xwObjectVertexArray(morph->GetWork(), 0), xwObjectVertexArray(model->GetObject(), 0));
    EXPECT_NE(morph->GetInstance(), nullptr);
    ASSERT_EQ(morph->GetTargetCount(), 2);
    EXPECT_EQ(morph->GetWeight(0), 0.0f);
    EXPECT_EQ(morph->GetWeight(1), 0.0f);

    EXPECT_EQ(morph->SetWeight(1, 0.75f), 1);
    // The return value is 1 even for an index outside the targets, so a caller cannot use it to
    // check the index.
    EXPECT_EQ(morph->SetWeight(2, 5.0f), 1) << "outside the targets: nothing set";
    EXPECT_EQ(morph->SetWeight(-1, 5.0f), 1);
    EXPECT_FLOAT_EQ(morph->GetWeight(1), 0.75f);
    EXPECT_EQ(morph->GetWeight(2), 0.0f);
    EXPECT_EQ(morph->SetAllWeights(0.5f), 1);
    EXPECT_FLOAT_EQ(morph->GetWeight(0), 0.5f);

    // The blend moves every vertex half of the delta; the model's own array keeps its values.
    KaModelBlendMorph(morph, nullptr);
    const XwVertexArray* work = xwObjectVertexArray(morph->GetWork(), 0);
    const XwVertexArray* base = xwObjectVertexArray(model->GetObject(), 0);
    float x = 0, bx = 0;
    // The vertex data is untyped bytes, so the first x is copied out and not read through a cast.
    std::memcpy(&x, work->m_Data.get(), 4);
    std::memcpy(&bx, base->m_Data.get(), 4);
    // Both weights are 0.5, and x rises by 0.5 in total.
    EXPECT_FLOAT_EQ(x, bx + 0.5f);

    // A null target also takes down the working copy built before, so pointers from GetWork and
    // GetWeights must not be kept across SetTarget.
    EXPECT_EQ(morph->SetTarget(nullptr), 0);
    EXPECT_TRUE(reports.Has(3, 70));
    EXPECT_EQ(morph->GetWork(), nullptr) << "a null target leaves no work";
    EXPECT_EQ(morph->GetWeights(), nullptr);
    EXPECT_EQ(morph->IsDataValid(), 0);
}

TEST_F(KaMorphTest, MorphMotionsSetTheirWeightsFromTheMotion) {
    KaModel* model = Cube();
    XwImage* file = Image(testsupport::MakeMorphMotion({{0, {{0, 0}, {10, 1}}}}));
    auto* mm = Keep(new KaMorphMotion(file->data(), size_t(file->size())));
    auto* object = Keep(new KaObject3D(model));
    object->SetMorphMotion(mm);
    ASSERT_EQ(mm->SetTarget(Targets()), 1);
    // A leftover value on a target the motion has no channel for. The evaluation must overwrite it
    // and not skip it.
    mm->GetWeights()[1] = 3.0f;
    // Frame 4 lies between the keys (0, 0) and (10, 1), so the weight is 4 / 10 = 0.4.
    KaModelEvalMorphMotion(mm, 4.0f, nullptr);
    EXPECT_FLOAT_EQ(mm->GetWeights()[0], 0.4f);
    EXPECT_EQ(mm->GetWeights()[1], 0.0f) << "a target without a channel gets 0";
    // Past the range the weight falls to 0. It is not held at the last key's value of 1.
    KaModelEvalMorphMotion(mm, 11.0f, nullptr);
    EXPECT_EQ(mm->GetWeights()[0], 0.0f) << "outside the once range every weight is 0";
}

TEST_F(KaMorphTest, RecordRoutinesAndTheirReports) {
    KaMorphRecord r{};
    XwImage* wrong = Image(testsupport::MakeMorphMotion({{0, {{0, 0}}}}, 0x10000, 10.0f, "XZIF"));
    EXPECT_EQ(KaMorphMotionRecordInit(&r, wrong->data()), 0);
    EXPECT_EQ(KaMorphMotionRecordInitChecked(&r, wrong->data(), wrong->size()), 0);
    // One entry for each of the two init calls, so the checked and the unchecked routine store the
    // same error once each.
    EXPECT_EQ(g_MorphStored, (std::vector<std::pair<int32_t, int32_t>>{{3, 56}, {3, 56}}));
    g_MorphStored.clear();
    XwImage* list = Image(testsupport::MakeMorphMotion({{0, {{0, 0}}}}, 0x10000, 7.0f));
    // A stale count that init has to wipe, because a reused record would otherwise claim weights
    // it does not have.
    r.targetCount = 9;
    ASSERT_EQ(KaMorphMotionRecordInitChecked(&r, list->data(), list->size()), 1);
    EXPECT_EQ(r.targetCount, 0) << "the record is cleared first";
    ASSERT_NE(r.motionData, nullptr);
    EXPECT_FLOAT_EQ(static_cast<const XwMotion*>(r.motionData)->m_End, 7.0f);
    EXPECT_TRUE(g_MorphStored.empty());

    float weights[4] = {1, 2, 3, 4};
    r.weights = weights;
    r.targetCount = 4;
    EXPECT_EQ(KaMorphRecordSetWeight(&r, 2, 9.0f), 3.0f) << "the old value";
    EXPECT_EQ(KaMorphRecordGetWeight(&r, 2), 9.0f);
    // Index 4 is one past the last weight and -1 is before the first. Both give 0, the same answer
    // as a weight that is really 0.
    EXPECT_EQ(KaMorphRecordSetWeight(&r, 4, 9.0f), 0.0f);
    EXPECT_EQ(KaMorphRecordGetWeight(&r, -1), 0.0f);
    // Five weights from index 1 would run past the four that exist, so the range is cut to 1 to 3.
    // {1, 2, 9, 4} becomes {1, 0.5, 0.5, 0.5}.
    KaMorphRecordStoreWeights(&r, 1, 5, 0.5f, 0);
    EXPECT_EQ(std::vector<float>(weights, weights + 4), (std::vector<float>{1.0f, 0.5f, 0.5f, 0.5f}));
    KaMorphRecordClearWeights(&r);
    EXPECT_EQ(std::vector<float>(weights, weights + 4), (std::vector<float>{0, 0, 0, 0}));
    // Any address will do here, as the routine just stores the pointer.
    int slot = 0;
    KaMorphRecordSetTarget(&r, &slot);
    EXPECT_EQ(r.targets, &slot);
    KaMorphRecordSetTarget(&r, nullptr);
    EXPECT_EQ(r.targets, nullptr);
    // Unlike clearing the weights, which zeroes the values, this drops the record's pointers. The
    // array belongs to the caller.
    KaMorphRecordClear(&r);
    EXPECT_EQ(r.weights, nullptr);
    EXPECT_EQ(r.motionData, nullptr);
}

TEST_F(KaMorphTest, RelocatingHeldDataIsNotImplemented) {
    testsupport::ReportRecorder reports;
    KaMorphTarget* target = Targets();
    auto* morph = Keep(new KaMorph());
    morph->OnRelocated(nullptr, nullptr);
    EXPECT_TRUE(reports.Reports().empty()) << "a morph without work holds no data";
    // A target set holds data from the start, so its relocation reports (3, 119), while the morph
    // above has no work and passes silently.
    target->OnRelocated(nullptr, nullptr);
    EXPECT_TRUE(reports.Has(3, 119));
}

}  // namespace
