/*
 * Runs a boss's attack phases as a small state machine over fixed tables of slots and links. The
 * setters only store data; the change happens in Step, where FollowLink may replace the request
 * with the link of a finished phase and TryEnter then tries to enter it. A refused request stays
 * stored until another replaces it, so later steps try it again. Phase 0 is current from the
 * start, so it is entered only after the machine has left it.
 */
#include "enemy/boss/boss_attack_phase.h"

#include "enemy/enemy_form.h"
#include "framework/base/vo_debug.h"
#include "game/data_mgr.h"
#include "scene/entity/entity_obj.h"

namespace enemy {

// Keeps the owner pointer without copying the text, so the string must outlive the machine. A
// count of zero or less still gives one slot, which keeps phase 0 valid.
AttackPhaseMachine::AttackPhaseMachine(const char* owner, int32_t slotCount)
    : m_Owner(owner != nullptr ? owner : ""),
      m_Slots(static_cast<size_t>(slotCount > 0 ? slotCount : 1)),
      m_Links(m_Slots.size(), 0) {}

bool AttackPhaseMachine::CheckPhase(int32_t phase, const char* what) const {
    if (phase >= 0 && phase < GetSlotCount()) return true;
    VoPrintWarning("%s: %s: attack phase %d is outside 0..%d; ignored\n", m_Owner, what, phase, GetSlotCount() - 1);
    return false;
}

int32_t AttackPhaseMachine::GetLink(int32_t phase) const {
    return phase >= 0 && phase < GetSlotCount() ? m_Links[static_cast<size_t>(phase)] : 0;
}

const AttackPhaseSlot* AttackPhaseMachine::GetSlot(int32_t phase) const {
    return phase >= 0 && phase < GetSlotCount() ? &m_Slots[static_cast<size_t>(phase)] : nullptr;
}

void AttackPhaseMachine::SetRequest(int32_t phase) {
    if (CheckPhase(phase, "SetAttackPhaseReq")) m_Request = phase;
}

void AttackPhaseMachine::SetLink(int32_t phase, int32_t next) {
    if (!CheckPhase(phase, "SetAttackPhaseLink") || !CheckPhase(next, "SetAttackPhaseLink")) return;
    m_Links[static_cast<size_t>(phase)] = next;
}

void AttackPhaseMachine::SetMotionInfo(int32_t phase, const AttackPhaseSlot& slot) {
    if (CheckPhase(phase, "SetAttackPhaseMotionInfo")) m_Slots[static_cast<size_t>(phase)] = slot;
}

void AttackPhaseMachine::Step(EnemyForm* form) {
    if (form == nullptr) return;
    FollowLink(form);
    TryEnter(form, m_Request);
}

// Step calls this before trying the request, so once the motion has finished the link overrides a
// request set earlier.
bool AttackPhaseMachine::FollowLink(EnemyForm* form) {
    const int32_t link = GetLink(m_Phase);
    if (link == 0) return false;
    EntityObj* main = form != nullptr ? form->GetEntity(0) : nullptr;
    if (main != nullptr && main->GetMotion() != nullptr && main->IsMotionFinished()) m_Request = link;
    return true;
}

bool AttackPhaseMachine::TryEnter(EnemyForm* form, int32_t phase) {
    if (form == nullptr || phase == m_Phase || phase < 0 || phase >= GetSlotCount()) return false;
    EntityObj* main = form->GetEntity(0);
    const bool running = main != nullptr && main->GetMotion() != nullptr && !main->IsMotionFinished();
    const AttackPhaseSlot& slot = m_Slots[static_cast<size_t>(phase)];
    // At frame 5 the switch still goes through; at 5.5 it waits unless the new slot interrupts.
    if (running && main->GetMotionFrame() > kAttackPhaseWaitFrame && !slot.interrupt) return false;
    if (slot.bank != -1 && slot.index != -1) {
        if (main != nullptr) main->StopOverlayMotions();
        KaMotion* motion = DataMgr_GetNodeMotion(slot.bank, slot.index);
        if (slot.loop) {
            form->SetMotionLoop(motion, kAttackPhaseBlendFrames);
        } else {
            form->SetMotion(motion, kAttackPhaseBlendFrames);
        }
        form->SetMotionFrame(slot.startFrame);
        form->SetMotionSpeed(slot.speed);
    }
    // Set before the action runs, so the action sees the new phase in GetPhase. A slot without a
    // motion gets here too and leaves the running motion alone.
    m_Phase = phase;
    if (m_EnterAction) m_EnterAction(m_Phase);
    return true;
}

}  // namespace enemy
