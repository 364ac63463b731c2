// Widgets whose screens come with later work: the points pop-up simply does nothing, so the
// manager's lists, phases and queries run over it unchanged. The reticle and the attack-mark
// widgets are included from their own folders.
#pragma once

#include <cstdint>

#include "ui/attackmark/ui_attack_mark_fade_in.h"
#include "ui/attackmark/ui_attack_mark_flash.h"
#include "ui/attackmark/ui_attack_mark_guage.h"
#include "ui/shootpoint/ui_shoot_point.h"
#include "ui/ui_common.h"
#include "ui/ui_slots.h"

class UIPointsPopup {
public:
    ~UIPointsPopup() { ui::Slots().ReleaseSlot(189); }
    void Update() {}
    void Draw() {}
    void Show(int32_t /*points*/, float /*x*/, float /*y*/) {}
};
