// The keyed 3D particle emitter: seeded random values and their offsets, colour, size, channel,
// speed and drift keys, texture cells, emission along the node's path and between part points,
// the depth sort, dead particles drawn once more, end limits through the emission switch, point
// sprites with companions, per-frame draw buffers and the failures.
#include <cmath>
#include <vector>

#include "keyed_emitter_fixture.h"
#include "effect/core/qmx_env.h"
#include "effect/core/qmx_material.h"
#include "effect/core/qmx_math.h"
#include "effect/core/qmx_random.h"

namespace {

using keyedtest::Channel;
using keyedtest::Keyed3DInfo;
using keyedtest::KeyLists;
using keyedtest::Vec;

class Particle2Test : public keyedtest::KeyedEmitterTest {};

QmxMakeParams KeyedParams(int32_t sibling, float birthTime) {
    return QmxMakeParams{-1, birthTime, -1.0f, 1, sibling, 0, 0, 0};
}

struct KeyedDrawn {
    float x, y, z, w, h;
    int32_t angle;
    bool operator==(const KeyedDrawn&) const = default;
};

std::vector<KeyedDrawn> KeyedStartsOf(const QdtKeyedEmitter* node) {
    std::vector<KeyedDrawn> out;
    for (const _qdtParticle2Item* p = node->GetLiveHead(); p != nullptr; p = p->next)
        out.push_back({p->startOffset.x, p->startOffset.y, p->startOffset.z, p->baseHalfWidth, p->baseHalfHeight,
                       p->angle});
    return out;
}

TEST_F(Particle2Test, SeededModesRepeatTheirParticles) {
    struct Case {
        const char* what;
        int32_t mode;
        QmxMakeParams a, b;
        bool same;
    };
    const Case cases[] = {
        {"mode 1, same sibling number", 1, KeyedParams(2, 0.0f), KeyedParams(2, 9.0f), true},
        {"mode 1, other sibling number", 1, KeyedParams(2, 0.0f), KeyedParams(3, 0.0f), false},
        {"mode 2, same birth time", 2, KeyedParams(0, 4.5f), KeyedParams(5, 4.2f), true},
        {"mode 2, other birth time", 2, KeyedParams(0, 4.0f), KeyedParams(0, 6.0f), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        _qdtParticle2Info info = Keyed3DInfo();
        info.randomMode = c.mode;
        info.emissionShape = 0;
        info.shape1 = 5.0f, info.shape2 = 1.0f;
        info.widthStart = 0.5f;
        info.angleStart = 0, info.angleEnd = 30000;
        info.burstCount = 3;
        info.maximumParticles = 9;
        QdtParticle2* a = Make3D(info, {}, {}, &c.a);
        QdtParticle2* b = Make3D(info, {}, {}, &c.b);
        for (int frame = 0; frame < 3; ++frame) a->Update(nullptr), b->Update(nullptr);
        const std::vector<KeyedDrawn> fromA = KeyedStartsOf(a), fromB = KeyedStartsOf(b);
        ASSERT_EQ(fromA.size(), 9u);
        EXPECT_EQ(fromA == fromB, c.same);
        // Every burst repeats the pattern: the list holds bursts newest first, three each.
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(fromA[i], fromA[i + 3]);
            EXPECT_EQ(fromA[i], fromA[i + 6]);
        }
        EXPECT_NE(fromA[0], fromA[1]) << "particles of one burst differ";
    }
}

TEST_F(Particle2Test, SeedOffsetsPerValue) {
    _qdtParticle2Info info = Keyed3DInfo();
    info.randomMode = 1;
    info.emissionShape = 2;
    info.shape1 = 4.0f, info.shape2 = 6.0f, info.shape3 = 8.0f;
    info.width = 10.0f, info.widthStart = 2.0f;
    info.height = 12.0f, info.heightStart = 4.0f;
    info.angleStart = 100, info.angleEnd = 20000;
    info.spinStart = -50, info.spinEnd = 50;
    info.burstCount = 2;
    info.endMode = 1, info.endLimit = 2.0f;
    const QmxMakeParams params = KeyedParams(3, 0.0f);
    QdtParticle2* node = Make3D(info, {}, {}, &params);
    m_LastRecord->anchorArgument = 10;  // read at every update: the seed base becomes 13
    EXPECT_EQ(node->SeedBase(), 13);
    node->Update(nullptr);
    const auto live = Live(node);
    ASSERT_EQ(live.size(), 2u);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const _qdtParticle2Item& p = *live[1 - i];  // the list is newest first
        const int32_t s = 13 + i;
        EXPECT_FLOAT_EQ(p.baseHalfWidth, QmxTableRandRange(s + 5, 1.0f, 5.0f));
        EXPECT_FLOAT_EQ(p.baseHalfHeight, QmxTableRandRange(s + 6, 2.0f, 6.0f));
        EXPECT_FLOAT_EQ(p.startOffset.x, QmxTableRandRange(s + 7, 0.0f, 4.0f) - 2.0f);
        EXPECT_FLOAT_EQ(p.startOffset.y, QmxTableRandRange(s + 8, 0.0f, 6.0f) - 3.0f);
        EXPECT_FLOAT_EQ(p.startOffset.z, QmxTableRandRange(s + 9, 0.0f, 8.0f) - 4.0f);
        EXPECT_EQ(p.angle, int32_t(QmxTableRandRange(s + 18, 100.0f, 20000.0f)));
        EXPECT_EQ(p.spin, int32_t(QmxTableRandRange(s + 19, -50.0f, 50.0f)));
    }
    // Any other random mode makes every random value 0.
    info.randomMode = 3;
    QdtParticle2* zero = Make3D(info);
    zero->Update(nullptr);
    for (const _qdtParticle2Item* p : Live(zero)) {
        EXPECT_FLOAT_EQ(p->baseHalfWidth, 0.0f);
        EXPECT_FLOAT_EQ(p->startOffset.x, -2.0f);
        EXPECT_EQ(p->angle, 0);
    }
}

// Colours of the one particle of an emitter, frame by frame from its emission.
std::vector<uint32_t> KeyedColoursOver(QdtParticle2* node, int frames) {
    std::vector<uint32_t> out;
    for (int f = 0; f < frames; ++f) {
        node->Update(nullptr);
        const auto* p = node->GetLiveHead();
        out.push_back(p != nullptr ? p->colour : 0u);
    }
    return out;
}

TEST_F(Particle2Test, ColourKeysFadeHoldLoopAndBlend) {
    const uint32_t red = 0xFFFF0000u, blue = 0xFF0000FFu;
    const _qdtParticle2ColorKey first{0, red, 0, 0, 10.0f, 0.0f, 0.0f};
    const _qdtParticle2ColorKey fade{0, blue, 0, 1, 10.0f, 0.0f, 0.0f};
    struct Case {
        const char* what;
        int32_t loop;
        int32_t blendMode;
        uint32_t material;
        uint32_t at15, at25, at31;  // colour times 15, 25, 31 (frame f sees colour time f)
    };
    const Case cases[] = {
        {"held after the last key", 0, 0, 0xFFFFFFFFu, QmxLerpColor(red, blue, 0.5f), blue, blue},
        {"looping back to key 0", 1, 0, 0xFFFFFFFFu, QmxLerpColor(red, blue, 0.5f), red, QmxLerpColor(red, blue, 0.1f)},
        {"multiplied by the material colour", 0, 4, 0x80FFFFFFu, QmxBlendColor(0x80FFFFFFu, QmxLerpColor(red, blue, 0.5f), 4),
         QmxBlendColor(0x80FFFFFFu, blue, 4), QmxBlendColor(0x80FFFFFFu, blue, 4)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        _qdtParticle2Info info = Keyed3DInfo();
        info.endMode = 1, info.endLimit = 1.0f;
        info.deathLimit = 100.0f;
        info.colourKeysLoop = c.loop;
        info.colourBlendMode = c.blendMode;
        nodetest::NodeOptions o;
        o.colour = c.material;
        KeyLists l;
        l.colours = {first, fade};
        const std::vector<uint32_t> colours = KeyedColoursOver(Make3D(info, l, o), 32);
        EXPECT_EQ(colours[0], QmxBlendColor(c.material, red, c.blendMode)) << "key 0 does not blend";
        EXPECT_EQ(colours[15], c.at15);
        EXPECT_EQ(colours[25], c.at25);
        EXPECT_EQ(colours[31], c.at31);
    }
}

TEST_F(Particle2Test, RandomOnEntryAndWaveColourKeys) {
    _qdtParticle2Info info = Keyed3DInfo();
    info.endMode = 1, info.endLimit = 1.0f;
    info.deathLimit = 100.0f;
    info.colourKeysLoop = 1;
    KeyLists l;
    // Random between black and white, chosen on entering each key of 5 frames.
    l.colours = {{1, 0xFF000000u, 0xFFFFFFFFu, 0, 5.0f, 0, 0}, {1, 0xFF000000u, 0xFFFFFFFFu, 0, 5.0f, 0, 0}};
    const std::vector<uint32_t> random = KeyedColoursOver(Make3D(info, l), 30);
    int changes = 0;
    for (size_t f = 1; f < random.size(); ++f) {
        EXPECT_EQ(random[f] >> 24, 0xFFu);
        if (random[f] != random[f - 1]) {
            ++changes;
            EXPECT_EQ(f % 5, 0u) << "a new colour only where a key is entered, frame " << f;
        }
    }
    EXPECT_GE(changes, 4);

    // A wave between A and B over 40 frames; a period of 0 keeps the phase alone.
    struct Case {
        float period, phase;
    };
    for (const Case& c : {Case{40.0f, 0.0f}, Case{0.0f, 90.0f}, Case{-3.0f, 180.0f}}) {
        SCOPED_TRACE(c.period);
        l.colours = {{4, 0xFFFF0000u, 0xFF00FF00u, 0, 1000.0f, c.period, c.phase}};
        const std::vector<uint32_t> wave = KeyedColoursOver(Make3D(info, l), 12);
        for (int f : {0, 9, 11}) {
            const float t = f == 0 ? 1.0f : float(f);  // emitted at colour time 1
            float degrees = c.phase + (c.period > 1e-7f ? std::fmod(t, c.period) / c.period * 360.0f : 0.0f);
            EXPECT_EQ(wave[f], QmxWaveColor(0xFF00FF00u, 0xFFFF0000u, int32_t(degrees * 182.04445f))) << f;
        }
    }
}

TEST_F(Particle2Test, SizeKeysScaleTheParticle) {
    _qdtParticle2Info info = Keyed3DInfo();
    info.endMode = 1, info.endLimit = 1.0f;
    info.deathLimit = 100.0f;
    KeyLists l;
    // From the last key's factors (3, 2) to key 0's (1, 1) over 10 frames, then on to (3, 2).
    l.sizes = {{0, 1.0f, 1.0f, 0, 0, 10.0f, 0, 0}, {0, 3.0f, 2.0f, 0, 0, 10.0f, 0, 0}};
    QdtParticle2* node = Make3D(info, l);
    std::vector<float> widths, heights;
    for (int f = 0; f < 30; ++f) {
        node->Update(nullptr);
        node->Draw(nullptr, nullptr, 1);
        widths.push_back(node->GetQuads()[0].width);
        heights.push_back(node->GetQuads()[0].height);
    }
    EXPECT_FLOAT_EQ(widths[0], 6.0f) << "starts with the last key's factors";
    EXPECT_FLOAT_EQ(heights[0], 4.0f);
    EXPECT_FLOAT_EQ(widths[5], 2.0f * QmxLerp(3.0f, 1.0f, 0.5f));
    EXPECT_FLOAT_EQ(widths[10], 2.0f) << "key 0 reached";
    EXPECT_FLOAT_EQ(widths[15], 2.0f * QmxLerp(1.0f, 3.0f, 0.5f));
    EXPECT_FLOAT_EQ(widths[29], 6.0f) << "the last key held";
    EXPECT_FLOAT_EQ(heights[29], 4.0f);

    // A wave key between A 2 and B 0 over 20 frames: factor 1 + sin.
    l.sizes = {{4, 2.0f, 2.0f, 0.0f, 0.0f, 100.0f, 20.0f, 0.0f}};
    QdtParticle2* wave = Make3D(info, l);
    std::vector<float> factors;
    for (int f = 0; f < 16; ++f) {
        wave->Update(nullptr);
        factors.push_back(wave->GetLiveHead()->halfWidth);
    }
    EXPECT_NEAR(factors[5], 2.0f, 1e-3) << "size time 5: a quarter turn";
    EXPECT_NEAR(factors[15], 0.0f, 1e-3) << "size time 15: three quarters";
}

TEST_F(Particle2Test, ChannelModesMoveTheParticle) {
    struct Case {
        const char* what;
        _qdtParticle2Channel channel;
        float x[4];  // position x after the updates 2 to 5
    };
    const float s = 4.0f;
    const auto sine = [s](float age, float phase) { return s * QmxSinAngle(int32_t((phase + 18.0f * age) * 182.04445f)); };
    const Case cases[] = {
        {"constant velocity", Channel(0, Vec(1, 0, 0)), {1, 2, 3, 4}},
        {"constant from age 3", Channel(0, Vec(1, 0, 0), 3.0f), {0, 0, 1, 2}},
        {"growing velocity", Channel(1, Vec(1, 0, 0)), {1, 3, 6, 10}},
        {"sine wave, period 20", Channel(3, Vec(s, 0, 0), 0.0f, 0, 20.0f), {sine(1, 0), sine(2, 0), sine(3, 0), sine(4, 0)}},
        {"sine wave without a period: the phase alone", Channel(3, Vec(s, 0, 0), 0.0f, 0, 0.0f), {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        _qdtParticle2Info info = Keyed3DInfo();
        info.endMode = 1, info.endLimit = 1.0f;
        KeyLists l;
        l.channels = {c.channel};
        QdtParticle2* node = Make3D(info, l);
        node->Update(nullptr);
        for (int f = 0; f < 4; ++f) {
            node->Update(nullptr);
            EXPECT_NEAR(node->GetLiveHead()->position.x, c.x[f], 1e-4) << f;
        }
    }
}

TEST_F(Particle2Test, RadialChannelsAndWavePhasesFromTheSeed) {
    _qdtParticle2Info info = Keyed3DInfo();
    info.randomMode = 1;
    info.emissionShape = 0;
    info.shape1 = info.shape2 = 5.0f;
    info.endMode = 1, info.endLimit = 1.0f;
    KeyLists l;
    l.channels = {Channel(2, Vec(2, 0, 0)), Channel(3, Vec(0, 3, 3), 0.0f, 2, 1000.0f)};
    QdtParticle2* node = Make3D(info, l);
    node->Update(nullptr);
    node->Update(nullptr);
    const _qdtParticle2Item& p = *node->GetLiveHead();
    // Radial: out along the start offset by 2 per frame.
    const QmxVector out = qmx::Scale(p.startOffset, 2.0f / 5.0f);
    // Wave channel 1 (k = 1): three phases from s+16, s+17, s+18 at age 1 of a long period.
    const float py = QmxTableRandRange(16 + 1, 0.0f, 360.0f), pz = QmxTableRandRange(17 + 1, 0.0f, 360.0f);
    const auto wave = [](float phase) { return 3.0f * QmxSinAngle(int32_t((phase + 0.36f) * 182.04445f)); };
    EXPECT_NEAR(p.position.x, p.startOffset.x + out.x, 1e-4);
    EXPECT_NEAR(p.position.y, p.startOffset.y + out.y + wave(py), 1e-3);
    EXPECT_NEAR(p.position.z, p.startOffset.z + out.z + wave(pz), 1e-3);
}

TEST_F(Particle2Test, SpeedKeysScaleTheMotion) {
    struct Case {
        const char* what;
        std::vector<_qdtParticle2SpeedKey> keys;
        int32_t loop;
        float after40;
    };
    const Case cases[] = {
        {"fading to 0 over the first 30 frames", {{1, 0}, {0, 30}}, 0, 15.5f},
        {"no keys: factor 1", {}, 0, 40.0f},
        {"one key: its factor", {{0.5f, 0}}, 0, 20.0f},
        {"looping keys of no duration: reached at once", {{1, 0}, {0, 0}}, 1, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        _qdtParticle2Info info = Keyed3DInfo();
        info.endMode = 1, info.endLimit = 1.0f;
        info.deathLimit = 100.0f;
        info.speedKeysLoop = c.loop;
        KeyLists l;
        l.channels = {Channel(0, Vec(1, 0, 0))};
        l.speeds = c.keys;
        QdtParticle2* node = Make3D(info, l);
        for (int f = 0; f < 41; ++f) node->Update(nullptr);
        EXPECT_NEAR(node->GetLiveHead()->position.x, c.after40, 1e-3);
    }
}

TEST_F(Particle2Test, DriftPathWithPausingKeys) {
    _qdtParticle2Info info = Keyed3DInfo();
    info.endMode = 1, info.endLimit = 1.0f;
    KeyLists l;
    l.paths = {{Vec(1, 0, 0), Vec(1, 0, 0), 5.0f, 0}, {Vec(7, 7, 7), Vec(9, 9, 9), 5.0f, 1}};
    QdtParticle2* node = Make3D(info, l);
    std::vector<float> x;
    for (int f = 0; f < 11; ++f) {
        node->Update(nullptr);
        x.push_back(node->GetLiveHead()->position.x);
    }
    // Emitted in update 1; the pausing key drifts nothing for updates 2 to 6, then key 0 blends
    // in from the pause's drift of 0: 0.2, 0.4, 0.6, 0.8, 1.
    EXPECT_FLOAT_EQ(x[5], 0.0f);
    EXPECT_NEAR(x[8], 0.2f + 0.4f + 0.6f, 1e-5);
    EXPECT_NEAR(x[10], 3.0f, 1e-5);
    EXPECT_FLOAT_EQ(node->GetLiveHead()->position.y, 0.0f);

    // One key: its value every frame.
    l.paths = {{Vec(0, 2, 0), Vec(0, 2, 0), 1.0f, 0}};
    QdtParticle2* steady = Make3D(info, l);
    for (int f = 0; f < 4; ++f) steady->Update(nullptr);
    EXPECT_FLOAT_EQ(steady->GetLiveHead()->position.y, 6.0f);
}

TEST_F(Particle2Test, TextureCells) {
    _qdtParticle2Info info = Keyed3DInfo();
    info.cellColumns = 4, info.cellRows = 0;
    info.lastCell = -1, info.framesPerCell = -1.0f;
    info.deathLimit = 60.0f;
    info.deathMode = 0;  // the limit still spreads the cells
    info.endMode = 1, info.endLimit = 1.0f;
    QdtParticle2* node = Make3D(info);
    EXPECT_EQ(node->GetLastCell(), 15);
    EXPECT_FLOAT_EQ(node->GetFramesPerCell(), 4.0f);
    std::vector<int32_t> cells;
    for (int f = 0; f < 70; ++f) {
        node->Update(nullptr);
        cells.push_back(node->GetLiveHead()->cell);
    }
    // Frame f sees cell time f (emitted at 1): a new cell every 4 frames.
    EXPECT_EQ(cells[3], 0);
    EXPECT_EQ(cells[4], 1);
    EXPECT_EQ(cells[24], 6);
    EXPECT_EQ(cells[60], 15);
    EXPECT_EQ(cells[69], 15) << "the last cell held";
    node = Make3D(info);
    for (int f = 0; f < 25; ++f) node->Update(nullptr);
    const _qdtParticle2Item* p = node->GetLiveHead();
    EXPECT_EQ(p->cell, 6);
    EXPECT_FLOAT_EQ(p->uLeft, 0.5f);
    EXPECT_FLOAT_EQ(p->vTop, 0.25f);
    EXPECT_FLOAT_EQ(p->uRight, 0.75f);
    EXPECT_FLOAT_EQ(p->vBottom, 0.5f);

    info.cellsLoop = 1;
    node = Make3D(info);
    for (int f = 0; f < 65; ++f) node->Update(nullptr);
    EXPECT_EQ(node->GetLiveHead()->cell, 0) << "looping cells wrap";

    // Mode 10: random other cells; a particle at cell 0 stays there.
    info.cellMode = 10;
    info.endLimit = 12.0f, info.burstCount = 12, info.maximumParticles = 12;
    node = Make3D(info);
    node->Update(nullptr);
    std::vector<int32_t> before;
    for (const auto* q : Live(node)) before.push_back(q->cell);
    int moved = 0;
    for (int step = 0; step < 5; ++step) {
        for (int f = 0; f < 4; ++f) node->Update(nullptr);
        const auto live = Live(node);
        for (size_t i = 0; i < live.size(); ++i) {
            if (before[i] == 0) {
                EXPECT_EQ(live[i]->cell, 0);
            } else {
                EXPECT_NE(live[i]->cell, before[i]);
                ++moved;
            }
            EXPECT_LE(live[i]->cell, 15);
            before[i] = live[i]->cell;
        }
    }
    EXPECT_GT(moved, 0);
}

TEST_F(Particle2Test, AlongThePathBurstsScaleWithDistanceAndBulge) {
    _qdtParticle2Info info = Keyed3DInfo();
    info.emissionShape = 6;
    info.pathStep = 10.0f;
    info.burstCount = 4;
    info.maximumParticles = 40;
    QdtRoot* parent = MakeParent();
    QdtParticle2* node = Make3D(info, {}, {}, nullptr, parent);
    node->Update(nullptr);
    ASSERT_EQ(Live(node).size(), 1u) << "the first point gives one particle";
    MoveTo(parent, 25, 0, 0);
    node->Update(nullptr);
    auto live = Live(node);
    ASSERT_EQ(live.size(), 11u) << "25 units at a step of 10: 2.5 bursts of 4";
    for (int i = 0; i < 10; ++i) EXPECT_NEAR(live[9 - i]->startOffset.x, 2.5f * float(i + 1), 1e-4);
    MoveTo(parent, 30, 0, 0);
    node->Update(nullptr);
    EXPECT_EQ(Live(node).size(), 11u) << "less than a step: no burst";

    // The bulge: the previous segment's direction times S3 x the new segment's length.
    info.burstCount = 2;
    info.shape3 = 1.0f;
    QdtRoot* turning = MakeParent();
    QdtParticle2* bulging = Make3D(info, {}, {}, nullptr, turning);
    bulging->Update(nullptr);
    MoveTo(turning, 10, 0, 0);
    bulging->Update(nullptr);
    MoveTo(turning, 10, 10, 0);
    bulging->Update(nullptr);
    live = Live(bulging);
    ASSERT_EQ(live.size(), 5u);
    EXPECT_NEAR(live[1]->startOffset.x, 12.5f, 1e-4);
    EXPECT_NEAR(live[1]->startOffset.y, 5.0f, 1e-4);
    EXPECT_NEAR(live[0]->startOffset.x, 10.0f, 1e-4);
    EXPECT_NEAR(live[0]->startOffset.y, 10.0f, 1e-4);
    bulging->Draw(nullptr, nullptr, 1);
    EXPECT_FLOAT_EQ(bulging->GetQuads()[0].y, 10.0f) << "world-space positions, drawn without the world matrix";
}

TEST_F(Particle2Test, BetweenPartPointsByPair) {
    _qdtParticle2Info info = Keyed3DInfo();
    info.emissionShape = 7;
    info.burstCount = 4;
    KeyLists l;
    l.pairs = {{0, Vec(0, 0, 0), -1, Vec(10, 0, 0), 0.0f}, {0, Vec(0, 5, 0), -1, Vec(0, 5, 10), 0.0f}};
    QdtParticle2* node = Make3D(info, l);
    node->Update(nullptr);
    const auto live = Live(node);
    ASSERT_EQ(live.size(), 4u);
    for (size_t k = 0; k < 4; ++k) {
        const _qdtParticle2Item& p = *live[3 - k];
        SCOPED_TRACE(k);
        EXPECT_EQ(p.pair, int32_t(k % 2));
        if (k % 2 == 0) {
            EXPECT_GE(p.startOffset.x, 0.0f);
            EXPECT_LE(p.startOffset.x, 10.0f);
            EXPECT_FLOAT_EQ(p.startOffset.y, 0.0f);
        } else {
            EXPECT_FLOAT_EQ(p.startOffset.y, 5.0f);
            EXPECT_GE(p.startOffset.z, 0.0f);
            EXPECT_LE(p.startOffset.z, 10.0f);
        }
    }
}

TEST_F(Particle2Test, DepthSortAscendingStableAndOnlyInLocalSpace) {
    *g_QmxEnv->GetViewMatrix() = nodetest::Identity();
    struct Case {
        const char* what;
        int32_t local;
        float depthRange;
        bool sorted;
    };
    const Case cases[] = {
        {"sorted by view depth", 1, 8.0f, true},
        {"equal depths keep the list order", 1, 0.0f, false},
        {"no sort without local space", 0, 8.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        _qdtParticle2Info info = Keyed3DInfo();
        info.emissionShape = 2;
        info.shape1 = 4.0f, info.shape2 = 0.0f, info.shape3 = c.depthRange;
        info.depthSort = 1;
        info.localSpace = c.local;
        info.burstCount = 8;
        QdtParticle2* node = Make3D(info);
        node->Update(nullptr);
        std::vector<float> listX;
        for (const auto* p : Live(node)) listX.push_back(p->position.x);
        node->Draw(nullptr, nullptr, 1);
        ASSERT_EQ(node->GetEntriesWritten(), 8);
        const QmxParticleQuad* q = node->GetQuads();
        bool ascending = true, asListed = true;
        for (int i = 0; i < 8; ++i) {
            if (i > 0 && q[i].z < q[i - 1].z) ascending = false;
            if (q[i].x != listX[i]) asListed = false;
        }
        if (c.sorted) {
            EXPECT_TRUE(ascending);
        }
        EXPECT_EQ(asListed, !c.sorted);
    }
}

TEST_F(Particle2Test, DeadParticlesAreDrawnOnceMore) {
    _qdtParticle2Info info = Keyed3DInfo();
    info.deathLimit = 3.0f;
    info.endMode = 1, info.endLimit = 1.0f;
    QdtParticle2* node = Make3D(info);
    std::vector<int32_t> drawn;
    for (int f = 0; f < 6; ++f) {
        node->Update(nullptr);
        node->Draw(nullptr, nullptr, 1);
        drawn.push_back(node->GetEntriesWritten());
    }
    EXPECT_EQ(drawn, (std::vector<int32_t>{1, 1, 1, 1, 0, 0})) << "age 3 reached in update 4, swept in update 5";
}

TEST_F(Particle2Test, EndLimitsSwitchEmissionOff) {
    _qdtParticle2Info info = Keyed3DInfo();
    info.burstCount = 2;
    info.endMode = 1, info.endLimit = 3.0f;
    QdtParticle2* counted = Make3D(info);
    counted->Update(nullptr);
    counted->Update(nullptr);
    EXPECT_EQ(counted->GetEmittedCount(), 3) << "the third particle switches emission off and stays";
    EXPECT_EQ(Live(counted).size(), 3u);
    EXPECT_EQ(Switch(counted), 0u);
    EXPECT_EQ(counted->GetTinyData()[1].GetInt(), -1);
    counted->SetEmission(1, -1);
    counted->Update(nullptr);
    EXPECT_EQ(counted->GetEmittedCount(), 4) << "switched on again, off after the next particle";
    EXPECT_EQ(Switch(counted), 0u);

    info.endMode = 2;
    info.burstCount = 1;
    QdtParticle2* timed = Make3D(info);
    for (int f = 0; f < 5; ++f) timed->Update(nullptr);
    EXPECT_EQ(timed->GetEmittedCount(), 3) << "elapsed 0, 1 and 2 are below the limit";
    EXPECT_EQ(Switch(timed), 0u);

    // Slot 0 reading 2 takes the burst from slot 1.
    info.endMode = 0;
    QdtParticle2* overridden = Make3D(info);
    overridden->SetEmission(2, 5);
    overridden->Update(nullptr);
    EXPECT_EQ(overridden->GetEmittedCount(), 5);
}

TEST_F(Particle2Test, PointSpritesFollowedByTheirCompanions) {
    _qdtParticle2Info info = Keyed3DInfo();
    info.drawMode = 7;
    info.width = 3.0f;
    info.emissionShape = 2;
    info.shape1 = 10.0f;
    info.burstCount = 2;
    info.companionCount = 2;
    info.companionOffsetStart = Vec(0, 1, 0);
    info.companionOffsetEnd = Vec(0, 2, 0);
    QdtParticle2* node = Make3D(info);
    node->Update(nullptr);
    node->Draw(nullptr, nullptr, 1);
    ASSERT_EQ(node->GetEntriesWritten(), 6);
    const QmxParticlePoint* points = node->GetPoints();
    ASSERT_NE(points, nullptr);
    for (int particle = 0; particle < 2; ++particle) {
        const QmxParticlePoint& head = points[3 * particle];
        EXPECT_FLOAT_EQ(head.size, 1.0f);
        for (int k = 1; k <= 2; ++k) {
            const QmxParticlePoint& c = points[3 * particle + k];
            EXPECT_FLOAT_EQ(c.x, head.x);
            EXPECT_GE(c.y - head.y, 1.0f - 1e-5f);
            EXPECT_LE(c.y - head.y, 2.0f + 1e-5f);
            EXPECT_EQ(c.colour, head.colour);
        }
    }
    EXPECT_NE(points[0].x, points[3].x);
}

TEST_F(Particle2Test, DrawBuffersLiveUntilTheNextUpdate) {
    _qdtParticle2Info info = Keyed3DInfo();
    QdtParticle2* node = Make3D(info);
    node->Update(nullptr);
    EXPECT_EQ(node->GetQuads(), nullptr);
    node->Draw(nullptr, nullptr, 1);
    ASSERT_NE(node->GetQuads(), nullptr);
    const QmxParticleQuad* first = node->GetQuads();
    node->Draw(nullptr, nullptr, 1);
    EXPECT_EQ(node->GetQuads(), first) << "a second draw reuses the frame's buffer";
    node->Update(nullptr);
    EXPECT_EQ(node->GetQuads(), nullptr);
}

TEST_F(Particle2Test, HalfRateDoublesThePool) {
    nodetest::NodeOptions o;
    o.flags = QMX_NODE_FLAG_HALF_RATE;
    EXPECT_EQ(Make3D(Keyed3DInfo(), {}, o)->GetPoolSize(), 20);
    EXPECT_EQ(Make3D(Keyed3DInfo())->GetPoolSize(), 10);
}

TEST_F(Particle2Test, FailedEmittersDoNothing) {
    struct Case {
        const char* what;
        nodetest::NodeOptions options;
        int32_t negativeCount;
    };
    nodetest::NodeOptions noMaterial, noTexture;
    noMaterial.withMaterial = false;
    noTexture.withTexture = false;
    const Case cases[] = {
        {"no material", noMaterial, 0},
        {"no texture", noTexture, 0},
        {"negative channel count", {}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_Draws.clear();
        _qdtParticle2Info info = Keyed3DInfo();
        if (c.negativeCount != 0) info.keys.channelCount = -1;
        QdtParticle2* node = Make3D(info, {}, c.options);
        EXPECT_TRUE(node->IsFailed());
        node->Update(nullptr);
        node->Draw(nullptr, nullptr, 1);
        EXPECT_EQ(node->GetEntriesWritten(), 0);
        QmxQuimbelDrawManager_FlushGlobal();
        EXPECT_TRUE(m_Draws.empty());
    }
}

}  // namespace
