/*
 * Hands out script ids from three wrapping counters and caches the crate fragment timers. The id
 * functions share one helper and differ in base and counter, and all of this state lasts as long
 * as the process.
 */
#include "objects/articles/article_fragment_ids.h"

#include "game/script_globals.h"

namespace {

constexpr int32_t kFragmentIdBase = 2500;
constexpr int32_t kSonIdBase = 2701;
constexpr int32_t kFragmentCounterWrap = 600;

int32_t g_CrateFragmentCounter = 0;
int32_t g_DebrisFragmentCounter = 0;
int32_t g_SonCounter = 0;
bool g_CrateTimersRead = false;
CrateFragmentTimers g_CrateTimers;

// Returns the current id and then advances, so 599 is followed by 0. The ranges overlap: crate and
// debris ids both run from 2500 to 3099 and son ids from 2701 to 3300, so an id alone does not
// tell its kind.
int32_t FragIdsNextId(int32_t base, int32_t* counter) {
    const int32_t id = base + *counter;
    *counter = (*counter + 1) % kFragmentCounterWrap;
    return id;
}

}  // namespace

int32_t ArticleFragments_NextCrateId() {
    return FragIdsNextId(kFragmentIdBase, &g_CrateFragmentCounter);
}

int32_t ArticleFragments_NextDebrisId() {
    return FragIdsNextId(kFragmentIdBase, &g_DebrisFragmentCounter);
}

int32_t ArticleFragments_NextSonId() {
    return FragIdsNextId(kSonIdBase, &g_SonCounter);
}

const CrateFragmentTimers& ArticleFragments_CrateTimers() {
    if (!g_CrateTimersRead) {
        g_CrateTimers.blackStart = GetTuningNumber("CRATE_FRAG_BLACK_START_TIMER");
        g_CrateTimers.blackLength = GetTuningNumber("CRATE_FRAG_BLACK_LAST_TIMER");
        g_CrateTimers.fadeLength = GetTuningNumber("CRATE_FRAG_FADE_LAST_TIMER");
        g_CrateTimersRead = true;
    }
    return g_CrateTimers;
}

void ArticleFragments_ResetForTest() {
    g_CrateFragmentCounter = 0;
    g_DebrisFragmentCounter = 0;
    g_SonCounter = 0;
    g_CrateTimersRead = false;
    g_CrateTimers = CrateFragmentTimers{};
}
