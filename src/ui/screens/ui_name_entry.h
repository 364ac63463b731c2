// The ranking name entry: one or both players shoot a three-character name on a 9 x 5 on-screen
// keyboard before a countdown runs out. Blank names become the player's default name, blocked
// words are refused at the end key and replaced by the default at the time-out.
#pragma once

#include <cstdint>

#include "ui/ui_common.h"

// The keyboard, by key index (row by row, 9 keys a row).
inline constexpr int32_t kNameKeyCount = 45;
inline constexpr int32_t kNameKeyBackspace = 40;
inline constexpr int32_t kNameKeySpace = 41;
inline constexpr int32_t kNameKeyEnd = 42;

namespace ui {
// The character of a key index, or 0 for the edit keys and the positions without a key.
char NameKeyChar(int32_t index);
// The animation slot of a key, or -1 for a position without a key.
int32_t NameKeySlot(int32_t index);
// The key index under a screen point of the display mode, or -1 off the keyboard.
int32_t NameKeyAt(float x, float y);
// Player 0's or 1's name sprite and cursor slot of a position 0-2.
inline uint32_t NameSprite(int32_t player, int32_t position) {
    return 788328u + static_cast<uint32_t>(3 * player + position);
}
inline int32_t NameCursorSlot(int32_t player, int32_t position) {
    return (player == 0 ? 705 : 709) + position;
}
// The image of a character key's character in player 0's or 1's colours; 0 for other indices.
uint32_t NameCharImage(int32_t player, int32_t index);
}  // namespace ui

class UINameEntry : public IUICommon {
public:
    enum State { kWaiting = 0, kOpening = 1, kInput = 2, kClosing = 3, kClosed = 4 };

    // side: 0 player 1, 1 player 2, 2 both.
    explicit UINameEntry(int32_t side);
    ~UINameEntry() override;

    void Start() override;
    void Update() override;
    void Draw() override;
    int32_t IsFinished() override { return m_Finished; }

    // One player's aim point and whether the trigger was newly pressed this frame.
    void HandleKey(int32_t player, float x, float y, bool pressed);
    // Rebuilds the name; a blank one becomes the default. 0 when it is a blocked word.
    int32_t IsNameValid(int32_t player);
    void Confirm(int32_t player);
    // Each record receives the player's three character indices (-1 a space); the player
    // manager receives them too. Returns 1.
    int32_t GetNames(int32_t player1[3], int32_t player2[3]);

    int32_t GetState() const { return m_State; }
    int32_t GetSide() const { return m_Side; }
    int32_t GetCount(int32_t player) const { return m_Count[Index(player)]; }
    int32_t GetChar(int32_t player, int32_t position) const;
    int32_t IsActive(int32_t player) const { return m_Active[Index(player)]; }
    // The name as three characters (a space for an empty position).
    const char* GetName(int32_t player) const { return m_Name[Index(player)]; }
    int32_t GetCountdown() const { return m_Countdown; }
    float GetElapsed() const { return m_Elapsed; }

private:
    static int32_t Index(int32_t player) { return player == 1 ? 1 : 0; }
    bool Enters(int32_t player) const { return m_Side == 2 || m_Side == player; }
    void RebuildName(int32_t player);
    void UseDefaultName(int32_t player);
    void UpdateOpening();
    void Close();
    void PlayKeyPress(int32_t slot);
    void PlayKeyHover(int32_t slot);
    void EditKey(int32_t player, int32_t index);
    void RefuseName(int32_t player);
    void LoopCursor(int32_t player, int32_t position);
    void StillCursor(int32_t player, int32_t position, float frame);

    int32_t m_Started = 0;
    int32_t m_State = kWaiting;
    int32_t m_Confirmed[2] = {0, 0};
    int32_t m_Count[2] = {0, 0};
    int32_t m_Chars[2][3] = {{-1, -1, -1}, {-1, -1, -1}};
    int32_t m_Side;
    int32_t m_Finished = 0;
    int32_t m_Active[2] = {0, 0};
    float m_Elapsed = 0.0f;
    char m_Name[2][4] = {"   ", "   "};
    int32_t m_Hover[2] = {-1, -1};

    int32_t m_Countdown = 0;
    float m_KeyDelays[42] = {};
    // What the slot layer does not report: which cursors and the countdown loop.
    bool m_CursorLooping[2][3] = {{false, false, false}, {false, false, false}};
    bool m_CountdownLooping = false;
    bool m_FieldsCreated = false;
};
