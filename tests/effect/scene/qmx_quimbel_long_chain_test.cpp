// Sibling chains far longer than any effect makes: every pass walks them without recursing per
// sibling, and the sweep decides a chain of dead nodes in one walk.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "effect/core/qmx_env.h"
#include "effect/scene/qmx_effect_system.h"
#include "effect/scene/qmx_quimbel.h"
#include "effect/scene/qmx_quimbel_sort_manager.h"
#include "framework/memory/arena.h"
#include "support/effect/effect_heap.h"

namespace {

struct Counts {
    int64_t starts = 0, updates = 0, draws = 0, drawPosts = 0, finishes = 0, deletes = 0;
};
Counts g_Counts;

// A node without a record that only counts its hooks.
class CountingNode : public QmxQuimbel {
public:
    explicit CountingNode(QmxQuimbel* parent) : QmxQuimbel(parent, nullptr, nullptr, nullptr) {
        // A node without a record has its hooks off; these count every one of them.
        SetStatus(GetStatus() & ~(QMX_ST_NO_START | QMX_ST_NO_UPDATE_POST | QMX_ST_NO_DRAW_POST | QMX_ST_NO_FINISH));
    }
    ~CountingNode() override { ++g_Counts.deletes; }
    uint32_t GetType() override { return 1501; }
    void Start(QmxQuimbel*) override { ++g_Counts.starts; }
    void Update(QmxQuimbel*) override { ++g_Counts.updates; }
    void Draw(QmxQuimbel*, QmxQuimbelSortManager*, int32_t) override { ++g_Counts.draws; }
    void DrawPost(QmxQuimbel*, QmxQuimbelSortManager*, int32_t) override { ++g_Counts.drawPosts; }
    void Finish(QmxQuimbel*) override { ++g_Counts.finishes; }
};

class LongChain : public ::testing::Test {
protected:
    // Room for `nodes` nodes and the sort manager's items for them.
    void Open(int64_t nodes) {
        ASSERT_TRUE(arena::Init());
        const uint64_t bytes = uint64_t(nodes) * (sizeof(CountingNode) + 512) + (16u << 20);
        ASSERT_LT(bytes, uint64_t{UINT32_MAX});
        heap = std::make_unique<testsupport::EffectHeap>(static_cast<uint32_t>(bytes));
        QmxEffectSystem_Start();
        ASSERT_NE(g_QmxEnv, nullptr);
        g_Counts = Counts{};
        top = new CountingNode(nullptr);
        for (int64_t i = 0; i < nodes; ++i) ASSERT_NE(new CountingNode(top), nullptr) << i;
        ASSERT_EQ(top->GetChildCount(), nodes);
    }
    void TearDown() override {
        if (top != nullptr) {
            top->Erase();
            QmxQuimbel::SweepPass(top, nullptr);
        }
        QmxEffectSystem_End();
        heap.reset();
    }

    std::unique_ptr<testsupport::EffectHeap> heap;
    QmxQuimbel* top = nullptr;
};

TEST_F(LongChain, ThreeHundredThousandSiblingsPlayDrawAndGo) {
    constexpr int64_t kNodes = 300000;
    Open(kNodes);
    QmxQuimbel::StartPass(top, nullptr);
    QmxQuimbel::UpdatePass(top, nullptr);
    EXPECT_EQ(g_Counts.starts, kNodes + 1);
    EXPECT_EQ(g_Counts.updates, kNodes + 1);

    // Drawn directly ...
    top->DrawTree(nullptr, nullptr, 1);
    EXPECT_EQ(g_Counts.draws, kNodes + 1);
    EXPECT_EQ(g_Counts.drawPosts, kNodes + 1);

    // ... and through the sort manager, which then draws each node once.
    auto* sorter = new QmxQuimbelSortManager(static_cast<int32_t>(kNodes + 1));
    ASSERT_FALSE(sorter->IsFailed());
    g_Counts.draws = 0;
    top->DrawTree(nullptr, sorter, 1);
    EXPECT_EQ(sorter->GetItemCount(), kNodes + 1);
    EXPECT_EQ(g_Counts.draws, 0);
    sorter->Sort();
    for (int32_t layer = 0; layer < QMX_SORT_LAYERS; ++layer) sorter->DrawPassA(0.0f, 1, layer);
    for (int32_t layer = 0; layer < QMX_SORT_LAYERS; ++layer) sorter->DrawPassB(0.0f, 0, layer);
    EXPECT_EQ(g_Counts.draws, kNodes + 1);
    sorter->Clear();
    delete sorter;

    QmxQuimbel::FinishPass(top, nullptr);
    EXPECT_EQ(g_Counts.finishes, kNodes + 1);

    // The siblings after the first die, then the first with the parent.
    for (QmxQuimbel* n = top->GetFirstChild()->GetNextSibling(); n != nullptr; n = n->GetNextSibling()) n->Erase();
    QmxQuimbel::SweepPass(top, nullptr);
    EXPECT_EQ(g_Counts.deletes, kNodes - 1);
    EXPECT_EQ(top->GetChildCount(), 1);
    top->Erase();
    QmxQuimbel::SweepPass(top, nullptr);
    top = nullptr;
    EXPECT_EQ(g_Counts.deletes, kNodes + 1);
}

TEST_F(LongChain, FortyThousandErasedSiblingsGoInOneSweep) {
    constexpr int64_t kNodes = 40000;
    Open(kNodes);
    // The first sibling lives: the dead ones after it are all deleted at once.
    QmxQuimbel* first = top->GetFirstChild();
    for (QmxQuimbel* n = first->GetNextSibling(); n != nullptr; n = n->GetNextSibling()) n->Erase();
    QmxQuimbel::SweepPass(top, nullptr);
    EXPECT_EQ(g_Counts.deletes, kNodes - 1);
    EXPECT_EQ(top->GetFirstChild(), first);
    EXPECT_EQ(top->GetLastChild(), first);
    EXPECT_EQ(first->GetNextSibling(), nullptr);
    EXPECT_EQ(top->GetChildCount(), 1);
}

// A node that may not be destroyed yet holds back every dead node before it in its chain.
class HeldNode : public CountingNode {
public:
    using CountingNode::CountingNode;
    int32_t CanDestroy() override { return s_Hold ? 0 : 1; }
    static bool s_Hold;
};
bool HeldNode::s_Hold = true;

TEST_F(LongChain, ANodeThatIsHeldKeepsTheDeadBeforeItUntilReleased) {
    Open(0);
    QmxQuimbel* nodes[6];
    for (int i = 0; i < 6; ++i) nodes[i] = i == 3 ? new HeldNode(top) : new CountingNode(top);
    for (int i : {1, 2, 4, 5}) nodes[i]->Erase();
    HeldNode::s_Hold = true;
    QmxQuimbel::SweepPass(top, nullptr);
    // 1 and 2 wait for 3; 4 and 5 come after the last held node and go.
    EXPECT_EQ(g_Counts.deletes, 2);
    EXPECT_EQ(top->GetChildCount(), 4);
    EXPECT_EQ(nodes[3]->GetNextSibling(), nullptr);
    HeldNode::s_Hold = false;
    QmxQuimbel::SweepPass(top, nullptr);
    EXPECT_EQ(g_Counts.deletes, 4);
    EXPECT_EQ(top->GetFirstChild(), nodes[0]);
    EXPECT_EQ(nodes[0]->GetNextSibling(), nodes[3]);
}

}  // namespace
