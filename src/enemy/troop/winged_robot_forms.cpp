/*
 * Maps the winged robots' type ids to their creator functions in the factory. The three flyer
 * types share one creator, while each loose chain saw and the E08P has its own, so a new flyer
 * type only extends the list.
 */
#include "enemy/troop/winged_robot_forms.h"

#include "enemy/enemy_form_factory.h"
#include "enemy/troop/chainsaw_form.h"
#include "enemy/troop/e08p_form.h"
#include "enemy/troop/void_shriek_form.h"

void RegisterWingedRobotForms(EnemyFormFactory* factory) {
    for (const int32_t type : {kVoidShriekTypeId, kAerolisTypeId, kTempestcrasherTypeId})
        factory->Register(type, &EnemyForm_VOIDSHRIEK_TYPE_Create);
    factory->Register(kVoidShriekChainsawTypeId, &EnemyForm_VOIDSHRIEK_CHAINSAW_Create);
    factory->Register(kAerolisChainsawTypeId, &EnemyForm_AEROLIS_CHAINSAW_Create);
    factory->Register(kTempestcrasherChainsawTypeId, &EnemyForm_TEMPESTCRASHER_CHAINSAW_Create);
    factory->Register(kE08PTypeId, &EnemyForm_E08P_Create);
}
