/*
 * Keeps one table of constructor functions indexed by enemy type id and builds forms from it. The
 * first GetInstance call creates the factory and fills the table, partly through helpers that
 * register whole families; later calls return the same object. Create then looks up the id and
 * hands the owner to the constructor found there. Unknown ids are reported as null or false rather
 * than as errors, so callers have to test the result.
 */
#include "enemy/enemy_form_factory.h"

#include <new>

#include "enemy/boss/echopulse_car_form.h"
#include "enemy/boss/echopulse_form.h"
#include "enemy/boss/thudd_form.h"
#include "enemy/boss/thudd_tank_form.h"
#include "enemy/boss/tyrantor_form.h"
#include "enemy/boss/tyrantor_robot_form.h"
#include "enemy/boss/mothership_form.h"
#include "enemy/boss/sand_tyrannus_form.h"
#include "enemy/boss/tower_form.h"
#include "enemy/common/enemy_form_common.h"
#include "enemy/enemy_type.h"
#include "enemy/named/evil_cragwheel_chain_form.h"
#include "enemy/named/evil_cragwheel_form.h"
#include "enemy/named/evil_valorin_form.h"
#include "enemy/named/evil_zephyrkin_decoy_form.h"
#include "enemy/named/evil_zephyrkin_form.h"
#include "enemy/named/prop_forms.h"
#include "enemy/named/pteranodon_form.h"
#include "enemy/named/robot_actor_forms.h"
#include "enemy/named/tuskfang_form.h"
#include "enemy/soldier/e01_form.h"
#include "enemy/soldier/e02_form.h"
#include "enemy/soldier/e03_form.h"
#include "enemy/soldier/e05_form.h"
#include "enemy/soldier/e06_form.h"
#include "enemy/soldier/e07_form.h"
#include "enemy/soldier/e08_form.h"
#include "enemy/soldier/e09_form.h"
#include "enemy/troop/b2c_form.h"
#include "enemy/troop/b2r_form.h"
#include "enemy/troop/e09_special_form.h"
#include "enemy/troop/mark_form.h"
#include "enemy/troop/soldier_form.h"
#include "enemy/troop/transporter_form.h"
#include "enemy/troop/winged_robot_forms.h"
#include "enemy/vehicle/vehicle_forms.h"

namespace {
// The cast turns a negative id into a huge number, so one comparison covers both ends: -1 becomes
// 4294967295 and fails. Every access to m_Constructors relies on this test, so
// ENEMY_FORM_TYPE_COUNT must not grow beyond the array's 57 slots.
bool InRange(int32_t type) {
    return static_cast<uint32_t>(type) < static_cast<uint32_t>(ENEMY_FORM_TYPE_COUNT);
}
}  // namespace

EnemyFormFactory* EnemyFormFactory::GetInstance() {
    // The language runs this initialiser once, even when several threads arrive together. The
    // factory is never deleted, so it stays usable during shutdown.
    static EnemyFormFactory* const instance = [] {
        auto* factory = new EnemyFormFactory();
        // Only function addresses are stored; no form is built here. A new type needs its own id
        // inside the range: a repeated id replaces the earlier constructor, and an id out of range
        // is dropped without a message.
        factory->Register(ENEMY_FORM_TYPE_COMMON, &EnemyForm_COMMON_Create);
        factory->Register(ENEMY_FORM_TYPE_E01, &EnemyForm_E01_Create);
        factory->Register(ENEMY_FORM_TYPE_E02, &EnemyForm_E02_Create);
        factory->Register(ENEMY_FORM_TYPE_E03, &EnemyForm_E03_Create);
        factory->Register(ENEMY_FORM_TYPE_E05, &EnemyForm_E05_Create);
        factory->Register(ENEMY_FORM_TYPE_E06, &EnemyForm_E06_Create);
        factory->Register(ENEMY_FORM_TYPE_E07, &EnemyForm_E07_Create);
        factory->Register(ENEMY_FORM_TYPE_E08, &EnemyForm_E08_Create);
        factory->Register(ENEMY_FORM_TYPE_E09, &EnemyForm_E09_Create);
        factory->Register(ENEMY_FORM_TYPE_E09_SPECIAL, &EnemyForm_E09_SPECIAL_Create);
        factory->Register(kTuskfangTypeId, &EnemyForm_TUSKFANG_Create);
        factory->Register(kEvilCragwheelTypeId, &EnemyForm_EVILCRAGWHEEL_Create);
        factory->Register(kEvilZephyrkinFormType, &EnemyForm_EVILZEPHYRKIN_Create);
        factory->Register(kEvilZephyrkinDecoyFormType, &EnemyForm_EVILZEPHYRKIN_DECOY_Create);
        factory->Register(kEvilValorinTypeId, &EnemyForm_EVILVALORIN_Create);
        factory->Register(kMarkTypeId, &EnemyForm_MARK_Create);
        factory->Register(ENEMY_FORM_TYPE_B2R, &EnemyForm_B2R_Create);
        factory->Register(ENEMY_FORM_TYPE_B2C, &EnemyForm_B2C_Create);
        // The helpers are given the pointer because the static is not ready yet; calling
        // GetInstance from inside this initialiser would enter it again, which C++ leaves
        // undefined.
        RegisterVehicleForms(factory);
        RegisterWingedRobotForms(factory);
        factory->Register(kTransporterTypeId, &EnemyForm_TRANSPORTER_Create);
        factory->Register(kEvilCragwheelChainTypeId, &EnemyForm_EVILCRAGWHEEL_CHAIN_Create);
        factory->Register(kContainerTypeId, &EnemyForm_CONTAINER_Create);
        factory->Register(kElevatorDoorTypeId, &EnemyForm_ELEVATORDOOR_Create);
        factory->Register(kOfficeDoorTypeId, &EnemyForm_OFFICEDOOR_Create);
        factory->Register(kSoldierTypeId, &EnemyForm_SOLDIER_Create);
        factory->Register(kPteranodonTypeId, &EnemyForm_PTERANODON_Create);
        factory->Register(kZephyrkinActorTypeId, &EnemyForm_ZEPHYRKIN_Create);
        factory->Register(kCragwheelActorTypeId, &EnemyForm_CRAGWHEEL_Create);
        factory->Register(kValorinActorTypeId, &EnemyForm_VALORIN_Create);
        factory->Register(kThuddTypeId, &EnemyForm_THUDD_Create);
        factory->Register(kThuddTankTypeId, &EnemyForm_THUDD_TANK_Create);
        factory->Register(kEchoPulseTypeId, &EnemyForm_ECHOPULSE_Create);
        factory->Register(kJoltCrestTypeId, &EnemyForm_JOLTCREST_Create);
        factory->Register(kCarEchoPulseTypeId, &EnemyForm_CAR_ECHOPULSE_Create);
        factory->Register(kTyrantorTypeId, &EnemyForm_TYRANTOR_Create);
        factory->Register(kTyrantorRobotTypeId, &EnemyForm_TYRANTOR_ROBOT_Create);
        factory->Register(kMotherShipTypeId, &EnemyForm_MOTHERSHIP_Create);
        factory->Register(kTowerTypeId, &EnemyForm_TOWER_Create);
        factory->Register(kSandTyrannusTypeId, &EnemyForm_SANDTYRANNUS_Create);
        return factory;
    }();
    return instance;
}

void EnemyFormFactory::Register(int32_t type, Constructor constructor) {
    // Nothing tells the caller that an id was ignored; IsRegistered can be asked afterwards.
    if (InRange(type)) m_Constructors[type] = constructor;
}

EnemyFormFactory::Constructor EnemyFormFactory::GetConstructor(int32_t type) const {
    // The answer can be handed back to Register as it is: a null put back leaves the slot empty
    // again.
    return InRange(type) ? m_Constructors[type] : nullptr;
}

bool EnemyFormFactory::IsRegistered(int32_t type) const {
    // The range test must come first, as it guards the array access.
    return InRange(type) && m_Constructors[type] != nullptr;
}

EnemyForm* EnemyFormFactory::Create(int32_t type, Enemy* owner) const {
    // Covers both an id out of range, such as 57, and a valid id whose slot is empty.
    if (!IsRegistered(type)) return nullptr;
    try {
        // The owner is passed on untested, so each constructor must deal with a null one itself.
        return m_Constructors[type](owner);
    } catch (const std::bad_alloc&) {
        // Only a failed allocation becomes null; other exceptions reach the caller. Since an
        // unknown type also gives null, IsRegistered tells the two cases apart.
        return nullptr;
    }
}
