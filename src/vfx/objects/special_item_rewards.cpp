// What a collected special item gives: the reward of its kind, its voice and subtitle, and the
// gatling hint that talks the player through the gatling's first kills.
#include <cstdint>

#include "game/game_mgr_services.h"
#include "game/script_globals.h"
#include "game/subtitle_mgr.h"
#include "player/player_mgr_services.h"
#include "player/weapon_mgr_services.h"
#include "sound/sound_mgr.h"
#include "vfx/objects/method_updater_obj.h"
#include "vfx/objects/special_item.h"

namespace {

constexpr float kPickupVoiceVolume = 1.1f;
constexpr int32_t kCommandAddScore = 0;
constexpr int32_t kCommandKindZero = 10;
constexpr int32_t kCommandGaugeA = 12;
constexpr int32_t kCommandGaugeB = 13;
constexpr int32_t kScoreTypeItem = 11;
constexpr int32_t kGatlingWeaponKind = 0;

// Stage bits: bit n set plays in stage n.
constexpr uint32_t kStages012 = 0x7u;
constexpr uint32_t kStages02 = 0x5u;

struct PickupVoice {
    int32_t kind;
    int32_t voice;
    uint32_t stages;
};

// Kinds without an entry stay silent. Kind 3 has stage bits 0 and 2, so it says nothing in stage
// 1.
constexpr PickupVoice kPickupVoices[] = {
    {2, 0xe0001, kStages012},
    {3, 0xe0003, kStages02},
    {4, 0xe000c, kStages012},
    {5, 0xe000b, kStages012},
};

bool InStages(uint32_t stages, int32_t stage) {
    // The range test must come first, because shifting by a negative count or by 32 and more is
    // undefined.
    return stage >= 0 && stage < 32 && (stages & (1u << stage)) != 0;
}

// Puts x in the low and y in the high 16 bits: (640, 360) becomes 360 * 65536 + 640 = 23593600.
// Fractions are cut off. The step through int32_t lets a small negative coordinate wrap, since
// converting a negative float straight to an unsigned type is undefined.
int32_t PackScreenPoint(const KaVector& point) {
    const auto x = static_cast<uint16_t>(static_cast<int32_t>(point.x));
    const auto y = static_cast<uint16_t>(static_cast<int32_t>(point.y));
    return static_cast<int32_t>((static_cast<uint32_t>(y) << 16) | x);
}

// Each stage's subtitles when the count reaches 15; the hint then ends.
void QueueFinalHint(int32_t stage) {
    SubTitleMgr_EntryText(0, 0, 89, 95.0f, 0xe0049, 0.0f);
    if (stage == 0) SubTitleMgr_EntryText(0, 0, 95, 110.0f, 0xe0098, 0.0f);
}

}  // namespace

void SpecialItem_GiveReward(int32_t kind, int32_t player, float value, const KaVector& screenPoint) {
    // Player commands take the value with its fraction cut off, while weapon requests receive it
    // whole: 2.5 is sent as 2 to the one and 2.5 to the other. Kinds 1 and 6 use neither.
    const auto amount = static_cast<int32_t>(value);
    switch (kind) {
    case 0: PlayerMgr_Command(player, kCommandKindZero, amount, 0, 0); break;
    case 1: WeaponMgr_PickEnergyItem(1); break;
    case 2: WeaponMgr_RequestWeapon(player, 0, value); break;
    case 3: WeaponMgr_RequestWeapon(player, 1, value); break;
    case 4:
        WeaponMgr_RequestWeapon(player, 7, value);
        PlayerMgr_Command(player, kCommandGaugeA, amount, 0, 0);
        break;
    case 5:
        WeaponMgr_RequestWeapon(player, 6, value);
        PlayerMgr_Command(player, kCommandGaugeB, amount, 0, 0);
        break;
    case 6:
        PlayerMgr_Command(player, kCommandAddScore, GetTuningInt("ITEM_SCORE"), kScoreTypeItem,
                          PackScreenPoint(screenPoint));
        break;
    default: break;
    }
}

void SpecialItem_PlayPickupVoice(int32_t kind, int32_t player) {
    const int32_t stage = GmMgr_GetStageNo();
    for (const PickupVoice& entry : kPickupVoices) {
        if (entry.kind == kind && InStages(entry.stages, stage)) SoundMgr_PlayVoice(entry.voice, kPickupVoiceVolume);
    }
    if (kind != 2) return;
    if (InStages(kStages012, stage)) SubTitleMgr_EntryText(0, 0, 84, 70.0f, 0xe0043, 75.0f);
    MethodUpdaterObj* hint = MethodUpdaterObj_Create(MethodUpdaterDelegate(&SpecialItem_GatlingHint));
    if (hint == nullptr) return;
    // The hint's state lives on the updater under these names, which must match the ones
    // SpecialItem_GatlingHint reads.
    hint->AddValue("PlayerID", player);
    hint->AddValue("LastEnemyNum", 0);
    hint->Release();
}

// Steps through the counts 3, 7 and 15, storing each one reached so that it plays once. At count 3
// with 0 stored, the text is queued and 3 is stored; on the next call the count may still be 3,
// but 3 < 3 fails and nothing repeats. Count 15 ends the hint.
bool SpecialItem_GatlingHint(MethodUpdaterObj* updater) {
    const auto player = static_cast<int32_t>(updater->GetValue("PlayerID"));
    const auto last = updater->GetValue("LastEnemyNum");
    // Another weapon in hand only pauses the hint, as false keeps it running; a missing weapon
    // object below ends it.
    if (WeaponMgr_GetWeaponKind(player) != kGatlingWeaponKind) return false;
    KV2Weapon* weapon = WeaponMgr_GetWeapon(player);
    if (weapon == nullptr) return true;
    const int32_t count = weapon->GetCounterValue();
    const int32_t stage = GmMgr_GetStageNo();
    // Other stages leave the hint running without text.
    if (stage < 0 || stage > 2) return false;
    if (count == 3 && last < 3) {
        SubTitleMgr_EntryText(0, 0, 88, 80.0f, 0xe0048, 0.0f);
        updater->SetValue("LastEnemyNum", 3);
        return false;
    }
    if (count == 7 && last < 7) {
        SoundMgr_PlayVoice(0xe001c, 1.0f);
        updater->SetValue("LastEnemyNum", 7);
        return false;
    }
    if (count == 15 && last < 15) {
        QueueFinalHint(stage);
        updater->SetValue("LastEnemyNum", 15);
        return true;
    }
    return false;
}
