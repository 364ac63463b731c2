/*
 * Turns four keyboard keys into coins and START buttons while no shell is connected.
 * GunKeyboard_Update reduces the raw key bytes to held and pressed flags kept in this file; the
 * START getters just read those flags, so the update must run before them in a frame. Coin presses
 * are spent at once as credits.
 */
#include "cabinet/gun/gun_keyboard.h"

#include "cabinet/credit/credit_mgr.h"
#include "cabinet/shell/shell_mgr.h"
#include "framework/base/vo_debug.h"
#include "framework/input/vo_keybd.h"
#include "platform/dinput/dinput_dik.h"

namespace {

constexpr uint8_t kStartKeys[2] = {DIK_1, DIK_2};
constexpr uint8_t kCoinKeys[2] = {DIK_5, DIK_6};
constexpr int32_t kMostCredits = 255;

struct KeyState {
    bool held = false;
    bool pressed = false;
};

KeyState g_Start[2];
KeyState g_Coin[2];

bool IsDown(const uint8_t* keys, uint8_t key) { return keys != nullptr && (keys[key] & 0x80) != 0; }

// The edge is taken before held is overwritten: a key down for three frames gives pressed on the
// first one only.
void Step(KeyState* state, bool down) {
    state->pressed = down && !state->held;
    state->held = down;
}

// One credit more on the shared pool, as a shell that counted the coin would send it: a pool the
// shell never set starts from 0, so that the credit sound plays for the first coin too.
void GrantCoin(int32_t player) {
    CCreditMgr* credits = CreditMgr_Get();
    if (credits == nullptr) return;
    int32_t count = credits->m_Accounts[0].credits;
    if (count == CREDIT_NOT_SENT) {
        CreditMgr_SetCredit(0);
        count = 0;
    }
    // At 255 credits a further coin is dropped without a message.
    if (count >= kMostCredits) return;
    CreditMgr_SetCredit(count + 1);
    VoPrintf("keyboard: a coin for player %d (credits: %d)\n", player + 1, count + 1);
}

}  // namespace

bool GunKeyboard_IsActive() {
    const CShellMgr* shell = ShellMgr_Get();
    return shell == nullptr || !shell->IsConnected();
}

void GunKeyboard_Update() {
    const VoKeybdServer* server = VoKeybdServerGet();
    // While inactive a null still goes through Step, so held keys are released; one still down
    // when the shell drops out counts as a new press.
    const uint8_t* keys = server != nullptr && GunKeyboard_IsActive() ? server->GetKeyState() : nullptr;
    for (int32_t player = 0; player < 2; ++player) {
        Step(&g_Start[player], IsDown(keys, kStartKeys[player]));
        Step(&g_Coin[player], IsDown(keys, kCoinKeys[player]));
        if (g_Coin[player].pressed) GrantCoin(player);
    }
}

int32_t GunKeyboard_IsStartOn(int32_t player) {
    return (player == 0 || player == 1) && g_Start[player].held ? 1 : 0;
}

int32_t GunKeyboard_IsStartPressed(int32_t player) {
    return (player == 0 || player == 1) && g_Start[player].pressed ? 1 : 0;
}

void GunKeyboard_Reset() {
    for (int32_t player = 0; player < 2; ++player) g_Start[player] = g_Coin[player] = KeyState{};
}
