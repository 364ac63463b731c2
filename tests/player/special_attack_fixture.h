// The weapon tests' players with the special attacks' tuning, a subtitle queue to read, the
// process-wide state of the waves, the shield and the controller reset, and the levers pulled
// through the guns' records.
#pragma once

#include <cstdint>
#include <vector>

#include "game/subtitle_mgr.h"
#include "player/special/energy_shield.h"
#include "player/special/picked_item_ctrl.h"
#include "player/special/shock_wave.h"
#include "player/weapon_fixture.h"

namespace playertest {

struct QueuedSubtitle {
    int32_t textIndex;
    int32_t voiceCue;
    bool operator==(const QueuedSubtitle&) const = default;
};

class SpecialAttackTest : public WeaponTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Player 0 in play (player 1 too when `both`), the weapon manager and its controller.
    PickedItemCtrl* Ready(bool both = false);
    // One press of the lever (1 or 2) of player `player`'s gun, released in the next frame.
    void Pull(int32_t lever, int32_t player = 0);
    // Items added through the manager's pickup (PICKED_ITEM_COUNT each).
    void Pick(int32_t times);
    std::vector<QueuedSubtitle> Subtitles() const;
    int32_t Sounds(int32_t id) const { return m_Sounds.Count(id); }

    KV2WeaponMgr* m_WeaponMgr = nullptr;
    CSubTitleMgr* m_Subtitles = nullptr;
};

}  // namespace playertest
