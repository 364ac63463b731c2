// The light node (ambient, directional, point and aimed lights, their switching around the
// subtree, free-light use and debug geometry) and the fog node (saved and restored around the
// subtree, clear colour, destruction).
#include <string>
#include <vector>

#include "effect/core/essence/esc_matrix.h"
#include "effect/scene/qdt_fog.h"
#include "effect/scene/qdt_light.h"
#include "env_node_fixture.h"

namespace {

using envtest::Colour;
using envtest::SceneEssence;
using envtest::SceneNode;

// The two colours differ in every channel, so swapping colour 1 with colour 2 cannot go unnoticed.
constexpr uint32_t kLightColour1 = 0x80FF4000u;
constexpr uint32_t kLightColour2 = 0xFF0000FFu;

// Light 2 by default, then the value 1 that IsEnvironmentNode is expected to give back. The last
// three are the starting values of the tiny data slots: intensity 0.5, range start 10 and range
// end 20.
_qdtLightInfo LightInfo(int32_t kind, int32_t index = 2) {
    return {index, 1, kind, 0.5f, 10.0f, 20.0f};
}

// The packed colour has alpha in its top byte, while the float array is in the order red, green,
// blue, alpha.
void LightExpectColour(const float* rgba, uint32_t argb, const std::string& what) {
    EXPECT_FLOAT_EQ(rgba[0], static_cast<float>((argb >> 16) & 0xFF) / 255.0f) << what;
    EXPECT_FLOAT_EQ(rgba[1], static_cast<float>((argb >> 8) & 0xFF) / 255.0f) << what;
    EXPECT_FLOAT_EQ(rgba[2], static_cast<float>(argb & 0xFF) / 255.0f) << what;
    EXPECT_FLOAT_EQ(rgba[3], static_cast<float>(argb >> 24) / 255.0f) << what;
}

class LightNodeTest : public envtest::EnvNodeTest {
protected:
    // Colours get the ids 1 and up, so passing 1 leaves out colour 2 and passing 0 leaves out
    // both. Both colour values are handed over in any case; only the essences in the record decide
    // what the light can find.
    QdtLight* MakeLight(const _qdtLightInfo& info, uint32_t flags = 0, int colours = 2, int matrices = 0) {
        std::vector<SceneEssence> essences;
        for (int i = 1; i <= colours; ++i) essences.push_back(Colour(i));
        for (int i = 0; i < matrices; ++i) essences.push_back({100, {}});
        return Make<QdtLight>(envtest::EnvNodeRecord(QMX_NODE_TYPE_LIGHT, info, essences, flags), {kLightColour1, kLightColour2});
    }
    // Stops before DrawPost, which switches directional and point lights off, so that the light
    // can be examined as its subtree would see it.
    static void Frame(QdtLight* light) {
        light->Update(nullptr);
        light->Draw(nullptr, nullptr, 1);
    }
};

TEST(QmxColorToFloats, EachChannelIsScaledByOneOver255) {
    float rgba[4];
    // The packed bytes are alpha 128, red 255, green 64 and blue 1, so each result points to one
    // byte.
    QmxColorToFloats(0x80FF4001u, rgba);
    EXPECT_FLOAT_EQ(rgba[0], 1.0f);
    EXPECT_FLOAT_EQ(rgba[1], 64.0f / 255.0f);
    EXPECT_FLOAT_EQ(rgba[2], 1.0f / 255.0f);
    EXPECT_FLOAT_EQ(rgba[3], 128.0f / 255.0f);
}

TEST_F(LightNodeTest, AnAmbientLightSetsTheEnvironmentsAmbientFromColourOne) {
    // One colour is enough here; the directional and point kinds need two.
    QdtLight* light = MakeLight(LightInfo(QMX_LIGHT_KIND_AMBIENT), 0, 1);
    ASSERT_FALSE(light->IsFailed());
    EXPECT_EQ(light->GetLight(), nullptr) << "ambient takes no light record";
    Frame(light);
    LightExpectColour(g_QmxEnv->GetAmbient(), kLightColour1, "ambient");
    EXPECT_EQ(light->IsEnvironmentNode(), 1) << "the record's answer";
}

TEST_F(LightNodeTest, ADirectionalLightPointsAlongItsNormalisedTranslationExceptAtTheOrigin) {
    // (3, 0, 4) has length 5 and gives (0.6, 0, 0.8). The zero vector has no length to divide by
    // and must stay zero instead of turning into NaN.
    const struct {
        QmxVector world, direction;
    } cases[] = {
        {{0, 0, 0, 0}, {0, 0, 0, 0}},
        {{3, 0, 4, 0}, {0.6f, 0, 0.8f, 0}},
        {{0, -2, 0, 0}, {0, -1, 0, 0}},
    };
    for (const auto& c : cases) {
        // Destroys the previous case's nodes, after which its light pointer is dead. The next node
        // then starts on light 2 with no earlier owner.
        m_Top.reset();
        QdtLight* light = MakeLight(LightInfo(QMX_LIGHT_KIND_DIRECTIONAL));
        ASSERT_FALSE(light->IsFailed());
        ASSERT_EQ(light->GetLight(), g_QmxEnv->GetLight(2));
        light->SetOffsetTranslation(c.world.x, c.world.y, c.world.z);
        // Slot 0 replaces the record's intensity of 0.5, and a return of 0 means the slot was
        // accepted. It has to be set before the frame that fills the light in.
        ASSERT_EQ(light->SetTinyDataF32(0, 2.5f), 0);
        Frame(light);
        const QmxLight* l = light->GetLight();
        EXPECT_FLOAT_EQ(l->direction.x, c.direction.x);
        EXPECT_FLOAT_EQ(l->direction.y, c.direction.y);
        EXPECT_FLOAT_EQ(l->direction.z, c.direction.z);
        EXPECT_EQ(l->type, QMX_LIGHT_DIRECTIONAL);
        EXPECT_EQ(l->intensity, 2.5f);
        LightExpectColour(l->color, kLightColour1, "colour 1");
        LightExpectColour(l->secondColor, kLightColour2, "colour 2");
    }
}

TEST_F(LightNodeTest, APointLightSitsAtItsTranslationWithRangesFromTinyData) {
    QdtLight* light = MakeLight(LightInfo(QMX_LIGHT_KIND_POINT));
    ASSERT_FALSE(light->IsFailed());
    light->SetOffsetTranslation(1, 2, 3);
    Frame(light);
    const QmxLight* l = light->GetLight();
    EXPECT_EQ(l->type, QMX_LIGHT_POINT);
    EXPECT_EQ(l->position.x, 1.0f);
    EXPECT_EQ(l->position.y, 2.0f);
    EXPECT_EQ(l->position.z, 3.0f);
    EXPECT_EQ(l->intensity, 0.5f);
    EXPECT_EQ(l->rangeStart, 10.0f);
    EXPECT_EQ(l->rangeEnd, 20.0f);
    // Slot 2 is the end of the range. The new value reaches the light only with the next frame,
    // and the pointer taken earlier still serves because the same environment light is filled in
    // again.
    ASSERT_EQ(light->SetTinyDataF32(2, 99.0f), 0);
    Frame(light);
    EXPECT_EQ(l->rangeEnd, 99.0f);
}

TEST_F(LightNodeTest, AnAimedLightAddsItsTranslationToTheMatricesOrToTheNormalisedPreviousValues) {
    // With matrices: behaviours place them after the update resets them.
    QdtLight* light = MakeLight(LightInfo(QMX_LIGHT_KIND_AIMED), 0, 0, 3);
    ASSERT_FALSE(light->IsFailed()) << "an aimed light reads no colours";
    light->SetOffsetTranslation(1, 1, 1);
    // Matrix 1 holds the position and matrix 2 the aim point. Elements 12 to 14 of each are its
    // translation.
    float* position = static_cast<EscMatrix*>(light->FindEssence(EscMatrix::kTypeId, 1))->GetMatrix();
    float* aim = static_cast<EscMatrix*>(light->FindEssence(EscMatrix::kTypeId, 2))->GetMatrix();
    // Any value other than 0 would do; it is there to be wiped by the update.
    position[12] = 50.0f;
    light->Update(nullptr);
    EXPECT_EQ(position[12], 0.0f) << "the update resets the position matrix";
    // Written between Update and Draw, where a behaviour would write. Adding the node's
    // translation of (1, 1, 1) gives position x = 10 + 1 = 11 and target z = -5 + 1 = -4.
    position[12] = 10.0f;
    aim[14] = -5.0f;
    light->Draw(nullptr, nullptr, 1);
    const QmxLight* l = light->GetLight();
    EXPECT_EQ(l->type, QMX_LIGHT_VIEW);
    EXPECT_EQ(l->position.x, 11.0f);
    EXPECT_EQ(l->target.z, -4.0f);
    EXPECT_EQ(l->target.x, 1.0f);
    // The record holds intensity 0.5 and range end 20, but an aimed light passes neither on, and
    // its colours stay zero as well.
    EXPECT_EQ(l->intensity, 0.0f);
    EXPECT_EQ(l->rangeEnd, 0.0f);
    for (int c = 0; c < 4; ++c) EXPECT_EQ(l->color[c] + l->secondColor[c], 0.0f);

    // Without matrices: the previous values, normalised.
    m_Top.reset();
    light = MakeLight(LightInfo(QMX_LIGHT_KIND_AIMED), 0, 0, 0);
    light->SetOffsetTranslation(1, 1, 1);
    // (3, 0, 4) is normalised to (0.6, 0, 0.8), and adding (1, 1, 1) gives (1.6, 1, 1.8). Each
    // frame starts from the light's current values, so they are set just before a single frame; a
    // second one would normalise the result again.
    light->GetLight()->position = {3, 0, 4, 0};
    light->GetLight()->target = {0, 0, 0, 0};
    Frame(light);
    EXPECT_FLOAT_EQ(light->GetLight()->position.x, 1.6f);
    EXPECT_FLOAT_EQ(light->GetLight()->position.y, 1.0f);
    EXPECT_FLOAT_EQ(light->GetLight()->position.z, 1.8f);
    EXPECT_FLOAT_EQ(light->GetLight()->target.x, 1.0f) << "a zero aim point stays zero before the translation";
}

TEST_F(LightNodeTest, DirectionalAndPointLightsAreSwitchedOffAfterTheSubtreeAndOnAgainNextFrame) {
    const struct {
        int32_t kind;
        int32_t enabledAfter;
    } cases[] = {{QMX_LIGHT_KIND_DIRECTIONAL, 0}, {QMX_LIGHT_KIND_POINT, 0}, {QMX_LIGHT_KIND_AIMED, 1}};
    for (const auto& c : cases) {
        m_Top.reset();
        QdtLight* light = MakeLight(LightInfo(c.kind), 0, 2, 3);
        // The second round shows that Draw switches the light on again after DrawPost has switched
        // it off.
        for (int frame = 0; frame < 2; ++frame) {
            Frame(light);
            EXPECT_EQ(light->GetLight()->enabled, 1) << c.kind;
            light->DrawPost(nullptr, nullptr, 1);
            EXPECT_EQ(light->GetLight()->enabled, c.enabledAfter) << c.kind;
        }
    }
}

TEST_F(LightNodeTest, ANegativeIndexTakesAFreeLightWhichDestructionGivesBack) {
    // The enabled flag is also what marks a light as taken, so the search from index -1 has to
    // pass over light 0 and stop at light 1.
    g_QmxEnv->GetLight(0)->enabled = 1;  // taken by someone else
    QdtLight* light = MakeLight(LightInfo(QMX_LIGHT_KIND_POINT, -1));
    ASSERT_FALSE(light->IsFailed());
    ASSERT_EQ(light->GetLight(), g_QmxEnv->GetLight(1));
    EXPECT_EQ(g_QmxEnv->GetLight(1)->enabled, 1) << "taken at construction";
    // The light is claimed in the constructor, before any draw, so that a second node made in the
    // same frame cannot pick the same one.
    EXPECT_EQ(g_QmxEnv->FindFreeLight(), g_QmxEnv->GetLight(2));
    Destroy(light);
    EXPECT_EQ(g_QmxEnv->GetLight(1)->enabled, 0);
    EXPECT_EQ(g_QmxEnv->GetLight(0)->enabled, 1) << "the other light is left alone";

    // With every light marked as taken the search finds none, and the node must fail rather than
    // share one.
    for (int32_t i = 0; i < g_QmxEnv->GetLightCount(); ++i) g_QmxEnv->GetLight(i)->enabled = 1;
    EXPECT_TRUE(MakeLight(LightInfo(QMX_LIGHT_KIND_POINT, -1))->IsFailed()) << "no free light";
}

TEST_F(LightNodeTest, MissingRecordColoursOrLightRecordFailTheNode) {
    SceneNode noRecord = envtest::EnvNodeRecord(QMX_NODE_TYPE_LIGHT, LightInfo(1), {Colour(1), Colour(2)});
    noRecord.typeData.clear();
    const struct {
        const char* name;
        _qdtLightInfo info;
        int colours;
        bool failed;
    } cases[] = {
        {"ambient without colour 1", LightInfo(QMX_LIGHT_KIND_AMBIENT), 0, true},
        {"directional without colour 2", LightInfo(QMX_LIGHT_KIND_DIRECTIONAL), 1, true},
        {"point without colour 2", LightInfo(QMX_LIGHT_KIND_POINT), 1, true},
        {"aimed without colours", LightInfo(QMX_LIGHT_KIND_AIMED), 0, false},
        {"an unknown kind", LightInfo(4), 2, true},
        {"a negative kind", LightInfo(-1), 2, true},
        {"a light index past the lights", LightInfo(QMX_LIGHT_KIND_DIRECTIONAL, 4), 2, true},
    };
    for (const auto& c : cases) {
        m_Top.reset();
        QdtLight* light = MakeLight(c.info, 0, c.colours);
        EXPECT_EQ(light->IsFailed(), c.failed) << c.name;
        // Runs for failed nodes too, whose light pointer may be null, so Draw and DrawPost must
        // not use it.
        Frame(light);  // a failed light does nothing
        light->DrawPost(nullptr, nullptr, 1);
    }
    EXPECT_TRUE(Make<QdtLight>(noRecord, {kLightColour1, kLightColour2})->IsFailed()) << "no record";
    // Failed nodes must leave every light off. The aimed case did work and stays on after its
    // DrawPost, so light 2 also has to be off again once the next reset has destroyed that node.
    for (int32_t i = 0; i < g_QmxEnv->GetLightCount(); ++i) EXPECT_EQ(g_QmxEnv->GetLight(i)->enabled, 0) << i;
}

TEST_F(LightNodeTest, TheDebugBitDrawsTheLightsGeometry) {
    // The draw counts are lower limits: more debug geometry may be added without breaking the
    // test, but the flag must produce at least this much.
    const struct {
        int32_t kind;
        int matrices;
        size_t minimumDraws;
    } cases[] = {{QMX_LIGHT_KIND_DIRECTIONAL, 0, 2}, {QMX_LIGHT_KIND_POINT, 0, 2}, {QMX_LIGHT_KIND_AIMED, 3, 3}};
    for (const auto& c : cases) {
        for (uint32_t flags : {0u, QMX_NODE_FLAG_DEBUG}) {
            m_Top.reset();
            QdtLight* light = MakeLight(LightInfo(c.kind), flags, 2, c.matrices);
            light->SetOffsetTranslation(0, 10, 0);
            light->Update(nullptr);
            m_Draws.clear();
            light->Draw(nullptr, nullptr, 1);
            if (flags == 0) {
                EXPECT_TRUE(m_Draws.empty()) << c.kind;
                continue;
            }
            EXPECT_GE(m_Draws.size(), c.minimumDraws) << c.kind;
            // Only the directional geometry is checked in detail. The size is tested again because
            // EXPECT_GE does not stop the test, and m_Draws[1] is read below.
            if (c.kind != QMX_LIGHT_KIND_DIRECTIONAL || m_Draws.size() < 2) continue;
            // The two direction lines, in colour 1 and then colour 2 moved by 2 in x.
            const auto first = drawtest::VerticesOf(m_Draws[0]);
            const auto second = drawtest::VerticesOf(m_Draws[1]);
            ASSERT_FALSE(first.empty());
            ASSERT_FALSE(second.empty());
            EXPECT_EQ(first[0].colour, kLightColour1);
            EXPECT_EQ(second[0].colour, kLightColour2);
            // The line starts at y = -50, well away from the light's own y of 10. The shift of 2
            // in x keeps the two lines from covering each other.
            EXPECT_FLOAT_EQ(first[0].y, -50.0f);
            EXPECT_FLOAT_EQ(second[0].x - first[0].x, 2.0f);
        }
    }
}

// --- Fog ---

constexpr uint32_t kFogTestColour = 0xFF336699u;

// Four consecutive values make each slot recognisable: base 100 gives 100, 101, 102 and 103. The
// three flags for the clear colour and for destruction start at 0, and tests set them by name.
_qdtFogInfo FogInfo(int32_t mode, float base) {
    return {mode, {base, base + 1.0f, base + 2.0f, base + 3.0f}, 0, 0, 0};
}

class FogNodeTest : public envtest::EnvNodeTest {
protected:
    // Without the colour essence the record itself is still complete, which lets a test fail the
    // fog for the missing colour alone.
    QdtFog* MakeFog(const _qdtFogInfo& info, uint32_t colour = kFogTestColour, bool withColour = true) {
        std::vector<SceneEssence> essences;
        if (withColour) essences.push_back(Colour(1));
        return Make<QdtFog>(envtest::EnvNodeRecord(QMX_NODE_TYPE_FOG, info, essences), {colour});
    }
    // Reads the live state through the same save function that the tests use for their snapshots,
    // so both sides are compared field by field in one form.
    static void ExpectFog(const QmxFogState& expected, const std::string& what) {
        const QmxFogState now = QmxSaveFogState();
        EXPECT_EQ(now.enabled, expected.enabled) << what;
        EXPECT_EQ(now.mode, expected.mode) << what;
        EXPECT_EQ(now.colour, expected.colour) << what;
        for (int i = 0; i < 4; ++i) EXPECT_EQ(now.values[i], expected.values[i]) << what << " value " << i;
    }
};

TEST_F(FogNodeTest, ANestedFogRestoresTheOuterFogAndTheOuterOneTheOriginal) {
    // A mode that neither fog uses, so the original state cannot be mistaken for one of theirs.
    g_QmxEnv->SetFogMode(7);
    const QmxFogState original = QmxSaveFogState();
    QdtFog* outer = MakeFog(FogInfo(1, 100.0f), 0xFF111111u);
    QdtFog* inner = MakeFog(FogInfo(2, 200.0f), 0xFF222222u);
    ASSERT_FALSE(outer->IsFailed());
    // Replaces the fourth value, 203, with 9. The outer fog has its own tiny data and keeps 103.
    ASSERT_EQ(inner->SetTinyDataF32(3, 9.0f), 0);
    outer->Update(nullptr);
    outer->Draw(nullptr, nullptr, 1);
    const QmxFogState outerFog = {1, 1, 0xFF111111u, {100, 101, 102, 103}};
    ExpectFog(outerFog, "outer applied");
    // Each fog saves the state it finds when it draws, not when it is made: both nodes already
    // exist here, yet the inner one must bring back the outer fog. That works only if the calls
    // nest, with the inner DrawPost before the outer one.
    inner->Draw(nullptr, nullptr, 1);
    ExpectFog({1, 2, 0xFF222222u, {200, 201, 202, 9}}, "inner applied, slot 3 from tiny data");
    inner->DrawPost(nullptr, nullptr, 1);
    ExpectFog(outerFog, "inner restored the outer fog");
    outer->DrawPost(nullptr, nullptr, 1);
    ExpectFog(original, "outer restored the original");
    EXPECT_EQ(outer->IsEnvironmentNode(), 1);
}

TEST_F(FogNodeTest, TheClearColourFlagSetsTheClearColourToTheFogColour) {
    for (int32_t flag : {0, 1}) {
        m_Top.reset();
        g_QmxEnv->SetClearColor(0xFF000001u);
        _qdtFogInfo info = FogInfo(1, 0.0f);
        info.setClearColor = flag;
        QdtFog* fog = MakeFog(info);
        fog->Draw(nullptr, nullptr, 1);
        // DrawPost puts the fog back but not the clear colour, so the fog colour is still expected
        // after it.
        fog->DrawPost(nullptr, nullptr, 1);
        EXPECT_EQ(g_QmxEnv->GetClearColor(), flag != 0 ? kFogTestColour : 0xFF000001u) << flag;
    }
}

TEST_F(FogNodeTest, DestructionSwitchesFogOffOrLeavesItAppliedAndRestoresTheClearColourWhenAsked) {
    // Switching off and restoring are independent, so all four combinations are listed. Switching
    // off ends with fog disabled in mode 0; otherwise the node's mode 3 is on after destruction.
    const struct {
        int32_t off, restore;
        int32_t enabled;
        uint32_t clear;
    } cases[] = {{1, 0, 0, kFogTestColour}, {0, 0, 1, kFogTestColour}, {1, 1, 0, 0xFF000001u}, {0, 1, 1, 0xFF000001u}};
    for (const auto& c : cases) {
        m_Top.reset();
        // Resets the environment for each case, because a case with off = 0 ends with fog enabled
        // and would spoil the next one.
        g_QmxEnv->SetFogEnabled(0);
        g_QmxEnv->SetFogMode(0);
        g_QmxEnv->SetClearColor(0xFF000001u);
        _qdtFogInfo info = FogInfo(3, 10.0f);
        // Set in every case, as otherwise the clear colour would never change and the restore flag
        // would have nothing to show.
        info.setClearColor = 1;
        info.offOnDestroy = c.off;
        info.restoreClearColor = c.restore;
        QdtFog* fog = MakeFog(info);
        fog->Draw(nullptr, nullptr, 1);
        // Puts back the disabled fog that was there before the draw. An enabled fog in mode 3
        // after the destruction therefore comes from the destruction itself.
        fog->DrawPost(nullptr, nullptr, 1);
        Destroy(fog);
        EXPECT_EQ(g_QmxEnv->GetFogEnabled(), c.enabled) << c.off << c.restore;
        EXPECT_EQ(g_QmxEnv->GetFogMode(), c.off != 0 ? 0 : 3) << c.off << c.restore;
        EXPECT_EQ(g_QmxEnv->GetClearColor(), c.clear) << c.off << c.restore;
    }
}

TEST_F(FogNodeTest, WithoutRecordOrColourTheFogFailsAndChangesNothing) {
    SceneNode noRecord = envtest::EnvNodeRecord(QMX_NODE_TYPE_FOG, FogInfo(1, 0), {Colour(1)});
    noRecord.typeData.clear();
    const QmxFogState original = QmxSaveFogState();
    g_QmxEnv->SetClearColor(5);
    // The first fog has its record but no colour, the second its colour but no record.
    QdtFog* fogs[] = {MakeFog(FogInfo(1, 0), kFogTestColour, false), Make<QdtFog>(noRecord, {kFogTestColour})};
    for (QdtFog* fog : fogs) {
        EXPECT_TRUE(fog->IsFailed());
        fog->Update(nullptr);
        fog->Draw(nullptr, nullptr, 1);
        fog->DrawPost(nullptr, nullptr, 1);
        Destroy(fog);
        // Checked after the destruction because these infos have offOnDestroy at 0: a working fog
        // would end up applied at this point, while a failed one must leave no trace.
        ExpectFog(original, "failed fog");
        EXPECT_EQ(g_QmxEnv->GetClearColor(), 5u);
    }
}

}  // namespace
