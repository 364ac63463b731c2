// Allocation shortcuts that the vehicle code offers the other enemy forms. Each returns the new
// object with its creator's reference, or null when the allocation fails.
#pragma once

#include <cstdint>

#include "app/delegate.h"
#include "enemy/vehicle/ground_effect_generator_car.h"
#include "objects/attack_mark/attack_mark.h"
#include "objects/object_helpers.h"
#include "scenegfx/math/ka_math_types.h"
#include "vfx/effect/effect_data.h"

class EnemyForm;
class PlixEmitter;

// A ground-effect generator for the form, or without owner for a null form.
GroundEffectGenerator_Car* NewGroundEffectGeneratorCar(EnemyForm* form);
// The general enemy form's emitter: one that keeps upright whatever its node's turn.
PlixEmitter* NewEmitterFromData(int32_t kind, const PlixEffectData* data, float time);
// A ground-type delegate over a plain function.
K::UTILITY::Delegate0<E_GROUND_EFFECT_TYPE> Delegate0GroundEffectType_FromFunction(
    E_GROUND_EFFECT_TYPE (*function)());
inline EntityNodeBinder* NewEntityNodeBinderAt(EntityObj* entity, int32_t nodeIndex, const KaVector& position,
                                               const SceneNodeRotation& rotation) {
    return NewEntityNodeBinderWithOffset(entity, nodeIndex, position, rotation);
}
