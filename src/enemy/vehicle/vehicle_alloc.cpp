/*
 * Wraps constructors in std::nothrow new, where plain new would throw instead of giving null, and
 * hands out an UnrotatableEffect through a PlixEmitter pointer.
 */
#include "enemy/vehicle/vehicle_alloc.h"

#include <new>

#include "enemy/common/unrotatable_effect.h"

GroundEffectGenerator_Car* NewGroundEffectGeneratorCar(EnemyForm* form) {
    return new (std::nothrow) GroundEffectGenerator_Car(form);
}

PlixEmitter* NewEmitterFromData(int32_t kind, const PlixEffectData* data, float time) {
    return new (std::nothrow) UnrotatableEffect(kind, data, time);
}

K::UTILITY::Delegate0<E_GROUND_EFFECT_TYPE> Delegate0GroundEffectType_FromFunction(
    E_GROUND_EFFECT_TYPE (*function)()) {
    return K::UTILITY::Delegate0<E_GROUND_EFFECT_TYPE>(function);
}
