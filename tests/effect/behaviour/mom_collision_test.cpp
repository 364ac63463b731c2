// The collision behaviours on a played node with collision world 0 and the deferred callback
// registry made by the test: the world shape per kind, each condition and repeat mode, the
// cursor rectangle with hit, release and button commands, and the mouse rectangle with its ids,
// enter and leave commands and button rows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "effect/behaviour/mom_collision.h"
#include "effect/core/essence/esc_collision.h"
#include "effect/core/input/qmx_input.h"
#include "effect/core/qmx_geometry.h"
#include "effect/scene/pxq_play_forester.h"
#include "effect/scene/qmx_quimbel.h"
#include "mom_steer_fixture.h"

namespace mom_collision_tests {

using testsupport::MomBlock;
using testsupport::MomIdentity;
using testsupport::MomPtr;

// The block has a fixed length of nine words: the type, seven floats and the groups. Missing
// parameters become 0 and those beyond seven are dropped, so one block serves shapes of different
// sizes.
MomBlock ShapeBlock(int32_t type, std::vector<float> p, uint32_t groups) {
    MomBlock b("shape");
    b.Int(type);
    for (size_t i = 0; i < 7; ++i) b.Float(i < p.size() ? p[i] : 0.0f);
    return b.Int(static_cast<int32_t>(groups));
}

// The translation sits in the fourth row, so points are transformed as row vectors.
QmxMatrix At(float x, float y = 0, float z = 0) {
    QmxMatrix m = MomIdentity();
    m.m[3][0] = x, m.m[3][1] = y, m.m[3][2] = z;
    return m;
}

// Sets up collision world 0 and the callback registry for tests that drive a collision behaviour
// by hand. MakeCollision plays a set with one shape essence and makes the behaviour, then Tested
// steps it, which queues the test, and runs the phase that carries the test out and sends the
// commands.
class MomCollisionTest : public momtest::SteerBehaviourTest {
protected:
    void SetUp() override {
        momtest::SteerBehaviourTest::SetUp();
        ASSERT_EQ(QmxCollisionWorldCreate(0), 1);
        ASSERT_EQ(QmxStdCallbackInit(), 1);
        world = QmxCollisionWorldGet(0);
    }
    // The start time lies far beyond the frames a test runs; the behaviour is made here through
    // Make(0) and stepped by the test itself. Gives null when the set cannot be played, so check
    // the result before using it where that matters.
    MomPtr MakeCollision(int32_t condition, float threshold, uint32_t repeat, uint32_t mask, const MomBlock& shape,
                         uint32_t nodeFlags = 0) {
        testsupport::MomSetDesc desc;
        desc.nodeFlags = nodeFlags;
        desc.essences = {{1001, {}, "shape"}};
        desc.behaviours = {testsupport::MomRef(MomCollision::kTypeId, "c", 1)};
        desc.behaviours[0].start = 1e9f;
        desc.blocks = {MomBlock("c").Ptr("cCommands").Int(2).Int(condition).Float(threshold)
                           .Int(static_cast<int32_t>(repeat)).Int(static_cast<int32_t>(mask)),
                       momtest::Notices("cCommands", {7, 8}), shape};
        if (!Play(desc)) return nullptr;
        return Make(0);
    }
    // Looks the essence up on the node at each call, so it can still be asked after the behaviour
    // is deleted.
    EscCollision* Essence() const { return static_cast<EscCollision*>(Node()->FindEssence(1001, 0)); }
    // One frame: apply at the node position, then the test phase; whether the commands went out.
    bool Tested(QmxMomentum* b, const QmxMatrix& at) {
        Step(b, at);
        // Step alone sends nothing: it queues the test, which runs in this phase.
        RunPhase(MOM_PHASE_TEST);
        const std::vector<int32_t> sent = Sent();
        // The two commands have to arrive together and in order, so a partial send fails here and
        // is not taken for a hit.
        EXPECT_TRUE(sent.empty() || sent == (std::vector<int32_t>{7, 8}));
        return !sent.empty();
    }

    // Dangles once a test destroys world 0; do not use it after that.
    QmxCollisionSystem* world = nullptr;
    // A sphere of radius 1 at x = 5 in group 2 and a floor plane in group 4.
    std::vector<float> ball = {5, 0, 0, 0, 1};
    // World geometry carries a pad word after each point, unlike the parameters of ShapeBlock. The
    // point is (0, -10, 0) and the normal (0, 1, 0), so the front side is everything above y =
    // -10.
    std::vector<float> floor = {0, -10, 0, 0, 0, 1, 0, 0};
    // The entries point into the vectors above, and the world keeps the entry's address and writes
    // hitGroups back to it. Neither vector may be resized while its entry is in the world.
    QmxCollisionShapeEntry ballEntry{QMX_SHAPE_SPHERE, ball.data(), 0x2, 0, 0};
    QmxCollisionShapeEntry floorEntry{QMX_SHAPE_PLANE, floor.data(), 0x4, 0, 0};
};

TEST_F(MomCollisionTest, WorldShapePerKind) {
    PlaceCamera({1, 2, 3}, {0, 0, 0});
    QmxMatrix turned = At(10, 20, 30);
    turned.m[0][0] = 0, turned.m[0][1] = 1, turned.m[1][0] = -1, turned.m[1][1] = 0;  // 90 degrees about Z
    struct Case {
        const char* what;
        int32_t type;
        std::vector<float> parameters;
        std::vector<float> world;  // the world geometry's words
    };
    // Worked with the turned matrix: the rotation takes (1, 0, 0) to (0, 1, 0), and adding (10,
    // 20, 30) gives (10, 21, 30). The segment's second end (0, 2, 0) turns to (-2, 0, 0) and ends
    // at (8, 20, 30). The quad's corners run (0, 0), (0, 1), (1, 1), (1, 0) before the transform.
    const Case cases[] = {
        {"sphere: the centre moves, the radius stays", 3, {1, 0, 0, 2}, {10, 21, 30, 0, 2}},
        {"plane: the point moves, the normal stays", 1, {1, 0, 0, 1, 0, 0}, {10, 21, 30, 0, 1, 0, 0}},
        {"segment: both ends", 2, {1, 0, 0, 0, 2, 0}, {10, 21, 30, 0, 8, 20, 30}},
        {"rectangle: the origin without z", 8, {1, 0, 4, 5}, {10, 21, 4, 5}},
        {"quad: each corner", 9, {0, 0, 1, 1}, {10, 20, 30, 0, 9, 20, 30, 0, 9, 21, 30, 0, 10, 21, 30}},
        {"kind 11: from the camera to the node", 11, {}, {1, 2, 3, 0, 10, 20, 30}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Condition -1 sends no commands, so these cases look at the shape alone.
        MomPtr b = MakeCollision(-1, 0, 0, 0, ShapeBlock(c.type, c.parameters, 1));
        ASSERT_FALSE(b->IsFailed());
        Step(b.get(), turned);
        const auto* words = static_cast<const float*>(Essence()->GetShapeEntry()->shape);
        for (size_t i = 0; i < c.world.size(); ++i) {
            // A rectangle is four packed words, so its fourth is the height and has to be
            // compared; in the other kinds the fourth word of each point is padding.
            if (c.type != 8 && i % 4 == 3) continue;  // pad words
            EXPECT_NEAR(words[i], c.world[i], 1e-4f) << "word " << i;
        }
    }
    EXPECT_TRUE(MakeCollision(0, 0, 0, 1, ShapeBlock(5, {}, 1))->IsFailed()) << "an unknown kind has no shape";
}

TEST_F(MomCollisionTest, ConditionsAgainstWorldZero) {
    world->Add(&ballEntry);
    world->Add(&floorEntry);
    struct Case {
        const char* what;
        int32_t condition;
        float threshold;
        uint32_t mask;
        // The false frame comes first because repeat mode 0 sends when the condition becomes true.
        float x0, x1;  // node positions of a false and a true frame
    };
    // Both spheres have radius 1 and the ball is at x = 5. At x = 0 the surfaces are 5 - 2 = 3
    // apart, and at x = 2.5 they are 0.5 apart, which puts the threshold of 2 between the two
    // positions. At x = 4 the spheres overlap.
    const Case cases[] = {
        {"hit", 0, 0, 0x2, 0, 4},
        {"no hit", 1, 0, 0x2, 4, 0},
        {"nearer than 2", 2, 2, 0x2, 0, 2.5f},
        {"at least 2 away", 3, 2, 0x2, 2.5f, 0},
        {"in front of the floor", 4, 0, 0x4, -20, 0},
        {"behind the floor", 5, 0, 0x4, 0, -20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The shape is in group 1 and the masks name group 2 or 4, so each case tests against
        // either the ball or the floor.
        MomPtr b = MakeCollision(c.condition, c.threshold, 0, c.mask, ShapeBlock(3, {0, 0, 0, 1}, 1));
        // The floor's normal points along y, so moving in x would not change its side.
        const bool moveY = c.condition >= 4;
        EXPECT_FALSE(Tested(b.get(), moveY ? At(0, c.x0) : At(c.x0)));
        EXPECT_TRUE(Tested(b.get(), moveY ? At(0, c.x1) : At(c.x1)));
        // A hit leaves the hitting group in the ball's entry; clearing it keeps one case from
        // reaching into the next.
        ballEntry.hitGroups = 0;
    }
    // At x = 4 the spheres overlap, so nothing but the condition -1 holds the commands back.
    MomPtr none = MakeCollision(-1, 0, 0, 0x2, ShapeBlock(3, {0, 0, 0, 1}, 1));
    EXPECT_FALSE(Tested(none.get(), At(4)));
}

TEST_F(MomCollisionTest, RepeatModes) {
    world->Add(&ballEntry);
    // Mode 0: sent when the contact begins, again after it broke for a frame.
    MomPtr edge = MakeCollision(0, 0, 0, 0x2, ShapeBlock(3, {0, 0, 0, 1}, 1));
    // Contact holds at 4 and is broken at 0. The first frame sends, the next two are the same
    // contact, and the fifth frame sends again because the fourth had none.
    const float path[] = {4, 4, 4, 0, 4, 4};
    std::vector<bool> sent;
    for (float x : path) sent.push_back(Tested(edge.get(), At(x)));
    EXPECT_EQ(sent, (std::vector<bool>{true, false, false, false, true, false}));
    EXPECT_EQ(ballEntry.hitGroups, 0x1u) << "the ball was hit by group 1";
    // Deleting the behaviour takes its shape out of the world, which the count of 2 in the loop
    // below relies on.
    edge.reset();
    EXPECT_EQ(Essence()->GetShapeEntry()->hitGroups, 0u);
    ballEntry.hitGroups = 0;

    for (uint32_t mode : {1u, 2u}) {
        SCOPED_TRACE(mode);
        MomPtr once = MakeCollision(0, 0, mode, 0x2, ShapeBlock(3, {0, 0, 0, 1}, 1));
        // The ball and the new shape. On the second pass this also shows that the shape of the
        // first pass is gone.
        ASSERT_EQ(world->GetCount(), 2u);
        EXPECT_TRUE(Tested(once.get(), At(4)));
        EXPECT_TRUE(once->IsFinished());
        EXPECT_EQ(world->GetCount(), mode == 2 ? 1u : 2u) << "mode 2 takes the shape out of the world";
        // Leaves the contact and enters it again; in mode 0 that would send a second time.
        EXPECT_FALSE(Tested(once.get(), At(0)));
        EXPECT_FALSE(Tested(once.get(), At(4))) << "finished";
        ballEntry.hitGroups = 0;
    }
}

TEST_F(MomCollisionTest, CallbacksWithoutAWorldOrRegistryAndOnDeletion) {
    // Condition 1 holds when nothing is hit, and no other shape is in the world, so each test that
    // runs sends the commands. A missing send therefore means that no test ran.
    MomPtr b = MakeCollision(1, 0, 0, 0x2, ShapeBlock(3, {0, 0, 0, 1}, 1), 0x80000000u);
    Step(b.get());
    EXPECT_NE(QmxGetStdCallback()->GetHead(MOM_PHASE_TEST), nullptr);
    EXPECT_NE(QmxGetStdCallback()->GetHead(MOM_PHASE_DEBUG_DRAW), nullptr) << "the debug bit queues a draw";
    // The first step's callbacks are still waiting, so this step must not queue them again;
    // otherwise the commands would arrive twice.
    Step(b.get());
    RunPhase(MOM_PHASE_TEST);
    EXPECT_EQ(Sent(), (std::vector<int32_t>{7, 8})) << "queued once a frame";
    RunPhase(MOM_PHASE_DEBUG_DRAW);
    EXPECT_EQ(QmxGetStdCallback()->GetHead(MOM_PHASE_DEBUG_DRAW), nullptr);
    Step(b.get());
    // Deletes the behaviour while both callbacks are pending. A callback left in the registry
    // would later run on a freed behaviour.
    b.reset();
    EXPECT_EQ(QmxGetStdCallback()->GetHead(MOM_PHASE_TEST), nullptr) << "deletion removes pending callbacks";
    EXPECT_EQ(QmxGetStdCallback()->GetHead(MOM_PHASE_DEBUG_DRAW), nullptr);

    MomPtr worldless = MakeCollision(1, 0, 0, 0x2, ShapeBlock(3, {0, 0, 0, 1}, 1));
    // From here on the fixture's world pointer is stale.
    QmxCollisionWorldDestroy(-1);
    EXPECT_FALSE(Tested(worldless.get(), At(0))) << "without world 0 nothing is tested";
    QmxStdCallbackTerm();
    // The behaviour outlives both the world and the registry, so stepping it has to cope with
    // finding neither.
    Step(worldless.get());
    RunPhase(MOM_PHASE_TEST);
    EXPECT_TRUE(Sent().empty()) << "without the registry nothing runs";
}

// Adds the cursor and mouse behaviours. The command numbers tell the source: 10 for a hit or
// enter, 20 for a release or leave, and 30 plus the row index for a button row.
class MomCursorMouseTest : public MomCollisionTest {
protected:
    // The rectangle has offset (1, 2) and size 4 by 3. In each row pair the first number is the
    // row's mode and the second its button or key.
    MomPtr MakeCursor(uint32_t mask, std::vector<std::pair<uint32_t, uint32_t>> rows = {}) {
        MomBlock rowBlock("kRows");
        for (size_t i = 0; i < rows.size(); ++i) {
            rowBlock.Int(static_cast<int32_t>(rows[i].first)).Int(static_cast<int32_t>(rows[i].second));
            momtest::Notice(rowBlock, 30 + static_cast<int32_t>(i));
        }
        std::vector<MomBlock> blocks = {
            MomBlock("k").Ptr("kHit").Ptr("kRelease").Ptr(rows.empty() ? "" : "kRows").Int(1).Int(1)
                .Int(static_cast<int32_t>(rows.size())).Int(0).Float(1).Float(2).Float(4).Float(3)
                .Int(static_cast<int32_t>(mask)).Int(1).Int(1).Int(1),
            momtest::Notices("kHit", {10}), momtest::Notices("kRelease", {20})};
        // The row block is added just when rows exist, matching the empty pointer label used
        // otherwise.
        if (!rows.empty()) blocks.push_back(rowBlock);
        return MakeAlone(MomCursorCollision::kTypeId, "k", blocks);
    }
    // The rectangle has offset (2, 3) and size 10 by 10. Here a row pair is the button number
    // followed by the mode, the other way round from MakeCursor.
    MomPtr MakeMouse(int32_t id, int32_t base, std::vector<std::pair<uint32_t, uint32_t>> rows = {},
                     int32_t copies = 1) {
        MomBlock rowBlock("mRows");
        for (size_t i = 0; i < rows.size(); ++i) {
            rowBlock.Int(static_cast<int32_t>(rows[i].first)).Int(static_cast<int32_t>(rows[i].second));
            momtest::Notice(rowBlock, 30 + static_cast<int32_t>(i));
        }
        testsupport::MomSetDesc desc;
        desc.copies = copies;
        desc.behaviours = {testsupport::MomRef(MomMouseCollision::kTypeId, "m", 1)};
        desc.behaviours[0].start = 1e9f;
        desc.blocks = {MomBlock("m").Ptr("mEnter").Ptr("mLeave").Ptr(rows.empty() ? "" : "mRows").Int(1).Int(1)
                           .Int(static_cast<int32_t>(rows.size())).Int(id).Int(base).Int(0).Float(2).Float(3)
                           .Float(10).Float(10).Int(1).Int(1).Int(1).Int(0),
                       momtest::Notices("mEnter", {10}), momtest::Notices("mLeave", {20})};
        if (!rows.empty()) desc.blocks.push_back(rowBlock);
        if (!Play(desc)) return nullptr;
        return Make(0);
    }
};

TEST_F(MomCursorMouseTest, CursorRectangleHitsReleasesAndButtons) {
    StartDevices(false);
    std::vector<float> target = {20, 20, 5, 5};
    QmxCollisionShapeEntry targetEntry{QMX_SHAPE_RECT, target.data(), 0x8, 0, 0};
    world->Add(&targetEntry);
    MomPtr b = MakeCursor(0x8, {{2, QMX_KEY_A}, {1, 0}});
    ASSERT_FALSE(b->IsFailed());
    ASSERT_EQ(world->GetCount(), 2u);
    const auto& own = static_cast<MomCursorCollision*>(b.get())->GetShape();
    EXPECT_EQ(own.groups, 0u) << "the cursor belongs to no group";

    // The node at (10, 10) plus the offset puts the rectangle at (11, 12). It is 4 wide and ends
    // at x = 15, short of the target at 20.
    const testsupport::MomApplied r = Step(b.get(), At(10, 10));
    EXPECT_EQ(r.flag, 1);
    EXPECT_EQ(r.output.m[3][0], 11.0f) << "the offset through the world matrix";
    EXPECT_EQ(r.output.m[3][1], 12.0f);
    const auto* rect = static_cast<const QmxRect*>(own.shape);
    EXPECT_EQ(rect->x, 11.0f);
    EXPECT_EQ(rect->width, 4.0f);
    RunPhase(MOM_PHASE_TEST);
    EXPECT_TRUE(Sent().empty());

    // With y = 18 the rectangle covers 20 to 23 and lies level with the target, so x decides: 18
    // gives 19 to 23 and overlaps the target's 20 to 25, while 0 gives 1 to 5 and misses.
    auto frame = [&](float x) {
        Step(b.get(), At(x, 18));
        RunPhase(MOM_PHASE_TEST);
        return Sent();
    };
    EXPECT_EQ(frame(18), (std::vector<int32_t>{10})) << "a hit begins";
    EXPECT_EQ(frame(18), (std::vector<int32_t>{}));
    Keys({QMX_KEY_A});
    EXPECT_EQ(frame(18), (std::vector<int32_t>{})) << "pressed, not yet released";
    // This update brings the release of the key, which is what row 0 waits for.
    QmxInputDevicesUpdate();
    EXPECT_EQ(frame(18), (std::vector<int32_t>{30})) << "the key's row on its release";
    EXPECT_EQ(frame(0), (std::vector<int32_t>{20})) << "the hit ends";
    // Repeats the press and release that sent 30 before, now with the rectangle away from the
    // target.
    Keys({QMX_KEY_A});
    QmxInputDevicesUpdate();
    EXPECT_EQ(frame(0), (std::vector<int32_t>{})) << "rows only while hitting";
    b.reset();
    EXPECT_EQ(world->GetCount(), 1u) << "deletion takes the rectangle out of the world";

    // The target entry is a local that the world points to, so the world goes before the entry
    // does.
    QmxCollisionWorldDestroy(0);
    EXPECT_TRUE(MakeCursor(0x8)->IsFailed()) << "no world 0";
}

TEST_F(MomCursorMouseTest, MouseRectangleIds) {
    StartDevices(false);
    QmxMouse* mouse = QmxGetMouse(0);
    struct Case {
        const char* what;
        int32_t id, base;
        bool taken;
        int32_t resolved;
    };
    // The id -2 adds the sibling number to the base, and with number 0 that gives 10. The id -1
    // searches upwards from the base, so a rectangle already at 10 pushes it to 11.
    const Case cases[] = {
        {"given", 4, 10, false, 4},
        {"base plus sibling number", -2, 10, false, 10},
        {"first free from the base", -1, 10, false, 10},
        {"the next when the base is taken", -1, 10, true, 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // AddRect returns the id to remove later; 0 marks a case without a blocker.
        const int32_t blocker = c.taken ? mouse->AddRect(10, 0, 0, 1, 1, 0) : 0;
        MomPtr b = MakeMouse(c.id, c.base);
        ASSERT_FALSE(b->IsFailed());
        EXPECT_EQ(static_cast<MomMouseCollision*>(b.get())->GetRectangleId(), c.resolved);
        ASSERT_NE(mouse->FindField(c.resolved), nullptr);
        // Deleted before the blocker is removed, so the lookup that follows concerns the
        // behaviour's own id.
        b.reset();
        EXPECT_EQ(mouse->FindField(c.resolved), nullptr) << "unregistered on deletion";
        if (blocker != 0) mouse->RemoveRect(blocker);
    }
}

TEST_F(MomCursorMouseTest, MouseEnterLeaveAndButtonRows) {
    StartDevices(false);
    // Row 0 sends when button 0 is pressed, row 1 when it is released, and row 2 on a click of
    // button 1, meaning a press and a release both inside the rectangle.
    MomPtr b = MakeMouse(3, 0, {{0, 0}, {0, 1}, {1, 2}});
    ASSERT_FALSE(b->IsFailed());
    // The buttons are a bit mask, 1 for button 0 and 2 for button 1. The commands go out during
    // the step itself, so no phase has to be run here, unlike for the cursor.
    auto frame = [&](float x, float y, int32_t buttons) {
        MouseAt(x, y, buttons);
        Step(b.get(), At(100, 100));
        return Sent();
    };
    EXPECT_EQ(frame(-50, -50, 0), (std::vector<int32_t>{}));
    float rx = 0, ry = 0, rw = 0, rh = 0;
    static_cast<QmxMouseRect*>(QmxGetMouse(0)->FindField(3))->GetRect(&rx, &ry, &rw, &rh);
    EXPECT_EQ(rx, 102.0f) << "node position plus offset";
    EXPECT_EQ(ry, 103.0f);
    EXPECT_EQ(rw, 10.0f) << "the registered size stays";
    // With the node at 100 the rectangle covers 102 to 112 in x and 103 to 113 in y, so (105, 105)
    // is inside.
    EXPECT_EQ(frame(105, 105, 0), (std::vector<int32_t>{10})) << "entered";
    EXPECT_EQ(frame(105, 105, 1), (std::vector<int32_t>{30})) << "button 0 pressed: mode 0";
    EXPECT_EQ(frame(105, 105, 0), (std::vector<int32_t>{31})) << "released: mode 1";
    EXPECT_EQ(frame(105, 105, 2), (std::vector<int32_t>{})) << "button 1 pressed: a click begins";
    // The argument is the row index: the press of row 2 is counted and waits for its release.
    EXPECT_EQ(static_cast<MomMouseCollision*>(b.get())->GetPressCount(2), 1);
    EXPECT_EQ(frame(105, 105, 0), (std::vector<int32_t>{32})) << "and is sent on release";
    EXPECT_EQ(static_cast<MomMouseCollision*>(b.get())->GetPressCount(2), 0);
    EXPECT_EQ(frame(105, 105, 2), (std::vector<int32_t>{}));
    EXPECT_EQ(frame(0, 0, 2), (std::vector<int32_t>{20})) << "left";
    EXPECT_EQ(frame(0, 0, 0), (std::vector<int32_t>{})) << "released outside: no click";
    // A release outside also clears the count, so the abandoned press cannot complete a later
    // click.
    EXPECT_EQ(static_cast<MomMouseCollision*>(b.get())->GetPressCount(2), 0);

    QmxInputDevicesTerm();
    EXPECT_TRUE(MakeMouse(3, 0)->IsFailed()) << "no mouse";
}

// Played by the effect player over the runtime's own world 0 and registry: the behaviour queues its
// test in the update pass, the player runs the queued tests after it, and the commands go out.
TEST_F(MomCollisionTest, PlayedByTheEffectPlayerTheTestFiresItsCommands) {
    // The start time is left at its default here, so the player starts the behaviour itself, and
    // no Step or RunPhase is called by the test.
    testsupport::MomSetDesc desc;
    desc.essences = {{1001, {}, "shape"}};
    desc.behaviours = {testsupport::MomRef(MomCollision::kTypeId, "c", 1)};
    desc.blocks = {MomBlock("c").Ptr("cCommands").Int(2).Int(MOM_COLLIDE_HIT).Float(0).Int(1).Int(0x2),
                   momtest::Notices("cCommands", {7, 8}), ShapeBlock(QMX_SHAPE_SPHERE, {0, 0, 0, 1}, 1)};
    const std::vector<uint8_t> bytes = testsupport::MomSetBytes(desc);
    // A distance of 0.5 between two spheres of radius 1 makes them overlap from the first frame.
    std::vector<float> near = {0.5f, 0, 0, 0, 1};
    QmxCollisionShapeEntry nearEntry{QMX_SHAPE_SPHERE, near.data(), 0x2, 0, 0};
    ASSERT_EQ(world->Add(&nearEntry), 1);
    auto* player = new PxqPlayForester(nullptr);
    ASSERT_GE(player->AddData(bytes.data(), bytes.size(), 1), 0);
    std::vector<int32_t> sent;
    for (int frame = 0; frame < 4; ++frame) {
        player->EraseFinished();
        player->Update();
        player->EndFrame();
        // Gathers the commands of all four frames, so a second send would show up as 7, 8, 7, 8.
        for (int32_t id : Sent()) sent.push_back(id);
    }
    EXPECT_EQ(sent, (std::vector<int32_t>{7, 8})) << "repeat mode 1 sends once";
    delete player;
    // The entry is a local and the fixture's world lives on after this function, so it has to be
    // taken out before it goes out of scope.
    world->Remove(&nearEntry, 0);
}

}  // namespace mom_collision_tests
