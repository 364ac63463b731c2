// Digit splitting and images shared by the HUD counters.
#pragma once

#include <cstdint>

namespace ui {

inline constexpr uint32_t kHudFontA = 1444674;
inline constexpr uint32_t kHudFontS = 1444728;
inline constexpr uint32_t kHudPlusSign = 1444685;
inline constexpr uint32_t kHudBlank = 1313556;

// The `count` lowest digits of value (negative counts as 0), most significant first, with -1 for
// leading zeros; the last position keeps its digit unless zeroAllBlank, when 0 is all blank.
void SplitDigitsBlank(int64_t value, int32_t count, int32_t* out, bool zeroAllBlank = false);

// Index of the first set digit, or count when all are blank.
int32_t FirstSetDigit(const int32_t* digits, int32_t count);

}  // namespace ui

namespace ui {

// What one position of a number shows.
enum class HudCell { Digit, Plus, Blank };

// Splits value into `count` positions (SplitDigitsBlank) and marks the blank just before the
// first digit as the plus sign.
void SplitBonusCells(int64_t value, int32_t count, bool zeroAllBlank, int32_t* digits, HudCell* cells);

// The display condition of a player's counter: game state 7 to 9, the player plays, render
// channel 68 is ready and the counter is not idle.
bool HudCounterShown(int32_t player, int32_t state);

// Unhides every used slot of first..last, or hides them all.
void HudSetSlotsHidden(int32_t first, int32_t last, bool hidden);

// Sprite `sprite` shows font A's digit, or the plus sign.
void HudShowCell(uint32_t sprite, HudCell cell, int32_t digit);

}  // namespace ui
