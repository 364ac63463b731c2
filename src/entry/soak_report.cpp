/*
 * Counts game frames and prints the memory counters when a report is due. SoakReport_Frame drives
 * it all: its first call reads the two variables, and later calls compare the frame count with the
 * due frame and ask OutsideAGame. A report then goes from SoakReport_Collect through
 * SoakReport_FormatLine to PrintLongLine. The schedule lives in g_Soak, which has no lock, so the
 * frame calls must not overlap.
 */
#include "entry/soak_report.h"

#include <cstdlib>

#include "app/app_exit.h"
#include "effect/core/qmx_heap.h"
#include "effect/core/qmx_heap_trace.h"
#include "entry/game_frame.h"
#include "framework/base/vo_debug.h"
#include "framework/memory/arena.h"
#include "framework/memory/vo_heap.h"
#include "framework/memory/vo_runtime_heap.h"
#include "framework/task/ml_task.h"
#include "framework/task/ml_task_system.h"
#include "game/data_mgr.h"
#include "game/game_mgr_services.h"
#include "game/memory_category.h"
#include "game/mode_ctrl.h"
#include "game/script_mgr.h"
#include "platform/d3d9/d3d9_object.h"
#include "platform/d3d9/d3d9_object_bytes.h"
#include "platform/d3d9/gl_backend.h"
#include "platform/d3d9/gl_fragment_frame.h"
#include "platform/win32/memory_status.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scene/node/scene_node.h"
#include "scenegfx/container/ka_container.h"
#include "scenegfx/system/ka_system.h"
#include "scenegfx/texture/ka_texture_system.h"
#include "util/heap/heap_cmalloc.h"
#include "vfx/effect/plix_effect_mgr.h"
#include "vfx/plix_effect_system.h"

namespace {

// Bounds both variables, which also keeps the sum of frame and period far from 64-bit overflow.
constexpr uint64_t kLongestPeriod = 1000000000;

// The schedule of the whole run: a period of 0 means no reports, an end of 0 means no frame limit,
// and due is the earliest frame count at which the next report may go out.
struct SoakState {
    bool periodRead = false;
    uint64_t period = 0;
    uint64_t end = 0;
    uint64_t frame = 0;
    uint64_t due = 0;
};

SoakState g_Soak;

// Null stats still add both counters, as zeros. Leaving them out would change the list of names,
// and SoakSeries_Parse refuses a report whose names differ from the first one's.
void AddHeap(std::vector<SoakCounter>* out, const char* name, const VoHeapStats* stats) {
    const VoHeapStats none{};
    if (stats == nullptr) stats = &none;
    out->push_back({std::string(name) + "_bytes", stats->usedBytes});
    out->push_back({std::string(name) + "_blocks", stats->usedCount});
}

void AddVoHeap(std::vector<SoakCounter>* out, const char* name, VoHeap* heap) {
    VoHeapStats stats{};
    if (heap != nullptr) heap->GetStats(&stats, 0);
    AddHeap(out, name, &stats);
}

// Tasks not yet killed, in the subtree list starting at `task`.
uint64_t CountLiveTasks(const MlTask* task) {
    uint64_t count = 0;
    for (; task != nullptr; task = task->GetNextSibling()) {
        // A dead task is skipped together with its children, even live ones; its siblings are
        // still visited. A live task with two live, childless children counts as 3.
        if (task->IsDead()) continue;
        count += 1 + CountLiveTasks(task->GetFirstChild());
    }
    return count;
}

// In pieces: the printer's buffer is shorter than a line can be; the log joins them.
void PrintLongLine(const std::string& line) {
    // The pieces carry no line break of their own, so the caller has to end the text with one or
    // the log would join it to the next print.
    constexpr size_t kPiece = VO_PRINT_BUFFER_SIZE / 2;
    for (size_t at = 0; at < line.size(); at += kPiece) VoPrintf("%s", line.substr(at, kPiece).c_str());
}

// Between games: the mode controller runs an attract or other mode and no game manager lives.
bool OutsideAGame() {
    // The manager is tested as well as the mode, so a game manager that is still alive holds the
    // report back whatever the mode says.
    if (!ModeCtrl_Exists() || GmMgr_Exists()) return false;
    const int32_t mode = ModeCtrl_GetMode();
    return mode != MODE_BOOT && mode != MODE_GAME && mode != MODE_GAME_PRELOAD;
}

}  // namespace

uint64_t SoakReport_FramesFromText(const char* variable, const char* text) {
    if (text == nullptr || *text == '\0') return 0;
    char* end = nullptr;
    const unsigned long long value = std::strtoull(text, &end, 10);
    // strtoull also takes leading spaces and signs and would wrap "-5" to a huge number, hence the
    // test of the first character. "12x" fails at the x, and an overflow returns the largest
    // value, which is above the limit. "0" passes and gives 0, without a warning.
    if (text[0] < '0' || text[0] > '9' || *end != '\0' || value > kLongestPeriod) {
        VoPrintWarning("%s=\"%s\" is not a number of frames from 1 to %llu; it is left off", variable, text,
                       static_cast<unsigned long long>(kLongestPeriod));
        return 0;
    }
    return value;
}

// The names and their order are the same in every call, because a subsystem that does not exist is
// reported as 0. A new counter needs a name that SoakCounter_Kind can sort, or it is judged as
// unknown, with no floor.
std::vector<SoakCounter> SoakReport_Collect() {
    std::vector<SoakCounter> counters;
    counters.push_back({"rss", win32::ResidentSetBytes()});
    counters.push_back({"malloc_bytes", win32::MallocInUseBytes()});
    counters.push_back({"arena_free_bytes", arena::FreeBytes()});
    counters.push_back({"arena_kept_bytes", arena::KeptBytes()});
    counters.push_back({"arena_resident_bytes", arena::CarvedResidentBytes()});
    const vomem::RuntimeUsage runtime = vomem::RuntimeGetUsage();
    counters.push_back({"runtime_heap_bytes", runtime.usedBytes});
    counters.push_back({"runtime_heap_blocks", runtime.usedBlocks});
    VoHeapStats stats{};
    AddHeap(&counters, "bank_heap", DataMgr_GetHeapStats(&stats) ? &stats : nullptr);
    AddVoHeap(&counters, "ka_general_heap", KaGetGeneralHeap());
    AddVoHeap(&counters, "ka_texture_heap", KaGetTextureHeap());
    // Cleared because the bank heap used the same variable.
    stats = VoHeapStats{};
    AddHeap(&counters, "ka_object_heap", KaObjectManagerHeapInfo(&stats) ? &stats : nullptr);
    static const char* const kCategories[MEMC_COUNT] = {"memc_sys", "memc_tmp", "memc_mode", "memc_event",
                                                        "memc_debug"};
    for (int32_t category = 0; category < MEMC_COUNT; ++category) {
        prj::HeapCMalloc* heap = MemCat_GetHeap(category);
        prj::HeapStatistics statistics;
        if (heap != nullptr) {
            heap->UpdateStatistics();
            statistics = heap->GetStatistics();
        }
        const std::string name = kCategories[category];
        counters.push_back({name + "_bytes", statistics.field[prj::HeapStatistics::kBytesInUse]});
        counters.push_back({name + "_blocks", statistics.field[prj::HeapStatistics::kUsedBlocks]});
    }
    QmxHeapInfo effect{};
    if (QmxHeapTrace* heap = PlixEffectSystem_GetHeap()) heap->GetInfo(&effect);
    counters.push_back({"effect_heap_bytes", effect.usedBytes});
    counters.push_back({"effect_heap_blocks", effect.usedBlockCount});
    MlTaskSystem* tasks = GetTaskSystem();
    counters.push_back({"tasks", tasks != nullptr ? CountLiveTasks(tasks->GetFirstRoot()) : 0});
    SceneNode* root = SceneMgr_GetRootNode();
    counters.push_back({"scene_nodes", root != nullptr ? static_cast<uint64_t>(root->CountSubtree()) : 0});
    counters.push_back({"effects", g_PlixEffectMgr != nullptr ? g_PlixEffectMgr->Count() : 0});
    counters.push_back({"lua_bytes", ScriptMgr_CollectAndCountMemory()});
    counters.push_back({"device_objects", d3d9::LiveObjectCount()});
    const d3d9::ObjectBytes device = d3d9::LiveObjectBytes();
    counters.push_back({"device_render_targets", device.renderTargets});
    counters.push_back({"device_render_target_bytes", device.renderTargetBytes});
    counters.push_back({"device_textures", device.textures});
    counters.push_back({"device_texture_bytes", device.textureBytes});
    counters.push_back({"device_shadow_bytes", device.shadowBytes});
    counters.push_back({"device_buffers", device.buffers});
    counters.push_back({"device_buffer_bytes", device.bufferBytes});
    counters.push_back({"device_shaders", device.shaders});
    counters.push_back({"gl_shader_programs", d3d9::LiveShaderPrograms()});
    counters.push_back({"gl_render_target_bytes", d3d9::LiveTargetStorageBytes()});
    return counters;
}

// The reader splits at white space and then at the first '=', so a counter's name must contain
// neither.
std::string SoakReport_FormatLine(uint64_t frame, const std::vector<SoakCounter>& counters) {
    std::string line = kSoakLinePrefix + std::to_string(frame);
    for (const SoakCounter& counter : counters)
        line += " " + counter.name + "=" + std::to_string(counter.value);
    return line;
}

void SoakReport_Frame() {
    if (!g_Soak.periodRead) {
        g_Soak.periodRead = true;
        g_Soak.period = SoakReport_FramesFromText(kSoakReportVariable, std::getenv(kSoakReportVariable));
        // The end is read only when reports are on; VO_SOAK_FRAMES alone has no effect.
        g_Soak.end = g_Soak.period != 0
                         ? SoakReport_FramesFromText(kSoakFramesVariable, std::getenv(kSoakFramesVariable))
                         : 0;
        g_Soak.due = g_Soak.period;
    }
    if (g_Soak.period == 0) return;
    ++g_Soak.frame;
    // A report that comes due during a game stays due and goes out at the first later frame
    // outside one. With a period of 1000 and a game lasting until frame 1300, it is printed at
    // 1300.
    if (g_Soak.frame < g_Soak.due || !OutsideAGame()) return;
    PrintLongLine(SoakReport_FormatLine(g_Soak.frame, SoakReport_Collect()) + "\n");
    if (const std::optional<d3d9::FragmentFrame> fragments = d3d9::LastFragmentFrame())
        PrintLongLine(kSoakFragmentsPrefix + d3d9::DescribeFragmentFrame(*fragments) + "\n");
    VoPrintf("soak: %s\n", d3d9::DescribeRenderTargets(d3d9::LiveObjectBytes()).c_str());
    // Counts from the frame actually reported, not from the old due frame: after a report at 1300
    // the next is due at 2300, so two reports are never closer than one period.
    g_Soak.due = g_Soak.frame + g_Soak.period;
    // Reached only after a report, so the run can pass the end frame: with a period of 1000 and an
    // end of 1500, reports at 1000 and 2000 make the program end at 2000.
    if (g_Soak.end != 0 && g_Soak.frame >= g_Soak.end) {
        VoPrintf("soak: %llu frames run; the program ends\n", static_cast<unsigned long long>(g_Soak.frame));
        App_RequestExit();
    }
}
