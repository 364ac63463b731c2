// Effect foresters in a render environment: the queued kind-5 entry, its draw through the sort
// manager, and a forester that forgets its entry.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "effect/scene/pxq_play_forester.h"
#include "effect/scene/qdt_root.h"
#include "effect/scene/qmx_quimbel_sort_manager.h"
#include "scenegfx/env/ka_env.h"
#include "scenegfx/object/ka_forester_entry.h"
#include "support/scenegfx/draw_fixture.h"

namespace {

// Keeps the sorter of each Draw call and then runs the base class's draw, so the length of the
// list counts the draws while the forester still behaves as a real one.
class CountingForester : public PxqPlayForester {
public:
    CountingForester() : PxqPlayForester(nullptr) {}
    void Draw(QmxQuimbelSortManager* sorter) override {
        sorters.push_back(sorter);
        PxqPlayForester::Draw(sorter);
    }
    std::vector<QmxQuimbelSortManager*> sorters;
};

class KaForesterEntry : public testsupport::LayerDrawTest {
protected:
    void SetUp() override {
        LayerDrawTest::SetUp();
        m_Sorter = std::make_unique<QmxQuimbelSortManager>(16);
        // The fixture keeps ownership and installs a raw pointer, so the manager must outlive its
        // installation.
        KaEnvSetSortManager(m_Sorter.get());
    }
    void TearDown() override {
        // Uninstalled before the reset; in the other order the installed pointer would dangle
        // until it was cleared.
        KaEnvSetSortManager(nullptr);
        m_Sorter.reset();
        LayerDrawTest::TearDown();
    }
    std::unique_ptr<QmxQuimbelSortManager> m_Sorter;
};

TEST_F(KaForesterEntry, QueuedForesterDrawsOnceWithTheSortManagerAndDropsItsLink) {
    CountingForester forester;
    ASSERT_NE(forester.GetRoot(), nullptr);
    KaForesterRecord* record = KaQueueForester(&forester);
    ASSERT_NE(record, nullptr);
    ASSERT_EQ(m_Env->GetEntryCount(), 1);
    const KaQmxEnvEntry* entry = m_Env->GetEntry(0);
    EXPECT_EQ(entry->GetKind(), KA_ENTRY_FORESTER);
    EXPECT_EQ(entry->GetCallback(), nullptr);
    EXPECT_EQ(entry->GetData(), record);
    EXPECT_EQ(record->forester, &forester);
    EXPECT_EQ(forester.GetQueueRecord(), record);

    EXPECT_EQ(m_Env->Draw(1), 1);
    ASSERT_EQ(forester.sorters.size(), 1u);
    EXPECT_EQ(forester.sorters[0], m_Sorter.get());
    EXPECT_EQ(forester.GetQueueRecord(), nullptr) << "frame memory is not the forester's any more";
    // Forgetting after the draw touches no record.
    KaForgetForesterEntry(&forester);
    // The draw cleared only the forester's side of the link, so the record still names the
    // forester. Forgetting finds that side null and leaves this field alone.
    EXPECT_EQ(record->forester, &forester);
}

TEST_F(KaForesterEntry, ForgottenForesterDrawsNothing) {
    CountingForester forester;
    KaForesterRecord* record = KaQueueForester(&forester);
    ASSERT_NE(record, nullptr);
    KaForgetForesterEntry(&forester);
    EXPECT_EQ(record->forester, nullptr);
    EXPECT_EQ(forester.GetQueueRecord(), nullptr);
    // Forgetting empties the record but leaves the entry queued. The direct call and the
    // environment's pass must both accept the null forester and still return 1.
    EXPECT_EQ(KaDrawForesterEntry(m_Env->GetEntry(0), m_Sorter.get()), 1);
    EXPECT_EQ(m_Env->Draw(1), 1);
    EXPECT_TRUE(forester.sorters.empty());
}

TEST_F(KaForesterEntry, WithoutAnEnvironmentNothingIsQueued) {
    CountingForester forester;
    // KaQueueForester takes its target from the current environment, so clearing that is enough to
    // make it return null. The fixture's environment goes back in before teardown runs.
    KaSetCurrentEnv(nullptr);
    EXPECT_EQ(KaQueueForester(&forester), nullptr);
    EXPECT_EQ(forester.GetQueueRecord(), nullptr);
    KaSetCurrentEnv(m_Env);
}

}  // namespace
