/*
 * Extends the firing fixture with real gun objects, a game manager in the stage state and, on
 * request, small model banks. A test calls ReadyWithWeapons after SetUp to get one player into
 * play with the join messages drained, and LoadWeaponBanks before it creates anything from a bank.
 */
#include "player/weapon_fixture.h"

#include "game/game_mgr.h"
#include "game/script_mgr.h"
#include "player/gun/player_gun_obj.h"
#include "player/player_gun_obj_services.h"
#include "player/weapon/gatling_weapon.h"
#include "support/game/bank_fixture.h"
#include "support/game/textured_model_bank.h"
#include "support/scene/entity_fixture.h"

namespace playertest {

void WeaponTest::SetUp() {
    FiringTest::SetUp();
    PlayerGunObj_ResetForTest();
    GatlingGun_ResetCountersForTest();
    // The gun objects themselves, not the recorder of the player tests.
    PlayerGunObj_SetCalls(nullptr);
    // SetUp can run again on the same object, as one recoil test does per case, so reticles noted
    // earlier are cleared.
    m_Reticles.types.clear();
    UIMgr_SetGameCalls(&m_Reticles);
    m_Game.state = GM_STATE_IN_STAGE;
    m_GameMgr = new CGameMgr(new MlTask(m_Unwalked.get()));
    ApplyTuning();
    m_GameMgr->SetState(GM_STATE_IN_STAGE);
    GmMgr_SetQueries(&m_Game);
}

void WeaponTest::TearDown() {
    // The banks go before the scene and heaps they were loaded into.
    m_Banks.reset();
    FiringTest::TearDown();
    // m_Reticles is part of the fixture and dies with it, so the UI must not keep its address.
    UIMgr_SetGameCalls(nullptr);
    PlayerGunObj_ResetForTest();
    GatlingGun_ResetCountersForTest();
}

KV2WeaponMgr* WeaponTest::ReadyWithWeapons() {
    Create();
    Join(0);
    Steps(3);
    Drain();
    return Weapons();
}

void WeaponTest::Lua(const char* chunk) {
    EXPECT_TRUE(RunScriptString(chunk)) << chunk;
}

void WeaponTest::LoadWeaponBanks() {
    using testsupport::BankEntry;
    m_Banks = std::make_unique<testsupport::BankFolder>();
    const auto models = [](int32_t count) {
        std::vector<testsupport::Bytes> list = {testsupport::BankTextureEntry(0xFF)};
        for (int32_t i = 0; i < count; ++i) {
            list.push_back(BankEntry("KMDL", testsupport::TextureListModel(1, 0x1, 0.0f)));
            list.push_back(BankEntry("KTTB", testsupport::TablePayload({0})));
        }
        return list;
    };
    testsupport::LoadBankNow(*m_Banks, 0, {models(1)});
    testsupport::LoadBankNow(*m_Banks, 140, {models(3)});
    // Entries 6 and 7 are the draw and put-away motions.
    std::vector<testsupport::Bytes> gun = models(2);
    // The texture and two model pairs fill entries 0 to 4, so the motions take 5, 6 and 7; another
    // model would shift them by two.
    gun.push_back(BankEntry("KMOT", testsupport::MakeTranslationMotion(0, 10.0f, 1.0f)));
    gun.push_back(BankEntry("KMOT", testsupport::MakeTranslationMotion(0, 30.0f, 1.0f)));
    gun.push_back(BankEntry("KMOT", testsupport::MakeTranslationMotion(0, 60.0f, 1.0f)));
    testsupport::LoadBankNow(*m_Banks, kPlayerGunModelBank, {gun});
}

}  // namespace playertest
