#include "app/frame_timer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "framework/base/vo_debug.h"
#include "framework/timer/vo_timer.h"

float GameSpeed = 1.0f;

namespace {

constexpr int32_t kTimerChannel = 1;
constexpr uint64_t kUnitMicroseconds = 3333;

FrameTimer* g_FrameTimer = nullptr;
bool g_FixedStep = false;
// The last applied configuration; SetPace edits this copy.
FrameTimerConfig g_LastConfig{};

uint64_t CounterNow() {
    return VoTimerGetElapsedTicks(kTimerChannel);
}

}  // namespace

void FrameTimer::Configure(const FrameTimerConfig& config) {
    g_LastConfig = config;
    m_Mode = config.mode;
    m_Start = m_Now = CounterNow();
    m_StepMultiple = config.stepMultiple;
    m_MinimumUnits = config.minimumUnits;
    m_MaximumUnits = config.maximumUnits;
    m_UnitsPerFrame = static_cast<float>(config.unitsPerFrame);
    m_TicksPerUnit = VoTimerUsToTicks(kTimerChannel, kUnitMicroseconds);
    m_TicksPerStep =
        VoTimerUsToTicks(kTimerChannel, static_cast<uint64_t>(static_cast<int64_t>(config.stepMultiple) * 1000000 / 300));
}

void FrameTimer::Tick() {
    m_Previous = m_Now;
    // A zero tick rate (counter channel never started) would divide by zero and spin for ever.
    if (m_TicksPerUnit == 0) return;
    const uint64_t multiple = m_StepMultiple > 0 ? static_cast<uint64_t>(m_StepMultiple) : 1;
    const uint64_t minimum = m_MinimumUnits > 0 ? static_cast<uint64_t>(m_MinimumUnits) : 0;
    uint64_t elapsed;
    if (m_FixedStep) {
        // The least time the pace lets pass: the minimum, rounded up to the step multiple.
        elapsed = (std::max<uint64_t>(minimum, 1) + multiple - 1) / multiple * multiple;
        m_Now = m_Previous + elapsed * m_TicksPerUnit;
        VoTimerAdvanceHeld(kTimerChannel, elapsed * m_TicksPerUnit);
    } else {
        do {
            m_Now = CounterNow();
            elapsed = (m_Now - m_Previous) / m_TicksPerUnit;
        } while (elapsed % multiple != 0 || elapsed < minimum);
    }

    m_RawElapsedUnits = elapsed;
    uint64_t delta;
    if (elapsed < static_cast<uint64_t>(static_cast<int64_t>(m_MaximumUnits))) {
        // Carry the fraction of a unit into the next frame.
        m_Now = m_Previous + elapsed * m_TicksPerUnit;
        delta = elapsed;
    } else {
        delta = static_cast<uint64_t>(m_MaximumUnits);
    }
    m_DeltaUnits = static_cast<int32_t>(delta);
    m_DeltaUnitsF = static_cast<float>(m_DeltaUnits);
    m_DeltaFrames = m_DeltaUnitsF / m_UnitsPerFrame;
    m_DeltaFramesInt = static_cast<int32_t>(m_DeltaFrames);

    if (m_ApplyPending) {
        m_ApplyPending = 0;
        Configure(m_Pending);
    }
}

void FrameTimer::SetPace(int32_t minimumUnits, int32_t maximumUnits) {
    g_LastConfig.minimumUnits = minimumUnits;
    g_LastConfig.maximumUnits = maximumUnits;
    m_FixedRateUnits = 0;
    m_Pending = g_LastConfig;
    m_ApplyPending = 1;
}

void FrameTimer_Init(const FrameTimerConfig& config) {
    if (g_FrameTimer == nullptr) g_FrameTimer = new FrameTimer();
    g_FrameTimer->m_ApplyPending = 0;
    g_FrameTimer->m_FixedStep = g_FixedStep ? 1 : 0;
    g_FrameTimer->Configure(config);
}

bool FrameTimer_FixedStepRequested() {
    const char* value = std::getenv(kFixedStepVariable);
    if (value == nullptr || *value == '\0' || std::strcmp(value, "0") == 0) return false;
    if (std::strcmp(value, "1") == 0) return true;
    VoPrintWarning("%s=%s is neither 0 nor 1; the frame step follows the clock", kFixedStepVariable, value);
    return false;
}

void FrameTimer_SetFixedStep(bool on) {
    g_FixedStep = on;
    VoTimerHold(kTimerChannel, on);
    if (g_FrameTimer != nullptr) g_FrameTimer->m_FixedStep = on ? 1 : 0;
}

bool FrameTimer_IsFixedStep() { return g_FixedStep; }

void FrameTimer_Tick() {
    if (g_FrameTimer != nullptr) g_FrameTimer->Tick();
}

void FrameTimer_Term() {
    delete g_FrameTimer;
    g_FrameTimer = nullptr;
    g_FixedStep = false;
    VoTimerHold(kTimerChannel, false);
}

FrameTimer* FrameTimer_Get() {
    return g_FrameTimer;
}

float FrameTimer_GetDeltaNOGS() {
    if (g_FrameTimer == nullptr) return 0.0f;
    if (g_FrameTimer->m_FixedRateUnits != 0) return static_cast<float>(g_FrameTimer->m_FixedRateUnits / 5u);
    return g_FrameTimer->m_DeltaFrames;
}

float FrameTimer_GetDeltaGS() {
    return FrameTimer_GetDeltaNOGS() * GameSpeed;
}

void FrameTimer_SetPace(int32_t minimumUnits, int32_t maximumUnits) {
    if (g_FrameTimer != nullptr) g_FrameTimer->SetPace(minimumUnits, maximumUnits);
}

void FrameTimer_SetInvariableRate(int32_t framesPerSecond) {
    if (g_FrameTimer == nullptr) return;
    const int32_t rate = framesPerSecond == 15 ? 20 : framesPerSecond == 30 ? 10 : 5;
    g_FrameTimer->SetPace(rate, rate);
    g_FrameTimer->m_ApplyPending = 0;
    g_FrameTimer->Configure(g_FrameTimer->m_Pending);
    g_FrameTimer->m_FixedRateUnits = static_cast<uint32_t>(rate);
}

void FrameTimer_LuaReset() {
    FrameTimer_SetPace(5, 20);
}

void FrameTimer_LuaSetInvariableRate(int32_t framesPerSecond) {
    FrameTimer_SetInvariableRate(framesPerSecond);
}

float SpeederNOGS::Scale(float rate) const {
    return rate * FrameTimer_GetDeltaNOGS();
}

SpeederNOGS* SpeederNOGS::GetInstance() {
    static SpeederNOGS instance;
    return &instance;
}

float SpeederGS::Scale(float rate) const {
    return rate * FrameTimer_GetDeltaGS();
}

SpeederGS* SpeederGS::Instance() {
    static SpeederGS instance;
    return &instance;
}
