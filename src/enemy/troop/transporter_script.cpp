/*
 * Filters by type id first, then by a cross cast from the form to the break-up interface, so a
 * failed check changes nothing.
 */
#include "enemy/troop/transporter_script.h"

#include "enemy/enemy.h"
#include "enemy/enemy_form.h"
#include "enemy/script/enemy_script_targets.h"

void Transporter_Explode(int32_t id) {
    enemy_script::Act(id, enemy_script::Target::First, [](Enemy& e) {
        if (e.GetTypeId() != kTransporterTypeId) return;
        auto* breakUp = dynamic_cast<TransporterBreakUp*>(e.GetForm());
        if (breakUp == nullptr) return;
        breakUp->BreakIntoPieces();
        e.Explode(0);
    });
}
