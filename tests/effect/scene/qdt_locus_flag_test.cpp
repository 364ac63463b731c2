// The locus flag: edge points by reference kind, the shared belt state, histories used directly or
// resampled, spreading, colours from the edge colours and the head and tail alpha, and the strip.
#include <cmath>
#include <vector>

#include "parted_root.h"
#include "strand_fixture.h"
#include "effect/core/essence/esc_material.h"
#include "effect/core/qm_variant.h"
#include "effect/scene/qdt_locus_belt.h"
#include "effect/scene/qdt_locus_flag.h"

namespace {

_qdtLocusFlagInfo FlagInfo() {
    _qdtLocusFlagInfo i{};
    i.historyLength = 5;
    i.segments = 4;
    i.headAlpha = 255;
    i.tailAlpha = 255;
    i.textureLength = 1.0f;
    i.edgeA.offset[1] = 1.0f;
    i.edgeA.colour = 0xFFFF0000u;
    i.edgeA.partIndex = -1;
    i.edgeB.offset[1] = -1.0f;
    i.edgeB.colour = 0xFF0000FFu;
    i.edgeB.partIndex = -1;
    return i;
}

QmxMatrix QuarterTurnAt(float x) {
    QmxMatrix m = nodetest::Identity();
    m.m[0][0] = 0, m.m[0][1] = 1, m.m[1][0] = -1, m.m[1][1] = 0;
    m.m[3][0] = x;
    return m;
}

class LocusFlagTest : public strandtest::StrandNodeTest {
protected:
    QdtLocusFlag* MakeFlag(const _qdtLocusFlagInfo& info, QmxQuimbel* parent = nullptr,
                           uint32_t material = 0xFFFFFFFFu) {
        if (parent == nullptr) parent = m_Parent = Parent(nodetest::Identity());
        return MakeUnder<QdtLocusFlag>(parent, BoundRecord(QMX_NODE_TYPE_LOCUS_FLAG, info, {}, material));
    }
    void MoveTo(float x) { m_Parent->GetWorldMatrix()->m[3][0] = x; }
    QdtRoot* m_Parent = nullptr;
};

TEST_F(LocusFlagTest, EdgePointsByReferenceKind) {
    // The flag sits under a parent turned a quarter about Z at (100, 0, 0); offset (1, 2, 3).
    struct Case {
        const char* what;
        int32_t kind;
        bool ownId;  // search for the flag's own data id
        int32_t translationOnly;
        bool produced;
        strandtest::Vec point;
    };
    const Case cases[] = {
        {"kind 0: offset added in world axes", 0, false, 0, true, {101, 2, 3}},
        {"kind 1: the parent's frame", 1, false, 0, true, {98, 101, 3}},
        {"kind 1, translation only", 1, false, 1, true, {201, 2, 3}},
        {"kind 2: the node found from this node", 2, true, 0, true, {98, 101, 3}},
        {"kind 3: search from the parent", 3, true, 0, true, {98, 101, 3}},
        {"kind 4: search from the root", 4, true, 0, true, {98, 101, 3}},
        {"kind 2 not found: the last (identity) matrix", 2, false, 0, true, {101, 2, 3}},
        {"other kinds: the last matrix again", 9, false, 0, true, {101, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        _qdtLocusFlagInfo info = FlagInfo();
        info.edgeA.referenceKind = c.kind;
        info.edgeA.translationOnly = c.translationOnly;
        info.edgeA.offset[0] = 1, info.edgeA.offset[1] = 2, info.edgeA.offset[2] = 3;
        info.edgeA.referenceId = 12345;  // the node's own updates find nothing
        QdtRoot* parent = Parent(QuarterTurnAt(100.0f));
        QdtLocusFlag* flag = MakeFlag(info, parent);
        ASSERT_FALSE(flag->IsFailed());
        flag->Update(nullptr);
        if (c.ownId) info.edgeA.referenceId = flag->GetRecord()->dataId;
        flag->Update(nullptr);
        QmxVector p{};
        EXPECT_EQ(flag->EdgePoint(info.edgeA, &p), c.produced);
        EXPECT_NEAR(p.x, c.point.x, 1e-4);
        EXPECT_NEAR(p.y, c.point.y, 1e-4);
        EXPECT_NEAR(p.z, c.point.z, 1e-4);
    }
    // Kind 3 without a parent produces no point, and the history keeps its entry.
    _qdtLocusFlagInfo info = FlagInfo();
    info.edgeA.referenceKind = 3;
    QdtLocusFlag* orphan = MakeUnder<QdtLocusFlag>(nullptr, BoundRecord(QMX_NODE_TYPE_LOCUS_FLAG, info));
    ASSERT_FALSE(orphan->IsFailed());
    QmxVector p{7, 7, 7, 0};
    EXPECT_FALSE(orphan->EdgePoint(info.edgeA, &p));
    EXPECT_EQ(p.x, 7.0f);
    orphan->Update(nullptr);
    EXPECT_EQ(orphan->GetHistory(0)[0].x, 0.0f);
}

TEST_F(LocusFlagTest, EdgePointsOnAPartOfTheReference) {
    // As the kind-1 case above, on part 1 of the parent: 100 further along x; a part the parent
    // lacks leaves its world matrix.
    struct Case {
        int32_t part;
        strandtest::Vec point;
    };
    for (const Case& c : {Case{1, {198, 101, 3}}, Case{0, {98, 101, 3}}, Case{5, {98, 101, 3}}}) {
        SCOPED_TRACE(c.part);
        _qdtLocusFlagInfo info = FlagInfo();
        info.edgeA.referenceKind = 1;
        info.edgeA.partIndex = c.part;
        info.edgeA.offset[0] = 1, info.edgeA.offset[1] = 2, info.edgeA.offset[2] = 3;
        auto* parent = new nodetest::PartedRoot();
        m_Nodes.emplace_back(parent);
        *parent->GetWorldMatrix() = QuarterTurnAt(100.0f);
        QdtLocusFlag* flag = MakeFlag(info, parent);
        ASSERT_FALSE(flag->IsFailed());
        flag->Update(nullptr);
        QmxVector p{};
        ASSERT_TRUE(flag->EdgePoint(info.edgeA, &p));
        EXPECT_NEAR(p.x, c.point.x, 1e-4);
        EXPECT_NEAR(p.y, c.point.y, 1e-4);
        EXPECT_NEAR(p.z, c.point.z, 1e-4);
        EXPECT_NEAR(flag->GetHistory(0)[0].x, c.point.x, 1e-4) << "the update records the part's point";
    }
}

TEST_F(LocusFlagTest, HistoriesUsedDirectlyOrResampledAndTheSharedState) {
    struct Case {
        const char* what;
        int32_t length, segments;
        std::vector<float> ring;  // x of ring points A after 6 frames moving 1 a frame
    };
    const Case cases[] = {
        {"full history of ring length: used directly", 5, 4, {6, 5, 4, 3, 2}},
        {"longer history: resampled", 7, 3, {6, 4, 2, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        _qdtLocusFlagInfo info = FlagInfo();
        info.historyLength = c.length;
        info.segments = c.segments;
        QdtLocusFlag* flag = MakeFlag(info);
        for (int f = 0; f <= 6; ++f) {
            MoveTo(float(f));
            flag->Update(nullptr);
        }
        ASSERT_EQ(flag->GetRingCount(), int32_t(c.ring.size()));
        for (size_t i = 0; i < c.ring.size(); ++i) {
            EXPECT_NEAR(flag->GetEdges()[i].a.x, c.ring[i], 1e-4) << i;
            EXPECT_NEAR(flag->GetEdges()[i].a.y, 1.0f, 1e-5) << i;
            EXPECT_NEAR(flag->GetEdges()[i].b.y, -1.0f, 1e-5) << i;
        }
        // State 3 in slot 0 freezes the flag as it freezes the belt.
        ASSERT_EQ(flag->SetTinyDataS32(0, QMX_BELT_FROZEN), 0);
        for (int f = 7; f <= 9; ++f) {
            MoveTo(float(f));
            flag->Update(nullptr);
        }
        EXPECT_NEAR(flag->GetEdges()[0].a.x, 6.0f, 1e-4);
        EXPECT_EQ(flag->GetHistory(0)[0].x, 6.0f);
    }
}

TEST_F(LocusFlagTest, SpreadModesOpenTheSheetButNeverPointZero) {
    struct Case {
        const char* what;
        int32_t modeA, modeB;
        float amountA, amountB;
        float a[5], b[5];  // y of the ring points
    };
    const Case cases[] = {
        {"none", 0, 0, 0, 0, {1, 1, 1, 1, 1}, {-1, -1, -1, -1, -1}},
        {"A linear", 1, 0, 2, 0, {1, 2, 3, 4, 5}, {-1, -1, -1, -1, -1}},
        {"A sine: widest in the middle, closed at the tail", 2, 0, 1, 0, {1, 2.41421f, 3, 2.41421f, 1},
         {-1, -1, -1, -1, -1}},
        {"B linear, A sine", 2, 1, 1, 4, {1, 2.41421f, 3, 2.41421f, 1}, {-1, -3, -5, -7, -9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        _qdtLocusFlagInfo info = FlagInfo();
        info.edgeA.spreadMode = c.modeA, info.edgeA.spreadAmount = c.amountA;
        info.edgeB.spreadMode = c.modeB, info.edgeB.spreadAmount = c.amountB;
        QdtLocusFlag* flag = MakeFlag(info);
        flag->Update(nullptr);
        flag->Update(nullptr);
        for (int i = 0; i < 5; ++i) {
            EXPECT_NEAR(flag->GetEdges()[i].a.y, c.a[i], 2e-3) << i;
            EXPECT_NEAR(flag->GetEdges()[i].b.y, c.b[i], 2e-3) << i;
        }
    }
}

TEST_F(LocusFlagTest, ColoursFromEdgeColourHeadAndTailAlphaAndMaterial) {
    _qdtLocusFlagInfo info = FlagInfo();
    info.segments = 2;
    info.historyLength = 3;
    info.headAlpha = 255;
    info.tailAlpha = 0;
    info.edgeA.colour = 0x80FF8040u;
    QdtLocusFlag* flag = MakeFlag(info, nullptr, 0x80FFFFFFu);
    // alpha_i = 0x80 * 255 / 255 + i * 0x80 * (0 - 255) / (255 * 2): 128, 64, 0.
    const uint32_t alpha[3] = {128, 64, 0};
    for (int i = 0; i < 3; ++i) EXPECT_EQ(flag->GetEdges()[i].baseA, alpha[i] << 24 | 0xFF8040u) << i;
    flag->Update(nullptr);
    flag->Update(nullptr);
    // The material (alpha 0x80) multiplies each channel; the node leaves the material's flag set.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(flag->GetEdges()[i].colourA, (alpha[i] * 128 / 255) << 24 | 0xFF8040u);
    EXPECT_EQ(flag->GetEdges()[0].colourB, 0x800000FFu);
    auto* material = static_cast<EscMaterial*>(flag->FindEssence(101, 0));
    EXPECT_NE(material->IsColorDirty(), 0);
}

TEST_F(LocusFlagTest, StripOfBothTracks) {
    QdtLocusFlag* flag = MakeFlag(FlagInfo());
    EXPECT_EQ(flag->GetBatchVertexCount(), 10);
    EXPECT_EQ(flag->IsBatchable(), 0);
    flag->Update(nullptr);
    flag->Draw(nullptr, nullptr, 1);
    EXPECT_TRUE(m_Draws.empty()) << "fewer than two samples";
    MoveTo(1.0f);
    flag->Update(nullptr);
    flag->Draw(nullptr, nullptr, 1);
    const auto v = LastStrip();
    ASSERT_EQ(v.size(), 10u);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(v[2 * i].y, flag->GetEdges()[i].a.y);
        EXPECT_EQ(v[2 * i + 1].y, flag->GetEdges()[i].b.y);
        EXPECT_EQ(v[2 * i].colour, flag->GetEdges()[i].colourA);
        EXPECT_EQ(v[2 * i + 1].colour, flag->GetEdges()[i].colourB);
    }
}

TEST_F(LocusFlagTest, RecordsWithoutASheetAreRefused) {
    struct Case {
        const char* what;
        int32_t interpolation, length, segments;
        float textureLength;
    };
    const Case cases[] = {
        {"history of one entry", 0, 1, 4, 1.0f},  {"no segment", 1, 5, 0, 1.0f},
        {"negative history", 1, -5, 4, 1.0f},     {"texture length 0", 0, 5, 4, 0.0f},
        {"other interpolation, one entry", 3, 1, 4, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        _qdtLocusFlagInfo info = FlagInfo();
        info.interpolation = c.interpolation;
        info.historyLength = c.length;
        info.segments = c.segments;
        info.textureLength = c.textureLength;
        QdtLocusFlag* flag = MakeFlag(info);
        EXPECT_TRUE(flag->IsFailed());
        flag->Update(nullptr);
        flag->Draw(nullptr, nullptr, 1);
    }
    EXPECT_TRUE(m_Draws.empty());
}

}  // namespace
