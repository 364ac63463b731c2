/*
 * Drives one player's reticle through 2D animation slots. Update reads the aim point and advances
 * the gatling and idle animations, while Draw decides visibility and copies position, scale and
 * outside-supplied frames to the slots. SetType and SetState swap the main slot, each releasing
 * the old one before creating the new one. State 0 uses the slot of the weapon type and state 2
 * the alternative slot. A slot number of 0 means that there is nothing to create or release.
 */
#include "ui/shootpoint/ui_shoot_point.h"

#include "app/frame_timer.h"
#include "cabinet/gun/gun_mgr.h"
#include "game/game_mgr_services.h"
#include "game/mode_ctrl.h"
#include "game/script_globals.h"
#include "player/player_mgr_services.h"
#include "script/api/checked_number.h"
#include "ui/ui_mgr_entries.h"
#include "ui/ui_slots.h"

namespace {

constexpr int32_t kMainSlotPriority = 30;
constexpr int32_t kScopeType = 5;
constexpr int32_t kMissileType = 1;
constexpr int32_t kIdleType = 4;
constexpr int32_t kScopeDisplayFlag = 10;

// The normal array is indexed by weapon type. The lock-on markers take four consecutive slots from
// firstLockOn, so 166 means 166 to 169. The released array holds slots freed at a type change
// whichever of them is in use; the slots of types 5 and 8 are not in it and are released
// separately.
struct PlayerSlots {
    int32_t normal[kShootPointTypeCount];
    int32_t alt;
    int32_t subCursor;
    int32_t firstLockOn;
    int32_t released[6];
};

// Types 2 and 3 have no slot.
constexpr PlayerSlots kPlayerSlots[2] = {
    {{176, 178, 0, 0, 181, 140, 180, 179, 177}, 181, 165, 166, {175, 176, 178, 179, 180, 181}},
    {{183, 185, 0, 0, 188, 142, 187, 186, 184}, 188, 170, 171, {182, 183, 185, 186, 187, 188}},
};

bool IsGatling(int32_t type) { return type == 0 || type == 8; }

void CreateReticleSlot(int32_t slot) {
    if (slot != 0) ui::Slots().CreateSlot(slot, ui::kSlotStopAtEnd, kMainSlotPriority, 0);
}

void ReleaseSlot(int32_t slot) {
    if (slot != 0) ui::Slots().ReleaseSlot(slot);
}

}  // namespace

UIShootPoint::UIShootPoint(int32_t player) : m_Player(player == 1 ? 1 : 0) {
    const PlayerSlots& slots = kPlayerSlots[m_Player];
    for (int32_t type = 0; type < kShootPointTypeCount; ++type) {
        m_NormalSlot[type] = slots.normal[type];
        // A type without a normal slot gets no alternative slot either, so it stays without a
        // reticle in both states.
        m_AltSlot[type] = slots.normal[type] != 0 ? slots.alt : 0;
    }
    m_ExtraSlots[1] = slots.subCursor;
    for (int32_t marker = 0; marker < kShootPointLockOnCount; ++marker) m_LockOnSlot[marker] = slots.firstLockOn + marker;
    m_GatlingInterval = GetTuningInt("GATLING_SHOOTPOINT_INTERVAL");
    // Starts full, so the first widening has to wait for one interval.
    m_GatlingCountdown = m_GatlingInterval;
    m_ExpandSpeed = GetTuningNumber("GATLING_SHOOTPOINT_EXPAND_SPEED");
    m_NarrowSpeed = GetTuningNumber("GATLING_SHOOTPOINT_NARROW_SPEED");
    // Turns seconds into 60ths: a setting of 2 becomes 120.
    m_IdleInterval = GetTuningNumber("SHOOTPOINT_IDLE_INTERVAL_TIME") * 60.0f;
    m_IdleLeft = m_IdleInterval;
    // A frame count; the blink negates it, so INT32_MIN stays out.
    constexpr int32_t kFramesMax = static_cast<int32_t>(kCheckedFramesMax);
    m_FlashPeriod = GetScriptGlobalIntChecked("SHOOTPOINT_FLASH_TIME", -kFramesMax, kFramesMax, 0);
    m_State = PlayerMgr_IsHoldMode() != 0 ? 2 : 0;
    CreateMainSlot(m_State == 2 ? m_AltSlot[m_Type] : m_NormalSlot[m_Type]);
    // Frame 17 is the resting frame of the starting type 4; its idle animation also begins there.
    ui::Slots().PlayTo(m_MainSlot, m_State == 2 ? 0.0f : 17.0f);
}

UIShootPoint::~UIShootPoint() {
    const bool missile = m_Type == kMissileType;
    ReleaseTypeSlots();
    if (!missile) return;
    // The sub-cursor and lock-on markers of the missile type go with the reticle.
    ReleaseSlot(m_ExtraSlots[1]);
    for (int32_t slot : m_LockOnSlot) ReleaseSlot(slot);
}

UIShootPoint::Position UIShootPoint::GetPosition() const {
    Position position;
    for (int32_t i = 0; i < 3; ++i) position.value[i] = m_AimPos[i];
    return position;
}

void UIShootPoint::CreateMainSlot(int32_t slot) {
    m_MainSlot = slot;
    CreateReticleSlot(slot);
}

void UIShootPoint::ReleaseMainSlot() { ReleaseSlot(m_MainSlot); }

// Only hides or shows the slots without releasing them, so a return to state 0 needs no new
// markers.
void UIShootPoint::ShowLockOnSlots(bool on) {
    if (m_ExtraSlots[1] != 0) ui::Slots().SetHidden(m_ExtraSlots[1], !on);
    for (int32_t slot : m_LockOnSlot) ui::Slots().SetHidden(slot, !on);
}

void UIShootPoint::Update() {
    GunMgr_GetShotPosition(&m_AimPos[0], &m_AimPos[1], static_cast<uint8_t>(m_Player), 0);
    m_AimPos[2] = 0.0f;
    // Counted before the state check, so the delay also runs out in state 2. Draw keeps the
    // reticle hidden until it reaches 0, which takes three updates.
    if (m_StartDelay > 0) --m_StartDelay;
    if (m_State != 0 || m_MainSlot == 0) return;
    A2dSlotLayer& slots = ui::Slots();
    if (IsGatling(m_Type)) {
        if (m_GatlingCountdown > 0) --m_GatlingCountdown;
        // With the trigger held and an interval of 5, the countdown reaches 0 on the fifth update,
        // which widens towards frame 75 and reloads it; the updates between narrow towards 15. The
        // countdown also runs while the trigger is up, so after a long enough pause the next shot
        // widens at once.
        if (GunMgr_IsShotOn(static_cast<uint8_t>(m_Player), 0, 1) == 0 || m_GatlingCountdown != 0) {
            slots.SetSpeed(m_MainSlot, m_NarrowSpeed);
            slots.PlayTo(m_MainSlot, 15.0f);
        } else {
            slots.SetSpeed(m_MainSlot, m_ExpandSpeed);
            slots.PlayTo(m_MainSlot, 75.0f);
            m_GatlingCountdown = m_GatlingInterval;
        }
    } else if (m_Type == kIdleType) {
        m_IdleLeft -= FrameTimer_GetDeltaGS();
        if (m_IdleLeft < 0.0f) {
            m_IdleLeft = m_IdleInterval;
            slots.PlayFrames(m_MainSlot, 17.0f, 66.0f);
        }
    }
}

void UIShootPoint::Draw() {
    if (m_MainSlot == 0) return;
    A2dSlotLayer& slots = ui::Slots();
    // Hidden first, so each early return below leaves the reticle invisible.
    slots.SetHidden(m_MainSlot, true);
    if (UIMgr_IsDispEnabled(m_Player) == 0) return;
    // Mode 9 shows the reticle even for a player who is not playing.
    if (ModeCtrl_GetMode() != 9 && PlayerMgr_IsPlaying(m_Player, 0) == 0) return;
    if (m_StartDelay >= 1) return;
    bool shown = true;
    if (m_Warning != 0 && m_State == 0) {
        // Zero counts as shown. With a flash period of 10 the counter runs from 10 down to -10,
        // giving 11 visible draws and then 10 hidden ones. A period of 0 keeps the reticle
        // visible.
        shown = m_BlinkCounter >= 0;
        --m_BlinkCounter;
        if (m_BlinkCounter < -m_FlashPeriod) m_BlinkCounter = m_FlashPeriod;
    }
    slots.SetHidden(m_MainSlot, !shown);
    slots.SetPosition(m_MainSlot, m_AimPos[0], m_AimPos[1], 0.0f);
    slots.SetScale(m_MainSlot, m_Scale, m_Scale, 1.0f);
    // The slots of this type are paused in SetType, so their frames come from the setters and are
    // written again at each draw.
    if (m_Type == kMissileType) {
        const int32_t cursor = m_ExtraSlots[1];
        slots.SetPosition(cursor, m_SubCursor[1].x, m_SubCursor[1].y, 0.0f);
        slots.SetScale(cursor, m_SubCursorScale[1], m_SubCursorScale[1], 1.0f);
        slots.SetFrame(cursor, m_SubCursorFrame[1]);
        for (int32_t marker = 0; marker < kShootPointLockOnCount; ++marker) {
            const int32_t slot = m_LockOnSlot[marker];
            slots.SetPosition(slot, m_LockOn[marker].x, m_LockOn[marker].y, 0.0f);
            slots.SetScale(slot, m_LockOnScale[marker], m_LockOnScale[marker], 1.0f);
            slots.SetFrame(slot, m_LockOnFrame[marker]);
        }
        slots.SetFrame(m_MainSlot, m_MainFrame);
    } else if (m_Type == kScopeType) {
        slots.SetFrame(m_MainSlot, m_MainFrame);
    }
}

void UIShootPoint::SetState(int32_t state) {
    if (state == m_State) return;
    const int32_t gameState = GmMgr_GetState();
    // Game states 23 and 24 turn any request that gets here into state 0. Otherwise 1 is folded
    // into 2, the value that selects the alternative slot.
    if (gameState == 23 || gameState == 24) state = 0;
    else if (state == 1) state = 2;
    m_State = state;
    A2dSlotLayer& slots = ui::Slots();
    if (state == 0) {
        // The release has to come first, because CreateMainSlot overwrites m_MainSlot, which is
        // how the old slot is found.
        ReleaseMainSlot();
        CreateMainSlot(m_NormalSlot[m_Type]);
        if (m_Type == kIdleType) slots.PlayTo(m_MainSlot, 17.0f);
        else if (m_Type == 6 || m_Type == 7) slots.PlayFrames(m_MainSlot, 17.0f, 17.0f);
        else if (m_MainSlot != 0) slots.PlayFrames(m_MainSlot, 0.0f, 0.0f);
        m_IdleLeft = m_IdleInterval;
        if (m_Type == kMissileType) ShowLockOnSlots(true);
    } else if (state == 2) {
        ReleaseMainSlot();
        CreateMainSlot(m_AltSlot[m_Type]);
        if (m_MainSlot != 0) slots.PlayTo(m_MainSlot, 0.0f);
        if (m_Type == kMissileType) ShowLockOnSlots(false);
    }
}

void UIShootPoint::ReleaseTypeSlots() {
    // A warning belongs to the old weapon type, so the next one starts without blinking.
    m_Warning = 0;
    // The main slot can be in this list and is then released a second time below, so the slot
    // layer has to accept a repeated release.
    for (int32_t slot : kPlayerSlots[m_Player].released) ReleaseSlot(slot);
    // The gatling type 8's own slot is not in the list above.
    ReleaseMainSlot();
    // In state 2 the main slot is the alternative one, so the scope's own slot is released by
    // number. Enabling the display flag undoes the disable made in SetType.
    if (m_Type == kScopeType) {
        ReleaseSlot(m_NormalSlot[kScopeType]);
        UIMgr_EnableDisp(kScopeDisplayFlag);
    }
}

void UIShootPoint::SetType(int32_t type) {
    if (type < 0 || type >= kShootPointTypeCount || type == m_Type) return;
    // Must run before m_Type changes, since it reads the old type to decide on the scope cleanup.
    ReleaseTypeSlots();
    PlayerMgr_SetWeaponIcon(m_Player, type);
    m_Type = type;
    CreateMainSlot(m_State != 0 ? m_AltSlot[type] : m_NormalSlot[type]);
    A2dSlotLayer& slots = ui::Slots();
    // Update gives gatling reticles their own speeds; a new type starts again at normal speed.
    if (m_MainSlot != 0) slots.SetSpeed(m_MainSlot, 1.0f);
    if (type == kScopeType) UIMgr_DisableDisp(kScopeDisplayFlag);
    // State 2 holds frame 0 for any type. In state 0 the gatling types open to frame 15, the same
    // frame Update narrows back to.
    if (m_MainSlot != 0) {
        if (m_State != 0) slots.PlayFrames(m_MainSlot, 0.0f, 0.0f);
        else if (type == kIdleType) slots.PlayFrames(m_MainSlot, 17.0f, 17.0f);
        else if (type == 6 || type == 7) slots.PlayFrames(m_MainSlot, 0.0f, 20.0f);
        else if (IsGatling(type)) slots.PlayFrames(m_MainSlot, 0.0f, 15.0f);
        else if (type == kMissileType) slots.SetPause(m_MainSlot, true);
        else if (type == kScopeType) slots.PlayFrames(m_MainSlot, 0.0f, 0.0f);
        else slots.PlayTo(m_MainSlot, 0.0f);
    }
    if (type == kMissileType) {
        CreateReticleSlot(m_ExtraSlots[1]);
        slots.SetPause(m_ExtraSlots[1], true);
        for (int32_t slot : m_LockOnSlot) {
            CreateReticleSlot(slot);
            slots.SetPause(slot, true);
        }
        // Places the cursor and markers at the current aim point, so they do not appear at an old
        // position before the setters supply new ones.
        m_SubCursor[1] = Point{m_AimPos[0], m_AimPos[1]};
        for (Point& point : m_LockOn) point = Point{m_AimPos[0], m_AimPos[1]};
        return;
    }
    // Reached by the types other than 1, which have no sub-cursor or markers. Unused entries of
    // m_ExtraSlots are 0 and are skipped.
    for (int32_t slot : m_ExtraSlots) ReleaseSlot(slot);
    for (int32_t slot : m_LockOnSlot) ReleaseSlot(slot);
}

void UIShootPoint::SetLockOnFrame(int32_t marker, float frame) {
    if (marker >= 0 && marker < kShootPointLockOnCount) m_LockOnFrame[marker] = frame;
}

void UIShootPoint::SetLockOnPos(int32_t marker, float x, float y) {
    if (marker >= 0 && marker < kShootPointLockOnCount) m_LockOn[marker] = Point{x, y};
}

void UIShootPoint::SetLockOnScale(int32_t marker, float scale) {
    if (marker >= 0 && marker < kShootPointLockOnCount) m_LockOnScale[marker] = scale;
}

void UIShootPoint::SetSubCursorFrame(int32_t cursor, float frame) {
    if (cursor >= 0 && cursor < kShootPointTypeCount) m_SubCursorFrame[cursor] = frame;
}

// Accepts indexes 0 to 8 and ignores others, but Draw uses only entry 1.
void UIShootPoint::SetSubCursorPos(int32_t cursor, float x, float y) {
    if (cursor >= 0 && cursor < kShootPointTypeCount) m_SubCursor[cursor] = Point{x, y};
}

void UIShootPoint::SetSubCursorScale(int32_t cursor, float scale) {
    if (cursor >= 0 && cursor < kShootPointTypeCount) m_SubCursorScale[cursor] = scale;
}
