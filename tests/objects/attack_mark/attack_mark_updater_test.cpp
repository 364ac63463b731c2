/*
 * Exercises the updater alone, without a mark or a scene. One listener is connected to its signals
 * and counts or records what arrives, so each notify call can be checked by its effect on the
 * listener. Defeat also changes later behaviour, because screen positions set afterwards are
 * ignored; the order of the calls in the signal test therefore matters.
 */
#include "objects/attack_mark/attack_mark_updater.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// OnDamage stores the three values of a hit as one row of floats, with the kind converted, so a
// test can compare a whole hit at once.
struct Listener {
    void OnDamage(float damage, float ratio, int32_t kind) { hits.push_back({damage, ratio, static_cast<float>(kind)}); }
    void OnDefeated() { ++defeats; }
    void OnDestroyed() { ++destroyed; }
    void OnTimeUp() { ++timeUps; }
    void OnRing(int32_t count) { rings += count; }
    void OnSize() { ++sizes; }
    std::vector<std::vector<float>> hits;
    int32_t defeats = 0;
    int32_t destroyed = 0;
    int32_t timeUps = 0;
    int32_t rings = 0;
    int32_t sizes = 0;
};

using K::UTILITY::Delegate0;

// The screen position starts at -1000 on both axes until one is set, while the fourth component of
// both positions starts at 1.
TEST(AttackMarkUpdaterTest, StartsUnprojectedAndKeepsItsDescriptionValues) {
    AttackMarkUpdater mark(240.0f, 1.5f, 1);
    const float* screen = mark.GetScreenPosition();
    EXPECT_EQ(screen[0], -1000.0f);
    EXPECT_EQ(screen[1], -1000.0f);
    EXPECT_EQ(screen[2], 0.0f);
    EXPECT_EQ(screen[3], 1.0f);
    EXPECT_EQ(mark.GetWorldPosition()[3], 1.0f);
    EXPECT_EQ(mark.GetTimeLimit(), 240.0f);
    EXPECT_EQ(mark.GetMarkSize(), 1.5f);
    EXPECT_EQ(mark.GetSharedMarkerFlag(), 1);
    EXPECT_EQ(mark.m_Running, 0);
    EXPECT_EQ(mark.m_TimeUp, 0);
}

TEST(AttackMarkUpdaterTest, SignalsReachTheirListenersWithTheRatioClamped) {
    Listener listener;
    auto mark = std::make_unique<AttackMarkUpdater>(100.0f, 1.0f, 0);
    mark->GetDamageSignal().insert(AttackMarkUpdater::DamageListener(&listener, &Listener::OnDamage));
    mark->GetDefeatedSignal().Connect(Delegate0<void>(&listener, &Listener::OnDefeated));
    mark->GetDestroyedSignal().Connect(Delegate0<void>(&listener, &Listener::OnDestroyed));
    mark->GetTimeUpSignal().Connect(Delegate0<void>(&listener, &Listener::OnTimeUp));
    mark->GetSizeChangedSignal().Connect(Delegate0<void>(&listener, &Listener::OnSize));
    mark->GetRingBrokenSignal().insert(AttackMarkUpdater::RingBrokenListener(&listener, &Listener::OnRing));

    // Only the ratio is limited to the range 0 to 1: 1.7 arrives as 1 and -0.2 as 0, while the
    // damage amounts pass unchanged.
    mark->NotifyDamage(5.0f, 1.7f, 0);
    mark->NotifyDamage(2.0f, -0.2f, 1);
    mark->NotifyDamage(1.0f, 0.4f, 0);
    ASSERT_EQ(listener.hits.size(), 3u);
    EXPECT_EQ(listener.hits[0], (std::vector<float>{5.0f, 1.0f, 0.0f}));
    EXPECT_EQ(listener.hits[1], (std::vector<float>{2.0f, 0.0f, 1.0f}));
    EXPECT_EQ(listener.hits[2], (std::vector<float>{1.0f, 0.4f, 0.0f}));

    mark->SetMarkSize(3.0f);
    EXPECT_EQ(listener.sizes, 1);
    EXPECT_EQ(mark->GetMarkSize(), 3.0f);

    mark->RingBroken(1);
    mark->RingBroken(1);
    EXPECT_EQ(listener.rings, 2);

    mark->TimeUp();
    EXPECT_EQ(mark->m_TimeUp, 1);
    EXPECT_EQ(listener.timeUps, 1);

    // Defeat is reported once and freezes the projection.
    mark->SetScreenPosition(100.0f, 200.0f, 0.0f, 1.0f);
    mark->NotifyDefeated();
    mark->NotifyDefeated();
    EXPECT_EQ(listener.defeats, 1);
    // This position comes after the defeat and is dropped, so x stays at 100 instead of 300.
    mark->SetScreenPosition(300.0f, 400.0f, 0.0f, 1.0f);
    EXPECT_EQ(mark->GetScreenPosition()[0], 100.0f);

    // The destroyed signal is raised by the updater's destruction. The listener is declared before
    // the updater, so it is still alive to receive it.
    mark.reset();
    EXPECT_EQ(listener.destroyed, 1);
}

}  // namespace
