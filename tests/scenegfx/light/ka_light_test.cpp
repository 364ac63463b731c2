/*
 * Tests the light object through the record it owns: the setters that rebuild the record, those
 * that change one part of it, and motions that evaluate to a light setting and are applied to it.
 * Most tests change a fresh light and then compare the raw record words, because several getters
 * read the same word in different ways. Motions are built from in-memory container images, must
 * report ready before they can be applied, and are evaluated at the frame they currently hold. The
 * last tests feed incomplete or damaged images and expect refusal or a valid result code.
 */
#include "scenegfx/light/ka_light.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>
#include <vector>

#include "scenegfx/math/ka_math_types.h"
#include "scenegfx/model/ka_model.h"
#include "support/framework/print_capture.h"
#include "support/scenegfx/layer_fixture.h"
#include "support/scenegfx/report_recorder.h"
#include "datakit/xw_container_writer.h"
#include "xw/motion/xw_motion_data.h"

namespace {

// Compares as many floats as the list holds, so got must have at least that many. The index has
// already moved on when a failure message is built, hence the i - 1.
void Expect4(const float* got, std::initializer_list<float> want, const char* what, float tolerance = 1e-6f) {
    int i = 0;
    for (float w : want) EXPECT_NEAR(got[i++], w, tolerance) << what << " [" << i - 1 << "]";
}

// The fourth component is expected to be 1 whatever w the test passed in.
void ExpectVector(const KaVector& got, float x, float y, float z, const char* what, float tolerance = 1e-6f) {
    const float v[4] = {got.x, got.y, got.z, got.w};
    Expect4(v, {x, y, z, 1.0f}, what, tolerance);
}

// The alpha of 0.5 differs from the usual 1, so a setter that drops the alpha and fills in 1 is
// caught.
const float kRed[4] = {1.0f, 0.0f, 0.0f, 0.5f};
const float kGrey[4] = {0.25f, 0.25f, 0.25f, 1.0f};

// Lights are containers: released, never deleted, swept by the layer's object manager.
class KaLightTest : public testsupport::LayerTest {
protected:
    KaLight* NewLight() {
        auto* light = new KaLight();
        m_Release.push_back(light);
        return light;
    }
    void TearDown() override {
        // Releasing comes before the base teardown, while the layer that sweeps the containers is
        // still up.
        for (KaContainer* c : m_Release) c->Release();
        LayerTest::TearDown();
    }
    std::vector<KaContainer*> m_Release;
};

TEST_F(KaLightTest, EverySetterBuildsAWholeNewRecord) {
    // The w of 9 must not reach the record: the expected position and spot words all end in 1.
    const KaVector p{1.0f, 2.0f, 3.0f, 9.0f};
    const KaVector d{0.0f, 0.0f, -2.0f, 9.0f};
    struct Case {
        const char* name;
        std::function<void(KaLight*)> set;
        int32_t kind;
        uint8_t code;
        // The arrays behind these lists live as long as the table, because each Case is
        // brace-initialised in place. A Case copied out of the table would not keep them alive.
        std::initializer_list<float> position, spot, specular, attenuation;
        int32_t cone1, cone2;
    };
    // Point lights store start and end squared, then plain: 2 and 6 give 4, 36, 2, 6. A spot
    // stores a linear fade in the first two words: 1 / (2 - 6) = -0.25 and 6 / (6 - 2) = 1.5, so
    // distance x -0.25 + 1.5 is 1 at distance 2 and 0 at distance 6.
    const Case cases[] = {
        {"ambient", [](KaLight* l) { l->SetAmbient(kRed); }, 0, 0, {0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 0},
         {0, 0, 0, 1}, 0, 0},
        {"parallel", [&](KaLight* l) { l->SetParallel(&p, kRed); }, 2, 1, {-1, -2, -3, 1}, {0, 0, 0, 1},
         {0, 0, 0, 0}, {0, 0, 0, 1}, 0, 0},
        {"parallel specular", [&](KaLight* l) { l->SetParallelSpecular(&p, kRed, kGrey); }, 3, 1, {-1, -2, -3, 1},
         {0, 0, 0, 1}, {0.25f, 0.25f, 0.25f, 1}, {0, 0, 0, 1}, 0, 0},
        {"point", [&](KaLight* l) { l->SetPoint(&p, kRed, 2.0f, 6.0f); }, 4, 2, {1, 2, 3, 1}, {0, 0, 0, 1},
         {0, 0, 0, 0}, {4, 36, 2, 6}, 0, 0},
        {"point specular", [&](KaLight* l) { l->SetPointSpecular(&p, kRed, kGrey, 2.0f, 6.0f); }, 5, 2,
         {1, 2, 3, 1}, {0, 0, 0, 1}, {0.25f, 0.25f, 0.25f, 1}, {4, 36, 2, 6}, 0, 0},
        {"point, second form", [&](KaLight* l) { l->SetPoint2(&p, kRed, 2.0f, 6.0f); }, 6, 18, {1, 2, 3, 1},
         {0, 0, 0, 1}, {0, 0, 0, 0}, {4, 36, 2, 6}, 0, 0},
        {"spot", [&](KaLight* l) { l->SetSpot(&p, &d, kRed, 2.0f, 6.0f, 1000, 2000); }, 7, 7, {1, 2, 3, 1},
         {0, 0, -2, 1}, {0, 0, 0, 0}, {-0.25f, 1.5f, 2, 6}, 1000, 2000},
    };
    for (const Case& c : cases) {
        KaLight* light = NewLight();
        // Leftovers from earlier settings that a new record must not keep.
        light->SetCone1(77);
        // The cones, intensity and spot direction set here are all expected to be gone afterwards;
        // the intensity, for example, goes from 3 back to 1.
        light->SetCone2(88);
        light->SetIntensity(3.0f);
        const KaVector stale{5.0f, 5.0f, 5.0f, 1.0f};
        light->SetSpotDirection(&stale);
        c.set(light);
        const KaLightRecord* r = light->GetRecord();
        EXPECT_EQ(light->GetKind(), c.kind) << c.name;
        EXPECT_EQ(r->typeCode, c.code) << c.name;
        Expect4(r->position, c.position, c.name);
        Expect4(r->spotDirection, c.spot, c.name);
        Expect4(r->colour, {1.0f, 0.0f, 0.0f, 0.5f}, c.name);
        Expect4(r->secondColour, c.specular, c.name);
        Expect4(r->attenuation, c.attenuation, c.name);
        EXPECT_FLOAT_EQ(r->intensity, 1.0f) << c.name;
        EXPECT_EQ(r->cone1, c.cone1) << c.name;
        EXPECT_EQ(r->cone2, c.cone2) << c.name;
    }
}

// Direction and position share one record word. The direction calls negate it on the way in and
// out, while the position calls use it as it is, so setting either one changes what the other
// reads.
TEST_F(KaLightTest, DirectionsAreStoredNegatedAndReadBackAsGiven) {
    KaLight* light = NewLight();
    const KaVector down{0.0f, -1.0f, 0.0f, 0.0f};
    light->SetParallel(&down, kRed);
    Expect4(light->GetRecord()->position, {0.0f, 1.0f, 0.0f, 1.0f}, "position word");
    KaVector got{};
    light->GetDirection(&got);
    ExpectVector(got, 0.0f, -1.0f, 0.0f, "direction");
    light->GetPosition(&got);
    ExpectVector(got, 0.0f, 1.0f, 0.0f, "position");

    const KaVector side{3.0f, 0.0f, -4.0f, 7.0f};
    light->SetDirection(&side);
    Expect4(light->GetRecord()->position, {-3.0f, 0.0f, 4.0f, 1.0f}, "position word");
    light->GetDirection(&got);
    ExpectVector(got, 3.0f, 0.0f, -4.0f, "direction");
    // Stores (3, 0, -4) in the word that SetDirection had just filled with (-3, 0, 4).
    light->SetPosition(&side);
    light->GetPosition(&got);
    ExpectVector(got, 3.0f, 0.0f, -4.0f, "position");
    // The spot direction has a word of its own and is stored without negation.
    light->SetSpotDirection(&down);
    light->GetSpotDirection(&got);
    ExpectVector(got, 0.0f, -1.0f, 0.0f, "spot direction");
}

// The range setters do not look at the kind. On a spot they replace the linear fade words with
// squares, so SetRange(3, 5) gives 9, 25, 3, 5 there too.
TEST_F(KaLightTest, RangeSettersWriteThePointFormForEveryKindAndClampNegatives) {
    const KaVector p{0.0f, 0.0f, 0.0f, 1.0f};
    const std::function<void(KaLight*)> kinds[] = {
        [](KaLight* l) { l->SetAmbient(kRed); },
        [&](KaLight* l) { l->SetParallel(&p, kRed); },
        [&](KaLight* l) { l->SetPoint(&p, kRed, 1.0f, 2.0f); },
        [&](KaLight* l) { l->SetSpot(&p, &p, kRed, 1.0f, 2.0f, 0, 0); },
    };
    for (const auto& setKind : kinds) {
        KaLight* light = NewLight();
        setKind(light);
        const int32_t kind = light->GetKind();
        light->SetRange(3.0f, 5.0f);
        Expect4(light->GetRecord()->attenuation, {9.0f, 25.0f, 3.0f, 5.0f}, "range");
        // The start is clamped to 0 before it is squared; otherwise -5 would leave 25 in the first
        // word.
        light->SetRange(-5.0f, 4.0f);
        EXPECT_FLOAT_EQ(light->GetRangeStart(), 0.0f) << kind;
        Expect4(light->GetRecord()->attenuation, {0.0f, 16.0f, 0.0f, 4.0f}, "negative start");
        // Changing one end rewrites its square and its plain value, here 4 and 2, and leaves the
        // 16 and 4 of the other end.
        light->SetRangeStart(2.0f);
        Expect4(light->GetRecord()->attenuation, {4.0f, 16.0f, 2.0f, 4.0f}, "start kept end");
        light->SetRangeEnd(-1.0f);
        Expect4(light->GetRecord()->attenuation, {4.0f, 0.0f, 2.0f, 0.0f}, "negative end");
        light->SetRangeStart(-3.0f);
        EXPECT_FLOAT_EQ(light->GetRangeStart(), 0.0f) << kind;
        EXPECT_EQ(light->GetKind(), kind) << "range setters keep the kind";
    }
}

TEST_F(KaLightTest, SpotWithoutSpanKeepsFiniteAttenuation) {
    KaLight* light = NewLight();
    const KaVector p{0.0f, 0.0f, 0.0f, 1.0f};
    // With start equal to end, the spot formula would divide by 4 - 4. The two fade words are 0
    // instead, and the range itself is still stored.
    light->SetSpot(&p, &p, kRed, 4.0f, 4.0f, 0, 0);
    Expect4(light->GetRecord()->attenuation, {0.0f, 0.0f, 4.0f, 4.0f}, "zero span");
}

TEST_F(KaLightTest, ColourSetters) {
    KaLight* light = NewLight();
    // Each channel is limited to 0 to 1 separately: 1.5 becomes 1, -0.5 becomes 0, and the alpha
    // of 2 becomes 1.
    light->SetColorRGBA(1.5f, -0.5f, 0.25f, 2.0f);
    float got[4];
    light->GetColor(got);
    Expect4(got, {1.0f, 0.0f, 0.25f, 1.0f}, "clamped colour");
    light->SetSpecularRGBA(-1.0f, 0.5f, 3.0f, 0.75f);
    light->GetSpecular(got);
    Expect4(got, {0.0f, 0.5f, 1.0f, 0.75f}, "clamped specular");
    const float bright[4] = {2.0f, 3.0f, -1.0f, 1.0f};  // the record forms take the values as given
    light->SetColor(bright);
    light->GetColor(got);
    Expect4(got, {2.0f, 3.0f, -1.0f, 1.0f}, "colour");
    light->SetSpecular(bright);
    light->GetSpecular(got);
    Expect4(got, {2.0f, 3.0f, -1.0f, 1.0f}, "specular");
}

TEST_F(KaLightTest, LightFromDataTakesTheDefaultsAndReportsTheUnreadData) {
    // The recorder must exist before the light, because the report is made during construction.
    testsupport::ReportRecorder reports;
    const uint8_t data[16] = {1, 2, 3, 4};
    auto* light = new KaLight(data);
    m_Release.push_back(light);
    EXPECT_TRUE(reports.Has(3, 119));
    EXPECT_TRUE(light->IsReady());
    EXPECT_EQ(light->GetKind(), KA_LIGHT_PARALLEL);
    KaVector got{};
    light->GetPosition(&got);
    // The default kind is parallel, so this word is a negated direction: the light points along
    // (0, 0, 1).
    ExpectVector(got, 0.0f, 0.0f, -1.0f, "default position word");
    EXPECT_FLOAT_EQ(light->GetRangeStart(), 10.0f);
    EXPECT_FLOAT_EQ(light->GetRangeEnd(), 20.0f);
    EXPECT_FLOAT_EQ(light->GetIntensity(), 1.0f);
}

// --- Light motions ---

using testsupport::LightMotionContainer;

// Gives the bit pattern of a float as a word, for example 0x3F800000 for 1.0. Motion fields mix
// floats and integers in one list of words, and memcpy reads the bits without breaking the
// aliasing rules.
uint32_t Bits(float f) {
    uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
}

std::vector<uint32_t> Floats(std::initializer_list<float> values) {
    std::vector<uint32_t> words;
    for (float f : values) words.push_back(Bits(f));
    return words;
}

// Angle words after the order word: x, y and z a quarter turn each.
std::vector<uint32_t> Rotated(uint32_t order) {
    std::vector<uint32_t> words = Floats({9.0f, 9.0f, 9.0f});  // position, not read
    // A full turn is 65536 units, so 16384 is a quarter turn.
    for (uint32_t w : {order, 16384u, 16384u, 16384u}) words.push_back(w);
    return words;
}

TEST_F(KaLightTest, ApplyMotionSetsTheLightByTheEvaluatedType) {
    struct Case {
        const char* name;
        uint32_t type;
        std::vector<uint32_t> fields;
        int32_t kind;
        std::initializer_list<float> position, spot, attenuation;
        int32_t cone1, cone2;
    };
    // The field order matters: position, second vector, two cone angles as plain integers, then
    // the range as floats. That is why the list is put together in steps.
    std::vector<uint32_t> spot = Floats({1.0f, 2.0f, 3.0f, 0.0f, -1.0f, 0.0f});
    spot.push_back(300);
    spot.push_back(600);
    for (uint32_t w : Floats({2.0f, 6.0f})) spot.push_back(w);
    // Type 16 takes the difference of its two points: (4, 6, 3) - (1, 2, 3) = (3, 4, 0), stored
    // negated and without being scaled to unit length. Type 4 stores its second vector as given.
    // The rotated cases also show the negated result, so (-1, 0, 0) for order 0 means that (0, 0,
    // 1) was turned to (1, 0, 0).
    const Case cases[] = {
        {"parallel", 1, Floats({0.0f, -1.0f, 0.0f}), 2, {0, 1, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}, 0, 0},
        {"point", 2, Floats({1.0f, 2.0f, 3.0f, 2.0f, 6.0f}), 4, {1, 2, 3, 1}, {0, 0, 0, 1}, {4, 36, 2, 6}, 0, 0},
        {"spot at a target", 4, spot, 7, {1, 2, 3, 1}, {0, -1, 0, 1}, {-0.25f, 1.5f, 2, 6}, 300, 600},
        {"parallel at a target", 16, Floats({1.0f, 2.0f, 3.0f, 4.0f, 6.0f, 3.0f}), 2, {-3, -4, 0, 1}, {0, 0, 0, 1},
         {0, 0, 0, 1}, 0, 0},
        // A quarter turn about each axis sends (0, 0, 1) to a different axis in each order.
        {"rotated, order 1", 32, Rotated(1), 2, {0, 0, 1, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}, 0, 0},
        {"rotated, order 4", 32, Rotated(4), 2, {0, 1, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}, 0, 0},
        {"rotated, order 0", 32, Rotated(0), 2, {-1, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}, 0, 0},
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> image = LightMotionContainer(c.type, c.fields);
        auto* motion = new KaLightMotion(image.data(), image.size());
        m_Release.push_back(motion);
        ASSERT_TRUE(motion->IsReady()) << c.name;
        KaLight* light = NewLight();
        ASSERT_EQ(light->ApplyMotion(motion), 1) << c.name;
        const KaLightRecord* r = light->GetRecord();
        EXPECT_EQ(light->GetKind(), c.kind) << c.name;
        // The position gets a wider tolerance because the rotated cases go through sines and
        // cosines.
        Expect4(r->position, c.position, c.name, 1e-4f);
        Expect4(r->spotDirection, c.spot, c.name);
        Expect4(r->attenuation, c.attenuation, c.name);
        // Colour and intensity are the same for every type, and no case lists them among its
        // fields.
        Expect4(r->colour, {0.5f, 0.25f, 1.0f, 0.75f}, c.name);
        EXPECT_FLOAT_EQ(r->intensity, 2.0f) << c.name;
        EXPECT_EQ(r->cone1, c.cone1) << c.name;
        EXPECT_EQ(r->cone2, c.cone2) << c.name;
    }
}

TEST_F(KaLightTest, ApplyMotionEvaluatesAtTheMotionsFrame) {
    const std::vector<uint8_t> image = LightMotionContainer(2, Floats({1.0f, 2.0f, 3.0f, 2.0f, 6.0f}), 0x2000000u);
    auto* motion = new KaLightMotion(image.data(), image.size());
    m_Release.push_back(motion);
    ASSERT_TRUE(motion->IsReady());
    KaLight* light = NewLight();
    for (float frame : {0.0f, 5.0f, 10.0f}) {
        // The frame is set before each apply, since the motion is evaluated at the frame it holds
        // then. The expected intensity rises from 2 at frame 0 to 3 at frame 5 and 4 at frame 10.
        motion->SetFrame(frame);
        ASSERT_EQ(light->ApplyMotion(motion), 1);
        EXPECT_FLOAT_EQ(light->GetIntensity(), 2.0f + frame / 5.0f) << frame;
    }
}

TEST_F(KaLightTest, ApplyMotionOfOtherTypesLeavesTheLight) {
    const struct {
        uint32_t type;
        int32_t result;
    } cases[] = {{8, 1}, {64, 0}, {0, 0}, {3, 0}};
    for (const auto& c : cases) {
        const std::vector<uint8_t> image = LightMotionContainer(c.type, Floats({1.0f, 2.0f, 3.0f}));
        auto* motion = new KaLightMotion(image.data(), image.size());
        m_Release.push_back(motion);
        ASSERT_TRUE(motion->IsReady());
        KaLight* light = NewLight();
        // A copy by value, because GetRecord points at the live record that ApplyMotion may write.
        const KaLightRecord before = *light->GetRecord();
        EXPECT_EQ(light->ApplyMotion(motion), c.result) << c.type;
        EXPECT_EQ(std::memcmp(&before, light->GetRecord(), sizeof before), 0) << c.type;
        EXPECT_EQ(light->GetKind(), KA_LIGHT_PARALLEL) << c.type;
    }
}

TEST_F(KaLightTest, ApplyMotionNeedsAReadyMotion) {
    testsupport::PrintCapture quiet;
    std::vector<uint8_t> image = LightMotionContainer(2, Floats({1.0f, 2.0f, 3.0f, 2.0f, 6.0f}));
    // Half an image is enough to construct the object but not to make it ready. ApplyMotion then
    // returns 0, as it does for a null motion, and must leave every byte of the record alone.
    image.resize(image.size() / 2);
    auto* motion = new KaLightMotion(image.data(), image.size());
    m_Release.push_back(motion);
    ASSERT_FALSE(motion->IsReady());
    KaLight* light = NewLight();
    const KaLightRecord before = *light->GetRecord();
    EXPECT_EQ(light->ApplyMotion(motion), 0);
    EXPECT_EQ(light->ApplyMotion(nullptr), 0);
    EXPECT_EQ(std::memcmp(&before, light->GetRecord(), sizeof before), 0);
}

// Damaged and truncated light motions are refused when they are made, or give a light that
// stays usable; nothing reads outside the container.
TEST_F(KaLightTest, DamagedLightMotionsAreRefusedOrHarmless) {
    std::vector<uint32_t> spot = Floats({1.0f, 2.0f, 3.0f, 0.0f, -1.0f, 0.0f});
    spot.push_back(300);
    spot.push_back(600);
    const std::vector<uint8_t> good = LightMotionContainer(4, spot, 0x2000000u);
    // The fixed seed makes each run damage the image in the same way, so a failing round number
    // can be reproduced.
    std::mt19937 random(38);
    testsupport::PrintCapture quiet;
    int refused = 0;
    for (int round = 0; round < 400; ++round) {
        // Every fourth round cuts the image short, and such an image must never become ready. The
        // other rounds may still give a ready motion, which is then applied.
        const bool truncate = round % 4 == 0;
        const std::vector<uint8_t> bytes = testsupport::DamagedImage(good, random, truncate);
        auto* motion = new KaLightMotion(bytes.data(), bytes.size());
        m_Release.push_back(motion);
        if (truncate) {
            EXPECT_FALSE(motion->IsReady()) << round;
        }
        if (!motion->IsReady()) {
            ++refused;
            continue;
        }
        // A new light for each round keeps a damaged setting from reaching the next round, while
        // the three frames within a round share one light.
        KaLight* light = NewLight();
        for (float frame : {0.0f, 5.0f, 20.0f}) {
            motion->SetFrame(frame);
            const int32_t result = light->ApplyMotion(motion);
            EXPECT_TRUE(result == 0 || result == 1) << round;
        }
    }
    // The cut images account for exactly 100 of the 400 rounds, so passing this needs at least one
    // refusal among the other damaged images as well.
    EXPECT_GT(refused, 100);
}

}  // namespace
