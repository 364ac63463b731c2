/*
 * Stores the lamp programs as constant word arrays, with a table that gathers up to three of them
 * under one pattern id. CLEDManager::PlayPattern fetches a row through LedPattern_Find and passes
 * its programs to the lamp groups, where CLEDBase::RunProgram interprets the words. The groups
 * keep pointers into these arrays, which works because the arrays last for the whole run. No
 * length is stored, so a program must finish with something that stops or redirects it: End, Loop,
 * Blink, Cycle or an endless Wait. Without one, the interpreter would read past the array.
 */
#include "cabinet/led/led_patterns.h"

namespace {

// The value is a lamp value, not a board pattern, and its meaning depends on the group. On the gun
// base or lever, 11 selects channel pattern 10 and 12 selects pattern 11, while the outer light
// has no mask for either and would stay unchanged. Set does not end the frame, and the output is
// applied after the program has stopped, so of two Sets with no Wait between them just the second
// is seen.
constexpr int32_t kLedSet = LED_OP_SET;
// Time is counted in frame deltas, and the frame that ends one Wait also counts in full towards
// the next. With a delta of 1.0, "Set 0, Wait 10, Set 7, Wait 10" shows 0 on updates 1 to 9; on
// update 10 the count reaches 10, 7 is set and the second Wait already stands at 1. Any excess
// over the limit is dropped, not carried over.
constexpr int32_t kLedWait = LED_OP_WAIT;
// Goes back to word 0 and carries on in the same frame, so the first Set of the program replaces
// the last value without a gap. It leaves the shared timer alone. A looping program never finishes
// by itself, which suits a background but would keep an interrupt in place until another one
// replaced it.
constexpr int32_t kLedLoop = LED_OP_LOOP;
// Takes two values and a period, and needs no Loop after it because the program stays on this
// operation. kLedGunBase9 shows 2 while the timer modulo 180 is 0 to 89 and 1 from 90 to 179. The
// phase comes from the shared timer, which the outer light does not have: its time would stay at 0
// and the first value would show for good. Outer programs therefore build their blinks from Set,
// Wait and Loop.
constexpr int32_t kLedBlink = LED_OP_BLINK;
// Takes five values and a period, seven words in all. In kLedGunBase12 the period of 540 gives
// fifths of 108: value 1 up to 107, 6 up to 215, 2 up to 323, 1 up to 431, then 7. The fifth is an
// integer division, so the last value also gets the remainder of a period that 5 does not divide.
// kLedOuter12 spells out the same sequence with Waits of 108, since that group has no shared
// timer.
constexpr int32_t kLedCycle = LED_OP_CYCLE;
// Removes the request but leaves the output as it is. If a background program is waiting behind an
// interrupt, it restarts from its first word in the same frame and its own values take over. With
// nothing behind it, the last value set stays on the lamps: kLedOuter17 ends with 7 still showing.
constexpr int32_t kLedEnd = LED_OP_END;
// Tested before any time is added, so the program rests here until a new request takes its slot.
// Use it in background programs: an interrupt that waited for good would keep the background from
// running. The programs in the interrupting rows below all finish with End for that reason.
constexpr int32_t kLedForever = LED_WAIT_FOREVER;

// INSERT_COIN
const int32_t kLedGunBase0[] = {kLedSet,  0,  kLedWait, 10, kLedSet,  7,  kLedWait, 10, kLedSet, 0,
                                kLedWait, 10, kLedSet,  7,  kLedWait, 10, kLedEnd};
// INSERT_COIN
const int32_t kLedOuter0[] = {kLedSet,  0,  kLedWait, 10, kLedSet,  7,  kLedWait, 10, kLedSet, 0,
                              kLedWait, 10, kLedSet,  7,  kLedWait, 10, kLedEnd};
// PUSH_START
const int32_t kLedGunBase2[] = {kLedSet, 0, kLedWait, 10, kLedSet, 7, kLedWait, 10, kLedEnd};
// PUSH_START
const int32_t kLedOuter2[] = {kLedSet,  0,  kLedWait, 10, kLedSet,  2,  kLedWait, 10, kLedSet, 0,
                              kLedWait, 10, kLedSet,  2,  kLedWait, 10, kLedSet,  2,  kLedEnd};
// ADV_LOGO
const int32_t kLedGunBase4[] = {kLedSet, 2,       kLedWait, 120,      kLedSet, 4,       kLedWait,
                                120,     kLedSet, 1,        kLedWait, 120,     kLedLoop};
// ADV_LOGO
const int32_t kLedOuter4[] = {kLedSet, 0, kLedWait, 10, kLedSet, 1, kLedWait, 10, kLedLoop};
// ADV_TITLE
const int32_t kLedGunBase5[] = {kLedSet, 0, kLedWait, 10, kLedSet, 1, kLedWait, 10, kLedLoop};
// ADV_TITLE
const int32_t kLedOuter5[] = {kLedSet,  0,  kLedWait, 40,         kLedSet,  2,  kLedWait, 40, kLedSet,  0,
                              kLedWait, 40, kLedSet,  2,          kLedWait, 40, kLedSet,  0,  kLedWait, 40,
                              kLedSet,  2,  kLedWait, 40,         kLedSet,  0,  kLedWait, 40, kLedSet,  2,
                              kLedWait, 40, kLedWait, kLedForever};
// ADV_MOVIE
const int32_t kLedGunBase6[] = {kLedSet, 12, kLedWait, kLedForever};
// ADV_MOVIE
const int32_t kLedOuter6[] = {
    kLedSet,  0,  kLedWait, 20, kLedSet,  2,  kLedWait, 20, kLedSet,  0,  kLedWait, 20, kLedSet,  2,
    kLedWait, 20, kLedSet,  0,  kLedWait, 20, kLedSet,  6,  kLedWait, 20, kLedSet,  0,  kLedWait, 20,
    kLedSet,  6,  kLedWait, 20, kLedSet,  0,  kLedWait, 20, kLedSet,  7,  kLedWait, 20, kLedSet,  0,
    kLedWait, 20, kLedSet,  7,  kLedWait, 20, kLedSet,  0,  kLedWait, 20, kLedSet,  5,  kLedWait, 20,
    kLedSet,  0,  kLedWait, 20, kLedSet,  5,  kLedWait, 20, kLedSet,  0,  kLedWait, 20, kLedSet,  1,
    kLedWait, 20, kLedSet,  0,  kLedWait, 20, kLedSet,  1,  kLedWait, 20, kLedSet,  0,  kLedWait, 20,
    kLedSet,  3,  kLedWait, 20, kLedSet,  0,  kLedWait, 20, kLedSet,  3,  kLedWait, 20, kLedLoop};
// LOADING
const int32_t kLedGunBase7[] = {kLedSet, 11, kLedWait, kLedForever};
// LOADING
const int32_t kLedOuter7[] = {kLedSet, 0, kLedWait, 10, kLedSet, 2, kLedWait, 10, kLedLoop};
// STAGE1
const int32_t kLedGunBase9[] = {kLedBlink, 2, 1, 180};
// STAGE1
const int32_t kLedLever9[] = {kLedSet, 1, kLedWait, kLedForever};
// STAGE2
const int32_t kLedGunBase10[] = {kLedBlink, 2, 7, 180};
// STAGE2
const int32_t kLedLever10[] = {kLedSet, 7, kLedWait, kLedForever};
// STAGE3
const int32_t kLedGunBase11[] = {kLedBlink, 0, 6, 180};
// STAGE3
const int32_t kLedLever11[] = {kLedSet, 6, kLedWait, kLedForever};
// STAGE3
const int32_t kLedOuter11[] = {kLedSet, 2, kLedWait, kLedForever};
// STAGE4
const int32_t kLedGunBase12[] = {kLedCycle, 1, 6, 2, 1, 7, 540};
// STAGE4
const int32_t kLedLever12[] = {kLedSet, 9, kLedWait, kLedForever};
// STAGE4
const int32_t kLedOuter12[] = {kLedSet,  1,       kLedWait, 108,      kLedSet,  6,       kLedWait,
                               108,      kLedSet, 2,        kLedWait, 108,      kLedSet, 1,
                               kLedWait, 108,     kLedSet,  7,        kLedWait, 108,     kLedLoop};
// STAGE4_BOSS
const int32_t kLedGunBase13[] = {kLedSet, 11, kLedWait, kLedForever};
// STAGE4_BOSS
const int32_t kLedLever13[] = {kLedSet, 9, kLedWait, kLedForever};
// STAGE4_BOSS
const int32_t kLedOuter13[] = {kLedSet, 9, kLedWait, kLedForever};
// STAGE_SELECT
const int32_t kLedGunBase14[] = {kLedSet, 11, kLedWait, kLedForever};
// STAGE_SELECT
const int32_t kLedOuter14[] = {kLedSet, 2, kLedWait, kLedForever};
// STAGE_SELECT_DECIDED
const int32_t kLedGunBase15[] = {kLedSet,  0,  kLedWait, 10, kLedSet,  7,  kLedWait, 10, kLedSet, 0,
                                 kLedWait, 10, kLedSet,  7,  kLedWait, 10, kLedEnd};
// STAGE_SELECT_DECIDED
const int32_t kLedOuter15[] = {kLedSet,  0,  kLedWait, 10, kLedSet,  7,  kLedWait, 10, kLedSet,  0,
                               kLedWait, 10, kLedSet,  7,  kLedWait, 10, kLedSet,  7,  kLedWait, kLedForever};
// STAGE_RESULT
const int32_t kLedGunBase16[] = {kLedSet, 11, kLedWait, kLedForever};
// STAGE_RESULT
const int32_t kLedOuter16[] = {kLedSet, 2, kLedWait, kLedForever};
// STAGE_RESULT_DECIDED
const int32_t kLedOuter17[] = {kLedSet,  0,  kLedWait, 10, kLedSet,  7,  kLedWait, 10, kLedSet, 0,
                               kLedWait, 10, kLedSet,  7,  kLedWait, 10, kLedEnd};
// STAGE_RESULT_AFFINITY
const int32_t kLedOuter18[] = {kLedSet, 2, kLedWait, 40, kLedSet, 9, kLedWait, 40, kLedSet, 2, kLedWait, 40,
                               kLedSet, 9, kLedWait, 40, kLedSet, 2, kLedWait, 40, kLedSet, 9, kLedWait, 40,
                               kLedSet, 2, kLedWait, 40, kLedSet, 9, kLedWait, 40, kLedSet, 2, kLedWait, 40,
                               kLedSet, 9, kLedWait, 40, kLedEnd};
// CONTINUE
const int32_t kLedGunBase19[] = {kLedBlink, 2, 0, 120};
// CONTINUE
const int32_t kLedOuter19[] = {kLedSet, 2, kLedWait, 60, kLedSet, 0, kLedWait, 60, kLedLoop};
// CONTINUE_FINISHED
const int32_t kLedGunBase20[] = {kLedSet, 2, kLedWait, kLedForever};
// CONTINUE_FINISHED
const int32_t kLedOuter20[] = {kLedSet, 9, kLedWait, kLedForever};
// BOSS_MARKER_START
const int32_t kLedGunBase21[] = {kLedBlink, 0, 9, 40};
// BOSS_MARKER_START
const int32_t kLedOuter21[] = {kLedSet, 3, kLedWait, 10, kLedSet, 0, kLedWait, 10, kLedLoop};
// BOSS_MARKER_ALL_DESTROYED
const int32_t kLedGunBase22[] = {kLedSet, 2, kLedWait, 90, kLedSet, 2, kLedWait, kLedForever};
// BOSS_MARKER_ALL_DESTROYED
const int32_t kLedOuter22[] = {kLedSet, 2, kLedWait, 90, kLedSet, 2, kLedWait, kLedForever};
// ACT_START
const int32_t kLedGunBase23[] = {kLedSet, 9, kLedWait, 90, kLedSet, 0, kLedWait, 90, kLedLoop};
// ACT_START
const int32_t kLedOuter23[] = {kLedSet,  9,  kLedWait, 10, kLedSet,  0,  kLedWait, 10, kLedSet, 9,
                               kLedWait, 40, kLedSet,  0,  kLedWait, 40, kLedLoop};
// ACT_ICON
const int32_t kLedGunBase24[] = {kLedSet, 9, kLedWait, 90, kLedSet, 0, kLedWait, 90, kLedLoop};
// ACT_ICON
const int32_t kLedOuter24[] = {kLedSet, 9, kLedWait, 10, kLedSet, 0, kLedWait, 10, kLedLoop};
// ACT_ICON_AFTER
const int32_t kLedGunBase25[] = {kLedSet, 2, kLedWait, kLedForever};
// ACT_EVENT_FAILED
const int32_t kLedGunBase26[] = {kLedSet,  7,  kLedWait, 10, kLedSet,  0,
                                 kLedWait, 10, kLedSet,  7,  kLedWait, kLedForever};
// ACT_EVENT_FAILED
const int32_t kLedOuter26[] = {kLedSet, 1, kLedWait, 30, kLedSet, 0, kLedWait, 30, kLedLoop};
// ACT_EVENT_SUCCEEDED
const int32_t kLedGunBase27[] = {kLedSet, 11, kLedWait, kLedForever};
// ACT_EVENT_SUCCEEDED
const int32_t kLedOuter27[] = {kLedSet,  2,  kLedWait, 60, kLedSet,  6,  kLedWait, 60, kLedSet,  7,
                               kLedWait, 60, kLedSet,  5,  kLedWait, 60, kLedSet,  1,  kLedWait, 60,
                               kLedSet,  3,  kLedWait, 60, kLedLoop};
// LEVER_INTRODUCE
const int32_t kLedGunBase28[] = {kLedBlink, 9, 0, 180};
// LEVER_INTRODUCE
const int32_t kLedLever28[] = {kLedSet, 2, kLedWait, 10, kLedSet, 0, kLedWait, 10, kLedLoop};
// LEVER_ITEM_SHOCKWAVE
const int32_t kLedGunBase30[] = {kLedSet, 11, kLedWait, kLedForever};
// LEVER_NO_ITEM
const int32_t kLedLever32[] = {kLedSet, 6, kLedWait, 10, kLedSet, 0, kLedWait, 10, kLedEnd};
// NAME_ENTRY
const int32_t kLedGunBase33[] = {kLedSet, 11, kLedWait, kLedForever};
// NAME_ENTRY
const int32_t kLedOuter33[] = {kLedSet, 2, kLedWait, kLedForever};
// NAME_ENTRY_FINISHED
const int32_t kLedGunBase34[] = {kLedSet,  0,       kLedWait, 10,       kLedSet,  7,          kLedWait,
                                 10,       kLedSet, 0,        kLedWait, 10,       kLedSet,    7,
                                 kLedWait, 10,      kLedSet,  0,        kLedWait, kLedForever};
// NAME_ENTRY_FINISHED
const int32_t kLedOuter34[] = {kLedSet,  7,  kLedWait, 10, kLedSet,  0,  kLedWait, 10, kLedSet,  7,
                               kLedWait, 10, kLedSet,  0,  kLedWait, 10, kLedSet,  7,  kLedWait, kLedForever};
// RANKING
const int32_t kLedGunBase35[] = {kLedSet, 11, kLedWait, kLedForever};
// RANKING
const int32_t kLedOuter35[] = {kLedSet, 2, kLedWait, kLedForever};
// GAMEOVER
const int32_t kLedGunBase36[] = {kLedSet, 1, kLedWait, kLedForever};
// GAMEOVER
const int32_t kLedOuter36[] = {kLedSet,  0,  kLedWait, 40, kLedSet,  2,          kLedWait, 40, kLedSet,  0,
                               kLedWait, 40, kLedSet,  2,  kLedWait, 40,         kLedSet,  0,  kLedWait, 40,
                               kLedSet,  2,  kLedWait, 40, kLedSet,  0,          kLedWait, 40, kLedSet,  2,
                               kLedWait, 40, kLedSet,  2,  kLedWait, kLedForever};
// PLAYER_DAMAGE
const int32_t kLedGunBase37[] = {kLedSet,  0,  kLedWait, 10, kLedSet,  7,  kLedWait, 10, kLedSet, 0,
                                 kLedWait, 10, kLedSet,  7,  kLedWait, 10, kLedEnd};
// PLAYER_DAMAGE
const int32_t kLedOuter37[] = {kLedSet,  0,  kLedWait, 10, kLedSet,  7,  kLedWait, 10, kLedSet, 0,
                               kLedWait, 10, kLedSet,  7,  kLedWait, 10, kLedEnd};
// STAFF_ROLL
const int32_t kLedGunBase38[] = {kLedSet, 0, kLedWait, kLedForever};
// STAFF_ROLL
const int32_t kLedOuter38[] = {kLedSet, 0, kLedWait, kLedForever};

// The row number is the pattern id, so a row inserted in the middle renumbers those after it; the
// digits in the array names follow the same numbering. Row 0 must stay INSERT_COIN because
// CLEDBase::Request gives id 0 its priority by number. Columns are gun base, lever, outer light. A
// null column lets that group carry on with its earlier program: STAGE1 does not touch the outer
// light. Rows with three nulls are valid ids that change nothing. STAGE is one of them, since
// PlayPattern swaps in the stage's own pattern before the lookup.
const LedPattern kLedPatterns[LED_PATTERN_COUNT] = {
    {"INSERT_COIN", true, {kLedGunBase0, nullptr, kLedOuter0}},
    {"START_CREDIT", true, {nullptr, nullptr, nullptr}},
    {"PUSH_START", true, {kLedGunBase2, nullptr, kLedOuter2}},
    {"ADV_GAME", false, {nullptr, nullptr, nullptr}},
    {"ADV_LOGO", false, {kLedGunBase4, nullptr, kLedOuter4}},
    {"ADV_TITLE", false, {kLedGunBase5, nullptr, kLedOuter5}},
    {"ADV_MOVIE", false, {kLedGunBase6, nullptr, kLedOuter6}},
    {"LOADING", false, {kLedGunBase7, nullptr, kLedOuter7}},
    {"STAGE", false, {nullptr, nullptr, nullptr}},
    {"STAGE1", false, {kLedGunBase9, kLedLever9, nullptr}},
    {"STAGE2", false, {kLedGunBase10, kLedLever10, nullptr}},
    {"STAGE3", false, {kLedGunBase11, kLedLever11, kLedOuter11}},
    {"STAGE4", false, {kLedGunBase12, kLedLever12, kLedOuter12}},
    {"STAGE4_BOSS", false, {kLedGunBase13, kLedLever13, kLedOuter13}},
    {"STAGE_SELECT", false, {kLedGunBase14, nullptr, kLedOuter14}},
    {"STAGE_SELECT_DECIDED", false, {kLedGunBase15, nullptr, kLedOuter15}},
    {"STAGE_RESULT", false, {kLedGunBase16, nullptr, kLedOuter16}},
    {"STAGE_RESULT_DECIDED", false, {nullptr, nullptr, kLedOuter17}},
    {"STAGE_RESULT_AFFINITY", false, {nullptr, nullptr, kLedOuter18}},
    {"CONTINUE", false, {kLedGunBase19, nullptr, kLedOuter19}},
    {"CONTINUE_FINISHED", false, {kLedGunBase20, nullptr, kLedOuter20}},
    {"BOSS_MARKER_START", false, {kLedGunBase21, nullptr, kLedOuter21}},
    {"BOSS_MARKER_ALL_DESTROYED", false, {kLedGunBase22, nullptr, kLedOuter22}},
    {"ACT_START", false, {kLedGunBase23, nullptr, kLedOuter23}},
    {"ACT_ICON", false, {kLedGunBase24, nullptr, kLedOuter24}},
    {"ACT_ICON_AFTER", false, {kLedGunBase25, nullptr, nullptr}},
    {"ACT_EVENT_FAILED", false, {kLedGunBase26, nullptr, kLedOuter26}},
    {"ACT_EVENT_SUCCEEDED", false, {kLedGunBase27, nullptr, kLedOuter27}},
    {"LEVER_INTRODUCE", false, {kLedGunBase28, kLedLever28, nullptr}},
    {"LEVER_INTRODUCE_ICON", false, {nullptr, nullptr, nullptr}},
    {"LEVER_ITEM_SHOCKWAVE", false, {kLedGunBase30, nullptr, nullptr}},
    {"LEVER_ITEM_ENERGYSHIELD", false, {nullptr, nullptr, nullptr}},
    {"LEVER_NO_ITEM", true, {nullptr, kLedLever32, nullptr}},
    {"NAME_ENTRY", false, {kLedGunBase33, nullptr, kLedOuter33}},
    {"NAME_ENTRY_FINISHED", false, {kLedGunBase34, nullptr, kLedOuter34}},
    {"RANKING", false, {kLedGunBase35, nullptr, kLedOuter35}},
    {"GAMEOVER", false, {kLedGunBase36, nullptr, kLedOuter36}},
    {"PLAYER_DAMAGE", true, {kLedGunBase37, nullptr, kLedOuter37}},
    {"STAFF_ROLL", false, {kLedGunBase38, nullptr, kLedOuter38}},
};

}  // namespace

// The id is unsigned, so one comparison covers both ends: a -1 converted by the caller becomes
// 4294967295 and gives null. The result points into the constant table, so it stays valid and must
// not be freed. A row without programs still returns a pointer; null means just that the id is out
// of range.
const LedPattern* LedPattern_Find(uint32_t id) {
    return id < static_cast<uint32_t>(LED_PATTERN_COUNT) ? &kLedPatterns[id] : nullptr;
}
