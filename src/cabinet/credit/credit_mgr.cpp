/*
 * Holds the credit counts, decides whether a start or continue can be paid, and turns count
 * changes into sounds, LED patterns and lamps. The free functions reach one manager through
 * g_CCreditMgr, which the constructor sets and the destructor clears. CreditMgr_SetCredit stores a
 * count for account 0 and queues an event when it rises; Tick later plays that event and compares
 * the fresh credit text with the last one to find changes. CreditMgr_PayForStart checks the
 * balance, lowers it and reports the start to the shell.
 */
#include "cabinet/credit/credit_mgr.h"

#include <cstdio>
#include <cstring>

#include "cabinet/led/panel_mgr_services.h"
#include "cabinet/shell/shell_messages.h"
#include "cabinet/shell/shell_mgr.h"
#include "cabinet/sysdata/sys_data.h"
#include "framework/base/vo_debug.h"
#include "framework/timer/vo_timer.h"
#include "game/game_mgr_services.h"
#include "game/lamp_color.h"
#include "platform/win32/ini.h"
#include "sound/sound_ids.h"
#include "sound/sound_mgr_services.h"

namespace {

CCreditMgr* g_CCreditMgr = nullptr;

constexpr CreditSettings kDefaultCreditSettings = {0, 0, 1, 0, {1, 1}, 0};
constexpr uint64_t kStartLampPeriodMs = 1000;
constexpr uint64_t kStartLampOnMs = 500;

int32_t ShownCredits(const CreditAccount& account) {
    return account.credits == CREDIT_NOT_SENT ? 0 : account.credits;
}

bool ValidCreditPlayer(int32_t player) {
    return player == 0 || player == 1;
}

int32_t PayingAccount(const CCreditMgr& mgr, int32_t player) {
    return mgr.m_Settings.perPlayerCredits == 1 && ValidCreditPlayer(player) ? player : 0;
}

void PlayCreditEvent(int32_t event) {
    int32_t sound = event == CREDIT_EVENT_COIN ? SND_SE_SYSTEM_COIN : event == CREDIT_EVENT_CREDIT ? SND_SE_SYSTEM_CREDIT : 0;
    if (sound != 0) SoundMgr_PlaySEOnPort(SoundMgr_GetReservedSEPort(0), sound, 1.0f);
}

// The digits before the text's last character (at most three) as a number.
int32_t CountFromText(const char* text) {
    // CreditText ends a plain count with a blank, and that blank is the character skipped here:
    // "12 " gives 12. In "0/2" the slash stops the scan at once and the result is 0.
    size_t length = std::strlen(text);
    if (length < 2) return 0;
    size_t end = length - 1;
    size_t start = end;
    while (start > 0 && end - start < 3 && text[start - 1] >= '0' && text[start - 1] <= '9') --start;
    int32_t count = 0;
    for (size_t i = start; i < end; ++i) count = count * 10 + (text[i] - '0');
    return count;
}

}  // namespace

CCreditMgr::CCreditMgr(MlTask* parent) : MlTask(parent) {
    // The order matters. CreditMgr_SetCredit works through this global, and account 0 must already
    // hold CREDIT_NOT_SENT so that an earlier count is stored without a credit sound. The defaults
    // go in before the ini value, which they would otherwise overwrite.
    g_CCreditMgr = this;
    m_Accounts[0].credits = CREDIT_NOT_SENT;
    m_Settings = kDefaultCreditSettings;
    if (GetPrivateProfileIntA("Credit", "Freeplay", 0, kShellDataIniPath) != 0) m_Settings.freePlay = 1;
    // A count the shell sent before this manager existed (it sends one as it connects).
    const int32_t sent = ShellMgr_GetLastCredit();
    if (sent >= 0) CreditMgr_SetCredit(sent);
}

CCreditMgr::~CCreditMgr() {
    if (g_CCreditMgr == this) g_CCreditMgr = nullptr;
}

bool CCreditMgr::PushEvent(int32_t event) {
    // One slot stays empty so that equal indexes can only mean an empty ring: 16 slots hold 15
    // events. With read at 0 and write at 15, next is 0 and the event is refused.
    int32_t next = (m_EventWrite + 1) % CREDIT_EVENT_RING;
    if (next == m_EventRead) return false;
    m_Events[m_EventWrite] = event;
    m_EventWrite = next;
    return true;
}

int32_t CCreditMgr::PopEvent() {
    if (m_EventRead == m_EventWrite) return 0;
    int32_t event = m_Events[m_EventRead];
    m_EventRead = (m_EventRead + 1) % CREDIT_EVENT_RING;
    return event;
}

// The result points into m_Text, so the next call that formats an account overwrites it. With one
// coin per credit, 3 credits give "3 "; with two, no credits and one coin give "1/2", and 3
// credits and one coin give "3 1/2".
const char* CCreditMgr::CreditText(int32_t account) {
    if (m_Settings.freePlay != 0 || account < 0 || account >= CREDIT_ACCOUNTS) return nullptr;
    const CreditAccount& entry = m_Accounts[account];
    const int32_t credits = entry.credits;
    const int32_t perCredit = m_Settings.coinsPerCredit;
    m_Text[0] = '\0';
    if (perCredit < 2 || (credits != 0 && credits != CREDIT_NOT_SENT)) {
        std::snprintf(m_Text, sizeof(m_Text), "%d ", ShownCredits(entry));
    }
    if (perCredit > 1 && (credits == 0 || credits == CREDIT_NOT_SENT || entry.coins != 0)) {
        size_t used = std::strlen(m_Text);
        std::snprintf(m_Text + used, sizeof(m_Text) - used, "%d/%d", entry.coins, perCredit);
    }
    return m_Text;
}

void CCreditMgr::Tick() {
    // This event is taken even while the display is hidden or disabled; otherwise a second one
    // follows in the same tick. An empty queue yields 0, which plays nothing.
    PlayCreditEvent(PopEvent());
    if (m_Enabled != 0 && m_DisplaySuspended == 0) {
        PlayCreditEvent(PopEvent());
        m_Changed = 0;
        if (m_Settings.freePlay == 0) {
            const int32_t compared = m_Settings.perPlayerCredits == 1 ? CREDIT_ACCOUNTS : 1;
            for (int32_t account = 0; account < compared; ++account) {
                const char* text = CreditText(account);
                // m_LastTexts starts out empty, so an account's first comparison counts as a
                // change.
                if (text == nullptr || std::strcmp(text, m_LastTexts[account]) == 0) continue;
                m_Changed = 1;
                m_ChangedAccount = account;
                if (compared == 1) {
                    int32_t count = CountFromText(text);
                    // A lower count means credits were spent: 3 to 2 plays the push-start pattern,
                    // 2 to 3 the insert-coin one.
                    PanelMgr_PlayLedPattern(count < m_LastCount ? LED_PATTERN_PUSH_START : LED_PATTERN_INSERT_COIN);
                    m_LastCount = count;
                } else {
                    PanelMgr_PlayLedPattern(LED_PATTERN_INSERT_COIN);
                }
                std::snprintf(m_LastTexts[account], CREDIT_TEXT_SIZE, "%s", text);
            }
        }
    }
    const uint64_t ms = VoTimer0TicksToMs(VoTimer0GetElapsedTicks());
    // The lamps are set in the first half of each second: 1250 ms leaves 250 and sets them, 1700
    // leaves 700 and does not. Requests are cleared either way, so a caller has to repeat its
    // request for every tick.
    if (ms % kStartLampPeriodMs < kStartLampOnMs) SetStartLamps(m_StartLampRequests[0], m_StartLampRequests[1]);
    m_StartLampRequests[0] = m_StartLampRequests[1] = 0;
}

MlTask* CreditMgr_Create(MlTask* parent) {
    return new CCreditMgr(parent);
}

void CreditMgr_Kill() {
    if (g_CCreditMgr != nullptr) g_CCreditMgr->Kill();
}

CCreditMgr* CreditMgr_Get() {
    return g_CCreditMgr;
}

void CreditMgr_SetCredit(int32_t count) {
    if (g_CCreditMgr == nullptr) return;
    if (count < 0 || count > 255) {
        VoPrintWarning("[CreditMgr] credit count %d refused (0 to 255)", count);
        return;
    }
    CreditAccount& account = g_CCreditMgr->m_Accounts[0];
    if (count == account.credits) return;
    // Only a rise from a known count queues the sound; the first count, a drop and free play
    // change the number silently.
    if (account.credits != CREDIT_NOT_SENT && account.credits < count && g_CCreditMgr->m_Settings.freePlay == 0) {
        g_CCreditMgr->PushEvent(CREDIT_EVENT_CREDIT);
    }
    account.credits = static_cast<uint8_t>(count);
    VoPrintf("[CreditMgr] credits: %d\n", count);
}

int32_t CreditMgr_GetCreditState(int32_t player, int32_t use) {
    if (g_CCreditMgr == nullptr) return 0;
    if (g_CCreditMgr->m_Settings.freePlay != 0) return 2;
    const CreditAccount& account = g_CCreditMgr->m_Accounts[PayingAccount(*g_CCreditMgr, player)];
    const int32_t credits = ShownCredits(account);
    if (credits == 0 && account.coins == 0) return 0;
    return credits < CreditMgr_GetPrice(use) ? 1 : 2;
}

int32_t CreditMgr_PayForStart(int32_t player, int32_t use) {
    if (g_CCreditMgr == nullptr) return 0;
    if (GmMgr_IsAutoPlay()) return 1;
    if (CreditMgr_GetCreditState(player, use) != 2) return 0;
    const int32_t account = g_CCreditMgr->m_Settings.perPlayerCredits != 0 && ValidCreditPlayer(player) ? player : 0;
    if (g_CCreditMgr->m_Settings.freePlay == 0) {
        CreditAccount& entry = g_CCreditMgr->m_Accounts[account];
        // State 2 outside free play means the balance covers the price, so the byte does not wrap
        // below 0: 3 credits at price 1 leave 2.
        entry.credits = static_cast<uint8_t>(ShownCredits(entry) - CreditMgr_GetPrice(use));
    }
    // The number follows the paying account, so with a shared pool both players report 1. Free
    // play sends it too.
    ShellMgr_SendMessage(ShellMsg_StartPressed(account == 0 ? 1 : 2));
    return 1;
}

const char* CreditMgr_GetCreditText(int32_t account) {
    return g_CCreditMgr != nullptr ? g_CCreditMgr->CreditText(account) : nullptr;
}

int32_t CreditMgr_GetCreditCount(int32_t account) {
    if (g_CCreditMgr == nullptr) return 0;
    const char* text = g_CCreditMgr->CreditText(account);
    return text != nullptr ? CountFromText(text) : -1;
}

int32_t CreditMgr_IsFreePlay() {
    return g_CCreditMgr != nullptr ? g_CCreditMgr->m_Settings.freePlay : 1;
}

int32_t CreditMgr_GetPrice(int32_t use) {
    if (g_CCreditMgr == nullptr || use < 0 || use > 1) return 1;
    return g_CCreditMgr->m_Settings.price[use];
}

void CreditMgr_SetStartRequest(int32_t player, int32_t flag) {
    if (g_CCreditMgr != nullptr && ValidCreditPlayer(player)) g_CCreditMgr->m_StartRequested[player] = flag;
}

int32_t CreditMgr_IsStartRequested(int32_t player) {
    return g_CCreditMgr != nullptr && ValidCreditPlayer(player) ? g_CCreditMgr->m_StartRequested[player] : 0;
}

void CreditMgr_RequestStartLamp(int32_t player) {
    if (g_CCreditMgr != nullptr && ValidCreditPlayer(player)) g_CCreditMgr->m_StartLampRequests[player] = 1;
}

void CreditMgr_SetPlayerActive(int32_t player, int32_t flag) {
    if (g_CCreditMgr != nullptr && ValidCreditPlayer(player)) g_CCreditMgr->m_PlayerActive[player] = flag;
}

void CreditMgr_SetAttractStyle(int32_t flag) {
    if (g_CCreditMgr != nullptr) g_CCreditMgr->m_AttractStyle = flag;
}

void CreditMgr_SetDisplayVisible(int32_t flag) {
    if (g_CCreditMgr != nullptr) g_CCreditMgr->m_DisplaySuspended = flag == 0 ? 1 : 0;
}

void CreditMgr_ClearEventQueue() {
    if (g_CCreditMgr == nullptr) return;
    // Equal indexes make the ring empty; the old entries stay in m_Events but are no longer
    // reached.
    g_CCreditMgr->m_EventRead = 0;
    g_CCreditMgr->m_EventWrite = 0;
}

int32_t CreditMgr_IsCreditChanged() {
    return g_CCreditMgr != nullptr ? g_CCreditMgr->m_Changed : 0;
}

int32_t CreditMgr_GetChangedAccount() {
    return g_CCreditMgr != nullptr ? g_CCreditMgr->m_ChangedAccount : 0;
}

void CreditMgr_Tick() {
    if (g_CCreditMgr != nullptr) g_CCreditMgr->Tick();
}
