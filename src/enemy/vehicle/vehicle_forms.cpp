/*
 * Fills the enemy form factory with the create functions of the vehicle forms, pairing each form
 * type with one function. Only function addresses are handed over, so no form is built during
 * registration.
 */
#include "enemy/vehicle/vehicle_forms.h"

#include "enemy/enemy_form_factory.h"
#include "enemy/vehicle/enemy_form_c01.h"
#include "enemy/vehicle/enemy_form_c02.h"
#include "enemy/vehicle/enemy_form_c03.h"
#include "enemy/vehicle/enemy_form_c11.h"
#include "enemy/vehicle/enemy_form_car_cobot.h"
#include "enemy/vehicle/enemy_form_truck.h"

void RegisterVehicleForms(EnemyFormFactory* factory) {
    // A null factory is accepted and registers nothing.
    if (factory == nullptr) return;
    // A new vehicle type needs its own entry here, with the type and the create function matching,
    // since nothing in this function checks the pair.
    factory->Register(ENEMY_FORM_TYPE_C01, &EnemyForm_C01_Create);
    factory->Register(ENEMY_FORM_TYPE_C02, &EnemyForm_C02_Create);
    factory->Register(ENEMY_FORM_TYPE_C03, &EnemyForm_C03_Create);
    factory->Register(ENEMY_FORM_TYPE_C04, &EnemyForm_C04_Create);
    factory->Register(ENEMY_FORM_TYPE_F04, &EnemyForm_F04_Create);
    factory->Register(ENEMY_FORM_TYPE_C11, &EnemyForm_C11_Create);
    factory->Register(ENEMY_FORM_TYPE_CAR_VASK, &EnemyForm_CAR_VASK_Create);
    factory->Register(ENEMY_FORM_TYPE_CAR_ZEPHYRKIN, &EnemyForm_CAR_ZEPHYRKIN_Create);
    factory->Register(ENEMY_FORM_TYPE_CAR_VALORIN, &EnemyForm_CAR_VALORIN_Create);
    factory->Register(ENEMY_FORM_TYPE_CAR_CRAGWHEEL, &EnemyForm_CAR_CRAGWHEEL_Create);
    factory->Register(ENEMY_FORM_TYPE_CAR_EVILZEPHYRKIN, &EnemyForm_CAR_EVILZEPHYRKIN_Create);
    factory->Register(ENEMY_FORM_TYPE_CAR_EVILCRAGWHEEL, &EnemyForm_CAR_EVILCRAGWHEEL_Create);
}
