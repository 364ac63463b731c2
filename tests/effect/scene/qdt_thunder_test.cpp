// The thunder node: the grow, hold and shrink phases with their tip and tail vertices, keys mapped
// to points (one key a point, linear, spline), attached keys regenerating, the random draws of the
// first jitter, pinned and pointed ends, texture repeat, the strip and its batch copy.
#include <cmath>
#include <cstring>
#include <vector>

#include "strand_fixture.h"
#include "effect/core/draw/qmx_primitive.h"
#include "effect/scene/qdt_thunder.h"

namespace {

using strandtest::RandomScript;

// Builds thunder nodes from short key descriptions and compares their points, phases and strip
// vertices with values worked out by hand. KeyWords turns the descriptions into the words that
// follow the info record, and MakeThunder binds both under an identity parent. Points are laid out
// on construction, Update moves the phase and the flicker timer, and Draw yields the strip that
// LastStrip reads. A strip has two vertices per point, so four segments give five points and ten
// vertices. Where chance is involved, a second generator with the same seed replays the node's
// draws in the same order.
struct KeyOptions {
    // The two corners of the box a key's position is drawn from; in the jitter test a holds the
    // upper bounds and b the lower. Equal corners pin the key to one place.
    float a[3];
    float b[3];
    // With -1 the key is attached to nothing; a node's data id attaches it, and then the bolt is
    // laid out anew in each update.
    int32_t referenceId = -1;
    int32_t searchStart = 0;
    uint32_t colour = 0xFFFFFFFFu;
    float widthFactor = 1.0f;
};

std::vector<uint32_t> KeyWords(const std::vector<KeyOptions>& keys) {
    std::vector<uint32_t> words;
    for (const KeyOptions& k : keys) {
        _qdtThunderKey key{};
        std::memcpy(key.boundA, k.a, sizeof key.boundA);
        std::memcpy(key.boundB, k.b, sizeof key.boundB);
        key.referenceId = k.referenceId;
        key.searchStart = k.searchStart;
        key.partIndex = -1;
        // Equal colour bounds take nothing from the random generator. The jitter test counts on
        // this when it replays the draws one by one.
        key.colourA = key.colourB = k.colour;
        key.widthFactor = k.widthFactor;
        // The negative minimum leaves the width factor fixed, so it takes no random draw either.
        key.widthFactorMin = -1.0f;
        const auto w = strandtest::Words(key);
        words.insert(words.end(), w.begin(), w.end());
    }
    return words;
}

// Keys along X at 0, 10, 20, ... with no spread.
std::vector<KeyOptions> LineKeys(int n) {
    std::vector<KeyOptions> keys;
    for (int i = 0; i < n; ++i) {
        const float x = 10.0f * float(i);
        keys.push_back({{x, 0, 0}, {x, 0, 0}});
    }
    return keys;
}

// The times left at zero give a bolt that is complete from the start and holds for ever, with no
// jitter and equal width bounds. Tests switch on only what they examine.
_qdtThunderInfo ThunderInfo(int32_t keys, int32_t segments) {
    _qdtThunderInfo i{};
    i.keyCount = keys;
    i.segments = segments;
    i.flickerInterval = 3.0f;
    i.width = 2.0f;
    i.widthMin = 2.0f;
    i.textureRepeat = 1.0f;
    return i;
}

class ThunderTest : public strandtest::StrandNodeTest {
protected:
    void SetUp() override {
        StrandNodeTest::SetUp();
        Camera({0.0f, 0.0f, -10.0f}, {0.0f, 0.0f, 0.0f});
    }
    QdtThunder* MakeThunder(const _qdtThunderInfo& info, const std::vector<KeyOptions>& keys) {
        // The identity parent leaves the key coordinates unchanged, so points can be compared with
        // the key numbers directly.
        return MakeUnder<QdtThunder>(Parent(nodetest::Identity()),
                                     BoundRecord(QMX_NODE_TYPE_THUNDER, info, KeyWords(keys)));
    }
};

TEST_F(ThunderTest, GrowHoldAndShrinkPhases) {
    // The visible count and start are in strip vertices, two per point. While growing, the count
    // is twice the whole part of the progress plus two points: progress 1 gives 6 and progress 2
    // gives 8.
    struct Frame {
        int32_t phase, visible, start;
    };
    struct Case {
        const char* what;
        float grow, hold, shrink;
        std::vector<Frame> frames;  // after construction, then after each update
    };
    // In the first case growth adds 4 / 4 = 1 segment per update, though the full 10 vertices are
    // reported before the first update. Shrinking adds 4 / (4 + 1) = 0.8 per update, so progress
    // runs 0.8, 1.6, 2.4, 3.2 and the start 0, 2, 4, 6, until 4.0 ends the bolt.
    const Case cases[] = {
        {"grow 4, hold 2, shrink 4",
         4.0f,
         2.0f,
         4.0f,
         {{0, 10, 0}, {0, 6, 0}, {0, 8, 0}, {0, 10, 0}, {1, 10, 0}, {1, 10, 0}, {2, 10, 0}, {2, 10, 0},
          {2, 10, 2}, {2, 10, 4}, {2, 10, 6}, {3, 10, 6}}},
        {"grow 0 starts complete, hold 0 holds for ever", 0.0f, 0.0f, 4.0f, {{1, 10, 0}, {1, 10, 0}, {1, 10, 0}}},
        {"shrink 0 vanishes at once after the hold", 0.0f, 1.0f, 0.0f, {{1, 10, 0}, {1, 10, 0}, {3, 10, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        _qdtThunderInfo info = ThunderInfo(5, 4);
        info.growTime = c.grow, info.holdTime = c.hold, info.shrinkTime = c.shrink;
        QdtThunder* node = MakeThunder(info, LineKeys(5));
        ASSERT_FALSE(node->IsFailed());
        for (size_t f = 0; f < c.frames.size(); ++f) {
            if (f > 0) node->Update(nullptr);
            EXPECT_EQ(node->GetPhase(), c.frames[f].phase) << "frame " << f;
            EXPECT_EQ(node->GetVisibleCount(), c.frames[f].visible) << "frame " << f;
            EXPECT_EQ(node->GetVisibleStart(), c.frames[f].start) << "frame " << f;
        }
        m_Draws.clear();
        node->Draw(nullptr, nullptr, 1);
        // A bolt draws in every phase but the last, so an empty list must coincide exactly with
        // the done phase.
        EXPECT_EQ(m_Draws.empty(), node->GetPhase() == QMX_THUNDER_DONE);
    }
}

TEST_F(ThunderTest, TipAndTailVerticesFollowTheProgress) {
    _qdtThunderInfo info = ThunderInfo(5, 4);
    info.growTime = 3.0f;  // rate 4 / 3
    // Pointed ends have no width, so both vertices of the tip, and later of the tail, fall on one
    // position that can be compared directly.
    info.pointedStart = 1;
    info.pointedEnd = 1;
    info.holdTime = 1.0f;
    info.shrinkTime = 4.0f;  // rate 4 / 5
    QdtThunder* node = MakeThunder(info, LineKeys(5));
    node->Update(nullptr);
    ASSERT_EQ(node->GetVisibleCount(), 6);
    node->Draw(nullptr, nullptr, 1);
    auto v = LastStrip();
    ASSERT_EQ(v.size(), 6u);
    // Progress 4/3: a third of the way from point 1 (x 10) to point 2 (x 20), of no width.
    const float tip = 10.0f + 10.0f * (4.0f / 3.0f - 1.0f);
    EXPECT_NEAR(v[4].x, tip, 1e-3);
    EXPECT_NEAR(v[5].x, tip, 1e-3);
    EXPECT_NEAR(v[4].y, 0.0f, 1e-5);
    while (node->GetPhase() != QMX_THUNDER_SHRINK) node->Update(nullptr);
    // The loop stops at the update that enters the shrink phase, with progress still 0. Two more
    // updates of 0.8 bring it to 1.6.
    node->Update(nullptr);
    node->Update(nullptr);  // progress 1.6: tail between points 1 and 2
    ASSERT_EQ(node->GetVisibleStart(), 2);
    m_Draws.clear();
    node->Draw(nullptr, nullptr, 1);
    v = LastStrip();
    // Of ten vertices the first two are skipped, which leaves eight. The first pair is the tail at
    // 10 + 0.6 * 10 = 16.
    ASSERT_EQ(v.size(), 8u);
    EXPECT_NEAR(v[0].x, 16.0f, 1e-3);
    EXPECT_NEAR(v[1].x, 16.0f, 1e-3);
}

TEST_F(ThunderTest, OneKeyAPointAndTheFirstJitterDraws) {
    std::vector<KeyOptions> keys = {{{1, 2, 3}, {-1, -2, -3}}, {{11, 2, 3}, {9, -2, -3}}, {{21, 2, 3}, {19, -2, -3}}};
    // Two segments make three points, as many as there are keys, so each point takes its key's
    // position without interpolation.
    _qdtThunderInfo info = ThunderInfo(3, 2);
    info.jitter = 0.5f;
    info.widthMin = 1.0f;
    info.width = 3.0f;
    // The seed must be set directly before construction, because the node draws its points and its
    // first jitter there.
    QmxSetRandSeed(77);
    QdtThunder* node = MakeThunder(info, keys);
    ASSERT_FALSE(node->IsFailed());
    RandomScript r(77);
    std::vector<strandtest::Vec> base;
    // All base positions are drawn before any jitter, axis by axis in the order x, y, z. Another
    // order here would shift every later value.
    for (const KeyOptions& k : keys) {
        strandtest::Vec p{};
        p.x = r.Range(k.b[0], k.a[0]);
        p.y = r.Range(k.b[1], k.a[1]);
        p.z = r.Range(k.b[2], k.a[2]);
        base.push_back(p);
    }
    // Key colours of equal bounds draw nothing; the fixed width factors neither. Then the jitter:
    // per point a direction, its length, then a width.
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const QmxThunderPoint& p = node->GetPoints()[i];
        EXPECT_FLOAT_EQ(p.base.x, base[size_t(i)].x);
        EXPECT_FLOAT_EQ(p.base.z, base[size_t(i)].z);
        // Direction, length and width must be taken in this order to stay in step with the node.
        // The width is drawn between 1 and 3 and halved, since the point stores half of it.
        const strandtest::Vec d = strandtest::Direction(r);
        const float length = r.Float(0.5f);
        EXPECT_NEAR(p.displaced.x, base[size_t(i)].x + d.x * length, 1e-5);
        EXPECT_NEAR(p.displaced.y, base[size_t(i)].y + d.y * length, 1e-5);
        EXPECT_FLOAT_EQ(p.halfWidth, r.Range(1.0f, 3.0f) * 0.5f);
    }
    EXPECT_FALSE(node->Regenerates());
    // No flicker until the timer reaches the interval (3): the fourth update displaces again.
    const float before = node->GetPoints()[1].displaced.x;
    for (int f = 0; f < 3; ++f) node->Update(nullptr);
    EXPECT_EQ(node->GetPoints()[1].displaced.x, before);
    // Flicker moves only the displaced position; without attached keys the base stays as first
    // drawn.
    EXPECT_EQ(node->GetPoints()[1].base.x, base[1].x);
    node->Update(nullptr);
    EXPECT_NE(node->GetPoints()[1].displaced.x, before);
}

TEST_F(ThunderTest, LinearAndSplinePathsBetweenKeys) {
    struct Case {
        const char* what;
        int32_t keys, segments, interpolation;
        std::vector<float> x;
    };
    // Points outnumber keys in each case, so the path has to be interpolated. Point i lies at i *
    // (keys - 1) / segments along the keys: with three keys over four segments point 1 is half a
    // key on, at x 5.
    const Case cases[] = {
        {"linear, two keys over four segments", 2, 4, 0, {0, 2.5f, 5, 7.5f, 10}},
        {"linear, three keys over four segments", 3, 4, 0, {0, 5, 10, 15, 20}},
        {"spline through the keys", 3, 4, 1, {0, -1, 10, -1, 20}},  // -1: not checked
        {"other interpolation values: linear", 2, 2, 4, {0, 5, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        _qdtThunderInfo info = ThunderInfo(c.keys, c.segments);
        info.interpolation = c.interpolation;
        QdtThunder* node = MakeThunder(info, LineKeys(c.keys));
        ASSERT_FALSE(node->IsFailed());
        ASSERT_EQ(node->GetPointCount(), int32_t(c.x.size()));
        // No expected x is negative, which lets -1 mark the points to skip.
        for (size_t i = 0; i < c.x.size(); ++i)
            if (c.x[i] >= 0.0f) { EXPECT_NEAR(node->GetPoints()[i].base.x, c.x[i], 1e-4) << i; }
    }
}

TEST_F(ThunderTest, AttachedKeysRegenerateEveryUpdate) {
    std::vector<KeyOptions> keys = {{{0, 0, 0}, {0, 0, 0}}, {{10, 5, 0}, {10, -5, 0}}, {{20, 0, 0}, {20, 0, 0}}};
    _qdtThunderInfo info = ThunderInfo(3, 2);
    // Attached to the thunder node itself (found from this node): its own frame, so no move.
    QdtThunder* probe = MakeThunder(info, keys);
    // The probe is built first only to learn the data id, and it stays unattached as the
    // counterpart that must not change.
    keys[0].referenceId = probe->GetRecord()->dataId;
    QdtThunder* node = MakeThunder(info, keys);
    ASSERT_TRUE(node->Regenerates());
    EXPECT_FALSE(probe->Regenerates());
    std::vector<float> seen;
    for (int f = 0; f < 4; ++f) {
        node->Update(nullptr);
        seen.push_back(node->GetPoints()[1].base.y);
        // Key 0 has no spread, so it stays at 0 however often it is drawn again, while key 1
        // varies between -5 and 5 in y.
        EXPECT_EQ(node->GetPoints()[0].base.x, 0.0f);
    }
    // Either pair may differ, so one chance repeat of a random value does not fail the test.
    EXPECT_TRUE(seen[0] != seen[1] || seen[1] != seen[2]);
    const float kept = probe->GetPoints()[1].base.y;
    probe->Update(nullptr);
    EXPECT_EQ(probe->GetPoints()[1].base.y, kept);
}

TEST_F(ThunderTest, PinnedAndPointedEndsAndTextureRepeat) {
    _qdtThunderInfo info = ThunderInfo(5, 4);
    info.jitter = 2.0f;
    info.pinStart = 1;
    info.pinEnd = 1;
    info.pointedStart = 1;
    info.textureRepeat = 2.0f;
    QdtThunder* node = MakeThunder(info, LineKeys(5));
    auto* texture = static_cast<EscTexture*>(node->FindEssence(300, 0));
    // Values 0 and 2 bound U, values 1 and 3 bound V. They are set after construction, and the
    // strip drawn below must already show them.
    texture->m_Values[0] = 0.0f, texture->m_Values[1] = 0.25f, texture->m_Values[2] = 0.5f,
    texture->m_Values[3] = 0.75f;
    const QmxThunderPoint* p = node->GetPoints();
    EXPECT_EQ(p[0].displaced.x, p[0].base.x);
    EXPECT_EQ(p[4].displaced.x, p[4].base.x);
    EXPECT_NE(p[2].displaced.x, p[2].base.x);
    EXPECT_EQ(p[0].halfWidth, 0.0f);
    EXPECT_GT(p[4].halfWidth, 0.0f);
    node->Draw(nullptr, nullptr, 1);
    const auto v = LastStrip();
    ASSERT_EQ(v.size(), 10u);
    // A point of no width sits in the middle of the V range.
    EXPECT_FLOAT_EQ(v[0].v, 0.5f);
    EXPECT_FLOAT_EQ(v[1].v, 0.5f);
    EXPECT_FLOAT_EQ(v[2].v, 0.25f);
    EXPECT_FLOAT_EQ(v[3].v, 0.75f);
    // The U range of 0.5 is crossed twice over the four segments, so the last point reaches 4 *
    // 0.5 / 4 * 2 = 1.
    for (int i = 0; i < 5; ++i) EXPECT_FLOAT_EQ(v[2 * i].u, float(i) * 0.5f / 4.0f * 2.0f) << i;

    EXPECT_EQ(node->IsBatchable(), 1);
    // The batch copy takes two vertices more than the strip's ten, and AppendToBatch must fill
    // exactly the count announced here.
    ASSERT_EQ(node->GetBatchVertexCount(), 12);
    QmxDynamicPrimitive batch;
    ASSERT_NE(batch.Begin(2, 12, 0, 0, 1, nullptr, 0), 0);
    node->AppendToBatch(&batch);
    EXPECT_EQ(batch.GetVertexCount(), 12u);
}

TEST_F(ThunderTest, RecordsWithoutABoltAreRefused) {
    struct Case {
        const char* what;
        int32_t keys, segments;
    };
    const Case cases[] = {{"one key", 1, 4}, {"no segment", 3, 0}, {"negative segments", 3, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QdtThunder* node = MakeThunder(ThunderInfo(c.keys, c.segments), LineKeys(std::max(c.keys, 1)));
        EXPECT_TRUE(node->IsFailed());
        // A refused node must still accept Update and Draw. The draw list is not cleared in this
        // test, so the check at its end covers all these calls.
        node->Update(nullptr);
        node->Draw(nullptr, nullptr, 1);
        EXPECT_EQ(node->GetBatchVertexCount(), 0);
    }
    nodetest::NodeOptions noTexture;
    noTexture.withTexture = false;
    EXPECT_TRUE(MakeUnder<QdtThunder>(nullptr, BoundRecord(QMX_NODE_TYPE_THUNDER, ThunderInfo(2, 2),
                                                           KeyWords(LineKeys(2)), 0xFFFFFFFFu, noTexture))
                    ->IsFailed());
    EXPECT_TRUE(m_Draws.empty());
}

}  // namespace
