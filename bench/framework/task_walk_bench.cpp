// One frame of the task tree (10,000 tasks through Pre, Main, Draw, Post and CleanUp) against the
// same eight virtual calls per task made from a plain vector of the same nodes.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "framework/task/ml_task.h"
#include "framework/task/ml_task_system.h"

namespace {

constexpr int kRoots = 100;
constexpr int kChildrenPerRoot = 9;
constexpr int kGrandchildrenPerChild = 10;
static_assert(kRoots * (1 + kChildrenPerRoot * (1 + kGrandchildrenPerChild)) == 10000);

class CountingTask : public MlTask {
public:
    explicit CountingTask(MlTask* parent) : MlTask(parent) {}
    explicit CountingTask(MlTaskSystem* system) : MlTask(system) {}

    void Pre() override { ++m_Calls; }
    void PreAfterChildren() override { ++m_Calls; }
    void Main() override { ++m_Calls; }
    void MainAfterChildren() override { ++m_Calls; }
    void Draw() override { ++m_Calls; }
    void DrawAfterChildren() override { ++m_Calls; }
    void Post() override { ++m_Calls; }
    void PostAfterChildren() override { ++m_Calls; }

    int64_t m_Calls = 0;
};

// Three levels: kRoots roots, each with kChildrenPerRoot children of kGrandchildrenPerChild each.
std::unique_ptr<MlTaskSystem> BuildTree(std::vector<MlTask*>* nodes) {
    auto system = std::make_unique<MlTaskSystem>();
    for (int r = 0; r < kRoots; ++r) {
        auto* root = new CountingTask(system.get());
        nodes->push_back(root);
        for (int c = 0; c < kChildrenPerRoot; ++c) {
            auto* child = new CountingTask(static_cast<MlTask*>(root));
            nodes->push_back(child);
            for (int g = 0; g < kGrandchildrenPerChild; ++g) {
                nodes->push_back(new CountingTask(static_cast<MlTask*>(child)));
            }
        }
    }
    return system;
}

void BM_TaskTreeFivePhases(benchmark::State& state) {
    std::vector<MlTask*> nodes;
    std::unique_ptr<MlTaskSystem> system = BuildTree(&nodes);
    for (auto _ : state) {
        system->RunPre();
        system->RunMain();
        system->RunDraw();
        system->RunPost();
        system->RunCleanUp();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(nodes.size()));
    state.counters["tasks"] = static_cast<double>(nodes.size());
}
BENCHMARK(BM_TaskTreeFivePhases);

// Baseline: the same nodes in creation order, each phase one pass over the vector making the same
// virtual calls, and the CleanUp pass reading each task's dead bit.
void BM_VectorFivePhases(benchmark::State& state) {
    std::vector<MlTask*> nodes;
    std::unique_ptr<MlTaskSystem> system = BuildTree(&nodes);
    const std::pair<void (MlTask::*)(), void (MlTask::*)()> phases[] = {
        {&MlTask::Pre, &MlTask::PreAfterChildren},
        {&MlTask::Main, &MlTask::MainAfterChildren},
        {&MlTask::Draw, &MlTask::DrawAfterChildren},
        {&MlTask::Post, &MlTask::PostAfterChildren},
    };
    for (auto _ : state) {
        for (const auto& [before, after] : phases) {
            for (MlTask* task : nodes) {
                if (task->IsDead()) continue;
                (task->*before)();
                (task->*after)();
            }
        }
        int32_t dead = 0;
        for (MlTask* task : nodes) dead += task->IsDead() ? 1 : 0;
        benchmark::DoNotOptimize(dead);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(nodes.size()));
    state.counters["tasks"] = static_cast<double>(nodes.size());
}
BENCHMARK(BM_VectorFivePhases);

}  // namespace
