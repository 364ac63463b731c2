/*
 * Shows one unlocked achievement at a time as a 2D animation with a sound, and holds the table
 * that gives each id its slot and image. The table starts with the same default row everywhere and
 * is filled once, when the presenter is first requested. The caller then calls Update repeatedly
 * with the same achievement: the first call sets the image and starts the slot, later ones poll
 * it, and true means that the next achievement may come. A presentation that cannot play also
 * answers true, so it never blocks those behind it.
 */
#include "game/achievement/achievement_presenter.h"

#include <array>

#include "framework/base/vo_debug.h"
#include "game/achievement/achievement_base.h"
#include "sound/sound_mgr.h"
#include "ui2d/anim/a2d_slots.h"
#include "ui2d/anim/aet_database.h"
#include "ui2d/sprite/spr_mgr.h"

namespace {

constexpr uint32_t kPresenterLayoutSet = 6;
constexpr uint32_t kPresenterImageSet = 14;

// Packs a set number above 17 bits of local index, so local must stay below 131072 or it would
// spill into the set. Set 14 with image 3299 gives 0x1C0000 | 0xCE3 = 0x1C0CE3.
constexpr uint32_t SpriteId(uint32_t set, uint32_t local) {
    return (set << 17) | local;
}

// Slot 602 has its own placeholder sprite, 1867; slots 603 to 605 share 1868.
constexpr AchievementDisplayInfo Row(int32_t slot, uint32_t image) {
    return {slot, SpriteId(kPresenterLayoutSet, slot == kAchievementZoneSlot ? 1867u : 1868u),
            SpriteId(kPresenterImageSet, image)};
}

struct DisplayEntry {
    int32_t id;
    uint32_t image;
};

// The zone clears of each stage: first id, zone count. Zone n shows image 3298 + n.
struct ZoneClears {
    int32_t firstId, zones;
};
// For example {29, 8} covers ids 29 to 36 with images 3299 to 3306. The id right after each run
// (10, 37, 64, 87) is that stage's entry in kPresenterStageClears.
constexpr ZoneClears kPresenterZoneClears[] = {{3, 7}, {29, 8}, {57, 7}, {83, 4}};
// The last clear of each stage, in slot 602.
constexpr int32_t kPresenterStageClears[] = {10, 37, 64, 87};
constexpr uint32_t kPresenterStageClearImage = 3134;

constexpr DisplayEntry kPresenterSlot603[] = {
    {104, 3107}, {105, 3165}, {106, 3114}, {107, 3136}, {108, 3136},
    {109, 3136}, {110, 3136}, {111, 3116}, {112, 3104},
};
constexpr DisplayEntry kPresenterSlot604[] = {
    {13, 3138},  {14, 3139},  {15, 3146},  {18, 3123},  {23, 3133},  {24, 3132},  {40, 3122},
    {41, 3124},  {42, 3140},  {43, 3109},  {44, 3130},  {45, 3131},  {54, 3118},  {67, 3102},
    {68, 3156},  {69, 3142},  {70, 3145},  {77, 3129},  {80, 3135},  {90, 3147},  {91, 3106},
    {92, 3353},  {93, 3354},  {100, 3167}, {115, 3162}, {116, 3113}, {117, 3117}, {118, 3160},
};
constexpr DisplayEntry kPresenterSlot605[] = {
    {19, 3143},  {20, 3111},  {21, 3103},  {25, 3141},  {26, 3159},  {48, 3120},  {49, 3149},  {51, 3127},
    {52, 3159},  {53, 3148},  {73, 3166},  {74, 3121},  {75, 3154},  {78, 3155},  {79, 3159},  {96, 3126},
    {97, 3151},  {98, 3152},  {101, 3159}, {121, 3128}, {122, 3163}, {123, 3112}, {124, 3115}, {125, 3153},
};

// Gives every id a drawable row, so ids without an explicit entry, such as 11, still show image
// 3299 in slot 603. Being constexpr, it lets the global table get its value before any dynamic
// initializer runs.
constexpr std::array<AchievementDisplayInfo, kAchievementDisplayRows> DefaultDisplayTable() {
    std::array<AchievementDisplayInfo, kAchievementDisplayRows> table{};
    for (AchievementDisplayInfo& row : table) row = Row(603, 3299);
    return table;
}

// The index is not checked, so each id in the lists must be below kAchievementDisplayRows; the
// largest is 125.
template <size_t N>
void FillPresenterRows(int32_t slot, const DisplayEntry (&entries)[N]) {
    for (const DisplayEntry& e : entries) g_AchievementDisplayTable[e.id] = Row(slot, e.image);
}

bool s_DisplayTableFilled = false;

}  // namespace

const AchievementDisplayInfo kAchievementDefaultDisplay = Row(603, 3299);
std::array<AchievementDisplayInfo, kAchievementDisplayRows> g_AchievementDisplayTable = DefaultDisplayTable();

// The explicit rows name each id once, so the order of the fills does not matter. The flag also
// keeps a later call from overwriting rows changed since through the public table.
void InitAchievementDisplayTable() {
    if (s_DisplayTableFilled) return;
    s_DisplayTableFilled = true;
    g_AchievementDisplayTable[0] = Row(kAchievementZoneSlot, 3299);
    for (const ZoneClears& stage : kPresenterZoneClears) {
        for (int32_t zone = 1; zone <= stage.zones; ++zone) {
            g_AchievementDisplayTable[stage.firstId + zone - 1] =
                Row(kAchievementZoneSlot, 3298u + static_cast<uint32_t>(zone));
        }
    }
    for (int32_t id : kPresenterStageClears) {
        g_AchievementDisplayTable[id] = Row(kAchievementZoneSlot, kPresenterStageClearImage);
    }
    FillPresenterRows(603, kPresenterSlot603);
    FillPresenterRows(604, kPresenterSlot604);
    FillPresenterRows(605, kPresenterSlot605);
}

const AchievementDisplayInfo& GetAchievementDisplayInfo(int32_t id) {
    if (id < 0 || id >= kAchievementDisplayRows) return kAchievementDefaultDisplay;
    return g_AchievementDisplayTable[id];
}

// The presenter is never deleted, so an AchievementSystem destroyed late can still call Stop on
// it. The table is filled before the pointer is first handed out.
AchievementPresenter* GetAchievementPresenter() {
    static AchievementPresenter* s_Presenter = [] {
        auto* presenter = new AchievementPresenter();
        InitAchievementDisplayTable();
        return presenter;
    }();
    return s_Presenter;
}

// Once started, the argument is ignored until the slot ends, so the caller must not switch
// achievements before this returns true.
bool AchievementPresenter::Update(AchievementBase* achievement) {
    if (!m_Started && !Start(achievement)) return true;
    if (!A2dMgr_IsEnded(m_Slot)) return false;
    Stop();
    return true;
}

void AchievementPresenter::Stop() {
    A2dMgr_ReleaseSlot(m_Slot);
    m_Started = false;
}

// The slot is stored before the image lookup because Start needs it even when the sprite is
// missing. In that case the placeholder is left as it was and the presentation still goes on.
void AchievementPresenter::SetImage(AchievementBase* achievement) {
    const AchievementDisplayInfo& row = GetAchievementDisplayInfo(achievement->GetId());
    m_Slot = row.slot;
    const TextureEntry* image = SprMgr_GetSprite(row.imageSprite);
    if (image == nullptr) {
        VoPrintf("Achievement: no image sprite 0x%X for achievement %d\n", row.imageSprite, achievement->GetId());
        return;
    }
    SprMgr_SetSpriteImage(row.placeholderSprite, image->texture);
}

bool AchievementPresenter::Start(AchievementBase* achievement) {
    SetImage(achievement);
    // An animation whose scene is not loaded never ends; waiting for it would hold the queue (and
    // the players, who wait for the presentations) for the rest of the game.
    const A2dSlotDef* def = A2dMgr_GetSlotDef(m_Slot);
    if (def == nullptr || a2d::GetScene(def->sceneId) == nullptr) {
        VoPrintf("Achievement: slot %d has no loaded scene; presentation of %d skipped\n", m_Slot,
                 achievement->GetId());
        // m_Started is still false here, so Update reports the presentation as over and the next
        // one can begin.
        A2dMgr_ReleaseSlot(m_Slot);
        return false;
    }
    A2dMgr_CreateSlot(m_Slot, 0x20000, 27, 0);
    A2dMgr_SetPosition(m_Slot, 0.0f, 0.0f, 0.0f);
    A2dMgr_SetScale(m_Slot, 1.0f, 1.0f, 1.0f);
    // The sound follows the slot, so zone clears and stage clears, both in slot 602, sound alike.
    SoundMgr_PlaySE(m_Slot == kAchievementZoneSlot ? kAchievementZoneSound : kAchievementOtherSound, 1.0f);
    m_Started = true;
    return true;
}
