#include "frame_cost_app.h"

#include <SDL.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <string>

#include "../thread_clock.h"
#include "frame_cost_cold.h"
#include "cabinet/credit/credit_mgr.h"
#include "enemy/enemy_mgr_services.h"
#include "enemy/script/enemy_script_targets.h"
#include "game/script_globals.h"
#include "game/mode_ctrl.h"
#include "game/script_mgr.h"
#include "platform/d3d9/d3d9_device.h"
#include "platform/d3d9/gl_backend.h"
#include "platform/d3d9/gl_call_counter.h"
#include "platform/d3d9/gl_call_recorder.h"
#include "platform/d3d9/gl_held_calls.h"
#include "render/shader/shader_mgr.h"

namespace framecost {

namespace {

// The credits the operator shell gives in the end-to-end runs, for auto play to start with.
constexpr int32_t kCredits = 9;
// Enemies are made this many frames before the stretch, so their creation is not measured.
constexpr uint64_t kSettleFrames = 5;
// Ids above the stage script's own (11 to 34), below the enemy manager's limit.
constexpr int32_t kFirstEnemyId = 1000;

double WallSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double ProcessSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The first mode after the boot's (mode 0) is the attract loop's.
constexpr int32_t kFirstAttractMode = 1;

// Page faults the calling thread took so far (both kinds: the minor ones are memory handed back
// to the kernel and touched again).
uint64_t ThreadPageFaults() {
    rusage usage{};
    if (getrusage(RUSAGE_THREAD, &usage) != 0) return 0;
    return static_cast<uint64_t>(usage.ru_minflt) + static_cast<uint64_t>(usage.ru_majflt);
}

uint64_t Sum(IDirect3DDevice9* device, std::initializer_list<d3d9::Call> calls) {
    uint64_t total = 0;
    for (d3d9::Call call : calls) total += device->CallCount(call);
    return total;
}


}  // namespace

FrameCostApp::FrameCostApp(const char* title, int32_t width, int32_t height, int32_t argc, char** argv,
                           const StretchPlan& plan)
    : MyApp(title, width, height, argc, argv), m_Plan(plan) {
    SetGameFramePhaseObserver(this);
    m_BootWallStart = WallSeconds();
    m_BootProcessStart = ProcessSeconds();
}

FrameCostApp::~FrameCostApp() {
    SetGameFramePhaseObserver(nullptr);
}

bool FrameCostApp::InStretch() const {
    const uint64_t length = m_Plan.frameCount * (m_GlCounted ? 2 : 1);
    return m_Frame >= m_Plan.firstFrame && m_Frame < m_Plan.firstFrame + length;
}

bool FrameCostApp::Measuring() const {
    return InStretch() && (!m_GlCounted || (m_Frame - m_Plan.firstFrame) % 2 == 0);
}

// The submission phase issues the device's work: the logic phases are the ones counted cold.
bool FrameCostApp::ColdPhase(GameFramePhase phase) const {
    return m_Plan.coldCaches && Measuring() && phase != GameFramePhase::Submit;
}

void FrameCostApp::FlushCaches() {
    const double start = ThreadSeconds();
    if (m_DataFlush == nullptr) m_DataFlush = std::make_unique<DataSweep>(kColdSweepBytes);
    m_DataFlush->Run();
    m_FlushSeconds += ThreadSeconds() - start;
}

bool FrameCostApp::RecordsRawFrame() const {
    return InStretch() && m_GlCounted && (m_Frame - m_Plan.firstFrame) % 2 == 1;
}

// The recorded frame's calls again, ending with a present as the frame did; the recording layer
// itself is off, and its closures cost next to nothing beside the calls they make.
void FrameCostApp::ReplayRawFrame() {
    const d3d9::gl::RecordedCalls recorded = d3d9::gl::RecordedCallCounts();
    m_Replay.calls += recorded.calls;
    m_Replay.repeats += recorded.repeats;
    m_Replay.draws += recorded.draws;
    const uint64_t faults = ThreadPageFaults();
    const double start = ThreadSeconds();
    m_Replay.replayed += d3d9::gl::ReplayRecordedCalls();
    SDL_GL_SwapWindow(SDL_GL_GetCurrentWindow());
    const double seconds = ThreadSeconds() - start;
    m_Replay.pageFaults += ThreadPageFaults() - faults;
    m_Replay.seconds += seconds;
    m_Replay.eachReplaySeconds.push_back(seconds);
    ++m_Replay.replays;
}

// The counter's own GL calls stay out of the counted and recorded ones.
void FrameCostApp::CountFragments() {
    if (!m_Plan.countFragments || m_FragmentsCounted || m_Device == nullptr) return;
    m_FragmentsCounted = d3d9::CountFragments(m_Device);
}

// After the last measured frame's present, outside its time: the read waits for its draws.
void FrameCostApp::KeepFragments() {
    if (!m_FragmentsCounted || m_Cost.frames != m_Plan.frameCount) return;
    d3d9::ReadFragmentFrames(m_Device);
    m_Cost.fragments = d3d9::LastFragmentFrame();
}

int32_t FrameCostApp::BeginFrame() {
    // Without a GL context the device falls back to recording calls: its figures are not GL's.
    if (m_Plan.needsGl && !m_GlDeviceMissing && m_Device != nullptr && m_Device->IsRecording()) {
        m_GlDeviceMissing = true;
        SetQuitFlag(1);
    }
    if (m_Plan.countGlCalls && !m_GlCounted && m_Device != nullptr) {
        m_GlCounted = d3d9::CountGlCalls(m_Device) && d3d9::RecordGlCalls(m_Device);
    }
    CountFragments();
    if (RecordsRawFrame()) d3d9::gl::SetCallRecording(true);
    if (m_Device != nullptr) m_Device->ResetCallCounts();
    d3d9::gl::ResetCountedCalls();
    m_FramePhases.fill(0.0);
    m_FramePhaseDeviceCalls.fill(0);
    m_FramePhaseGlCalls.fill(0);
    m_FramePhaseGlFlushes.fill(0);
    m_FrameGlFlushesStart = d3d9::gl::CountHeldCalls().flushes;
    m_FramePhasePageFaults.fill(0);
    m_FlushSeconds = 0.0;
    m_FramePageFaultsStart = ThreadPageFaults();
    m_FrameSweepStart = DrawSweepSeconds();
    m_FrameStart = ThreadSeconds();
    return MyApp::BeginFrame();
}

int32_t FrameCostApp::UpdateAndDraw() {
    if (m_Plan.enemies > 0 && m_Frame + kSettleFrames == m_Plan.firstFrame) MakeEnemies();
    return Measuring() ? MeasuredUpdateAndDraw() : MyApp::UpdateAndDraw();
}

// A function of its own, so that a profiler can be told to count the measured frames alone
// (valgrind --tool=callgrind --toggle-collect='*MeasuredUpdateAndDraw*'), or a sampling profiler's
// call chains split by it; the barrier after the call keeps it from becoming a jump that leaves no frame.
__attribute__((noinline)) int32_t FrameCostApp::MeasuredUpdateAndDraw() {
    const int32_t result = MyApp::UpdateAndDraw();
    asm volatile("" ::: "memory");
    return result;
}

void FrameCostApp::NoteBootFrame(double processEnd) {
    if (m_Boot.reachedAttract) return;
    m_Boot.screenSeconds += ProcessSeconds() - processEnd;
    ++m_Boot.frames;
    if (m_Device != nullptr) {
        m_Boot.draws += Sum(m_Device, {d3d9::Call::DrawPrimitive, d3d9::Call::DrawIndexedPrimitive,
                                       d3d9::Call::DrawPrimitiveUP});
        for (size_t i = 0; i < m_Cost.eachCall.size(); ++i)
            m_Cost.eachCall[i] += m_Device->CallCount(static_cast<d3d9::Call>(i));
    }
    if (ModeCtrl_GetMode() < kFirstAttractMode) return;
    m_Boot.reachedAttract = true;
    m_Boot.wallSeconds = WallSeconds() - m_BootWallStart;
    m_Boot.processSeconds = ProcessSeconds() - m_BootProcessStart;
    SetQuitFlag(1);
}

int32_t FrameCostApp::EndFrame() {
    // The process's clock sums every thread's: read only for the boot, outside the stage frames' time.
    const double processEndStart = m_Plan.bootOnly ? ProcessSeconds() : 0.0;
    const uint64_t endPageFaultsStart = ThreadPageFaults();
    const double endSweepStart = DrawSweepSeconds();
    const double endStart = ThreadSeconds();
    const int32_t result = MyApp::EndFrame();
    const double end = ThreadSeconds();
    const double endSweep = DrawSweepSeconds() - endSweepStart;
    const double frameSweep = DrawSweepSeconds() - m_FrameSweepStart;
    const uint64_t endPageFaults = ThreadPageFaults() - endPageFaultsStart;
    const uint64_t framePageFaults = ThreadPageFaults() - m_FramePageFaultsStart;
    if (m_Plan.bootOnly) {
        NoteBootFrame(processEndStart);
        ++m_Frame;
        return result;
    }
    if (RecordsRawFrame()) {
        d3d9::gl::SetCallRecording(false);
        ReplayRawFrame();
    }
    // The operator shell's credits, as soon as the credit manager can take them.
    if (!m_CreditGiven && CreditMgr_Get() != nullptr) {
        CreditMgr_SetCredit(kCredits);
        m_CreditGiven = true;
    }
    const uint64_t draws = m_Device != nullptr
                               ? Sum(m_Device, {d3d9::Call::DrawPrimitive, d3d9::Call::DrawIndexedPrimitive,
                                                d3d9::Call::DrawPrimitiveUP})
                               : 0;
    if (Measuring()) {
        for (int32_t i = 0; i < kGameFramePhaseCount; ++i) {
            m_Cost.phaseSeconds[i] += m_FramePhases[i];
            m_Cost.phaseDeviceCalls[i] += m_FramePhaseDeviceCalls[i];
            m_Cost.phaseGlCalls[i] += m_FramePhaseGlCalls[i];
            m_Cost.phaseGlFlushes[i] += m_FramePhaseGlFlushes[i];
            m_Cost.phasePageFaults[i] += m_FramePhasePageFaults[i];
            m_Cost.eachPhaseSeconds[i].push_back(m_FramePhases[i]);
        }
        const double frame = end - m_FrameStart - m_FlushSeconds - frameSweep;
        m_Cost.frameEndSeconds += end - endStart - endSweep;
        m_Cost.frameEndPageFaults += endPageFaults;
        m_Cost.frameSeconds += frame;
        m_Cost.eachFrameSeconds.push_back(frame);
        const double submission =
            m_FramePhases[static_cast<size_t>(GameFramePhase::Submit)] + (end - endStart - endSweep);
        m_Cost.eachSubmissionSeconds.push_back(submission);
        ++m_Cost.frames;
        m_Cost.draws += draws;
        m_Cost.pageFaults += framePageFaults;
        if (m_Device != nullptr) {
            m_Cost.deviceCalls += m_Device->TotalCallCount();
            for (size_t i = 0; i < m_Cost.eachCall.size(); ++i)
                m_Cost.eachCall[i] += m_Device->CallCount(static_cast<d3d9::Call>(i));
            m_Cost.stateChanges +=
                Sum(m_Device,
                    {d3d9::Call::SetRenderState, d3d9::Call::SetSamplerState,
                     d3d9::Call::SetTextureStageState, d3d9::Call::SetTexture, d3d9::Call::SetRenderTarget,
                     d3d9::Call::SetDepthStencilSurface, d3d9::Call::SetVertexDeclaration, d3d9::Call::SetFVF,
                     d3d9::Call::SetStreamSource, d3d9::Call::SetIndices, d3d9::Call::SetVertexShader,
                     d3d9::Call::SetPixelShader, d3d9::Call::SetViewport, d3d9::Call::SetScissorRect});
        }
        m_Cost.glCalls += d3d9::gl::CountedCalls();
        m_Cost.glFlushes += d3d9::gl::CountHeldCalls().flushes - m_FrameGlFlushesStart;
        const uint64_t live = EnemyMgr_CollectEnemies().size();
        m_Cost.enemiesLive = m_Cost.frames == 1 ? live : std::min(m_Cost.enemiesLive, live);
        KeepFragments();
    }
    if (m_Plan.printProfile) {
        std::fprintf(stderr, "frame %llu: %.3f ms, %llu draws, %zu enemies, %llu page faults\n",
                     static_cast<unsigned long long>(m_Frame), (end - m_FrameStart) * 1e3,
                     static_cast<unsigned long long>(draws), EnemyMgr_CollectEnemies().size(),
                     static_cast<unsigned long long>(framePageFaults));
    }
    ++m_Frame;
    if (m_Frame >= m_Plan.firstFrame && !InStretch()) SetQuitFlag(1);
    return result;
}

void FrameCostApp::PhaseBegin(GameFramePhase phase) {
    const bool cold = ColdPhase(phase);
    if (cold) FlushCaches();
    if (m_Plan.bootOnly) {
        float fraction = 0.0f;
        m_BootShadersPending = !ShaderMgr_GetPrepareProgress(&fraction);
        m_PhaseProcessStart = ProcessSeconds();
    }
    m_PhaseDeviceCallsStart = m_Device != nullptr ? m_Device->TotalCallCount() : 0;
    m_PhaseGlCallsStart = d3d9::gl::CountedCalls();
    m_PhaseGlFlushesStart = d3d9::gl::CountHeldCalls().flushes;
    m_PhasePageFaultsStart = ThreadPageFaults();
    m_PhaseSweepStart = DrawSweepSeconds();
    m_PhaseStart = ThreadSeconds();
    if (cold) ColdPhaseBegin();
}

void FrameCostApp::PhaseEnd(GameFramePhase phase) {
    if (ColdPhase(phase)) ColdPhaseEnd(GameFramePhase_Name(phase));
    const double end = ThreadSeconds();
    if (m_Plan.bootOnly && !m_Boot.reachedAttract) {
        const double seconds = ProcessSeconds() - m_PhaseProcessStart;
        if (phase == GameFramePhase::Submit) m_Boot.screenSeconds += seconds;
        if (phase == GameFramePhase::Pre && m_BootShadersPending) m_Boot.shaderSeconds += seconds;
    }
    const auto i = static_cast<size_t>(phase);
    m_FramePhases[i] += end - m_PhaseStart - (DrawSweepSeconds() - m_PhaseSweepStart);
    if (m_Device != nullptr) m_FramePhaseDeviceCalls[i] += m_Device->TotalCallCount() - m_PhaseDeviceCallsStart;
    m_FramePhaseGlCalls[i] += d3d9::gl::CountedCalls() - m_PhaseGlCallsStart;
    m_FramePhaseGlFlushes[i] += d3d9::gl::CountHeldCalls().flushes - m_PhaseGlFlushesStart;
    m_FramePhasePageFaults[i] += ThreadPageFaults() - m_PhasePageFaultsStart;
}

// Common-form enemies on the stage's three wave paths, moving, as the stage script makes them. They
// are spawned here rather than by EnemyCreate: the scripts' caps (a frame's creations, the enemies
// alive) would leave most of a large count unmade.
void FrameCostApp::MakeEnemies() {
    if (!RunScriptString("EX_PARAM_NUM = 2 EX_PARAM1 = BANK_Stage1 EX_PARAM2 = 0\n"
                         "FRAME_COST_BANK = BANK_Stage1\n")) {
        std::fprintf(stderr, "frame cost: the enemies' script failed\n");
        return;
    }
    const int32_t bank = GetScriptGlobalInt("FRAME_COST_BANK");
    for (int32_t i = 0; i < m_Plan.enemies; ++i) {
        EnemyMgr_SpawnEnemy(kFirstEnemyId + i, 0, enemy_script::BankMotion(nullptr, bank, 2 + i % 3), 0, 0, 0, 1, 0,
                            0, 0, 0, -1);
    }
    const std::string script =
        "EX_PARAM_NUM = 0\n"
        "local made = 0\n"
        "for i = 0, " +
        std::to_string(m_Plan.enemies - 1) +
        " do\n"
        "  local id = " +
        std::to_string(kFirstEnemyId) +
        " + i\n"
        "  if EnemyIsCreated(id) then\n"
        "    EnemySetMotion(id, BANK_Stage1, 1)\n"
        "    EnemySetState(id, EFS_MOVING)\n"
        "    EnemySetPathSpeed(id, 1)\n"
        "    made = made + 1\n"
        "  end\n"
        "end\n"
        "FRAME_COST_ENEMIES_MADE = made\n";
    if (!RunScriptString(script.c_str())) {
        std::fprintf(stderr, "frame cost: the enemies' script failed\n");
        return;
    }
    m_Cost.enemiesMade = GetScriptGlobalInt("FRAME_COST_ENEMIES_MADE");
}

}  // namespace framecost
