/*
 * Moves a form's main entity from one attack phase's motion to the next, using a table filled
 * beforehand. ApplyLink only rewrites the stored request, and ChangeTo acts on the phase it is
 * given, so a caller runs the link step first and then passes GetRequest. The request is not
 * cleared by a switch.
 */
#include "enemy/boss/sand_tyrannus_phase_switch.h"

#include "enemy/enemy_form.h"
#include "framework/base/vo_debug.h"
#include "game/data_mgr.h"
#include "scene/entity/entity_obj.h"

// Only the name pointer is kept, so the string must outlive the switch. A negative count gives an
// empty table.
BossPhaseSwitch::BossPhaseSwitch(const char* name, int32_t count)
    : m_Name(name != nullptr ? name : ""),
      m_Slots(static_cast<size_t>(count > 0 ? count : 0)),
      m_Links(static_cast<size_t>(count > 0 ? count : 0), 0) {}

bool BossPhaseSwitch::Refuse(const char* what, int32_t phase) const {
    VoPrintError("%s_%s: attack phase %d is outside 0..%d; ignored\n", m_Name, what, phase, GetCount() - 1);
    return false;
}

bool BossPhaseSwitch::SetSlot(int32_t phase, const BossAttackPhaseSlot& slot) {
    if (!IsPhase(phase)) return Refuse("SetAttackPhaseMotionInfo", phase);
    m_Slots[static_cast<size_t>(phase)] = slot;
    return true;
}

bool BossPhaseSwitch::SetLink(int32_t phase, int32_t next) {
    if (!IsPhase(phase)) return Refuse("SetAttackPhaseLink", phase);
    if (!IsPhase(next)) return Refuse("SetAttackPhaseLink", next);
    m_Links[static_cast<size_t>(phase)] = next;
    return true;
}

bool BossPhaseSwitch::SetRequest(int32_t phase) {
    if (!IsPhase(phase)) return Refuse("SetAttackPhaseReq", phase);
    m_Request = phase;
    return true;
}

int32_t BossPhaseSwitch::GetLink(int32_t phase) const {
    return IsPhase(phase) ? m_Links[static_cast<size_t>(phase)] : 0;
}

const BossAttackPhaseSlot* BossPhaseSwitch::GetSlot(int32_t phase) const {
    return IsPhase(phase) ? &m_Slots[static_cast<size_t>(phase)] : nullptr;
}

bool BossPhaseSwitch::ApplyLink(EnemyForm* form) {
    const int32_t link = GetLink(m_Current);
    // Link 0 means none, so phase 0 cannot be reached through a link. A finished motion's link
    // overwrites a request still waiting.
    if (link == 0) return false;
    EntityObj* entity = form != nullptr ? form->GetEntity(0) : nullptr;
    if (entity != nullptr && entity->GetMotion() != nullptr && entity->IsMotionFinished()) m_Request = link;
    return true;
}

bool BossPhaseSwitch::ChangeTo(EnemyForm* form, int32_t phase) {
    // The request stays equal to the current phase after a switch; refusing it here keeps the
    // motion from restarting every frame.
    if (phase == m_Current || !IsPhase(phase) || form == nullptr) return false;
    const BossAttackPhaseSlot& slot = m_Slots[static_cast<size_t>(phase)];
    EntityObj* entity = form->GetEntity(0);
    // For a slot that may not interrupt, frame 5 still lets the change through, frame 12 refuses
    // it, and a finished motion lets it through again.
    if (entity != nullptr && entity->GetMotion() != nullptr && !entity->IsMotionFinished() &&
        entity->GetMotionFrame() > kPhaseSwitchFreeFrames && slot.interruptible == 0)
        return false;
    // A slot without a motion still changes the phase and leaves the running motion alone.
    if (slot.bank != -1 && slot.motion != -1) {
        if (entity != nullptr) entity->StopOverlayMotions();
        KaMotion* motion = DataMgr_GetNodeMotion(slot.bank, slot.motion);
        if (slot.loop) {
            form->SetMotionLoop(motion, kPhaseSwitchBlendFrames);
        } else {
            form->SetMotion(motion, kPhaseSwitchBlendFrames);
        }
        form->SetMotionFrame(slot.startFrame);
        form->SetMotionSpeed(slot.speed);
    }
    m_Current = phase;
    return true;
}
