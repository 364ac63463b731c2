// MomMaterial and MomMaterialInterlocked on a real node with a material essence: key sequences,
// colour sources, play-ahead and hold, blending, the channel mask and both outputs; the gradient
// at each measured input.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "effect/behaviour/mom_material.h"
#include "effect/core/essence/esc_material.h"
#include "effect/core/qmx_env.h"
#include "effect/core/qmx_material.h"
#include "effect/core/qmx_random.h"
#include "effect/scene/qmx_quimbel.h"
#include "mom_look_blocks.h"

namespace {

using looktest::ColorKey;
using looktest::MaterialParams;
using testsupport::BehaviourTest;
using testsupport::MomIdentity;
using testsupport::MomPtr;

constexpr uint32_t kRed = 0xFFFF0000u;
constexpr uint32_t kBlue = 0xFF0000FFu;

// Fixture that builds one behaviour alone on a node and reads the result back from the node's
// material essence rather than from the behaviour, so the tests see what was really written.
class MomMaterialTest : public BehaviourTest {
protected:
    // `keyCount` is handed over apart from `keys`, so a test can declare a count that does not
    // match the data. `initial` is the colour the essence holds before the first step; blending,
    // the own-colour source and the no-output case depend on it.
    MomPtr MakeMaterial(const MaterialParams& p, const std::vector<ColorKey>& keys, uint32_t initial = 0xFFFFFFFFu,
                        int32_t keyCount = looktest::kKeysSize) {
        std::vector<testsupport::MomBlock> blocks = looktest::MaterialBlocks("m", p, keys, keyCount);
        blocks.push_back(looktest::MaterialEssenceBlock(initial));
        return MakeAlone(MomMaterial::kTypeId, "m", blocks, {{101, {}, "mat"}});
    }
    // Looked up again at each call through the current node, so no pointer outlives a node when a
    // test builds several behaviours. The result is not checked: use it with a node that was given
    // essence 101.
    EscMaterial* Material() const { return static_cast<EscMaterial*>(Node()->FindEssence(101, 0)); }
    // The material colour after each of `count` frames.
    std::vector<uint32_t> Colours(const MomPtr& b, int count) {
        std::vector<uint32_t> out;
        for (int i = 0; i < count; ++i) {
            // The step comes before the read, so element 0 is the colour at key time 0 and element
            // n the colour n frames later.
            Step(b.get());
            out.push_back(Material()->GetColor());
        }
        return out;
    }
    // A key with colour A and a length; every other field keeps the default of `ColorKey`, and
    // tests set what they need afterwards.
    static ColorKey Key(uint32_t a, float length = 10.0f) {
        ColorKey k;
        k.a = a;
        k.lengthMax = length;
        return k;
    }
};

// Both keys last 10 frames, so key 0 runs blue to red over frames 0 to 10 and key 1 red to blue
// over frames 10 to 20. Up to frame 20 looping makes no difference; the two modes part after it.
TEST_F(MomMaterialTest, TwoKeysEaseFromTheLastKeyThenOnAndHoldOrLoop) {
    const uint32_t redToBlueHalf = QmxLerpColor(kRed, kBlue, 0.5f);
    const uint32_t blueToRedHalf = QmxLerpColor(kBlue, kRed, 0.5f);
    for (int32_t loop : {0, 1}) {
        SCOPED_TRACE(loop);
        MaterialParams p;
        p.loop = loop;
        MomPtr b = MakeMaterial(p, {Key(kRed), Key(kBlue)});
        // Fatal on purpose: the colours below mean nothing if the construction was refused.
        ASSERT_FALSE(b->IsFailed());
        const std::vector<uint32_t> c = Colours(b, 32);
        EXPECT_EQ(c[0], kBlue) << "key 0 starts from the last key's colour";
        EXPECT_EQ(c[5], blueToRedHalf);
        EXPECT_EQ(c[10], kRed);
        EXPECT_EQ(c[15], QmxLerpColor(kRed, kBlue, 0.5f));
        EXPECT_EQ(c[15], redToBlueHalf);
        EXPECT_EQ(c[20], kBlue);
        if (loop == 0) {
            // Eleven frames after the end of key 1 the colour is still its own, so a finished
            // sequence neither restarts nor falls back to the essence's first colour.
            EXPECT_EQ(c[31], kBlue) << "the last key holds";
            EXPECT_TRUE(static_cast<MomMaterial*>(b.get())->HasEnded());
        } else {
            // The index is 26 and not 25 because the restart takes a frame of its own: frame 20
            // shows the end of key 1, frame 21 is key 0 at time 0, and half of its 10 frames have
            // passed at frame 26.
            EXPECT_EQ(c[26], blueToRedHalf) << "back to red from key time 0";
            EXPECT_FALSE(static_cast<MomMaterial*>(b.get())->HasEnded());
        }
    }
}

TEST_F(MomMaterialTest, EasingCurvesAndAZeroLengthKey) {
    // `at5` is the colour at frame 5, halfway through a 10-frame key. The zero-length case is the
    // exception and is compared at frame 0.
    struct Case {
        const char* what;
        int32_t easing;
        float length;
        uint32_t at5;
    };
    const uint32_t black = 0xFF000000u, white = 0xFFFFFFFFu;
    // Key 0 eases from black, the last key's colour, to white. Halfway, linear gives a factor of
    // 0.5 and power 2 gives 0.5 * 0.5 = 0.25; easing 0 stays on black until the key is over.
    const Case cases[] = {
        {"linear", 1, 10.0f, QmxLerpColor(black, white, 0.5f)},
        {"power 2", 4, 10.0f, QmxLerpColor(black, white, 0.25f)},
        {"none holds the previous colour", 0, 10.0f, black},
        {"zero length shows the key at once", 1, 0.0f, white},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The second key is there to supply the black start colour, since key 0 starts from the
        // last key.
        ColorKey k0 = Key(white, c.length), k1 = Key(black, 100.0f);
        k0.easing = c.easing, k0.exponent = 2.0f;
        MomPtr b = MakeMaterial({}, {k0, k1});
        const std::vector<uint32_t> colours = Colours(b, 6);
        // A zero-length key is over at once and the next key then fades away from it, so white can
        // be expected at frame 0 but no longer at frame 5.
        EXPECT_EQ(colours[c.length > 0.0f ? 5 : 0], c.at5);
    }
}

TEST_F(MomMaterialTest, ColourSources) {
    // Each channel of `a` is above the same channel of `b`, which lets the helper below take `b`
    // as the low and `a` as the high bound without sorting them.
    const uint32_t a = 0xC0F08040u, b = 0x40102030u;
    // Seeded channels: low + table byte mod (high - low + 1), channel offsets red 0 .. alpha 3.
    auto seeded = [&](int32_t seed) {
        // The order red, green, blue, alpha makes the loop index equal to the channel's offset
        // into the random table.
        const int shifts[4] = {16, 8, 0, 24};
        uint32_t out = 0;
        for (int k = 0; k < 4; ++k) {
            const int lo = int((b >> shifts[k]) & 0xFF), hi = int((a >> shifts[k]) & 0xFF);
            // The + 1 makes the high bound reachable and keeps the divisor above zero for equal
            // bounds. For blue the bounds are 0x30 and 0x40, so the table byte is taken modulo 17
            // and the result lies between 48 and 64.
            out |= uint32_t(lo + QmxTableByte(seed + k) % (hi - lo + 1)) << shifts[k];
        }
        return out;
    };
    struct Case {
        const char* what;
        int32_t source;
        bool swapped;
        uint32_t expected;
    };
    // The swapped case expects the same colour as the plain seeded one, which holds only if the
    // bounds are ordered per channel before the modulo. An unknown source falls back to opaque
    // white.
    const Case cases[] = {
        {"constant", 0, false, a},
        {"seeded by A", 1, false, seeded(0)},
        {"seeded with B above A orders the bounds", 1, true, seeded(0)},
        {"the material's own colour", 6, false, 0xFF123456u},
        {"unknown source", 9, false, 0xFFFFFFFFu},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // With a single key the last key is the key itself, so the ease starts from the colour it
        // ends on and frame 1 of 10 can be compared exactly.
        ColorKey k = Key(c.swapped ? b : a);
        k.b = c.swapped ? a : b;
        k.source = c.source;
        // The essence starts with a colour that is neither A, B nor white, so the own-colour case
        // cannot pass through one of the other sources.
        MomPtr behaviour = MakeMaterial({}, {k}, 0xFF123456u);
        EXPECT_EQ(Colours(behaviour, 2)[1], c.expected);
    }
}

TEST_F(MomMaterialTest, RandomSourcesDrawOnceOrEveryPeriodWithinTheirBounds) {
    // A fixed seed makes the draws repeatable; the assertions still test bounds and timing, not
    // particular colours.
    QmxSeedRandom(77);
    const uint32_t hi = 0xFFF0F0F0u, lo = 0xFF101010u;
    for (int32_t source : {3, 4}) {
        SCOPED_TRACE(source);
        ColorKey k = Key(hi);
        // With a period of 3 frames, source 4 may change colour at frames 3, 6 and 9 and must keep
        // it on the frames between.
        k.b = lo, k.source = source, k.periodMax = 3.0f;
        MomPtr b = MakeMaterial({}, {k});
        const std::vector<uint32_t> c = Colours(b, 12);
        int changes = 0;
        for (size_t i = 0; i < c.size(); ++i) {
            // Alpha is left out because both bounds have it at 0xFF.
            for (int shift : {0, 8, 16}) {
                const uint32_t ch = (c[i] >> shift) & 0xFF;
                EXPECT_GE(ch, 0x10u);
                EXPECT_LE(ch, 0xF0u);
            }
            if (i > 0 && c[i] != c[i - 1]) ++changes;
            if (i > 0 && i % 3 != 0) {
                EXPECT_EQ(c[i], c[i - 1]) << "frame " << i;
            }
        }
        if (source == 3) {
            EXPECT_EQ(changes, 0) << "drawn once per key";
        }
        else EXPECT_GE(changes, 2) << "drawn again every period";
    }
}

TEST_F(MomMaterialTest, WavingSourceCyclesOverItsPeriod) {
    const uint32_t white = 0xFFFFFFFFu, black = 0xFF000000u;
    ColorKey k = Key(white);
    // A period of 4 frames puts frame n at n quarter turns, so both extremes of the wave fall on
    // whole frames and can be compared exactly.
    k.b = black, k.source = 5, k.periodMax = 4.0f;
    MomPtr b = MakeMaterial({}, {k});
    const std::vector<uint32_t> c = Colours(b, 5);
    EXPECT_EQ(c[0], QmxWaveColor(black, white, 0));
    EXPECT_EQ(c[1], white) << "a quarter turn reaches A";
    EXPECT_EQ(c[3], black) << "three quarters reach B";
    // Frame 4 is one full period, so it must equal frame 0.
    EXPECT_EQ(c[4], c[0]) << "the wave time wraps at the period";
}

TEST_F(MomMaterialTest, PlayAheadHoldTimeAndTimeScale) {
    MaterialParams ahead;
    ahead.startOffset = 15.0f;
    MomPtr b = MakeMaterial(ahead, {Key(kRed), Key(kBlue)});
    // Read before any step, which shows that the play-ahead happens during construction. Of the 15
    // frames, key 0 uses 10 and key 1 is left at 5 of 10.
    EXPECT_EQ(static_cast<MomMaterial*>(b.get())->GetKeyIndex(), 1);
    EXPECT_EQ(Colours(b, 1)[0], QmxLerpColor(kRed, kBlue, 0.5f)) << "15 frames in: halfway into key 1";

    MaterialParams hold;
    hold.holdTime = 5.0f;
    MomPtr held = MakeMaterial(hold, {Key(kRed), Key(kBlue)});
    const std::vector<uint32_t> c = Colours(held, 20);
    // The clock gains 1 a frame and still advances at 5; it stops at 6, the first value beyond the
    // hold time. The remaining frames repeat the same colour, which is why frames 7 and 19 agree.
    EXPECT_FLOAT_EQ(static_cast<MomMaterial*>(held.get())->GetKeyTime(), 6.0f) << "the key clock stops past the hold";
    EXPECT_EQ(c[19], c[7]);

    // A time scale of 0 cannot play ahead: the construction returns at key 0.
    MomPtr again = MakeMaterial(ahead, {Key(kRed), Key(kBlue)});
    // The scale has to be set before the next construction, since that is when the play-ahead
    // runs. `again` provides the node and the data with an offset of 15; the behaviour under test
    // is the second one made from them.
    Node()->SetTimeScale(0.0f);
    MomPtr still = Make(0);
    ASSERT_NE(still, nullptr);
    EXPECT_EQ(static_cast<MomMaterial*>(still.get())->GetKeyIndex(), 0);
    EXPECT_FLOAT_EQ(static_cast<MomMaterial*>(still.get())->GetKeyTime(), 0.0f);
}

TEST_F(MomMaterialTest, BlendModesCombinedNodeAndChannelMask) {
    // `keyBlend` mixes the key with the node's colour, while `combine` and `otherMode` mix the
    // result with the node found through `otherId`.
    struct Case {
        const char* what;
        int32_t keyBlend;
        int32_t combine;
        int32_t otherMode;
        uint32_t mask;
        uint32_t expected;
    };
    // Material 0xFF102030, key 0x80010101.
    const Case cases[] = {
        {"key colour", 0, 0, 0, 0xF, 0x80010101u},
        {"added to the node colour", 1, 0, 0, 0xF, 0xFF112131u},
        {"combined with the node itself by adding", 0, 1, 1, 0xF, 0xFF112131u},
        {"alpha only", 0, 0, 0, 8, 0x80102030u},
        {"red and blue", 0, 0, 0, 5, 0xFF012001u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MaterialParams p;
        // `otherId` is set in every case, so the rows with `combine` 0 also show that it is
        // ignored then.
        p.combine = c.combine, p.otherId = 2, p.otherMode = c.otherMode, p.mask = c.mask;
        ColorKey k = Key(0x80010101u);
        k.blend = c.keyBlend;
        MomPtr b = MakeMaterial(p, {k}, 0xFF102030u);
        EXPECT_EQ(Colours(b, 1)[0], c.expected);
    }
}

// Output 0 writes the material and the translucent word, output 10 the material and the shared
// colour, and output 3 none of them.
TEST_F(MomMaterialTest, OutputsTranslucentWordSharedColourOrNothing) {
    for (int32_t output : {0, 10, 3}) {
        for (uint32_t key : {0x80FFFFFFu, 0xFFFFFFFFu}) {
            SCOPED_TRACE(std::to_string(output) + " " + std::to_string(key));
            MaterialParams p;
            p.output = output;
            MomPtr b = MakeMaterial(p, {Key(key)}, 0xFF000000u);
            // Marker values no case would write, set after construction and before the step, so an
            // untouched output can be told from a written one.
            Node()->SetTranslucentWord(7);
            g_QmxEnv->SetSharedColor(0x01020304u);
            Step(b.get());
            EXPECT_EQ(Material()->GetColor(), output == 3 ? 0xFF000000u : key);
            // For output 0 an opaque key must write 0, not merely leave the word alone: the marker
            // 7 has to be gone. Alpha 0x80 gives 1, alpha 0xFF gives 0.
            const int32_t translucent = output == 0 ? (key >> 24 < 255 ? 1 : 0) : 7;
            EXPECT_EQ(Node()->GetTranslucentWord(), translucent);
            EXPECT_EQ(g_QmxEnv->GetSharedColor(), output == 10 ? key : 0x01020304u);
        }
    }
}

// A refused construction still yields an object, marked as failed, so the pointers can be used
// without a null check. No step is needed to find the error.
TEST_F(MomMaterialTest, RefusesMissingKeysAndMaterial) {
    MomPtr none = MakeMaterial({}, {Key(kRed)}, 0xFFFFFFFFu, 0);
    EXPECT_TRUE(none->IsFailed());
    EXPECT_NE(Logged().find("key count"), std::string::npos) << Logged();
    MomPtr negative = MakeMaterial({}, {Key(kRed)}, 0xFFFFFFFFu, -3);
    EXPECT_TRUE(negative->IsFailed());
    MomPtr tooMany = MakeMaterial({}, {Key(kRed)}, 0xFFFFFFFFu, 1000);
    EXPECT_TRUE(tooMany->IsFailed()) << "the key array would run past the data";
    std::vector<testsupport::MomBlock> blocks = looktest::MaterialBlocks("m", {}, {Key(kRed)});
    // The same valid key data, but the node gets no essence, so the missing material alone causes
    // the failure.
    MomPtr noMaterial = MakeAlone(MomMaterial::kTypeId, "m", blocks);
    EXPECT_TRUE(noMaterial->IsFailed());
}

class MomMaterialInterlockedTest : public MomMaterialTest {
protected:
    // White at 0 and black at 100 turn the measured quantity into a blend factor of value / 100.
    // The essence starts green, a colour this grey gradient cannot produce, so an untouched
    // material is recognisable.
    MomPtr MakeGradient(int32_t input, int32_t light = 0) {
        std::vector<testsupport::MomBlock> blocks =
            looktest::InterlockedBlocks("g", input, {{0xFFFFFFFFu, 0.0f}, {0xFF000000u, 100.0f}}, 0, light);
        blocks.push_back(looktest::MaterialEssenceBlock(0xFF00FF00u));
        return MakeAlone(MomMaterialInterlocked::kTypeId, "g", blocks, {{101, {}, "mat"}});
    }
    // Translation sits in row 3 of the matrix and the axes stay those of the identity.
    static QmxMatrix At(float x, float y, float z) {
        QmxMatrix m = MomIdentity();
        m.m[3][0] = x, m.m[3][1] = y, m.m[3][2] = z;
        return m;
    }
};

TEST_F(MomMaterialInterlockedTest, GradientAtBetweenAndBeyondItsPoints) {
    const uint32_t grey = QmxLerpColor(0xFFFFFFFFu, 0xFF000000u, 0.5f);
    // The camera stands at the origin and looks along +Z, so a node at (0, 0, d) is at distance d.
    PlaceCamera({0, 0, 0, 1}, {0, 0, 1, 1});
    struct Case {
        float distance;
        uint32_t expected;
    };
    const Case cases[] = {{0.0f, 0xFFFFFFFFu}, {50.0f, grey}, {100.0f, 0xFF000000u},
                          {150.0f, 0xFF000000u}};
    // One behaviour serves all distances: the colour must follow the current position and not
    // depend on earlier frames.
    MomPtr b = MakeGradient(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.distance);
        Step(b.get(), At(0, 0, c.distance));
        EXPECT_EQ(Material()->GetColor(), c.expected);
    }
    // Three points, two of them at one position: the colour before the step.
    std::vector<testsupport::MomBlock> blocks =
        looktest::InterlockedBlocks("g", 2, {{0xFF000000u, 0.0f}, {0xFF0000FFu, 10.0f}, {0xFFFF0000u, 10.0f}});
    blocks.push_back(looktest::MaterialEssenceBlock(0));
    MomPtr steps = MakeAlone(MomMaterialInterlocked::kTypeId, "g", blocks, {{101, {}, "mat"}});
    // `Lookup` is called directly with a value, so neither a step nor the chosen input plays a
    // part here. Below the first position the first colour is returned, without extrapolation.
    auto* g = static_cast<MomMaterialInterlocked*>(steps.get());
    EXPECT_EQ(g->Lookup(5.0f), QmxLerpColor(0xFF000000u, 0xFF0000FFu, 0.5f));
    EXPECT_EQ(g->Lookup(10.0f), 0xFFFF0000u) << "at the last position: the last colour";
    EXPECT_EQ(g->Lookup(-1.0f), 0xFF000000u);
}

TEST_F(MomMaterialInterlockedTest, EachInputMeasuresItsQuantity) {
    PlaceCamera({0, 0, 0, 1}, {0, 0, 1, 1});
    // Light 1 is the one every gradient below names; the light-distance case measures 80 - 20 = 60
    // from it, and the other inputs ignore it.
    g_QmxEnv->GetLight(1)->position = {0, 0, 80, 1};
    const uint32_t white = 0xFFFFFFFFu, black = 0xFF000000u;
    auto at = [](float t) { return QmxLerpColor(0xFFFFFFFFu, 0xFF000000u, t); };
    struct Case {
        const char* what;
        int32_t input;
        QmxMatrix world;
        uint32_t expected;
    };
    QmxMatrix turned = At(0, 0, 10);
    // Row 2 is the local Z axis. The node itself stays straight ahead of the camera, so the angle
    // comes from its orientation and not from its place.
    turned.m[2][0] = 1.0f, turned.m[2][2] = 0.0f;  // local Z along +X: 90 degrees to the view line
    // Lengths and angles share the 0 to 100 scale, angles being in degrees: (30, 0, 40) is 50 away
    // and gives 0.5, 45 degrees give 0.45, 90 degrees give 0.9. World z 200 lies past the last
    // point and stays black.
    const Case cases[] = {
        {"camera distance", 0, At(30, 0, 40), at(0.5f)},
        {"camera angle 45 degrees", 1, At(10, 0, 10), at(0.45f)},
        {"world x", 2, At(25, 1, 2), at(0.25f)},
        {"world y", 3, At(1, 75, 2), at(0.75f)},
        {"world z", 4, At(1, 2, 200), black},
        {"parameter 0 (0 until set)", 5, At(60, 0, 0), white},
        {"local Z against the view line", 6, turned, at(0.9f)},
        {"light distance", 7, At(0, 0, 20), at(0.6f)},
        {"unknown input measures 0", 9, At(60, 60, 60), white},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MomPtr b = MakeGradient(c.input, 1);
        Step(b.get(), c.world);
        const uint32_t got = Material()->GetColor();
        // The gradient is grey, so one colour channel stands for all three. The margin of 2
        // absorbs rounding in the measured distances and angles.
        EXPECT_NEAR(double(got & 0xFF), double(c.expected & 0xFF), 2.0);
        EXPECT_EQ(got >> 24, 0xFFu);
    }
    MomPtr param = MakeGradient(5);
    // `SetParamFloat` returns 0 when the index is accepted and 1 when it is not. The value 20 then
    // reads the gradient at 20 / 100.
    EXPECT_EQ(param->SetParamFloat(0, 20.0f), 0);
    EXPECT_EQ(param->SetParamFloat(1, 20.0f), 1) << "one parameter only";
    Step(param.get());
    EXPECT_EQ(Material()->GetColor(), at(0.2f));
}

TEST_F(MomMaterialInterlockedTest, NothingHappensWithoutItsLightOrWithoutPoints) {
    MomPtr b = MakeGradient(7, 9);
    // Light 0 is given a valid position to show that it does not stand in for the missing light 9.
    g_QmxEnv->GetLight(0)->position = {0, 0, 0, 1};
    Step(b.get());
    EXPECT_EQ(Material()->GetColor(), 0xFF00FF00u) << "no light 9";
    std::vector<testsupport::MomBlock> blocks = looktest::InterlockedBlocks("g", 2, {});
    blocks.push_back(looktest::MaterialEssenceBlock(0));
    // An empty gradient is refused at construction, whereas a missing light merely leaves the
    // colour as it was at the step.
    MomPtr empty = MakeAlone(MomMaterialInterlocked::kTypeId, "g", blocks, {{101, {}, "mat"}});
    EXPECT_TRUE(empty->IsFailed());
    EXPECT_NE(Logged().find("point count"), std::string::npos);
}

}  // namespace
