// Placement of node copies (linear, fan, individual table), binding and freezing (MomCoordinate)
// and screen/world conversion (MomDimensionConvert).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "effect/behaviour/mom_coordinate.h"
#include "effect/behaviour/mom_place.h"
#include "effect/behaviour/mom_place_individual.h"
#include "effect/core/qmx_camera.h"
#include "effect/core/qmx_env.h"
#include "effect/core/qmx_kernel.h"
#include "effect/core/qmx_random.h"
#include "effect/scene/qmx_quimbel.h"
#include "support/effect/behaviour_fixture.h"

namespace {

using testsupport::BehaviourTest;
using testsupport::LoggingNode;
using testsupport::MomApplied;
using testsupport::MomBlock;
using testsupport::MomIdentity;
using testsupport::MomPtr;
using testsupport::MomSetDesc;

class MomPlaceTest : public BehaviourTest {
protected:
    // Plays `copies` copies of the node, each with the one behaviour (not started by the list).
    bool PlayCopies(uint32_t type, const std::vector<MomBlock>& blocks, int32_t copies) {
        MomSetDesc desc;
        desc.copies = copies;
        // The first block has to be the parameter block, because its label is the one the
        // behaviour reference points to.
        desc.behaviours = {testsupport::MomRef(type, blocks.empty() ? "" : blocks[0].Label())};
        desc.behaviours[0].start = 1e9f;
        desc.blocks = blocks;
        return Play(desc);
    }
    // A fresh instance for copy n, applied once on it with its world matrix at `world`.
    MomApplied ApplyOnCopy(int32_t n, const QmxMatrix& world = MomIdentity()) {
        LoggingNode* copy = Copy(n);
        // These values are also the answer for a copy that does not exist: identity output, flag 0
        // and the world matrix as passed in.
        MomApplied applied{MomIdentity(), 0, world};
        if (copy == nullptr) return applied;
        const QmxMomReference* reference = copy->GetRecord()->listTable.get()[0].first.get();
        // The type id finds the creating function, which gets the copy's own record and essences,
        // so the instance sees the sibling number of that copy. MomPtr owns the instance and
        // destroys it when the method returns.
        MomPtr b(QmxFindMomentum(reference->typeId)(copy, reference, copy->GetEssences(), copy->GetEssenceCount()));
        *copy->GetWorldMatrix() = world;
        b->ApplyIfValid(copy, &applied.output, &applied.flag);
        // Behaviours change the node's world matrix in place, so the result is read back from the
        // node after the apply.
        applied.world = *copy->GetWorldMatrix();
        return applied;
    }
};

MomBlock LinearBlock(const QmxVector& from, const QmxVector& to) {
    MomBlock b("linear");
    b.Vec(from.x, from.y, from.z).Float(to.x).Float(to.y).Float(to.z);
    return b;
}

TEST_F(MomPlaceTest, CopiesAreNumberedTogether) {
    ASSERT_TRUE(PlayCopies(MomPlaceLinear::kTypeId, {LinearBlock({0, 0, 0, 0}, {10, 0, 0, 0})}, 3));
    for (int32_t n = 0; n < 3; ++n) {
        ASSERT_NE(Copy(n), nullptr);
        EXPECT_EQ(Copy(n)->GetSiblingCount(), 3);
    }
    // The copies are numbered from 0, so the number equal to the count is the first one without a
    // node.
    EXPECT_EQ(Copy(3), nullptr);
}

TEST_F(MomPlaceTest, LinearSpreadsBySiblingNumber) {
    struct Case {
        int32_t copies;
        std::vector<float> xs;
    };
    // Copy n sits at n / (copies - 1) of the way: 10 x 1 / 2 = 5 for the middle of three, and
    // steps of 10 / 4 = 2.5 for five. A single copy would divide by 0 there and is put in the
    // middle, at 5.
    const Case cases[] = {{3, {0, 5, 10}}, {1, {5}}, {5, {0, 2.5f, 5, 7.5f, 10}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.copies);
        ASSERT_TRUE(PlayCopies(MomPlaceLinear::kTypeId, {LinearBlock({0, 2, 0, 0}, {10, 2, 0, 0})}, c.copies));
        QmxMatrix scaled = MomIdentity();
        // Doubling the X axis separates the two results: the output keeps the plain offset of 5,
        // while the world position moves by 2 x 5 = 10.
        scaled.m[0][0] = 2.0f;
        std::vector<float> xs;
        for (int32_t n = 0; n < c.copies; ++n) {
            const MomApplied r = ApplyOnCopy(n, scaled);
            EXPECT_FLOAT_EQ(r.output.m[3][0], c.xs[static_cast<size_t>(n)]);
            EXPECT_FLOAT_EQ(r.output.m[3][1], 2.0f);
            EXPECT_FLOAT_EQ(r.world.m[3][0], 2.0f * c.xs[static_cast<size_t>(n)]) << "offset in the local frame";
            EXPECT_EQ(r.flag, 1);
        }
    }
}

MomBlock FanBlock(int32_t plane, float start, float end, float radius, int32_t orient) {
    MomBlock b("fan");
    b.Int(plane).Float(start).Float(end).Float(radius).Int(orient);
    return b;
}

TEST_F(MomPlaceTest, FanSpreadsAlongTheArc) {
    struct Case {
        const char* name;
        int32_t plane;
        float start, end;
        int32_t copies;
        std::vector<float> degrees;
    };
    // With equal start and end the full turn is divided by the number of copies, 360 / 4 = 90, so
    // the last one stops at 270 and does not land on the first. A real span is divided by the
    // copies minus one, 90 / 2 = 45, so both ends are occupied. For a single copy the start angle
    // of 30 is ignored.
    const Case cases[] = {
        {"no span: a full turn shared", 2, 0, 0, 4, {0, 90, 180, 270}},
        {"0 to 90 over three", 2, 0, 90, 3, {0, 45, 90}},
        {"one copy sits at angle 0", 2, 30, 90, 1, {0}},
        {"plane 0", 0, 0, 90, 2, {0, 90}},
        {"plane 1", 1, 0, 90, 2, {0, 90}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(PlayCopies(MomPlaceFanShaped::kTypeId, {FanBlock(c.plane, c.start, c.end, 2, 0)}, c.copies));
        for (int32_t n = 0; n < c.copies; ++n) {
            const float a = c.degrees[static_cast<size_t>(n)] * 3.14159265f / 180.0f;
            const float s = 2 * std::sin(a), co = 2 * std::cos(a);
            // Plane 0 is YZ, plane 1 is XZ and plane 2 is XY. Angle 0 lies on the Z axis for the
            // first two and on the X axis for plane 2.
            const QmxVector want = c.plane == 0 ? QmxVector{0, s, co, 0} : c.plane == 1 ? QmxVector{s, 0, co, 0}
                                                                                     : QmxVector{co, s, 0, 0};
            const MomApplied r = ApplyOnCopy(n);
            EXPECT_NEAR(r.output.m[3][0], want.x, 1e-3f) << "copy " << n;
            EXPECT_NEAR(r.output.m[3][1], want.y, 1e-3f) << "copy " << n;
            EXPECT_NEAR(r.output.m[3][2], want.z, 1e-3f) << "copy " << n;
            EXPECT_FLOAT_EQ(r.output.m[0][0], 1.0f) << "no turn without orient";
        }
    }
}

TEST_F(MomPlaceTest, FanWithOrientTurnsEachCopyOntoItsSpoke) {
    struct Case {
        int32_t plane;
        int spokeRow;
    };
    // The spoke row is the axis on which angle 0 lies: row 2 (Z) for planes 0 and 1, row 0 (X) for
    // plane 2.
    for (const Case c : {Case{0, 2}, Case{1, 2}, Case{2, 0}}) {
        SCOPED_TRACE(c.plane);
        ASSERT_TRUE(PlayCopies(MomPlaceFanShaped::kTypeId, {FanBlock(c.plane, 0, 90, 3, 1)}, 2));
        // Of the two copies, number 1 stands at 90 degrees. Copy 0 stands at angle 0, where a
        // missing turn would go unnoticed.
        const MomApplied r = ApplyOnCopy(1);
        // The spoke row points from the centre to the copy.
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(r.output.m[3][k], 3 * r.output.m[c.spokeRow][k], 1e-4f);
        EXPECT_LT(std::fabs(r.output.m[c.spokeRow][c.spokeRow]), 1e-3f) << "turned by 90 degrees";
        EXPECT_NEAR(r.world.m[3][0], r.output.m[3][0], 1e-5f);
        EXPECT_EQ(r.flag, 1);
    }
}

TEST_F(MomPlaceTest, FanPlaneOutsideTheThreeWithoutOrientPlacesNothing) {
    // Plane 5 matches none of the three layouts. Without the orient step nothing is left to do, so
    // the flag stays 0 and the world matrix keeps its position.
    ASSERT_TRUE(PlayCopies(MomPlaceFanShaped::kTypeId, {FanBlock(5, 0, 90, 3, 0)}, 2));
    const MomApplied r = ApplyOnCopy(1);
    EXPECT_EQ(r.flag, 0);
    EXPECT_FLOAT_EQ(r.world.m[3][0], 0.0f);
}

// --- individual ---

std::vector<MomBlock> IndividualBlocks(int32_t selection, int32_t count, int32_t rows) {
    MomBlock params("ind");
    params.Int(selection).Int(count).Ptr(rows > 0 ? "indRows" : "");
    MomBlock table("indRows");
    for (int32_t i = 0; i < rows; ++i) {
        // Each row holds position, rotation and scale. The X position is the row index plus 1, so
        // a test can read from the placed X which row was used. Count and rows are separate
        // arguments to allow a count that the table does not cover.
        table.Vec(static_cast<float>(i + 1), 0, 0).Vec(0, 0, 0).Vec(1, 1, 1);
    }
    return {params, table};
}

TEST_F(MomPlaceTest, IndividualBySiblingNumberWrapsByTheCount) {
    ASSERT_TRUE(PlayCopies(MomPlaceIndividual::kTypeId, IndividualBlocks(0, 3, 3), 5));
    // Copies 3 and 4 take rows 3 % 3 = 0 and 4 % 3 = 1, so they share the places of copies 0 and
    // 1.
    const float xs[] = {1, 2, 3, 1, 2};
    for (int32_t n = 0; n < 5; ++n) EXPECT_FLOAT_EQ(ApplyOnCopy(n).output.m[3][0], xs[n]) << "copy " << n;
}

TEST_F(MomPlaceTest, IndividualPlacementMatrix) {
    MomBlock params("ind");
    params.Int(0).Int(1).Ptr("indRows");
    MomBlock table("indRows");
    table.Vec(1, 2, 3).Vec(0, 0, 90).Vec(2, 3, 4);
    ASSERT_TRUE(PlayCopies(MomPlaceIndividual::kTypeId, {params, table}, 1));
    QmxMatrix world = MomIdentity();
    world.m[3][0] = 10;
    const MomApplied r = ApplyOnCopy(0, world);
    // Scale, then the Z turn, then the position: row 0 = 2 x (0, 1, 0).
    EXPECT_NEAR(r.output.m[0][1], 2.0f, 1e-4f);
    // Row 1 is the Y axis turned onto -X and scaled by 3. The position is applied last and is
    // neither turned nor scaled, so Y stays 2, and world X is 10 + 1 = 11.
    EXPECT_NEAR(r.output.m[1][0], -3.0f, 1e-4f);
    EXPECT_NEAR(r.output.m[2][2], 4.0f, 1e-4f);
    EXPECT_FLOAT_EQ(r.output.m[3][1], 2.0f);
    EXPECT_FLOAT_EQ(r.world.m[3][0], 11.0f);
    EXPECT_EQ(r.flag, 1);
}

TEST_F(MomPlaceTest, IndividualSelectionRules) {
    constexpr int32_t kAnchorArgument = 7;
    struct Case {
        const char* name;
        int32_t selection;
    };
    for (const Case c : {Case{"seed A", 1}, Case{"seed B", 2}, Case{"random once", 3}, Case{"random each frame", 4}}) {
        SCOPED_TRACE(c.name);
        MomSetDesc desc;
        desc.anchorArgument = kAnchorArgument;
        desc.behaviours = {testsupport::MomRef(MomPlaceIndividual::kTypeId, "ind")};
        desc.behaviours[0].start = 1e9f;
        desc.blocks = IndividualBlocks(c.selection, 5, 5);
        ASSERT_TRUE(Play(desc));
        MomPtr b = Make(0);
        const auto* place = static_cast<const MomPlaceIndividual*>(b.get());
        // The seed is set after the construction, so the draw has to happen in the first apply for
        // the index to match. Setting it again below lets the test repeat exactly that draw.
        QmxSetRandSeed(31);
        const float first = Step(b.get()).output.m[3][0];
        QmxSetRandSeed(31);
        int32_t expected = 0;
        // Both seed rules use the low byte of their seed to look up a table byte and reduce it
        // modulo the count of 5. They draw no random number, so the index is stable for a given
        // node.
        if (c.selection == 1) expected = QmxTableByte(QmxMomGetSeedA(Node()) & 0xFF) % 5;
        if (c.selection == 2) expected = QmxTableByte(QmxMomGetSeedB(Node()) & 0xFF) % 5;
        if (c.selection >= 3) expected = QmxRandInt(4);
        EXPECT_EQ(place->GetIndex(), expected);
        EXPECT_FLOAT_EQ(first, static_cast<float>(expected + 1));
        // Later frames: only the last rule draws again.
        QmxSetRandSeed(1000);
        // For rules 1 to 3 the index must survive this second frame unchanged, even with another
        // seed. Rule 4 has to match the first draw after the new seed.
        Step(b.get());
        QmxSetRandSeed(1000);
        const int32_t again = c.selection == 4 ? QmxRandInt(4) : expected;
        EXPECT_EQ(place->GetIndex(), again);
    }
}

TEST_F(MomPlaceTest, IndividualCountAndTableBounds) {
    for (int32_t count : {0, -2}) {
        MomPtr b = MakeAlone(MomPlaceIndividual::kTypeId, "ind", IndividualBlocks(3, count, 1));
        EXPECT_TRUE(b->IsFailed()) << count;
        // A failed instance has to answer with null for index 0 as well, although the table does
        // hold one row here.
        EXPECT_EQ(static_cast<const MomPlaceIndividual*>(b.get())->GetPlacement(0), nullptr);
    }
    MomPtr b = MakeAlone(MomPlaceIndividual::kTypeId, "ind", IndividualBlocks(0, 2, 2));
    const auto* place = static_cast<const MomPlaceIndividual*>(b.get());
    ASSERT_NE(place->GetPlacement(1), nullptr);
    EXPECT_FLOAT_EQ(place->GetPlacement(1)->position[0], 2.0f);
    // With a count of 2 the valid indices are 0 and 1. The lookup returns null on both sides of
    // that range and does not wrap, unlike the choice by sibling number.
    EXPECT_EQ(place->GetPlacement(2), nullptr);
    EXPECT_EQ(place->GetPlacement(-1), nullptr);
    EXPECT_TRUE(MakeAlone(MomPlaceIndividual::kTypeId, "ind", IndividualBlocks(0, 3, 0))->IsFailed())
        << "three placements announced, no table";
}

// --- coordinate ---

struct Binding {
    // The defaults bind to the node with data id 1, which is the root of the set's tree. A
    // partIndex of -1 means that no index is given, and the name decides.
    int32_t kind = 0, dataId = 1, translationOnly = 0, partIndex = -1;
    std::string name;
};

std::vector<MomBlock> CoordinateBlocks(const std::vector<Binding>& bindings) {
    MomBlock params("coord");
    params.Int(static_cast<int32_t>(bindings.size())).Ptr(bindings.empty() ? "" : "coordBindings");
    MomBlock table("coordBindings");
    std::vector<MomBlock> blocks{params};
    for (size_t i = 0; i < bindings.size(); ++i) {
        const Binding& b = bindings[i];
        const std::string label = "coordName" + std::to_string(i);
        table.Int(b.kind).Int(b.dataId).Int(b.translationOnly).Int(b.partIndex).Ptr(b.name.empty() ? "" : label);
        // Each non-empty name gets a text block of its own, numbered by its binding, so two
        // bindings cannot share a label.
        if (!b.name.empty()) blocks.push_back(MomBlock(label).Text(b.name));
    }
    // The insert stores a copy of the table, so it has to come after the loop; an earlier copy
    // would lack the rows. The parameter block stays at index 0.
    blocks.insert(blocks.begin() + 1, table);
    return blocks;
}

class MomCoordinateTest : public BehaviourTest {
protected:
    MomPtr MakeCoordinate(const std::vector<Binding>& bindings) {
        return MakeAlone(MomCoordinate::kTypeId, "coord", CoordinateBlocks(bindings));
    }
    // The tree root of the set (data id 1) placed at x.
    void PlaceTreeRoot(float x) {
        QmxQuimbel* tree = top->GetFirstChild();
        QmxMatrix m = MomIdentity();
        // With this turn the first diagonal element is 0, whereas an unturned node has 1 there.
        // That single value tells the tests whether the rotation was taken over.
        m.m[0][0] = 0, m.m[0][1] = 1, m.m[1][0] = -1, m.m[1][1] = 0;  // turned 90 degrees about Z
        m.m[3][0] = x;
        *tree->GetWorldMatrix() = m;
    }
};

TEST_F(MomCoordinateTest, BindsOnceToTheFoundNode) {
    struct Case {
        const char* name;
        int32_t translationOnly;
    };
    for (const Case c : {Case{"whole matrix", 0}, Case{"translation only", 1}}) {
        SCOPED_TRACE(c.name);
        Binding binding;
        binding.translationOnly = c.translationOnly;
        MomPtr b = MakeCoordinate({binding});
        ASSERT_FALSE(b->IsFailed());
        // The root is placed after the behaviour was made and still shows up in the result, so the
        // matrix is read at the first apply and not in the constructor.
        PlaceTreeRoot(7);
        const MomApplied r = Step(b.get());
        EXPECT_TRUE(b->IsFinished());
        EXPECT_FLOAT_EQ(r.world.m[3][0], 7.0f);
        EXPECT_FLOAT_EQ(r.world.m[0][0], c.translationOnly ? 1.0f : 0.0f);
        // Binding the whole matrix writes the world matrix alone and leaves the flag at 0. With
        // translation only, the output changes as well and the flag becomes 1, so the expected
        // flag equals the setting.
        EXPECT_EQ(r.flag, c.translationOnly);
        if (c.translationOnly) {
            EXPECT_FLOAT_EQ(r.output.m[0][1], 1.0f) << "the bound rotation moves to the output";
        }
        // The behaviour ends after one frame. What remains on the node is the matrix parent and
        // the link mode, which keep the connection to the bound node.
        EXPECT_EQ(Node()->GetMatrixParent(), top->GetFirstChild());
        EXPECT_EQ(Node()->GetLinkMode(), 0);
        // Finished: later frames change nothing.
        const MomApplied later = Step(b.get(), MomIdentity());
        EXPECT_FLOAT_EQ(later.world.m[3][0], 0.0f);
    }
}

TEST_F(MomCoordinateTest, MissingNodeIsSearchedAgainEachFrame) {
    Binding binding;
    // No node in the set has this id. A failed search must neither finish the behaviour nor report
    // a change, because the node may turn up in a later frame.
    binding.dataId = 55;
    MomPtr b = MakeCoordinate({binding});
    for (int i = 0; i < 3; ++i) {
        const MomApplied r = Step(b.get());
        EXPECT_EQ(r.flag, 0);
        EXPECT_FALSE(b->IsFinished());
    }
}

TEST_F(MomCoordinateTest, PartBindingsByIndexAndName) {
    struct Case {
        const char* name;
        int32_t partIndex;
        std::string partName;
        int32_t mode;
    };
    // Link mode 2 ties the node to a part and is used for an index as well as for a name. With
    // neither of them the binding falls back to mode 0, the same as for a plain node.
    const Case cases[] = {
        {"by index", 2, "", 2},
        {"by name", -1, "arm", 2},
        {"empty name: the whole world matrix", -1, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Binding binding;
        binding.kind = QMX_MOM_BIND_PART;
        binding.partIndex = c.partIndex;
        binding.name = c.partName;
        binding.translationOnly = 1;
        MomPtr b = MakeCoordinate({binding});
        ASSERT_FALSE(b->IsFailed());
        PlaceTreeRoot(3);
        const MomApplied r = Step(b.get());
        EXPECT_TRUE(b->IsFinished());
        EXPECT_FLOAT_EQ(r.world.m[3][0], 3.0f);
        EXPECT_EQ(r.flag, 1);
        EXPECT_EQ(Node()->GetLinkMode(), c.mode);
        EXPECT_EQ(Node()->GetMatrixParent(), top->GetFirstChild());
    }
}

TEST_F(MomCoordinateTest, CameraFollowAndFreeze) {
    PlaceCamera({1, 2, 3, 0}, {4, 5, 6, 0});
    struct Case {
        int32_t kind;
        QmxVector point;
    };
    for (const Case c : {Case{QMX_MOM_BIND_CAMERA_POSITION, {1, 2, 3, 0}}, Case{QMX_MOM_BIND_CAMERA_TARGET, {4, 5, 6, 0}}}) {
        SCOPED_TRACE(c.kind);
        Binding binding;
        binding.kind = c.kind;
        MomPtr b = MakeCoordinate({binding});
        // The second frame shows that camera bindings go on: they place the node again at each
        // apply and do not finish, while the node is already marked as frozen.
        for (int frame = 0; frame < 2; ++frame) {
            const MomApplied r = Step(b.get());
            EXPECT_FLOAT_EQ(r.world.m[3][0], c.point.x);
            EXPECT_FLOAT_EQ(r.world.m[3][2], c.point.z);
            EXPECT_FLOAT_EQ(r.output.m[3][1], c.point.y);
            EXPECT_EQ(r.flag, 1);
        }
        EXPECT_FALSE(b->IsFinished());
        EXPECT_NE(Node()->GetStatus() & QMX_ST_FROZEN, 0u);
    }
    // The freeze binding sets the frozen status and is done after a single frame. It moves
    // nothing, so the flag stays 0.
    Binding freeze;
    freeze.kind = QMX_MOM_BIND_FREEZE;
    MomPtr b = MakeCoordinate({freeze});
    const MomApplied r = Step(b.get());
    EXPECT_TRUE(b->IsFinished());
    EXPECT_EQ(r.flag, 0);
    EXPECT_NE(Node()->GetStatus() & QMX_ST_FROZEN, 0u);
}

TEST_F(MomCoordinateTest, BindingIndexBySiblingNumberAndBadTables) {
    MomSetDesc desc;
    desc.copies = 3;
    desc.behaviours = {testsupport::MomRef(MomCoordinate::kTypeId, "coord")};
    desc.behaviours[0].start = 1e9f;
    Binding a, b;
    b.kind = QMX_MOM_BIND_FREEZE;
    desc.blocks = CoordinateBlocks({a, b});
    ASSERT_TRUE(Play(desc));
    // Two bindings serve three copies: copies 0 and 1 take the binding with their own number, and
    // copy 2, whose number is past the table, uses binding 0.
    const int32_t expected[] = {0, 1, 0};  // copy 2 has no binding of its own
    for (int32_t n = 0; n < 3; ++n) {
        LoggingNode* copy = Copy(n);
        const QmxMomReference* reference = copy->GetRecord()->listTable.get()[0].first.get();
        // Building the instance directly, without an apply, shows that the constructor already
        // settles the binding index.
        MomCoordinate made(copy, reference, copy->GetEssences(), copy->GetEssenceCount());
        EXPECT_FALSE(made.IsFailed());
        EXPECT_EQ(made.GetBindingIndex(), expected[n]) << "copy " << n;
    }
    EXPECT_TRUE(MakeCoordinate({})->IsFailed()) << "no binding";
    EXPECT_TRUE(MakeAlone(MomCoordinate::kTypeId, "", {})->IsFailed());
}

// --- dimension convert ---

class MomDimensionConvertTest : public BehaviourTest {
protected:
    // Direction 0 converts world to screen and direction 1 screen to world. The distance is used
    // by the second, and bit 0 of the flags moves the axes from the world matrix to the output.
    MomPtr MakeConvert(int32_t direction, float distance, uint32_t flags) {
        MomBlock b("dim");
        b.Int(direction).Float(distance).Int(static_cast<int32_t>(flags));
        return MakeAlone(MomDimensionConvert::kTypeId, "dim", {b});
    }
};

TEST_F(MomDimensionConvertTest, WorldToScreenAtDepthMinusOne) {
    PlaceCamera({0, 0, 100, 0}, {0, 0, 0, 0});
    MomPtr b = MakeConvert(0, 0, 0);
    // The depths lie before, on and behind the camera's target, all of them in view. The resulting
    // depth of -1 must not depend on them.
    for (float z : {0.0f, 40.0f, -300.0f}) {
        QmxMatrix world = MomIdentity();
        world.m[3][0] = 5, world.m[3][1] = 6, world.m[3][2] = z;
        QmxVector p{5, 6, z, 0};
        float sx = 0, sy = 0;
        g_QmxEnv->WorldToScreen(&p, 0.0f, &sx, &sy);
        const MomApplied r = Step(b.get(), world);
        EXPECT_FLOAT_EQ(r.world.m[3][0], sx);
        EXPECT_FLOAT_EQ(r.world.m[3][1], sy);
        EXPECT_FLOAT_EQ(r.world.m[3][2], -1.0f);
        // The output holds the movement in depth from the old place to the new one: for z = 40
        // that is -1 - 40 = -41.
        EXPECT_FLOAT_EQ(r.output.m[3][2], -1.0f - z);
        EXPECT_EQ(r.flag, 1);
    }
}

TEST_F(MomDimensionConvertTest, ScreenToWorldAtTheDistanceFromTheCamera) {
    PlaceCamera({0, 0, 100, 0}, {0, 0, 0, 0});
    MomPtr b = MakeConvert(1, 50, 0);
    QmxMatrix world = MomIdentity();
    world.m[3][0] = 100, world.m[3][1] = 80;
    QmxVector q{};
    const QmxVector screen{100, 80, 0, 0};
    g_QmxEnv->ScreenToWorld(&q, &screen);
    // The converted point is used just for the direction from the camera at (0, 0, 100). The node
    // goes 50 units along that direction, so the length measured at the end has to be 50 whatever
    // the screen position.
    const QmxVector toward = qmx::NormalizedUnlessZeroOrUnit(qmx::Sub(q, {0, 0, 100, 0}));
    const MomApplied r = Step(b.get(), world);
    EXPECT_NEAR(r.world.m[3][0], 50 * toward.x, 1e-3f);
    EXPECT_NEAR(r.world.m[3][2], 100 + 50 * toward.z, 1e-3f);
    const float dx = r.world.m[3][0], dy = r.world.m[3][1], dz = r.world.m[3][2] - 100;
    EXPECT_NEAR(std::sqrt(dx * dx + dy * dy + dz * dz), 50.0f, 1e-3f);
}

TEST_F(MomDimensionConvertTest, StripFlagMovesTheAxesToTheOutput) {
    PlaceCamera({0, 0, 100, 0}, {0, 0, 0, 0});
    QmxMatrix world = MomIdentity();
    // A scale of 3 on the X axis marks where the axes end up. With the flag set, the world matrix
    // returns to 1 and the 3 moves to the output, so the scale is kept and not applied twice.
    world.m[0][0] = 3;
    for (uint32_t flags : {0u, 1u}) {
        SCOPED_TRACE(flags);
        MomPtr b = MakeConvert(0, 0, flags);
        const MomApplied r = Step(b.get(), world);
        EXPECT_FLOAT_EQ(r.world.m[0][0], flags != 0 ? 1.0f : 3.0f);
        EXPECT_FLOAT_EQ(r.output.m[0][0], flags != 0 ? 3.0f : 1.0f);
    }
}

}  // namespace
