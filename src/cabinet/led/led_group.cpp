/*
 * Runs small word-coded lamp programs and turns their result into lamp colours. Request files a
 * program in the interrupt or background slot. RunProgram then steps the active slot until an
 * operation holds for the frame, leaving its result in m_Output, and ApplyOutput translates that
 * for the group's lamps. The gun-base and lever groups share one timer, owned by the manager,
 * which keeps their blinks in phase.
 */
#include "cabinet/led/led_group.h"

#include "app/frame_timer.h"
#include "cabinet/led/led_board.h"
#include "cabinet/led/led_patterns.h"
#include "framework/base/vo_debug.h"
#include "game/lamp_color.h"

// Keeps the program and name pointers without copying the data, so both must outlive the request.
void CLEDBase::Request(int32_t patternId, const int32_t* program, bool interrupt, const char* name) {
    const CLEDRequest request{patternId, 0, program, 0.0f, name};
    if (interrupt) {
        if (m_Interrupt && m_Interrupt->m_PatternId == 0 && patternId != 0) return;
        m_Interrupt = request;
        return;
    }
    // A background request to either board group restarts the blink phase of both.
    if (m_SharedTimer != nullptr) *m_SharedTimer = 0.0f;
    m_Background = request;
}

void CLEDBase::RunProgram() {
    const float delta = FrameTimer_GetDeltaNOGS();
    // Each wait adds the whole frame delta, so a loop whose waits all end within one frame would
    // go round for ever: a program loops back at most twice per frame.
    int32_t loopsThisFrame = 0;
    for (;;) {
        // Chosen afresh each round, so when one request ends the other goes on within the same
        // frame.
        const bool interrupt = m_Interrupt.has_value();
        std::optional<CLEDRequest>& slot = interrupt ? m_Interrupt : m_Background;
        if (!slot) return;
        CLEDRequest& request = *slot;
        const int32_t* word = request.m_Program + request.m_Step;
        const int32_t t = m_SharedTimer != nullptr ? static_cast<int32_t>(*m_SharedTimer) : 0;
        switch (word[0]) {
            case LED_OP_SET:
                m_Output = word[1];
                request.m_Step += 2;
                break;
            case LED_OP_WAIT:
                if (word[1] == LED_WAIT_FOREVER) return;
                request.m_Elapsed += delta;
                if (request.m_Elapsed < static_cast<float>(word[1])) return;
                request.m_Step += 2;
                request.m_Elapsed = 0.0f;
                break;
            case LED_OP_LOOP:
                request.m_Step = 0;
                request.m_Elapsed = 0.0f;
                // The step is already back at 0, so the next frame resumes at the first word.
                if (++loopsThisFrame >= 2) return;
                break;
            case 4:
            case 5:
            case 6:
            case 7:
            case 10:
            case 11: {
                const int32_t period = word[3];
                // The period test comes first to avoid a modulo by zero; a period of 0 shows
                // word[2].
                m_Output = period > 0 && t % period < period / 2 ? word[1] : word[2];
                return;
            }
            case LED_OP_CYCLE: {
                const int32_t period = word[6];
                const int32_t r = period > 0 ? t % period : 0;
                const int32_t q = period / 5;
                m_Output = r < q       ? word[1]
                           : r < 2 * q ? word[2]
                           : r < 3 * q ? word[3]
                           : r < 4 * q ? word[4]
                                       : word[5];
                return;
            }
            case LED_OP_END:
                slot.reset();
                // Uses the saved flag because the reset has just emptied m_Interrupt. The
                // background stood still meanwhile and starts over.
                if (interrupt && m_Background) {
                    m_Background->m_Step = 0;
                    m_Background->m_Elapsed = 0.0f;
                }
                break;
            default:
                VoPrintError("LED: pattern %s has the unknown operation %d; request dropped\n",
                             request.m_Name, word[0]);
                // Unlike LED_OP_END, this lets an interrupted background resume where it stood.
                slot.reset();
                break;
        }
    }
}

void CLEDBase::ApplyOutput() {
    if (m_GroupId == LED_GROUP_ID_OUTER_LIGHT) {
        const int64_t mask = LedOuterMaskOfValue(m_Output);
        if (mask >= 0) SetOuterLightColor(static_cast<uint32_t>(mask));
        return;
    }
    const int32_t pattern = LedBoardPatternOfValue(m_Output);
    // A value without a pattern, such as 8 or 10, leaves the channel as it was.
    if (pattern < 0 || m_Owner == nullptr) return;
    if (m_GroupId == LED_GROUP_ID_GUN_BASE) m_Owner->SetChannel1Pattern(static_cast<uint32_t>(pattern));
    if (m_GroupId == LED_GROUP_ID_LEVER) m_Owner->SetChannel2Pattern(static_cast<uint32_t>(pattern));
}

int32_t LedBoardPatternOfValue(int32_t value) {
    if ((value >= 0 && value <= 7) || value == 9) return value;
    if (value == 11) return 10;
    if (value == 12) return 11;
    return -1;
}

int64_t LedOuterMaskOfValue(int32_t value) {
    // Values 1, 2 and 4 are single bits and 3, 5, 6 and 7 their combinations: 5 is 0x800 | 0x1000
    // = 0x1800.
    static constexpr int64_t kMasks[] = {0,      0x800,  0x2000, 0x2800, 0x1000,
                                         0x1800, 0x3000, 0x3800, -1,     0x2800};
    return value >= 0 && value <= 9 ? kMasks[value] : -1;
}
