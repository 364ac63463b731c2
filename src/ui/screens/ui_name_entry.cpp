// The name entry's life: opening, input and time-out, closing, and the names it hands over.
#include "ui/screens/ui_name_entry.h"

#include <cmath>

#include "app/frame_timer.h"
#include "app/pause_mgr.h"
#include "cabinet/gun/gun_mgr.h"
#include "cabinet/led/panel_mgr_services.h"
#include "cabinet/sysdata/sys_data.h"
#include "framework/timer/vo_timer.h"
#include "game/game_mgr_services.h"
#include "game/game_setting.h"
#include "game/script_globals.h"
#include "player/player_mgr_services.h"
#include "scenegfx/math/ka_random.h"
#include "sound/sound_mgr.h"
#include "ui/screens/screen_digits.h"
#include "ui/screens/ui_name_words.h"
#include "ui/ui_mgr_entries.h"
#include "ui/ui_slots.h"

namespace {

constexpr int32_t kNamePriority = 7;
// The 42 slots from 712 to 753 hold one key each, and m_KeyDelays has one entry per slot, so the
// range and that array must change together.
constexpr int32_t kNameFirstKeySlot = 712;
constexpr int32_t kNameLastKeySlot = 753;
constexpr int32_t kNameCountdownBox = 702;
constexpr int32_t kNameCountdown = 703;
constexpr uint32_t kNameCountdownDigits = 1575955;
constexpr int32_t kNameNonPlayType = 5;
constexpr uint32_t kNameLanguageImages[6] = {1707164, 2100380, 1969308, 2362524, 2493596, 2231452};
constexpr int32_t kNameDefaults[2][3] = {{17, 15, 18}, {18, 15, 22}};

// First of four consecutive slots per player: 704-707 or 708-711. The last three are the cursors
// that NameCursorSlot returns.
int32_t NameFieldSlot(int32_t player) {
    return player == 0 ? 704 : 708;
}

}  // namespace

// Only slots 700 and 701 appear at once; the rest follow in UpdateOpening. Displays 0 and 1 stay
// off until that method reaches the input state.
UINameEntry::UINameEntry(int32_t side) : m_Side(side) {
    PanelMgr_PlayLedPattern(33);
    SysData_StartNonPlayTime(kNameNonPlayType, -1, 0);
    ui::CreateStopSlot(700, kNamePriority);
    ui::CreateStopSlot(701, kNamePriority);
    A2dSlotLayer& slots = ui::Slots();
    const int32_t language = GameSetting_GetLanguage();
    if (language >= 1 && language <= 6) {
        for (uint32_t i = 0; i < 3; ++i)
            slots.SetSpriteImage(788334 + i, kNameLanguageImages[language - 1] + i);
    }
    if (language == 1) {
        slots.SetSpriteImage(788337, 1707152);
        slots.SetSpriteImage(788338, 1707153);
    }
    // Both halves of the tick count seed the generator, so the key delays below differ from one
    // entry to the next.
    const uint64_t ticks = VoTimer1GetElapsedTicks();
    KaMathSetFloatSeed(static_cast<uint32_t>(ticks), static_cast<uint32_t>(ticks >> 32));
    for (float& delay : m_KeyDelays) delay = KaMathRandFloat(30.0f);
    SoundMgr_PlaySE(0xA0069, 1.0f);
    m_Countdown = GmMgr_IsAutoPlay() ? 3 : GetTuningInt("NAME_ENTRY_COUNT_DOWN");
    UIMgr_DisableDisp(0);
    UIMgr_DisableDisp(1);
}

// Releases the whole range, including slots Close leaves standing, and stops the non-play time
// with the same arguments the constructor started it with.
UINameEntry::~UINameEntry() {
    ui::ReleaseSlots(700, kNameLastKeySlot);
    SysData_StopNonPlayTime(kNameNonPlayType, -1, 0);
}

// A second call does nothing, so it cannot throw an entry already in input back to the opening.
void UINameEntry::Start() {
    if (m_Started != 0) return;
    m_Started = 1;
    m_State = kOpening;
}

int32_t UINameEntry::GetChar(int32_t player, int32_t position) const {
    return position >= 0 && position < 3 ? m_Chars[Index(player)][position] : -1;
}

void UINameEntry::Update() {
    m_Elapsed += FrameTimer_GetDeltaNOGS();
    if (m_Started == 0 || !g_CPauseMgr.IsRunning(3)) return;
    switch (m_State) {
        case kOpening:
            UpdateOpening();
            break;
        case kInput:
            // The 90 is the frame at which the opening ends, since m_Elapsed is not reset in
            // between. A countdown of 3 therefore times out at 3 * 60 + 90 = 270 frames.
            if (m_Elapsed >= static_cast<float>(m_Countdown) * 60.0f + 90.0f) {
                // Players who already used the end key are inactive and keep their name. The
                // others are confirmed as they stand.
                for (int32_t player = 0; player < 2; ++player) {
                    if (Enters(player) && m_Active[player] != 0) Confirm(player);
                }
                m_State = kClosing;
                break;
            }
            for (int32_t player = 0; player < 2; ++player) {
                if (!Enters(player) || m_Active[player] == 0) continue;
                float x = 0.0f;
                float y = 0.0f;
                const auto gun = static_cast<uint8_t>(player);
                GunMgr_GetShotPosition(&x, &y, gun, 0);
                HandleKey(player, x, y, GunMgr_IsShotPressed(gun, 0) != 0);
            }
            break;
        case kClosing:
            Close();
            break;
        case kClosed:
            // Close set the clock back to zero, so this waits 300 frames counted from the closing.
            if (m_Elapsed >= 300.0f) m_Finished = 1;
            break;
        default:
            break;
    }
}

void UINameEntry::UpdateOpening() {
    A2dSlotLayer& slots = ui::Slots();
    for (int32_t slot = kNameFirstKeySlot; slot <= kNameLastKeySlot; ++slot) {
        // Each key appears when its own random delay has passed. The used check creates it once
        // only, as this runs every frame of the opening.
        if (m_Elapsed < m_KeyDelays[slot - kNameFirstKeySlot] || slots.IsSlotUsed(slot)) continue;
        ui::CreateStopSlot(slot, kNamePriority);
        slots.PlayFrames(slot, 60.0f, 119.0f);
    }
    // The countdown slot doubles as the once-only guard for the box, and Draw shows no digits
    // until it exists.
    if (m_Elapsed >= 59.0f && !slots.IsSlotUsed(kNameCountdown)) {
        ui::CreateStopSlot(kNameCountdown, kNamePriority);
        ui::CreateStopSlot(kNameCountdownBox, kNamePriority);
        slots.PlayFrames(kNameCountdownBox, 0.0f, 29.0f);
    }
    if (slots.IsSlotUsed(kNameCountdown) && !m_CountdownLooping && slots.GetFrame(kNameCountdown) >= 29.0f) {
        m_CountdownLooping = true;
        slots.SetLoop(kNameCountdown, true);
        slots.PlayFrames(kNameCountdown, 30.0f, 209.0f);
    }
    if (m_Elapsed >= 70.0f && !m_FieldsCreated) {
        m_FieldsCreated = true;
        for (int32_t player = 0; player < 2; ++player) {
            if (!Enters(player)) continue;
            for (int32_t slot = NameFieldSlot(player); slot < NameFieldSlot(player) + 4; ++slot) {
                ui::CreateStopSlot(slot, kNamePriority);
                slots.PlayFrames(slot, 0.0f, 19.0f);
            }
        }
    }
    // Only the first cursor starts to loop here, once its 0-19 opening has ended. The looping flag
    // keeps it from restarting every frame.
    for (int32_t player = 0; player < 2; ++player) {
        const int32_t cursor = ui::NameCursorSlot(player, 0);
        if (!Enters(player) || !slots.IsSlotUsed(cursor) || m_CursorLooping[player][0]) continue;
        if (slots.GetFrame(cursor) >= 19.0f) LoopCursor(player, 0);
    }
    if (m_Elapsed >= 90.0f) {
        m_State = kInput;
        // Both flags are set whatever the side; Update skips a player who does not enter through
        // Enters.
        m_Active[0] = 1;
        m_Active[1] = 1;
        UIMgr_EnableDisp(0);
        UIMgr_EnableDisp(1);
    }
}

// Removes the keyboard and countdown but keeps slot 700 and the name fields, so the names stay
// visible during their closing frames.
void UINameEntry::Close() {
    A2dSlotLayer& slots = ui::Slots();
    ui::ReleaseSlots(kNameFirstKeySlot, kNameLastKeySlot);
    ui::ReleaseSlots(701, kNameCountdown);
    const float start = m_Side == 2 ? 60.0f : 120.0f;
    const float end = m_Side == 2 ? 90.0f : 165.0f;
    for (int32_t player = 0; player < 2; ++player) {
        if (!Enters(player)) continue;
        for (int32_t slot = NameFieldSlot(player); slot < NameFieldSlot(player) + 4; ++slot) {
            slots.SetLoop(slot, false);
            slots.PlayFrames(slot, start, end);
        }
        for (bool& looping : m_CursorLooping[player]) looping = false;
    }
    UIMgr_DisableDisp(0);
    UIMgr_DisableDisp(1);
    m_State = kClosed;
    m_Elapsed = 0.0f;
}

void UINameEntry::Draw() {
    A2dSlotLayer& slots = ui::Slots();
    if (!slots.IsSlotUsed(kNameCountdown)) return;
    // Truncation toward zero holds the full count before frame 90: at 59 the quotient is about
    // -0.5 and gives 0, where rounding down would show one second too many. At frame 215 it gives
    // 2, so a count of 30 shows 28.
    const int32_t passed = static_cast<int32_t>(std::trunc((m_Elapsed - 90.0f) / 60.0f));
    int64_t shown = static_cast<int64_t>(m_Countdown) - passed;
    // The clamps keep the value within the two digit sprites.
    if (shown < 0) shown = 0;
    if (shown > 99) shown = 99;
    ui::ShowDigitRow(788436, 1, shown / 10, kNameCountdownDigits, 0);
    ui::ShowDigitRow(788437, 1, shown % 10, kNameCountdownDigits, 0);
    // RefuseName plays this box from 30 to 239; when that ends, the box returns to its normal
    // frames.
    if (slots.GetFrame(kNameCountdownBox) >= 239.0f) slots.PlayFrames(kNameCountdownBox, 0.0f, 29.0f);
}

// Empty positions and indices without a character become spaces, so the text has three characters
// plus the terminator, as the blank test and the word comparison expect.
void UINameEntry::RebuildName(int32_t player) {
    for (int32_t i = 0; i < 3; ++i) {
        const char c = m_Chars[player][i] >= 0 ? ui::NameKeyChar(m_Chars[player][i]) : ' ';
        m_Name[player][i] = c != 0 ? c : ' ';
    }
    m_Name[player][3] = '\0';
}

void UINameEntry::UseDefaultName(int32_t player) {
    for (int32_t i = 0; i < 3; ++i) m_Chars[player][i] = kNameDefaults[player][i];
    m_Count[player] = 2;
    RebuildName(player);
}

// More than a query: a blank name is replaced by the default before the word check, so an empty
// entry passes.
int32_t UINameEntry::IsNameValid(int32_t player) {
    const int32_t p = Index(player);
    RebuildName(p);
    if (m_Name[p][0] == ' ' && m_Name[p][1] == ' ' && m_Name[p][2] == ' ') UseDefaultName(p);
    return ui::IsBlockedName(m_Name[p], GameSetting_GetLanguage()) ? 0 : 1;
}

// Reached from the end key with a name already checked, and from the time-out with whatever was
// typed. The blocked-word replacement below therefore matters for the time-out.
void UINameEntry::Confirm(int32_t player) {
    const int32_t p = Index(player);
    RebuildName(0);
    RebuildName(1);
    if (m_Name[p][0] == ' ' && m_Name[p][1] == ' ' && m_Name[p][2] == ' ') UseDefaultName(p);
    if (m_Side == 2) m_Confirmed[p] = 1;
    if (ui::IsBlockedName(m_Name[p], GameSetting_GetLanguage())) UseDefaultName(p);
    m_Active[p] = 0;
    UIMgr_DisableDisp(p);
    A2dSlotLayer& slots = ui::Slots();
    // The default may have replaced what was typed, so all three sprites are set again. Frame 59
    // is where a typed character's cursor animation ends.
    for (int32_t i = 0; i < 3; ++i) {
        const int32_t c = m_Chars[p][i];
        const bool character = c >= 0 && ui::NameKeyChar(c) != 0;
        slots.SetSpriteImage(ui::NameSprite(p, i), character ? ui::NameCharImage(p, c) : ui::kBlankImage);
        StillCursor(p, i, character ? 59.0f : 0.0f);
    }
    // With two players the first confirmation stops here. The second one closes the screen, so the
    // sound and the LED pattern play once.
    if (m_Side == 2 && (m_Confirmed[0] == 0 || m_Confirmed[1] == 0)) return;
    m_State = kClosing;
    SoundMgr_PlaySE(0xA0066, 1.0f);
    PanelMgr_PlayLedPattern(34);
}

// A null record is skipped, but the player manager still receives that player's indices. A player
// who did not enter is passed on as three -1 values.
int32_t UINameEntry::GetNames(int32_t player1[3], int32_t player2[3]) {
    int32_t* records[2] = {player1, player2};
    for (int32_t p = 0; p < 2; ++p) {
        if (records[p] != nullptr) {
            for (int32_t i = 0; i < 3; ++i) records[p][i] = m_Chars[p][i];
        }
        PlayerMgr_SetEntryName(m_Chars[p], p);
    }
    return 1;
}
