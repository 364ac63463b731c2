// The process-wide counters behind the script ids of burst fragments, and the crate fragments'
// fade timers, read from the tuning once per process.
#pragma once

#include <cstdint>

// 2500 + a crate-fragment counter shared by every crate (0 to 599, then 0 again).
int32_t ArticleFragments_NextCrateId();
// 2500 + the debris-fragment counter (0 to 599, then 0 again).
int32_t ArticleFragments_NextDebrisId();
// 2701 + the meteor son counter (0 to 599, then 0 again).
int32_t ArticleFragments_NextSonId();

struct CrateFragmentTimers {
    float blackStart = 0.0f;
    float blackLength = 0.0f;
    float fadeLength = 0.0f;
};
// "CRATE_FRAG_BLACK_START_TIMER", "_BLACK_LAST_TIMER" and "CRATE_FRAG_FADE_LAST_TIMER", read on
// first use and kept from then on.
const CrateFragmentTimers& ArticleFragments_CrateTimers();

// Counters back to 0 and the timers read again on their next use (tests).
void ArticleFragments_ResetForTest();
