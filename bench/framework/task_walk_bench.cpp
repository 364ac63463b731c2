// One frame of the task tree (10,000 tasks through Pre, Main, Draw, Post and CleanUp) against the
// same eight virtual calls per task made from a plain vector of the same nodes, as a ratio with
// the tree's absolute cost beside it.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "framework/task/ml_task.h"
#include "framework/task/ml_task_system.h"
#include "../slice_ratio.h"
#include "../thread_clock.h"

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

// One frame of the tree's five phases.
double TreeFrame(MlTaskSystem& system) {
    const double start = ThreadSeconds();
    system.RunPre();
    system.RunMain();
    system.RunDraw();
    system.RunPost();
    system.RunCleanUp();
    benchmark::ClobberMemory();
    return ThreadSeconds() - start;
}

// Baseline: the same nodes in creation order, each phase one pass over the vector making the same
// virtual calls, and the CleanUp pass reading each task's dead bit.
double VectorFrame(const std::vector<MlTask*>& nodes) {
    static constexpr std::pair<void (MlTask::*)(), void (MlTask::*)()> kPhases[] = {
        {&MlTask::Pre, &MlTask::PreAfterChildren},
        {&MlTask::Main, &MlTask::MainAfterChildren},
        {&MlTask::Draw, &MlTask::DrawAfterChildren},
        {&MlTask::Post, &MlTask::PostAfterChildren},
    };
    const double start = ThreadSeconds();
    for (const auto& [before, after] : kPhases) {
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
    return ThreadSeconds() - start;
}

// The tree's frame over the vector's, in interleaved slices of thread CPU time; subject_ns is the
// tree's absolute cost per task and frame, base_ns the vector's.
void BM_TaskTreeOverVector(benchmark::State& state) {
    std::vector<MlTask*> nodes;
    std::unique_ptr<MlTaskSystem> system = BuildTree(&nodes);
    for (auto _ : state) {
        const bench::SliceRatio r =
            bench::MeasureInterleaved([&] { return VectorFrame(nodes); }, [&] { return TreeFrame(*system); });
        bench::ReportRatio(state, "tree_over_vector", r, static_cast<double>(nodes.size()));
        state.SetIterationTime(r.totalSeconds);
    }
    state.counters["tasks"] = static_cast<double>(nodes.size());
}
BENCHMARK(BM_TaskTreeOverVector)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
