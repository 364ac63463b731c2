// Lip-sync curves (interpolation, keys, clamping, scale, refused images) and the morph object
// that writes their values into a morph bound to a 3D object.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "scenegfx/container/ka_object_manager.h"
#include "scenegfx/model/ka_model.h"
#include "scenegfx/model/ka_morph.h"
#include "scenegfx/model/ka_object3d.h"
#include "sound/lip/mv7_lip_data.h"
#include "sound/lip/mv7_morph_obj.h"
#include "support/framework/print_capture.h"
#include "support/scenegfx/draw_fixture.h"
#include "datakit/morph_writer.h"
#include "datakit/xw_container_writer.h"
#include "datakit/lip_data_writer.h"
#include "support/ui2d/seeded_mutator.h"

namespace {

using testsupport::LipTrackRecipe;
using testsupport::MakeLipData;

std::vector<uint8_t> LipThreeTracks() {
    return MakeLipData(10.0f, {LipTrackRecipe{{{0, 0.0f}, {10, 1.0f}}},
                               LipTrackRecipe{{{0, 2.0f}, {4, 6.0f}, {8, 2.0f}}},
                               LipTrackRecipe{{{3, 7.0f}}}});
}

TEST(LipDataTest, EvaluatesTracksBetweenAndAtKeysAndClampsToTheLastFrame) {
    const std::vector<uint8_t> image = LipThreeTracks();
    Mv7LipData lip(image.data(), image.size());
    ASSERT_EQ(lip.GetTrackCount(), 3);
    struct Case {
        float frame;
        int32_t track;
        float expected;
    } cases[] = {
        {5.0f, 0, 0.5f},   {10.0f, 0, 1.0f}, {12.0f, 0, 1.0f}, {-3.0f, 0, 0.0f}, {2.5f, 0, 0.25f},
        {4.0f, 1, 6.0f},   {6.0f, 1, 4.0f},  {8.0f, 1, 2.0f},  {9.0f, 1, 0.0f},  // past the last key
        {3.0f, 2, 0.0f},   // a single key is no curve
        {5.0f, 3, 0.0f},   {5.0f, -1, 0.0f},  // tracks outside the table
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(lip.Evaluate(c.frame, c.track), c.expected) << c.frame << " track " << c.track;

    lip.SetScale(2.0f);
    EXPECT_FLOAT_EQ(lip.Evaluate(5.0f, 0), 1.0f);
    EXPECT_FLOAT_EQ(lip.Evaluate(4.0f, 1), 12.0f);
}

TEST(LipDataTest, TheCopyIsIndependentOfTheCallersImage) {
    std::vector<uint8_t> image = LipThreeTracks();
    Mv7LipData lip(image.data());
    std::memset(image.data(), 0xEE, image.size());
    EXPECT_EQ(lip.GetTrackCount(), 3);
    EXPECT_FLOAT_EQ(lip.Evaluate(5.0f, 0), 0.5f);
}

TEST(LipDataTest, RefusesImagesWhoseSizesOrRangesLeaveTheBufferOrWhoseNumbersAreNotFinite) {
    const std::vector<uint8_t> valid = LipThreeTracks();
    auto patched = [&](size_t at, int32_t value) {
        std::vector<uint8_t> copy = valid;
        std::memcpy(copy.data() + at, &value, 4);
        return copy;
    };
    struct Case {
        const char* name;
        std::vector<uint8_t> image;
        size_t size;
    } cases[] = {
        {"short header", valid, 20},
        {"A + B past the buffer", valid, valid.size() - 1},
        {"negative part", patched(4, -8), valid.size()},
        {"A + B overflowing 32 bits", patched(0, 0x7FFFFFF0), valid.size()},
        {"track table past the image", patched(20, 5000), valid.size()},
        {"negative track count", patched(20, -1), valid.size()},
        {"key offset past the image", patched(24, int32_t(valid.size())), valid.size()},
        {"key count past the image", patched(28, 0x40000000), valid.size()},
        {"negative key offset", patched(32, -16), valid.size()},
        {"last frame not a number", patched(16, 0x7FC00000), valid.size()},
        {"infinite last frame", patched(16, int32_t(0xFF800000)), valid.size()},
        {"infinite value of a later key", patched(60, 0x7F800000), valid.size()},
        {"value of a single-key track not a number", patched(92, 0x7FC00001), valid.size()},
    };
    for (const Case& c : cases) {
        testsupport::PrintCapture capture;
        Mv7LipData lip(c.image.data(), c.size);
        EXPECT_EQ(lip.GetTrackCount(), 0) << c.name;
        EXPECT_EQ(lip.Evaluate(5.0f, 0), 0.0f) << c.name;
        EXPECT_NE(capture.Text().find("Mv7LipData"), std::string::npos) << c.name;
    }
}

TEST(LipDataTest, DamagedCopiesNeverReadPastTheirBuffer) {
    const std::vector<uint8_t> valid = LipThreeTracks();
    const std::string text(valid.begin(), valid.end());
    testsupport::SeededMutator mutator(70);
    testsupport::PrintCapture capture;
    for (int i = 0; i < 400; ++i) {
        const std::string damaged = mutator.Damage(text, 6, 48, i % 3 == 0);
        // An exact-size heap copy lets the sanitizer see any read past the end.
        std::vector<uint8_t> bytes(damaged.begin(), damaged.end());
        Mv7LipData lip(bytes.data(), bytes.size());
        for (int32_t t = 0; t < lip.GetTrackCount(); ++t) (void)lip.Evaluate(float(i % 12), t);
    }
}

class MorphObjTest : public testsupport::LayerDrawTest {
protected:
    void TearDown() override {
        for (KaContainer* c : m_Release) c->Release();
        KaObjectManagerFrame();
        KaObjectManagerFrame();
        LayerDrawTest::TearDown();
    }
    std::unique_ptr<testsupport::XwImage> m_Model, m_Targets;
    std::vector<KaContainer*> m_Release;
};

TEST_F(MorphObjTest, AnUnboundObjectDoesNothing) {
    Mv7MorphObj unbound(nullptr, nullptr);
    EXPECT_TRUE(unbound.IsFailed());
    EXPECT_EQ(unbound.GetWeightCount(), 0);
    unbound.SetWeight(0, 0.5f);
    const std::vector<uint8_t> image = LipThreeTracks();
    Mv7LipData lip(image.data(), image.size());
    unbound.SetLipData(&lip);
    unbound.UpdateFromLipData(5.0f);
    unbound.Apply();
    EXPECT_EQ(unbound.GetWeight(0), 0.0f);
    EXPECT_EQ(unbound.GetMorph(), nullptr);
}

TEST_F(MorphObjTest, WritesTheLipValuesIntoTheBoundMorph) {
    m_Model = std::make_unique<testsupport::XwImage>(testsupport::MakeCubeModel(0x3));
    m_Targets = std::make_unique<testsupport::XwImage>(testsupport::MakeCubeMorphTargets());
    auto* model = new KaModel(m_Model->data(), size_t(m_Model->size()), 1);
    auto* targets = new KaMorphTarget(m_Targets->data(), size_t(m_Targets->size()));
    auto* object = new KaObject3D(model);
    m_Release = {object, targets, model};

    auto* morph = new Mv7MorphObj(object, targets);
    ASSERT_TRUE(morph->IsReady());
    ASSERT_FALSE(morph->IsFailed());
    EXPECT_EQ(morph->GetWeightCount(), 5);
    KaMorph* kaMorph = morph->GetMorph();
    ASSERT_NE(kaMorph, nullptr);
    EXPECT_EQ(kaMorph->GetTargetCount(), 2);

    const std::vector<uint8_t> image =
        MakeLipData(20.0f, {LipTrackRecipe{{{0, 0.0f}, {10, 1.0f}}}, LipTrackRecipe{{{0, 1.0f}, {10, 0.0f}}}});
    Mv7LipData lip(image.data(), image.size());
    morph->SetLipData(&lip);
    morph->SetWeight(4, 0.75f);
    morph->UpdateFromLipData(2.0f);
    EXPECT_FLOAT_EQ(morph->GetWeight(0), 0.2f);
    EXPECT_FLOAT_EQ(morph->GetWeight(1), 0.8f);
    EXPECT_FLOAT_EQ(morph->GetWeight(4), 0.75f);  // no track drives it
    EXPECT_EQ(kaMorph->GetWeight(0), 0.0f);       // not before Apply
    morph->Apply();
    EXPECT_FLOAT_EQ(kaMorph->GetWeight(0), 0.2f);
    EXPECT_FLOAT_EQ(kaMorph->GetWeight(1), 0.8f);
    delete morph;
}

}  // namespace
