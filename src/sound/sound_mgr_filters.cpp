// The sound manager's repeat-filter map: cue id -> filter, consulted by every SE play.
#include "sound/sound_mgr_internal.h"

namespace {

struct SoundMgrDefaultFilter {
    int32_t cueId;
    int32_t frames;
    int32_t count;
};

constexpr SoundMgrDefaultFilter kSoundMgrDefaultFilters[] = {
    {0xB0003, 5, 1}, {0xB0000, 5, 1},  {0xB0001, 5, 1},  {0xB0004, 5, 1},   {0xB0005, 5, 1},
    {0x60000, 5, 1}, {0x60002, 30, 1}, {0x60007, 10, 1}, {0x6001A, 20, 1},  {0x6000A, 30, 1},
    {0x30002, 5, 1}, {0xA0018, 5, 1},  {0x6001E, 15, 3}, {0x60001, 130, 2}, {0x60009, 5, 2}};

constexpr int32_t kSoundMgrContinuePauseCues[] = {0x60016, 0x60017, 0x60019, 0x60018};

// Erasing first means a count of 0 or less simply leaves the cue without a filter, and setting a
// filter again drops the old one's play history. A count of 1 takes the simpler class, which needs
// only the frame window.
void SoundMgrSetFilter(SoundMgr& mgr, int32_t cueId, int32_t frames, int32_t count) {
    mgr.filters.erase(cueId);
    if (count >= 2)
        mgr.filters[cueId] = std::make_unique<SoundFilter_AtMostMPerNFrame>(frames, count);
    else if (count == 1)
        mgr.filters[cueId] = std::make_unique<SoundFilter_AtMostOnePerNFrame>(frames);
}

}  // namespace

namespace soundmgr {

// Clearing first also drops filters set at run time for cues outside the table. For example,
// 0x6001E (package 6, cue 0x1E) with 15 and 3 gets the M-per-N filter, while 0x60000 with 5 and 1
// gets the one-per-N filter.
void InstallDefaultFilters(SoundMgr& mgr) {
    mgr.filters.clear();
    for (const SoundMgrDefaultFilter& filter : kSoundMgrDefaultFilters)
        SoundMgrSetFilter(mgr, filter.cueId, filter.frames, filter.count);
}

void FillContinuePauseCues(SoundMgr& mgr) {
    mgr.continuePauseCues.assign(std::begin(kSoundMgrContinuePauseCues),
                                 std::end(kSoundMgrContinuePauseCues));
}

// Call this once per actual play, since each allowed call is recorded against the cue's limit. A
// refused attempt is not recorded.
bool PassFilter(SoundMgr& mgr, int32_t cueId) {
    const auto found = mgr.filters.find(SoundFilter_KeyOf(cueId));
    if (found == mgr.filters.end()) return true;
    if (!found->second->IsAllowed()) return false;
    found->second->OnPlayed();
    return true;
}

}  // namespace soundmgr

void SoundMgr_SetSoundFilter(int32_t cueId, int32_t frames, int32_t count) {
    if (g_SoundMgr != nullptr) SoundMgrSetFilter(*g_SoundMgr, cueId, frames, count);
}

void SoundMgr_ClearSoundFilter(int32_t cueId) {
    if (g_SoundMgr != nullptr) g_SoundMgr->filters.erase(cueId);
}

bool SoundMgr_HasSoundFilter(int32_t cueId) {
    return g_SoundMgr != nullptr && g_SoundMgr->filters.count(cueId) != 0;
}

// Without a manager the answer is false, although a cue without a filter is allowed.
bool SoundMgr_IsCueAllowed(int32_t cueId) {
    if (g_SoundMgr == nullptr) return false;
    const auto found = g_SoundMgr->filters.find(SoundFilter_KeyOf(cueId));
    return found == g_SoundMgr->filters.end() || found->second->IsAllowed();
}
