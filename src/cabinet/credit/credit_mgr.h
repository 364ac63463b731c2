// The credit manager: the credits that the shell grants, whether a player may start or continue,
// the price taken when he does, and the credit display.
#pragma once

#include <cstdint>

#include "framework/task/ml_task.h"

inline constexpr int32_t CREDIT_ACCOUNTS = 4;
inline constexpr int32_t CREDIT_EVENT_RING = 16;
inline constexpr int32_t CREDIT_TEXT_SIZE = 16;
// Account 0 holds this until the shell sends its first count; it shows and counts as 0.
inline constexpr uint8_t CREDIT_NOT_SENT = 255;
inline constexpr int32_t CREDIT_EVENT_COIN = 1;
inline constexpr int32_t CREDIT_EVENT_CREDIT = 2;
inline constexpr int32_t CREDIT_USE_START = 0;
inline constexpr int32_t CREDIT_USE_CONTINUE = 1;
inline constexpr int32_t CREDIT_PLAYER_COMMAND = 4;

struct CreditAccount {
    uint8_t credits;
    uint8_t coins;
};

struct CreditSettings {
    uint8_t perPlayerCredits;  // 0 one shared pool (account 0), 1 each player pays from his own
    uint8_t freePlay;
    uint8_t coinsPerCredit;
    uint8_t reserved;
    int32_t price[2];  // by use: 0 start, 1 continue
    int32_t spare;
};
static_assert(sizeof(CreditSettings) == 16);

class CCreditMgr : public MlTask {
public:
    explicit CCreditMgr(MlTask* parent);
    ~CCreditMgr() override;
    void Main() override;
    void Draw() override;

    void Tick();
    bool PushEvent(int32_t event);
    int32_t PopEvent();
    // The account's text: null in free play.
    const char* CreditText(int32_t account);

    int32_t m_Enabled = 1;
    CreditAccount m_Accounts[CREDIT_ACCOUNTS] = {};
    int32_t m_EventRead = 0;
    int32_t m_EventWrite = 0;
    int32_t m_Events[CREDIT_EVENT_RING] = {};
    int32_t m_StartRequested[2] = {};
    int32_t m_AttractStyle = 0;
    int32_t m_Started = 0;
    int32_t m_Layout = 0;
    int32_t m_PlayerActive[2] = {};
    CreditSettings m_Settings{};
    int32_t m_DisplaySuspended = 0;
    int32_t m_Changed = 0;
    int32_t m_ChangedAccount = 0;
    char m_LastTexts[CREDIT_ACCOUNTS][CREDIT_TEXT_SIZE] = {};
    int32_t m_LastCount = 0;
    int32_t m_StartLampRequests[2] = {};
    // The count last put on a pair of digit slots: tens, units, and the pair's first slot.
    int32_t m_ShownDigits[2] = {};
    int32_t m_ShownDigitSlot = 0;

private:
    void OnCreditChanged();
    void TakeStarts();
    void UpdateDisplay();
    void DrawLayout(int32_t layout);
    void ShowDigits(int32_t firstSlot, int32_t account);
    char m_Text[CREDIT_TEXT_SIZE] = {};
};

MlTask* CreditMgr_Create(MlTask* parent);
void CreditMgr_Kill();
CCreditMgr* CreditMgr_Get();

// Every function does nothing without the manager, returning 0 unless it says otherwise.
// The shell's count 0..255 for account 0; another value is refused with a message.
void CreditMgr_SetCredit(int32_t count);
// 2 in free play; else 0 with no credits and no partial coins, 1 below the use's price, else 2.
int32_t CreditMgr_GetCreditState(int32_t player, int32_t use);
// Takes the price and reports START_PRESSED; 1 when paid, always 1 (nothing taken or sent)
// during auto-play.
int32_t CreditMgr_PayForStart(int32_t player, int32_t use);
const char* CreditMgr_GetCreditText(int32_t account);  // null in free play
int32_t CreditMgr_GetCreditCount(int32_t account);     // -1 in free play
int32_t CreditMgr_IsFreePlay();                        // 1 without the manager
int32_t CreditMgr_GetPrice(int32_t use);               // 1 without the manager
void CreditMgr_SetStartRequest(int32_t player, int32_t flag);
int32_t CreditMgr_IsStartRequested(int32_t player);
void CreditMgr_RequestStartLamp(int32_t player);
void CreditMgr_SetPlayerActive(int32_t player, int32_t flag);
void CreditMgr_SetAttractStyle(int32_t flag);
// Shows or hides the credit display (2D slots 3 to 37); hidden, the tick also stops comparing.
void CreditMgr_SetDisplayVisible(int32_t flag);
void CreditMgr_ClearEventQueue();
int32_t CreditMgr_IsCreditChanged();
int32_t CreditMgr_GetChangedAccount();
// The 8 ms step of the application's pump.
void CreditMgr_Tick();

// Other callers' names for the same operations.
inline void CreditMgr_Service() { CreditMgr_Tick(); }
inline int32_t CreditMgr_PayForPlay(int32_t player, int32_t use) { return CreditMgr_PayForStart(player, use); }
inline int32_t CreditMgr_CanPay(int32_t player) { return CreditMgr_GetCreditState(player, CREDIT_USE_START); }
inline void CreditMgr_MarkPlayer(int32_t player) { CreditMgr_RequestStartLamp(player); }
