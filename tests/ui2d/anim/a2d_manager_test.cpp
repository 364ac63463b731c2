/*
 * Checks how the manager runs, keeps and deletes animation entities by handle. Probe entities
 * write each phase they receive into one shared log, so comparing the log shows both which
 * entities ran and in what order. The tests drive the manager through a task system in the order
 * main, draw, post, or call Post directly, with the global pause level changed around it. The last
 * two tests install a real scene and look at entity values and queued sprites instead. Registered
 * objects pass to the manager, which deletes them.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "anim_fixture.h"
#include "app/pause_mgr.h"
#include "framework/task/ml_task_system.h"
#include "ui2d/anim/a2d_manager.h"
#include "ui2d/anim/aet_database.h"

using namespace testsupport;
using animtest::kSceneId;

namespace {

// Logs its phases as "<phase> <handle>" and counts its deletions.
class Probe : public a2d::Interface {
public:
    // Both pointers are borrowed. A counter that is a local of the test must outlive the probe,
    // because the destructor writes through it; tests that pass one delete the probe before they
    // return.
    Probe(uint32_t handle, std::vector<std::string>* log, int* deleted = nullptr)
        : m_Handle(handle), m_Log(log), m_Deleted(deleted) {}
    ~Probe() override {
        if (m_Deleted != nullptr) ++*m_Deleted;
    }
    void Step() override { m_Log->push_back("step " + std::to_string(m_Handle)); }
    void Draw() override { m_Log->push_back("draw " + std::to_string(m_Handle)); }
    // False leaves the probe registered: the pause test runs three frames over the same two probes
    // and meets both in each.
    bool Update() override {
        m_Log->push_back("update " + std::to_string(m_Handle));
        return false;
    }

private:
    uint32_t m_Handle;
    std::vector<std::string>* m_Log;
    int* m_Deleted;
};

class A2dManagerTest : public animtest::AnimTest {
protected:
    void SetUp() override {
        AnimTest::SetUp();
        m_Root = new MlTask(&m_Tasks);
        TaskA2dManager_Create(m_Root);
        ASSERT_NE(a2d::GetManager(), nullptr);
    }
    // Hands each new probe to the manager, so nothing here deletes them. All share m_Log, which
    // makes the order between entities visible.
    void Register(std::initializer_list<uint32_t> handles) {
        for (uint32_t handle : handles) a2d::RegisterEntity(handle, new Probe(handle, &m_Log));
    }
    // One whole frame: the main phase calls Step, the draw phase Draw and the post phase Update.
    void Frame() {
        m_Tasks.RunMain();
        m_Tasks.RunDraw();
        m_Tasks.RunPost();
    }

    MlTaskSystem m_Tasks;
    MlTask* m_Root = nullptr;
    std::vector<std::string> m_Log;
};

// Registered as 300 then 5 but met as 5 then 300, so the order comes from the handle and not from
// the time of registration. Each phase finishes its walk before the next begins.
TEST_F(A2dManagerTest, EveryPhaseRunsInHandleOrder) {
    Register({300, 5});
    Frame();
    EXPECT_EQ(m_Log, (std::vector<std::string>{"step 5", "step 300", "draw 5", "draw 300", "update 5", "update 300"}));
}

// Makes and destroys entities from its step, as an entity's own callbacks may.
class Maker : public Probe {
public:
    Maker(uint32_t handle, std::vector<std::string>* log, std::vector<uint32_t> make, std::vector<uint32_t> destroy)
        : Probe(handle, log), m_Log(log), m_Make(std::move(make)), m_Destroy(std::move(destroy)) {}
    // Logs its own step first, then changes the manager's table while the manager is still walking
    // it.
    void Step() override {
        Probe::Step();
        for (uint32_t handle : m_Make) a2d::RegisterEntity(handle, new Probe(handle, m_Log));
        for (uint32_t handle : m_Destroy) a2d::DestroyEntity(handle);
        // Cleared so that the work is done once; another step would register and destroy the same
        // handles again.
        m_Make.clear();
        m_Destroy.clear();
    }

private:
    // Probe's own log pointer is private, so a second copy is kept here for the probes made in
    // Step.
    std::vector<std::string>* m_Log;
    std::vector<uint32_t> m_Make, m_Destroy;
};

// A walk goes on from the first handle above the one it visited: an entity made during a step
// above it is stepped in the same walk, one below it is not, and one destroyed ahead is skipped.
TEST_F(A2dManagerTest, EntitiesMadeOrDestroyedDuringAStepAreMetInHandleOrder) {
    struct Case {
        const char* what;
        std::vector<uint32_t> make, destroy;
        std::vector<std::string> steps;
    } cases[] = {
        {"made above", {30}, {}, {"step 10", "step 20", "step 30", "step 40"}},
        {"made below", {5}, {}, {"step 10", "step 20", "step 40"}},
        {"destroyed ahead", {}, {40}, {"step 10", "step 20"}},
        {"destroyed behind", {}, {10}, {"step 10", "step 20", "step 40"}},
        {"many made: the table grows", {21, 22, 23, 24, 25, 26, 27, 28, 1, 2, 3, 4, 5, 6, 7, 8}, {40},
         {"step 10", "step 20", "step 21", "step 22", "step 23", "step 24", "step 25", "step 26", "step 27",
          "step 28"}},
    };
    for (const Case& c : cases) {
        // Frees the handles of the case before, since registering a used handle would delete the
        // new probe. The log is emptied afterwards so that it holds this case's steps alone.
        a2d::DestroyAllEntities();
        m_Log.clear();
        Register({10, 40});
        // Handle 20 sits between 10 and 40, which leaves room to make and destroy entities on both
        // sides of the one being stepped.
        a2d::RegisterEntity(20, new Maker(20, &m_Log, c.make, c.destroy));
        m_Tasks.RunMain();
        EXPECT_EQ(m_Log, c.steps) << c.what;
        // Three were registered before the walk. The last case makes 16 and destroys one, which
        // leaves 3 + 16 - 1 = 18.
        EXPECT_EQ(a2d::GetEntityCount(), 3 + c.make.size() - c.destroy.size()) << c.what;
    }
}

// The pause level affects updates alone: step and draw reach both handles at all three levels. 71
// and 72 lie on either side of the limit, so an error of one in the comparison would show at level
// 2.
TEST_F(A2dManagerTest, PauseLevelTwoHoldsHandlesAbove71AndLevelThreeHoldsEverything) {
    Register({71, 72});
    struct Case {
        uint16_t level;
        std::vector<std::string> log;
    };
    const Case cases[] = {
        {1, {"step 71", "step 72", "draw 71", "draw 72", "update 71", "update 72"}},
        {2, {"step 71", "step 72", "draw 71", "draw 72", "update 71"}},
        {3, {"step 71", "step 72", "draw 71", "draw 72"}},
    };
    // The same two probes serve all three levels, so holding an update must not remove its entity.
    for (const Case& c : cases) {
        g_CPauseMgr.SetLevel(c.level);
        m_Log.clear();
        Frame();
        EXPECT_EQ(m_Log, c.log) << c.level;
    }
}

TEST_F(A2dManagerTest, QueuedDestroysWaitForAPauseBelowThree) {
    int deleted = 0;
    a2d::RegisterEntity(4, new Probe(4, &m_Log, &deleted));
    a2d::RequestDestroyAll();
    g_CPauseMgr.SetLevel(3);
    // The request survives a Post that the pause holds back and is carried out by the first one
    // below level 3, without being made again.
    a2d::GetManager()->Post();
    EXPECT_NE(a2d::FindEntity(4), nullptr);
    EXPECT_EQ(deleted, 0);
    g_CPauseMgr.SetLevel(0);
    a2d::GetManager()->Post();
    EXPECT_EQ(a2d::FindEntity(4), nullptr);
    EXPECT_EQ(deleted, 1);
    // The second Post ran at level 0, where updates are allowed, yet no "update 4" was logged: the
    // queued destroys come before the update walk.
    EXPECT_TRUE(m_Log.empty());
}

// A slot's handle and one beyond the slots' (the two are found by different means).
TEST_F(A2dManagerTest, AUsedHandleKeepsItsFirstEntity) {
    for (uint32_t handle : {9u, 70000u}) {
        int firstDeleted = 0, secondDeleted = 0;
        auto* first = new Probe(handle, &m_Log, &firstDeleted);
        // Neighbours on both sides show that finding and destroying work on the exact handle and
        // leave the next one in place.
        Register({handle - 1, handle + 1});
        EXPECT_EQ(a2d::RegisterEntity(handle, first), handle);
        // A refused registration still returns the handle and deletes the object it was given, so
        // the caller must not use that pointer afterwards.
        EXPECT_EQ(a2d::RegisterEntity(handle, new Probe(handle, &m_Log, &secondDeleted)), handle);
        EXPECT_EQ(a2d::FindEntity(handle), first) << handle;
        EXPECT_EQ(secondDeleted, 1) << handle;
        a2d::DestroyEntity(handle);
        EXPECT_EQ(a2d::FindEntity(handle), nullptr) << handle;
        EXPECT_NE(a2d::FindEntity(handle + 1), nullptr) << handle;
        // Destroying an absent handle does nothing; the count of deletions stays at one.
        a2d::DestroyEntity(handle);
        EXPECT_EQ(firstDeleted, 1) << handle;
        a2d::DestroyAllEntities();
        EXPECT_EQ(a2d::FindEntity(handle + 1), nullptr) << handle;
    }
}

TEST_F(A2dManagerTest, TheManagersDestructionDeletesEveryEntity) {
    int deleted = 0;
    a2d::RegisterEntity(1, new Probe(1, &m_Log, &deleted));
    a2d::RegisterEntity(2, new Probe(2, &m_Log, &deleted));
    // The query functions must also answer without a manager: the pointer becomes null and the
    // entity count zero.
    delete a2d::GetManager();
    EXPECT_EQ(a2d::GetManager(), nullptr);
    EXPECT_EQ(deleted, 2);
    EXPECT_EQ(a2d::GetEntityCount(), 0u);
}

TEST_F(A2dManagerTest, HandleOperationsAnswerDefaultsForAbsentOrForeignEntities) {
    Register({3});  // not an animation entity
    AetPlacement placement{};
    // Handle 3 holds a probe and 400 holds nothing. Both must give the same answers, so the
    // operations check the kind of entity as well as its presence.
    for (uint32_t handle : {3u, 400u}) {
        EXPECT_EQ(a2d::EntityGetPriority(handle), 32);
        EXPECT_EQ(a2d::EntityGetFrame(handle), nullptr);
        EXPECT_EQ(a2d::EntityGetColor(handle), nullptr);
        EXPECT_EQ(a2d::EntityFindMarker(handle, 1), nullptr);
        EXPECT_FALSE(a2d::EntityIsEnded(handle));
        EXPECT_FALSE(a2d::EntityIsReverse(handle));
        EXPECT_FALSE(a2d::EntityGetLayerPlacement(handle, &placement));
        const float one = 1;
        // The setters have no result to compare; the calls only have to return without touching
        // the foreign entity as if it were an animation.
        a2d::EntitySetFrame(handle, &one);
        a2d::EntityRewind(handle);
    }
}

TEST_F(A2dManagerTest, HandleOperationsReachTheEntity) {
    ASSERT_TRUE(InstallScene(animtest::OneVideoScene()));
    // Scene, layer 10, looping, priority 4. The handle is set apart from the constructor, and
    // CreateEntity returns that same handle.
    AetEntityParam param(kSceneId, 10, kA2dLoop, 4);
    param.handle = 12;
    EXPECT_EQ(a2d::CreateEntity(param), 12u);
    EXPECT_EQ(a2d::EntityGetPriority(12), 4);
    EXPECT_TRUE(a2d::EntityIsLoop(12));
    const float frame = 2, xyz[3] = {1, 2, 3};
    a2d::EntitySetFrame(12, &frame);
    a2d::EntitySetPosition(12, xyz);
    a2d::EntitySetPause(12, true);
    EXPECT_EQ(*a2d::EntityGetFrame(12), 2.0f);
    EXPECT_EQ(a2d::EntityGetPosition(12)[2], 3.0f);
    EXPECT_TRUE(a2d::EntityIsPaused(12));
    AetPlacement placement{};
    EXPECT_TRUE(a2d::EntityGetLayerPlacement(12, &placement));
    EXPECT_EQ(placement.width, 64.0f);
    EXPECT_FALSE(a2d::EntityGetLayerPlacement(12, nullptr));
    // A paused entity is still drawn, so one sprite reaches priority 4 while the frame stays at 2.
    Frame();
    EXPECT_EQ(Queued(0, 4).size(), 1u);
    EXPECT_EQ(*a2d::EntityGetFrame(12), 2.0f);  // paused
}

TEST_F(A2dManagerTest, OneShotDrawsAndLayoutsLeaveNoEntity) {
    AetSceneSpec scene = animtest::OneVideoScene();
    // The added video draws nothing: the scene still queues a single sprite. Its layer 44 is there
    // to give the layout a named point.
    scene.videos.push_back(AetVideoSpec{});
    AetLayerSpec placeholder;
    placeholder.id = 44, placeholder.source = 1;
    scene.compositions[0].layers.push_back(placeholder);
    ASSERT_TRUE(InstallScene(scene));
    a2d::DrawSceneOnce(AetEntityParam(kSceneId, -1, 0, 9));
    EXPECT_EQ(Queued(0, 9).size(), 1u);
    AetLayoutMap points;
    // The layout is gathered without drawing, so the bucket still holds the one sprite from
    // DrawSceneOnce and not two. The points are keyed by layer id.
    a2d::CollectLayoutOnce(AetEntityParam(kSceneId, -1, 0, 9), &points);
    EXPECT_EQ(points.count(44), 1u);
    EXPECT_EQ(Queued(0, 9).size(), 1u);
    EXPECT_EQ(a2d::GetEntityCount(), 0u);
}

}  // namespace
