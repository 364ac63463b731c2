/*
 * Checks marks built directly, with no enemy or updater set up by the tests. Damage and defeat are
 * followed through hit points, time-up through a connected listener, and position through a scene
 * node that carries the mark. The last test covers which types count as controllable and what the
 * controllable variant keeps. Each mark is allocated raw and ends with Release(), so a new test
 * must do the same.
 */
#include "objects/attack_mark/attack_mark.h"

#include <gtest/gtest.h>

#include "scene/node/scene_node.h"
#include "scenegfx/math/ka_matrix.h"

namespace {

KaMatrix Translation(float x, float y, float z) {
    KaMatrix m;
    KaMatrixIdentity(&m);
    m.m[12] = x, m.m[13] = y, m.m[14] = z;
    return m;
}

// The empty braces give the fields not set here their zero or default values.
AttackMarkInfo Info(int32_t type, float hp) {
    AttackMarkInfo info{};
    info.type = type;
    info.hp = hp;
    return info;
}

TEST(AttackMarkTest, PercentDamageDefeatsAtZeroAndDefeatActsOnce) {
    auto* mark = new AttackMark(Info(0, 80), nullptr, -1, Translation(0, 0, 0), true, 0.0f);
    EXPECT_EQ(mark->m_LastHitPlayer, -1);
    EXPECT_FALSE(mark->IsControllable());
    struct Step {
        float percent;
        float left;
        bool defeated;
    };
    // The percentage is taken from the maximum of 80, not from what is left: 25 takes 20, 50 takes
    // 40, and the next 25 takes the last 20. The fourth hit leaves 0 rather than a negative value.
    for (const Step& s : {Step{25, 60, false}, Step{50, 20, false}, Step{25, 0, true}, Step{10, 0, true}}) {
        mark->ApplyDamagePercent(s.percent);
        EXPECT_FLOAT_EQ(mark->GetHitPoints(), s.left) << s.percent;
        EXPECT_EQ(mark->IsDefeated(), s.defeated) << s.percent;
    }
    mark->SetDefeated();
    EXPECT_TRUE(mark->IsDefeated());
    mark->Release();
}

TEST(AttackMarkTest, TimeUpIsFlaggedBeforeTheSignalWhichFiresOnce) {
    auto* mark = new AttackMark(Info(4, 10), nullptr, -1, Translation(0, 0, 0), false, 0.0f);
    struct Listener {
        AttackMark* mark;
        int calls = 0;
        bool flaggedFirst = false;
        // Samples the flag inside the callback, since checking it after TimeUp() returns could not
        // show the order.
        void On() {
            ++calls;
            flaggedFirst = mark->IsTimeUp();
        }
    } listener{mark};
    mark->GetTimeUpSignal().Connect(K::UTILITY::Delegate0<void>(&listener, &Listener::On));
    EXPECT_FALSE(mark->IsTimeUp());
    mark->TimeUp();
    mark->TimeUp();
    EXPECT_TRUE(mark->IsTimeUp());
    EXPECT_EQ(listener.calls, 1);
    EXPECT_TRUE(listener.flaggedFirst);
    mark->Release();
}

TEST(AttackMarkTest, WithoutAnAnchorTheMarkIsAtItsNodeAndKeepsLinkPoints) {
    auto* mark = new AttackMark(Info(0, 1), nullptr, -1, Translation(1, 2, 3), false, 0.0f);
    // The node sits at x = -4 and the mark was built with x = 1, so the position read below shows
    // which of the two is used.
    auto* markNode = new SceneNode(nullptr, Translation(-4, 0, 0));
    markNode->Attach(mark);
    markNode->Main();
    KaVector at;
    mark->GetWorldPosition(&at);
    EXPECT_FLOAT_EQ(at.x, -4.0f) << "no anchor: the mark's node";
    mark->AddLinkPoint(7, 2, 1, 2, 3, 1, 5, Translation(0, 1, 0));
    ASSERT_EQ(mark->GetLinkPoints().size(), 1u);
    EXPECT_EQ(mark->GetLinkPoints()[0].enemyId, 7);
    EXPECT_EQ(mark->GetLinkPoints()[0].anchorNode, 5);
    EXPECT_FLOAT_EQ(mark->GetLinkPoints()[0].anchorMatrix.m[13], 1.0f);
    // Removal kills the node that carries the mark, but both objects still need their own
    // Release().
    RemoveSceneObj(mark);
    EXPECT_TRUE(markNode->IsDead());
    markNode->Release();
    mark->Release();
}

TEST(AttackMarkTest, ControllableMarksAreTheKinds13To16) {
    // The range 0 to 17 includes 12 and 17, the neighbours just outside both ends.
    for (int32_t type = 0; type <= 17; ++type) EXPECT_EQ(IsControllableAttackMarkType(type), type >= 13 && type <= 16);
    AttackMarkControllable* mark = NewAttackMarkControllable(Info(13, 5), nullptr, -1, Translation(0, 0, 0), 2.5f);
    EXPECT_TRUE(mark->IsControllable());
    EXPECT_FLOAT_EQ(mark->GetExtra(), 2.5f);
    EXPECT_FLOAT_EQ(mark->GetMaxHitPoints(), 5.0f);
    mark->Release();
}

}  // namespace
