// The locus belt: the belt states of tiny-data slot 0, sampling once per time unit while the head
// follows, resampling (linear, stretched, spline), widths and sides, colours, texture coordinates,
// the draw matrix, the strip and its batch copy, and the refused records.
#include <cmath>
#include <vector>

#include "strand_fixture.h"
#include "effect/core/draw/qmx_primitive.h"
#include "effect/core/qm_variant.h"
#include "effect/scene/qdt_locus_belt.h"

namespace {

// Base record of the belt tests. Three segments mean four ring points and so eight vertices, while
// the history has six entries, so by default the history is resampled. Tests that want it copied
// directly set its length to 4. Fields left at zero select linear resampling, side mode 0, space
// mode 0 and texturing without distance.
_qdtLocusBeltInfo BeltInfo() {
    _qdtLocusBeltInfo i{};
    i.historyLength = 6;
    i.segments = 3;
    i.headWidth = 2.0f;
    i.tailWidth = 2.0f;
    i.headAlpha = 255;
    i.tailAlpha = 255;
    i.textureLength = 1.0f;
    return i;
}

class LocusBeltTest : public strandtest::StrandNodeTest {
protected:
    // The parent must exist before MakeBelt is called. The camera looks along +Z, so a belt moving
    // along X gets its sides along Y, which most expected values below build on.
    void SetUp() override {
        StrandNodeTest::SetUp();
        m_Parent = Parent(nodetest::Identity());
        Camera({0.0f, 0.0f, -10.0f}, {0.0f, 0.0f, 0.0f});
    }
    // Belts made in one test share the same parent, so a single MoveTo moves them all.
    QdtLocusBelt* MakeBelt(const _qdtLocusBeltInfo& info, uint32_t material = 0xFFFFFFFFu) {
        return MakeUnder<QdtLocusBelt>(m_Parent, BoundRecord(QMX_NODE_TYPE_LOCUS_BELT, info, {}, material));
    }
    // Writes the translation row of the parent's world matrix directly. The belt sees the new
    // place at its next Update, so each frame is a MoveTo followed by an Update.
    void MoveTo(float x, float y = 0.0f, float z = 0.0f) {
        QmxMatrix* w = m_Parent->GetWorldMatrix();
        w->m[3][0] = x, w->m[3][1] = y, w->m[3][2] = z;
    }
    QdtRoot* m_Parent = nullptr;
};

// A new belt starts in the reset state. Its first update fills the whole history with the node's
// position and switches slot 0 to follow, which keeps a trail from stretching from the origin to
// wherever the node first appears.
TEST_F(LocusBeltTest, ResetCollapsesTheHistoryOntoTheNode) {
    QdtLocusBelt* belt = MakeBelt(BeltInfo());
    ASSERT_FALSE(belt->IsFailed());
    ASSERT_EQ(belt->GetTinyCount(), 1);
    EXPECT_EQ(belt->GetTinyData()[0].GetInt(), QMX_BELT_RESET);
    MoveTo(5.0f, 6.0f, 7.0f);
    belt->Update(nullptr);
    EXPECT_EQ(belt->GetTinyData()[0].GetInt(), QMX_BELT_FOLLOW);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(belt->GetHistory()[i].x, 5.0f) << i;
        EXPECT_EQ(belt->GetHistory()[i].z, 7.0f) << i;
    }
    // One valid entry has no length, so there is nothing to draw and no vertex to reserve in a
    // batch.
    EXPECT_EQ(belt->GetValidCount(), 1);
    belt->Draw(nullptr, nullptr, 1);
    EXPECT_TRUE(m_Draws.empty());
    EXPECT_EQ(belt->GetBatchVertexCount(), 0);
    // Setting state 0 again collapses it wherever the node is.
    belt->Update(nullptr);
    belt->SetTinyDataS32(0, QMX_BELT_RESET);
    MoveTo(-1.0f);
    belt->Update(nullptr);
    EXPECT_EQ(belt->GetValidCount(), 1);
    // The last entry is checked because it is the one a plain shift would reach last; finding -1
    // there shows that the whole history was overwritten.
    EXPECT_EQ(belt->GetHistory()[5].x, -1.0f);
}

// Separates two rates: the history shifts once for each whole unit of time, while entry 0 takes
// the node's position in each update.
TEST_F(LocusBeltTest, OneSamplePerTimeUnitWhileTheHeadFollowsEveryFrame) {
    struct Case {
        const char* what;
        float dt;
        std::vector<int> valid;
        float history[6];  // x after the last frame
    };
    // The node moves to x = frame number. At half steps a sample carries the head of the frame
    // before it back into the history, and the head itself follows every frame.
    const Case cases[] = {{"dt 1", 1.0f, {1, 2, 3, 4, 5, 6, 6}, {7, 6, 5, 4, 3, 2}},
                          {"dt 0.5", 0.5f, {0, 1, 1, 2, 2, 3, 3}, {7, 5, 3, 1, 1, 1}}};
    for (const Case& c : cases) {
        // At dt 0.5 the shifts fall in frames 2, 4 and 6. Frame 1 fills the history with 1, frame
        // 4 moves the head 3 into entry 1, and frame 6 does the same with 5, leaving 7, 5, 3, 1,
        // 1, 1 after frame 7. The valid count starts at 0 because half a unit is not yet a sample.
        // At dt 1 it stops at the history length of 6.
        SCOPED_TRACE(c.what);
        QdtLocusBelt* belt = MakeBelt(BeltInfo());
        belt->SetTimeScale(c.dt);
        for (size_t f = 0; f < c.valid.size(); ++f) {
            const float x = float(f + 1);
            MoveTo(x);
            belt->Update(nullptr);
            EXPECT_EQ(belt->GetValidCount(), c.valid[f]) << "frame " << f;
            EXPECT_EQ(belt->GetHistory()[0].x, x) << "the head follows every frame";
        }
        for (int j = 0; j < 6; ++j) EXPECT_EQ(belt->GetHistory()[j].x, c.history[j]) << j;
    }
}

// Checks how the history is turned into ring points, whose number is segments + 1 and does not
// depend on the history length.
TEST_F(LocusBeltTest, ResamplingLinearStretchedDirectAndSpline) {
    struct Case {
        const char* what;
        int32_t interpolation, length, segments;
        float dt;
        std::vector<float> ring;  // x of the ring points after 6 frames moving 1 a frame (history 6, 5, 4, ...)
        int32_t vertexCount;
    };
    // Ring point i reads the history at i * 5 / 3 for six entries and three segments: point 1 is
    // at 1.667, between 5 and 4, giving 4.333. At dt 2 the history is 12, 10, 8 and so on, and the
    // span of 5 is divided by 2, so two segments read places 0, 1.25 and 2.5, giving 12, 9.5 and
    // 7.
    const Case cases[] = {
        {"linear: first and last history entries kept", 0, 6, 3, 1.0f, {6.0f, 4.3333335f, 2.6666667f, 1.0f}, 8},
        {"dt above 1 stretches: only the first half of the history", 0, 6, 2, 2.0f, {12.0f, 9.5f, 7.0f}, 6},
        {"history length = ring points: copied as it is", 0, 4, 3, 1.0f, {6.0f, 5.0f, 4.0f, 3.0f}, 8},
        {"other interpolation values resample linearly", 5, 6, 3, 1.0f, {6.0f, 4.3333335f, 2.6666667f, 1.0f}, 8},
        {"spline through evenly spaced keys stays on the line", 1, 6, 3, 1.0f, {6.0f, 4.3333335f, 2.6666667f, 1.0f},
         8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        _qdtLocusBeltInfo info = BeltInfo();
        info.interpolation = c.interpolation;
        info.historyLength = c.length;
        info.segments = c.segments;
        QdtLocusBelt* belt = MakeBelt(info);
        ASSERT_FALSE(belt->IsFailed());
        belt->SetTimeScale(c.dt);
        // Six updates are enough to fill the longest history used here, so the full ring is drawn.
        // The step is scaled by dt to keep the speed at one unit per unit of time.
        for (int f = 1; f <= 6; ++f) {
            MoveTo(float(f) * c.dt);
            belt->Update(nullptr);
        }
        ASSERT_EQ(belt->GetRingCount(), int32_t(c.ring.size()));
        for (size_t i = 0; i < c.ring.size(); ++i) EXPECT_NEAR(belt->GetRing()[i].x, c.ring[i], 2e-3) << i;
        // Two vertices for each ring point, left and right.
        EXPECT_EQ(belt->GetVertexCount(), c.vertexCount);
    }
    // With the history still filling, a direct copy draws only the valid entries.
    _qdtLocusBeltInfo info = BeltInfo();
    // Four entries match the four ring points of the default three segments, which selects the
    // direct copy.
    info.historyLength = 4;
    QdtLocusBelt* belt = MakeBelt(info);
    for (int f = 1; f <= 3; ++f) {
        MoveTo(float(f));
        belt->Update(nullptr);
    }
    // Three valid entries give six vertices; the batch count adds the two that join strips, making
    // eight.
    EXPECT_EQ(belt->GetVertexCount(), 6);
    EXPECT_EQ(belt->GetBatchVertexCount(), 8);
}

// Checks the half widths, the narrowing toward the tail, and which side direction is used when the
// head segment is too short to have one.
TEST_F(LocusBeltTest, WidthsSidesAndTheHeadSideKeptForShortSegments) {
    // Zero, negative and very small widths all end at a half width of 1e-7, so the head is never
    // exactly without width.
    for (float width : {0.0f, -3.0f, 1e-8f}) {
        _qdtLocusBeltInfo info = BeltInfo();
        info.headWidth = width;
        EXPECT_FLOAT_EQ(MakeBelt(info)->GetHeadHalfWidth(), 1e-7f) << width;
    }
    _qdtLocusBeltInfo info = BeltInfo();
    info.headWidth = 4.0f;
    info.tailWidth = 1.0f;
    QdtLocusBelt* belt = MakeBelt(info);
    EXPECT_FLOAT_EQ(belt->GetHeadHalfWidth(), 2.0f);
    // Standing still: the head segment has no length and the side stays 0.
    belt->Update(nullptr);
    belt->Update(nullptr);
    // No earlier side exists yet, so both edges fall on the centre line.
    EXPECT_EQ(belt->GetEdges()[0].left.y, belt->GetEdges()[0].right.y);
    // Moving along X seen from -Z: the sides point along Y, narrowing by 0.5 per ring point.
    for (int f = 1; f <= 6; ++f) {
        MoveTo(float(f));
        belt->Update(nullptr);
    }
    for (int i = 0; i < 4; ++i) {
        const QmxBeltEdge& e = belt->GetEdges()[i];
        // The half width goes evenly from 2 at the head to 0.5 at the tail, so left and right are
        // 4, 3, 2 and 1 apart. The sign is checked too: left lies on +Y.
        EXPECT_NEAR(e.left.y - e.right.y, 2.0f * (2.0f - 0.5f * float(i)), 1e-4) << i;
        EXPECT_NEAR(e.left.x, e.right.x, 1e-5) << i;
    }
    // Stopped: once the head segment is shorter than 1e-7 the last side is used again, even when
    // the camera has moved to where a fresh side would point along Z.
    belt->Update(nullptr);
    // Two updates are needed before the segment vanishes. After the first the history is 6, 6, 5,
    // ..., and ring point 1, read at place 1.667, still lies behind the head; after the second the
    // first three entries are 6 and both ring points agree.
    belt->Update(nullptr);
    EXPECT_EQ(belt->GetRing()[0].x, belt->GetRing()[1].x);
    const float headSide = belt->GetEdges()[0].left.y;
    EXPECT_NEAR(headSide, 2.0f, 1e-4);
    // Seen from -Y, a belt along X would get its side along Z. The following update must still
    // give the old side along Y, since there is no head segment to compute a new one from.
    Camera({0.0f, -10.0f, 0.0f}, {0.0f, 0.0f, 0.0f});
    belt->Update(nullptr);
    EXPECT_FLOAT_EQ(belt->GetEdges()[0].left.y, headSide);
    EXPECT_NEAR(belt->GetEdges()[0].left.z, 0.0f, 1e-6);
    // A moving head under that camera turns the side.
    MoveTo(8.0f);
    belt->Update(nullptr);
    // The magnitude is compared, so either direction along Z is accepted.
    EXPECT_NEAR(std::fabs(belt->GetEdges()[0].left.z), 2.0f, 1e-4);
}

// Side mode 0 uses the head's side for the whole belt, while mode 1 works out a side for each part
// from its own direction. On a straight path the two agree, so the test needs a bend.
TEST_F(LocusBeltTest, SideModeZeroKeepsTheHeadDirectionAlongABend) {
    struct Case {
        int32_t sideMode;
        bool tailSideAlongX;
    };
    for (const Case& c : {Case{0, false}, Case{1, true}}) {
        SCOPED_TRACE(c.sideMode);
        _qdtLocusBeltInfo info = BeltInfo();
        info.historyLength = 4;
        info.segments = 3;
        info.sideMode = c.sideMode;
        QdtLocusBelt* belt = MakeBelt(info);
        // Up along Y, then along X: the tail runs along Y, the head along X.
        const float path[5][2] = {{0, 0}, {0, 1}, {0, 2}, {1, 2}, {2, 2}};
        // The first point is taken by the reset and has left the history by the fifth update. What
        // remains is (2, 2), (1, 2), (0, 2), (0, 1), copied directly because the length is 4.
        for (const auto& p : path) {
            MoveTo(p[0], p[1]);
            belt->Update(nullptr);
        }
        // The last segment runs along Y, so its own side is along X, whereas the head's side is
        // along Y. Comparing the two extents tells which was used.
        const QmxBeltEdge& tail = belt->GetEdges()[3];
        const float dx = std::fabs(tail.left.x - tail.right.x), dy = std::fabs(tail.left.y - tail.right.y);
        EXPECT_EQ(dx > dy, c.tailSideAlongX);
    }
}

// Checks the fade from head to tail. The belt's alpha scales just the alpha of the material; red,
// green and blue pass through unchanged.
TEST_F(LocusBeltTest, ColoursScaleTheMaterialAlphaWithAnExactTail) {
    _qdtLocusBeltInfo info = BeltInfo();
    info.headAlpha = 255;
    info.tailAlpha = 10;
    QdtLocusBelt* belt = MakeBelt(info, 0x80336699u);
    for (int f = 1; f <= 3; ++f) {
        MoveTo(float(f));
        belt->Update(nullptr);
    }
    // alpha_i = 255 + i * (10 - 255) / 3, truncated; colour alpha = 0x80 * alpha_i / 255.
    const uint32_t alphas[4] = {128, 128 * 173 / 255, 128 * 91 / 255, 128 * 10 / 255};
    // The belt alphas are 255, 173, 91 and 10, since 173.33 and 91.67 are cut down. With the
    // material alpha of 128 they give 128, 86, 45 and 5. Rounding at either stage would change the
    // middle values.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(belt->GetEdges()[i].colour, alphas[i] << 24 | 0x336699u) << i;
}

// Covers three sources for the u coordinate: the values set at construction, the texture rectangle
// once it is marked changed, and the distance travelled.
TEST_F(LocusBeltTest, TextureCoordinatesByRectangleOrDistanceWithScrolling) {
    _qdtLocusBeltInfo info = BeltInfo();
    info.historyLength = 4;
    info.textureLength = 2.0f;
    QdtLocusBelt* plain = MakeBelt(info);
    auto* texture = static_cast<EscTexture*>(plain->FindEssence(300, 0));
    ASSERT_NE(texture, nullptr);
    // Values 0 and 2 bound the rectangle in u, values 1 and 3 in v. Writing them directly does not
    // mark the rectangle as changed, so the updates below still show the u values from
    // construction.
    texture->m_Values[0] = 0.25f, texture->m_Values[1] = 0.5f, texture->m_Values[2] = 0.75f,
    texture->m_Values[3] = 1.0f;
    for (int f = 1; f <= 4; ++f) {
        MoveTo(float(f));
        plain->Update(nullptr);
    }
    // Construction: u_i = i * texture length / S.
    EXPECT_FLOAT_EQ(plain->GetEdges()[2].u, 2.0f * 2.0f / 3.0f);
    texture->AddUvOffset(0.0f, 0.0f, -1);  // marks the rectangle changed
    plain->Update(nullptr);
    // The update that picks up the new rectangle also clears the mark.
    EXPECT_EQ(texture->IsChanged(), 0);
    // The rectangle is 0.5 wide, so a step is 0.5 / 3 * 2 = 0.333, and edge 2 is expected at about
    // 0.917.
    const float du = (0.75f - 0.25f) / 3.0f * 2.0f;
    EXPECT_FLOAT_EQ(plain->GetEdges()[0].u, 0.25f);
    EXPECT_FLOAT_EQ(plain->GetEdges()[2].u, 0.25f + 2.0f * du);
    EXPECT_FLOAT_EQ(plain->GetEdges()[3].u, 0.25f + 4.0f * du);
    plain->Draw(nullptr, nullptr, 1);
    const auto v = LastStrip();
    ASSERT_EQ(v.size(), 8u);
    // Left vertices take the first v bound and right vertices the second, so the rectangle's
    // height spans the belt's width.
    EXPECT_EQ(v[0].v, 0.5f);
    EXPECT_EQ(v[1].v, 1.0f);

    // The record is reused, so the history length of 4 and the direct copy still apply to this
    // belt.
    info.distanceTexturing = 1;
    info.textureLength = 4.0f;
    QdtLocusBelt* moving = MakeBelt(info);
    for (int f = 1; f <= 7; ++f) {
        MoveTo(float(f));
        moving->Update(nullptr);
    }
    // One unit a frame over length 4: the offset steps 0.25 from the second sample on.
    const float scroll = std::fmod(0.25f * 6.0f, 1.0f);
    // Seven updates contain six moves after the reset: 6 * 0.25 = 1.5, which wraps to 0.5.
    EXPECT_FLOAT_EQ(moving->GetScroll(), scroll);
    EXPECT_FLOAT_EQ(moving->GetEdges()[0].u, scroll);
    // Going back along the belt, u falls by the distance divided by the texture length, here 0.25
    // per edge. As the head value grows by the same amount per move, the texture stays in place on
    // the ground the belt has covered.
    EXPECT_FLOAT_EQ(moving->GetEdges()[1].u, scroll - 0.25f);
    EXPECT_FLOAT_EQ(moving->GetEdges()[2].u, scroll - 0.5f);
}

// Both belts are built up equally to a history of 3, 2, 1, 1, 1, 1 and then put into different
// states while the parent moves on to 12. Neither may pick up the new positions.
TEST_F(LocusBeltTest, FrozenAndReleasedTrails) {
    QdtLocusBelt* frozen = MakeBelt(BeltInfo());
    QdtLocusBelt* released = MakeBelt(BeltInfo());
    for (int f = 1; f <= 3; ++f) {
        MoveTo(float(f));
        frozen->Update(nullptr);
        released->Update(nullptr);
    }
    frozen->SetTinyDataS32(0, QMX_BELT_FROZEN);
    released->SetTinyDataS32(0, 2);
    for (int f = 4; f <= 12; ++f) {
        MoveTo(float(f));
        frozen->Update(nullptr);
        released->Update(nullptr);
    }
    EXPECT_EQ(frozen->GetHistory()[0].x, 3.0f);
    EXPECT_EQ(frozen->GetHistory()[2].x, 1.0f);
    // Frozen stops the shifting as well as the sampling, so the valid count stays where it was.
    EXPECT_EQ(frozen->GetValidCount(), 3);
    // Released: the history keeps shifting without a new head and shrinks into its last position.
    for (int i = 0; i < 6; ++i) EXPECT_EQ(released->GetHistory()[i].x, 3.0f) << i;
    // Each released update shifts the old head of 3 one entry further; after five the history is
    // all 3. The valid count keeps growing meanwhile and stops at the length of 6.
    EXPECT_EQ(released->GetValidCount(), 6);
}

// In space mode 1 the history holds positions without the node's movement, and that movement is
// kept in a separate draw matrix.
TEST_F(LocusBeltTest, SpaceModeOneDrawsWithTheDrawMatrix) {
    _qdtLocusBeltInfo info = BeltInfo();
    info.spaceMode = 1;
    QdtLocusBelt* belt = MakeBelt(info);
    ASSERT_NE(belt->GetDrawMatrix(), nullptr);
    MoveTo(9.0f);
    belt->Update(nullptr);
    belt->Update(nullptr);
    // The node's place of 9 goes to the draw matrix while the belt's own world matrix and its
    // history stay at 0; having it in two of them would move the belt twice when drawn.
    EXPECT_EQ(belt->GetDrawMatrix()->m[3][0], 9.0f);
    EXPECT_EQ(belt->GetWorldMatrix()->m[3][0], 0.0f);
    EXPECT_EQ(belt->GetHistory()[0].x, 0.0f);
    MoveTo(11.0f);
    belt->Update(nullptr);
    belt->Draw(nullptr, nullptr, 1);
    ASSERT_EQ(m_Draws.size(), 1u);
    // The matrix used is that of the latest update, 11, so the whole trail moves with the node.
    EXPECT_EQ(m_Qmx->GetWorldMatrix()->_41, 11.0f);
    // Other space modes draw the positions as they are, without a matrix.
    QdtLocusBelt* plain = MakeBelt(BeltInfo());
    EXPECT_EQ(plain->GetDrawMatrix(), nullptr);
    for (int f = 1; f <= 2; ++f) {
        MoveTo(float(f));
        plain->Update(nullptr);
    }
    plain->Draw(nullptr, nullptr, 1);
    ASSERT_EQ(m_Draws.size(), 2u);
    EXPECT_EQ(m_Qmx->GetWorldMatrix()->_41, 0.0f);
    // Here the vertex itself carries the world position. The side is along Y, so the head vertex
    // has exactly the node's x of 2.
    EXPECT_NEAR(LastStrip()[0].x, 2.0f, 1e-5);
}

// Checks that the strip alternates left and right edges from head to tail, and that the batch copy
// has two more vertices than the strip drawn alone.
TEST_F(LocusBeltTest, StripAndBatchCopyWithJoiningVertices) {
    QdtLocusBelt* belt = MakeBelt(BeltInfo());
    for (int f = 1; f <= 6; ++f) {
        MoveTo(float(f));
        belt->Update(nullptr);
    }
    ASSERT_EQ(belt->GetVertexCount(), 8);
    belt->Draw(nullptr, nullptr, 1);
    const auto v = LastStrip();
    ASSERT_EQ(v.size(), 8u);
    for (int i = 0; i < 4; ++i) {
        const QmxBeltEdge& e = belt->GetEdges()[i];
        EXPECT_EQ(v[2 * i].x, e.left.x);
        EXPECT_EQ(v[2 * i].y, e.left.y);
        EXPECT_EQ(v[2 * i + 1].y, e.right.y);
        EXPECT_EQ(v[2 * i].colour, e.colour);
    }
    EXPECT_EQ(belt->IsBatchable(), 1);
    // Eight strip vertices plus two joining ones.
    ASSERT_EQ(belt->GetBatchVertexCount(), 10);
    QmxDynamicPrimitive batch;
    ASSERT_NE(batch.Begin(2, 10, 0, 0, 1, nullptr, 0), 0);
    belt->AppendToBatch(&batch);
    // The number appended must equal the number reported by GetBatchVertexCount; otherwise space
    // reserved from that count would not fit the belt.
    EXPECT_EQ(batch.GetVertexCount(), 10u);
}

// Each record fails in one respect: fewer than two history entries, no segment, a texture length
// below the limit, or a history too large to hold. The failed belt is still updated and drawn, and
// must produce no draw call.
TEST_F(LocusBeltTest, RecordsWithoutARibbonAreRefused) {
    struct Case {
        const char* what;
        int32_t interpolation, length, segments;
        float textureLength;
    };
    // The counts include negative values as well as those just below the limit, and both
    // interpolation kinds appear among the refused records. The huge case asks for 268435456
    // entries.
    const Case cases[] = {
        {"history of one entry", 0, 1, 3, 1.0f},
        {"no segment", 1, 6, 0, 1.0f},
        {"negative segments", 1, 6, -2, 1.0f},
        {"negative history", 1, -6, 3, 1.0f},
        {"texture length below 1e-7", 0, 6, 3, 1e-8f},
        {"huge history", 0, 1 << 28, 3, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        _qdtLocusBeltInfo info = BeltInfo();
        info.interpolation = c.interpolation;
        info.historyLength = c.length;
        info.segments = c.segments;
        info.textureLength = c.textureLength;
        QdtLocusBelt* belt = MakeBelt(info);
        EXPECT_TRUE(belt->IsFailed());
        belt->Update(nullptr);
        belt->Draw(nullptr, nullptr, 1);
    }
    // Checked after the loop, so it covers the draws of all the refused belts together.
    EXPECT_TRUE(m_Draws.empty());
}

}  // namespace
