/*
 * Puts the special-attack tests on known ground above the weapon fixture: attack state from
 * earlier tests is reset, the game speed is 1 and the script globals get fixed numbers. Ready
 * follows SetUp and must run before a test uses m_WeaponMgr, which is null until then. Pull and
 * Pick then act as the player, and Subtitles reads what ended up in the queue.
 */
#include "player/special_attack_fixture.h"

#include "app/frame_timer.h"
#include "game/game_mgr_entries.h"
#include "game/script_globals.h"
#include "game/subtitle_mgr_services.h"
#include "player/special/explosion_wave.h"

namespace playertest {

void SpecialAttackTest::SetUp() {
    WeaponTest::SetUp();
    ExplosionWave_ResetForTest();
    ShockWave_ResetForTest();
    EnergyShield_ResetForTest();
    PickedItemCtrl_ResetForTest();
    GmMgr_ResetBaseGameSpeedForTest();
    GameSpeed = 1.0f;
    m_Subtitles = SubTitleMgr_Create(new MlTask(m_Unwalked.get()));
    SetScriptGlobalNumber("PICKED_ITEM_COUNT", 1);
    SetScriptGlobalNumber("SHOCKWAVE_RADIUSRA", 30);
    SetScriptGlobalNumber("SHOCKWAVE_Y_OFFSET", 2);
    SetScriptGlobalNumber("SHOCKWAVE_DAMAGE", 50);
    SetScriptGlobalNumber("SHOCKWAVE_ENERGE", 20);
    SetScriptGlobalNumber("SHOCKWAVE_DISPLAY_EFFECT_RADIUS", 60);
    SetScriptGlobalNumber("SHOCKWAVE_GAMESPEED", 0.25);
    SetScriptGlobalNumber("SHOCKWAVE_GAMESPEED_ACCEL_POS", 0.5);
    SetScriptGlobalNumber("SHOCKWAVE_GAMESPEED_ACCELERATION", 0.1);
    SetScriptGlobalNumber("SHOCKWAVE_GAMESPEED_DECEL_POS", 0.2);
    SetScriptGlobalNumber("SHOCKWAVE_GAMESPEED_DECELERATION", 0.05);
    SetScriptGlobalNumber("SHOCKWAVE_GAMESPEED_MIN", 0.5);
    SetScriptGlobalNumber("SHOCKWAVE_RADIALBLUR_X", 0.5);
    SetScriptGlobalNumber("SHOCKWAVE_RADIALBLUR_Y", 0.6);
    SetScriptGlobalNumber("SHOCKWAVE_RADIALBLUR_DISTANCE", 0.7);
    SetScriptGlobalNumber("SHOCKWAVE_RADIALBLUR_STRENGTH", 0.8);
    SetScriptGlobalNumber("ENERGY_SHIELD_TIME", 10);
    SetScriptGlobalNumber("ENERGY_SHIELD_CAN_AFFORD_DAMAGE", 100);
    SetScriptGlobalNumber("ENERGY_SHIELD_REACT_TIME", 20);
}

void SpecialAttackTest::TearDown() {
    WeaponTest::TearDown();
    // These pointers are just forgotten; nothing is deleted through them here.
    m_WeaponMgr = nullptr;
    m_Subtitles = nullptr;
    ShockWave_ResetForTest();
    EnergyShield_ResetForTest();
    GameSpeed = 1.0f;
}

PickedItemCtrl* SpecialAttackTest::Ready(bool both) {
    Create();
    Join(0);
    if (both) Join(1);
    Steps(3);
    Drain();
    m_WeaponMgr = Weapons();
    m_Sounds.cues.clear();
    return m_WeaponMgr->GetPickedItemCtrl();
}

void SpecialAttackTest::Pull(int32_t lever, int32_t player) {
    // Anything but player 1 means gun 0, and anything but lever 1 means the second lever. The
    // press is held for one frame and released for the next, so a pull costs two frames and two
    // pulls four.
    GunInput& gun = m_Gun[player == 1 ? 1 : 0];
    (lever == 1 ? gun.lever1 : gun.lever2) = true;
    Step();
    (lever == 1 ? gun.lever1 : gun.lever2) = false;
    Step();
}

void SpecialAttackTest::Pick(int32_t times) {
    for (int32_t i = 0; i < times; ++i) WeaponMgr_AddPickedItem(0);
}

std::vector<QueuedSubtitle> SpecialAttackTest::Subtitles() const {
    std::vector<QueuedSubtitle> out;
    for (int32_t i = 0; i < kSubtitleQueueSize; ++i) {
        // Results come in slot order with inactive records left out, so an idle queue gives an
        // empty vector.
        const SubTitleRecord& record = m_Subtitles->GetRecord(i);
        if (record.active != 0) out.push_back({record.textIndex, record.voiceCue});
    }
    return out;
}

}  // namespace playertest
