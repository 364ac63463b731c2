/*
 * Runs a carried item through two states, 1 for carrying and 0 for idle, and shows the first as a
 * pulsing highlight on the owner. SetItem enters either state through SetState, Update counts the
 * carry time down and falls back to 0 when it has run out, and DropItem hands the item out without
 * changing the state.
 */
#include "enemy/special_weapon_module.h"

#include "app/frame_timer.h"
#include "app/pause_mgr.h"
#include "game/script_globals.h"
#include "scene/entity/entity_obj.h"
#include "scenegfx/math/ka_math_scalar.h"
#include "vfx/special_item_spawn.h"

SpecialWeaponModule::SpecialWeaponModule(EntityObj* owner) : m_Owner(owner) {}

void SpecialWeaponModule::SetHighlight(int32_t on) {
    if (m_Owner != nullptr) m_Owner->AdjustHighlight(on);
}

bool SpecialWeaponModule::IsHighlighted() const {
    return m_Owner != nullptr && m_Owner->GetHighlightCount() > 0;
}

void SpecialWeaponModule::SetHighlightColour(float r, float g, float b, float a) {
    if (m_Owner != nullptr) m_Owner->SetHighlightColor(r, g, b, a);
}

void SpecialWeaponModule::SetOwner(EntityObj* entity) {
    m_Owner = entity;
    if (entity != nullptr) entity->AdjustHighlight(m_Carrying);
}

void SpecialWeaponModule::SetItem(int32_t flag, int32_t kind, float carryTime, float extra) {
    m_Carrying = flag;
    if (flag != 0) {
        m_CarryTime = carryTime;
        m_Extra = extra;
        SetState(1);
    } else {
        m_CarryTime = 0.0f;
        SetState(0);
    }
    m_Kind = kind;
}

void SpecialWeaponModule::SetState(int32_t state) {
    m_State = state;
    if (state == 1) {
        m_Carrying = 1;
        SetHighlight(1);
        SetHighlightColour(0.0f, 0.0f, m_Glow, 0.0f);
    } else if (state == 0) {
        SetHighlight(0);
        m_Carrying = 0;
    }
}

void SpecialWeaponModule::Update() {
    if (!g_CPauseMgr.IsRunning(3)) return;
    const float delta = FrameTimer_GetDeltaNOGS();
    if (m_State == 1) {
        // The test comes before the subtraction: a carry time of 1 with a delta of 1 drops to 0
        // this frame, and the state ends on the next.
        if (m_CarryTime <= 0.0f)
            SetState(0);
        else
            m_CarryTime -= delta;
    }
    // Checked anew, so a frame that has just ended the state does not colour the owner again.
    if (m_State != 0) {
        // A sine of -1 to 1 gives a blue between 0.1 and 0.5.
        m_Glow = KaMathSinAng(m_Phase) * 0.2f + 0.3f;
        m_Phase = static_cast<int32_t>(static_cast<float>(m_Phase) + delta * 4096.0f);
        SetHighlightColour(0.0f, 0.0f, m_Glow, 0.0f);
    }
}

void SpecialWeaponModule::DropItem(int32_t player, const KaVector& position) {
    SetHighlight(0);
    if (m_Carrying == 0) return;
    if (m_DirectGive != 0) {
        SpecialItem_GiveDirect(player, position, m_Kind);
        return;
    }
    SpecialItem_Spawn(m_Kind, position, GetTuningNumber("SPECIAL_ITEM_LIFE_TIME") * 60.0f, m_Extra);
}
