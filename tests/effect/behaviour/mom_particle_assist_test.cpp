// MomParticleAssist on fake particles: colours by duration walk and by life spread, key kinds,
// scale keys, the cell modes and the cell rectangle, and the record normalisation.
#include <gtest/gtest.h>

#include <array>
#include <set>
#include <string>
#include <vector>

#include "effect/behaviour/mom_particle_assist.h"
#include "effect/core/qmx_material.h"
#include "effect/core/qmx_random.h"
#include "effect/scene/qmx_particle_records.h"
#include "mom_look_blocks.h"

namespace {

using testsupport::BehaviourTest;
using testsupport::MomBlock;
using testsupport::MomPtr;

// Colour `a` is the main one; `b` is the second end for the random kind 4 and the waving kind 5.
// Easing 1 with exponent 1 gives a linear blend, which is why the expected colours below can use
// plain lerp factors.
struct AssistColorKey {
    uint32_t a = 0xFFFFFFFFu, b = 0;
    int32_t blend = 0, kind = 0;
    float period = 0.0f;
    uint32_t easing = 1;
    float exponent = 1.0f, duration = 10.0f;
};
struct AssistScaleKey {
    float x = 1.0f, y = 1.0f, duration = 10.0f;
};
struct AssistParams {
    int32_t colorMode = 0, scaleMode = 0, cellMode = 0, columns = 4, rows = 4;
    float framesPerCell = 2.0f;
    int32_t lastCell = 3;
    uint32_t randomStart = 0;
    // kKeysSize is a marker for "use the number of keys passed in". Another value is written as it
    // stands, so a test can announce more keys than the table holds.
    int32_t colorCount = looktest::kKeysSize, scaleCount = looktest::kKeysSize;
};

constexpr uint32_t kRed = 0xFFFF0000u, kBlue = 0xFF0000FFu, kGreen = 0xFF00FF00u;

class MomParticleAssistTest : public BehaviourTest {
protected:
    MomPtr MakeAssist(const AssistParams& p, const std::vector<AssistColorKey>& colours,
                      const std::vector<AssistScaleKey>& scales = {}) {
        MomBlock params("pa");
        // Parameters refer to the two key tables by label, and the blocks with those labels are
        // built below. The labels must match, and the order of the values must follow the record.
        params.Ptr(colours.empty() ? "" : "paColours").Ptr(scales.empty() ? "" : "paScales");
        params.Int(p.colorCount == looktest::kKeysSize ? int32_t(colours.size()) : p.colorCount);
        params.Int(p.scaleCount == looktest::kKeysSize ? int32_t(scales.size()) : p.scaleCount);
        params.Int(p.colorMode).Int(p.scaleMode).Int(p.cellMode).Int(p.columns).Int(p.rows).Float(p.framesPerCell);
        params.Int(p.lastCell);
        looktest::Word(params, p.randomStart);
        MomBlock c("paColours");
        for (const AssistColorKey& k : colours) {
            // Word returns the block it wrote to, so the nested call writes `a` first and then
            // `b`. The constant zeros fill slots of the key record that these tests do not vary;
            // dropping one would shift the fields after it.
            looktest::Word(looktest::Word(c, k.a), k.b).Int(k.blend).Int(k.kind).Float(k.period).Int(0);
            looktest::Word(c, k.easing).Float(k.exponent).Float(k.duration).Int(0);
        }
        MomBlock s("paScales");
        for (const AssistScaleKey& k : scales) s.Float(k.x).Float(k.y).Float(k.duration);
        return MakeAlone(MomParticleAssist::kTypeId, "pa", {params, c, s});
    }
    static _qdtParticleItem Particle(float age, float life = 100.0f, uint32_t colour = 0xFFFFFFFFu) {
        _qdtParticleItem p{};
        // A cell of -1 lies outside the sheet, so a value of 0 or more after Run shows that the
        // behaviour has chosen a cell. The cell timer secondAge starts at 0.
        p.age = age, p.limit = life, p.colour = colour, p.cell = -1;
        return p;
    }
    struct Result {
        uint32_t colour;
        float size[2];
        std::array<float, 4> rect;
    };
    static Result Run(const MomPtr& b, _qdtParticleItem* p) {
        // The start values make changes visible: a size of 2 by 4 tells the two scale axes apart,
        // and a rectangle of -1 cannot be mistaken for real texture coordinates.
        Result r{0, {2.0f, 4.0f}, {-1, -1, -1, -1}};
        b->ApplyToParticle(p, r.size, r.rect.data());
        r.colour = p->colour;
        return r;
    }
    static uint32_t ColourAt(const MomPtr& b, float age, float life = 100.0f) {
        // Each call uses a new white particle, so colours from earlier calls do not build up in
        // the result.
        _qdtParticleItem p = Particle(age, life);
        return Run(b, &p).colour;
    }
    static AssistColorKey Key(uint32_t a, float duration = 10.0f) {
        AssistColorKey k;
        k.a = a, k.duration = duration;
        return k;
    }
};

TEST_F(MomParticleAssistTest, ColourByDurationsHoldingOrLooping) {
    AssistParams hold;
    hold.colorMode = 1;
    // Two keys of 10 frames make a total of 20. Age 5 is halfway through key 0, and age 15 is
    // halfway through key 1. In the looping mode age 25 becomes 25 - 20 = 5 and gives the same
    // blend as age 5.
    MomPtr b = MakeAssist(hold, {Key(kRed), Key(kBlue)});
    ASSERT_FALSE(b->IsFailed());
    EXPECT_EQ(ColourAt(b, 5), QmxLerpColor(kBlue, kRed, 0.5f)) << "key 0 comes from the last key";
    EXPECT_EQ(ColourAt(b, 15), QmxLerpColor(kRed, kBlue, 0.5f));
    EXPECT_EQ(ColourAt(b, 25), kBlue) << "past the total: the last key's colour";
    AssistParams loop = hold;
    loop.colorMode = 2;
    MomPtr l = MakeAssist(loop, {Key(kRed), Key(kBlue)});
    EXPECT_EQ(ColourAt(l, 25), QmxLerpColor(kBlue, kRed, 0.5f)) << "the walk wraps at the total";
    // With one key the predecessor is the key itself, so the colour is the same at every age, also
    // far past the total.
    MomPtr one = MakeAssist(hold, {Key(kGreen)});
    EXPECT_EQ(ColourAt(one, 55), kGreen);
}

TEST_F(MomParticleAssistTest, ColourSpreadOverTheLifeAndTheKeyBlend) {
    AssistParams p;
    p.colorMode = 3;
    // The key being approached sets the pace. At age 10 the blend towards green has run 10 of its
    // 20 frames, so 0.5; at age 40 the second step is 10 frames old, again 0.5 towards blue. Red's
    // duration of 10 plays no part in these values.
    AssistColorKey last = Key(kBlue, 20.0f);
    MomPtr b = MakeAssist(p, {Key(kRed), Key(kGreen, 20.0f), last});
    // Life 60 over two steps of 30; the easing runs over the current key's own duration (20).
    EXPECT_EQ(ColourAt(b, 10, 60), QmxLerpColor(kRed, kGreen, 0.5f));
    EXPECT_EQ(ColourAt(b, 40, 60), QmxLerpColor(kGreen, kBlue, 0.5f));
    EXPECT_EQ(ColourAt(b, 60, 60), kBlue);
    AssistParams blend;
    blend.colorMode = 1;
    AssistColorKey add = Key(0xFF010203u);
    // Blend 1 adds the key to the particle's own colour channel by channel: 0x10 + 0x01, 0x20 +
    // 0x02 and 0x30 + 0x03. Alpha is already full and stays at 0xFF.
    add.blend = 1;
    MomPtr a = MakeAssist(blend, {add});
    _qdtParticleItem q = Particle(1, 100, 0xFF102030u);
    EXPECT_EQ(Run(a, &q).colour, 0xFF112233u) << "blended with the particle's colour";
}

TEST_F(MomParticleAssistTest, RandomAndWavingKinds) {
    QmxSeedRandom(9);
    AssistParams p;
    p.colorMode = 1;
    AssistColorKey random = Key(0xFFF0F0F0u);
    // Every colour channel has to fall between 0x10 from `b` and 0xF0 from `a`. Alpha is 0xFF at
    // both ends and is left out of the range check.
    random.b = 0xFF101010u, random.kind = 4;
    MomPtr r = MakeAssist(p, {random});
    std::set<uint32_t> seen;
    for (int i = 0; i < 10; ++i) {
        const uint32_t c = ColourAt(r, float(i));
        seen.insert(c);
        for (int shift : {0, 8, 16}) {
            EXPECT_GE((c >> shift) & 0xFF, 0x10u);
            EXPECT_LE((c >> shift) & 0xFF, 0xF0u);
        }
    }
    // Ten draws could repeat a colour by chance, so the check asks for more than five different
    // ones and not for ten.
    EXPECT_GT(seen.size(), 5u) << "a new draw on every call";
    AssistColorKey wave = Key(0xFFFFFFFFu);
    // The wave runs over 8 frames: its peak at age 2 shows `a`, its low point at age 6 shows `b`,
    // and age 10 is 10 - 8 = 2 and shows `a` again.
    wave.b = 0xFF000000u, wave.kind = 5, wave.period = 8.0f;
    MomPtr w = MakeAssist(p, {wave});
    EXPECT_EQ(ColourAt(w, 2), 0xFFFFFFFFu) << "a quarter of the period";
    EXPECT_EQ(ColourAt(w, 6), 0xFF000000u);
    EXPECT_EQ(ColourAt(w, 10), 0xFFFFFFFFu) << "the age is taken modulo the period";
}

TEST_F(MomParticleAssistTest, ScaleKeysByDurationsAndLife) {
    struct Case {
        const char* what;
        int32_t mode;
        float age;
        float x, y;
    };
    // Halfway between (1, 2) and (3, 3) lies (2, 2.5) in either direction, so ages 5 and 15 agree.
    // In the life spread, two keys make one step of 100 frames: age 25 gives 1 + 2 x 0.25 = 1.5
    // and 2 + 1 x 0.25 = 2.25. Unlike the colours, the scale blends over the whole step and not
    // over the key's duration of 10.
    const Case cases[] = {
        {"walk, key 0 from the last key", 1, 5, 2 * 2.0f, 4 * 2.5f},
        {"walk, into key 1", 1, 15, 2 * 2.0f, 4 * 2.5f},
        {"walk, past the total holds the last", 1, 25, 2 * 3.0f, 4 * 3.0f},
        {"walk, looping", 2, 25, 2 * 2.0f, 4 * 2.5f},
        {"life spread", 3, 25, 2 * 1.5f, 4 * 2.25f},
        {"life spread, past the life", 3, 100, 2 * 3.0f, 4 * 3.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AssistParams p;
        p.scaleMode = c.mode;
        MomPtr b = MakeAssist(p, {}, {{1.0f, 2.0f, 10.0f}, {3.0f, 3.0f, 10.0f}});
        _qdtParticleItem q = Particle(c.age, 100.0f);
        const Result r = Run(b, &q);
        EXPECT_FLOAT_EQ(r.size[0], c.x);
        EXPECT_FLOAT_EQ(r.size[1], c.y);
    }
}

TEST_F(MomParticleAssistTest, CellModesAndTheRectangle) {
    auto run = [&](int32_t mode, int steps, float timerStep, float age = 0.0f) {
        AssistParams p;
        p.cellMode = mode, p.lastCell = 3, p.framesPerCell = 2.0f;
        MomPtr b = MakeAssist(p, {});
        _qdtParticleItem q = Particle(age, 100.0f);
        std::vector<int32_t> cells;
        for (int i = 0; i < steps; ++i) {
            Run(b, &q);
            cells.push_back(q.cell);
            // Between two applies just the cell timer moves; the age stays at its start value.
            // With 2 frames per cell, a step of 1 shows each cell twice, and a step of 2 makes a
            // new cell due at every apply.
            q.secondAge += timerStep;
        }
        return cells;
    };
    EXPECT_EQ(run(1, 10, 1.0f), (std::vector<int32_t>{0, 0, 1, 1, 2, 2, 3, 3, 3, 3})) << "step and hold";
    EXPECT_EQ(run(2, 10, 1.0f), (std::vector<int32_t>{0, 0, 1, 1, 2, 2, 3, 3, 0, 0})) << "step and loop";
    QmxSeedRandom(21);
    const std::vector<int32_t> random = run(10, 40, 2.0f);
    // The random mode may not pick the cell that is already showing, since that would look like a
    // skipped change.
    for (size_t i = 1; i < random.size(); ++i) EXPECT_NE(random[i], random[i - 1]) << i;

    AssistParams life;
    // Cells 0 to 3 share a life of 100, so each lasts 25 frames: age 74 is still in cell 2 and age
    // 99 in cell 3. An age of 150 would work out as cell 6 and is held at the last one.
    life.cellMode = 3, life.lastCell = 3;
    MomPtr b = MakeAssist(life, {});
    _qdtParticleItem q = Particle(0, 100.0f);
    Run(b, &q);
    for (const auto& [age, cell] : std::vector<std::pair<float, int32_t>>{{10, 0}, {30, 1}, {74, 2}, {99, 3}, {150, 3}}) {
        q.age = age;
        Run(b, &q);
        EXPECT_EQ(q.cell, cell) << age;
    }

    AssistParams rows;
    // Sixteen cells over a life of 160 last 10 frames each, so age 50 gives cell 5. On a 4 by 4
    // sheet that is column 1 of row 1, a rectangle from 0.25 to 0.5 on both axes.
    rows.cellMode = 3, rows.columns = 4, rows.rows = 0, rows.lastCell = 15;
    MomPtr r = MakeAssist(rows, {});
    _qdtParticleItem at5 = Particle(0, 160.0f);
    Run(r, &at5);
    at5.age = 50.0f;
    const Result rect = Run(r, &at5);
    EXPECT_EQ(at5.cell, 5);
    EXPECT_EQ(rect.rect, (std::array<float, 4>{0.25f, 0.25f, 0.5f, 0.5f})) << "rows 0 become the columns";

    AssistParams other;
    // A mode the behaviour does not know leaves the rectangle alone, even when the particle is
    // applied twice.
    other.cellMode = 7;
    MomPtr o = MakeAssist(other, {});
    _qdtParticleItem untouched = Particle(0);
    Run(o, &untouched);
    EXPECT_EQ(Run(o, &untouched).rect, (std::array<float, 4>{-1, -1, -1, -1}));
}

TEST_F(MomParticleAssistTest, RandomStartAndTheRecordNormalisation) {
    QmxSeedRandom(4);
    AssistParams p;
    // The first cell is drawn from 0 to lastCell, both ends included. Each round uses a new
    // particle, because the draw belongs to the particle's first apply.
    p.cellMode = 1, p.randomStart = 1, p.lastCell = 9;
    MomPtr b = MakeAssist(p, {});
    std::set<int32_t> starts;
    for (int i = 0; i < 30; ++i) {
        _qdtParticleItem q = Particle(0);
        Run(b, &q);
        EXPECT_GE(q.cell, 0);
        EXPECT_LE(q.cell, 9);
        starts.insert(q.cell);
    }
    EXPECT_GT(starts.size(), 3u);

    AssistParams c;
    c.colorMode = 1, c.rows = 0;
    // Durations of 0 and -4 are both raised to 1e-7. Their sum of 2e-7 is still too small to
    // divide by, so the total has its own lower limit of 0.01.
    MomPtr z = MakeAssist(c, {Key(kRed, 0.0f), Key(kBlue, -4.0f)});
    auto* assist = static_cast<MomParticleAssist*>(z.get());
    EXPECT_FLOAT_EQ(assist->GetColorTotal(), 0.01f) << "clamped durations, total at least 0.01";
    const auto* params = reinterpret_cast<const MomParticleAssistParams*>(z->GetReference()->parameters.get());
    EXPECT_FLOAT_EQ(params->colorKeys.get()[1].duration, 1e-7f) << "written into the record";
    EXPECT_EQ(params->rows, 4);
    // A second instance reads the record that the first one has already changed. It must reach the
    // same total, so the normalisation has to give the same result when it is repeated.
    MomPtr again = Make(0);
    EXPECT_FLOAT_EQ(static_cast<MomParticleAssist*>(again.get())->GetColorTotal(), 0.01f);
}

TEST_F(MomParticleAssistTest, MissingKeysAndColumnsSkipOnlyTheirPart) {
    AssistParams p;
    p.colorMode = 1, p.scaleMode = 1, p.cellMode = 1, p.columns = 0;
    MomPtr b = MakeAssist(p, {}, {{2.0f, 2.0f, 10.0f}});
    ASSERT_FALSE(b->IsFailed());
    _qdtParticleItem q = Particle(0, 100.0f, 0xFF123456u);
    const Result r = Run(b, &q);
    EXPECT_EQ(r.colour, 0xFF123456u) << "no colour keys: the colour stays";
    EXPECT_FLOAT_EQ(r.size[0], 4.0f) << "the scale still runs";
    EXPECT_EQ(r.rect, (std::array<float, 4>{-1, -1, -1, -1})) << "no columns: the rectangle is untouched";
    AssistParams bad;
    // Fifty keys are announced and one is there. The assist must refuse the table as a whole,
    // since walking it by the announced count would read past the block.
    bad.colorMode = 1, bad.colorCount = 50;
    MomPtr refused = MakeAssist(bad, {Key(kRed)});
    EXPECT_TRUE(refused->IsFailed());
    Run(refused, &q);
    EXPECT_EQ(q.colour, 0xFF123456u) << "a failed assist changes nothing";
}

}  // namespace
