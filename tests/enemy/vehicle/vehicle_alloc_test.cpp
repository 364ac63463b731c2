// The allocation shortcuts the vehicle code offers the other forms.
#include <gtest/gtest.h>

#include "enemy/common/unrotatable_effect.h"
#include "enemy/vehicle/vehicle_alloc.h"
#include "scene/entity/entity_obj.h"
#include "scene/node/entity_node_binder.h"
#include "support/enemy/form_bench.h"
#include "support/enemy/test_car_form.h"

namespace vehicle_alloc_test {

E_GROUND_EFFECT_TYPE Snow() {
    return GROUND_EFFECT_SNOW;
}

TEST(VehicleAlloc, GeneratorsDelegatesEmittersAndBinders) {
    testsupport::FormBench bench(testsupport::TestCarBenchOptions(ENEMY_FORM_TYPE_C01));

    GroundEffectGenerator_Car* alone = NewGroundEffectGeneratorCar(nullptr);
    ASSERT_NE(alone, nullptr);
    EXPECT_FALSE(alone->IsMovingFast()) << "no owner to ask";
    // The generator has no owner, so the answer can come only from the plugged-in Snow; it differs
    // from GROUND_EFFECT_NONE, which a probe without an owner gives.
    alone->m_GetGroundType = Delegate0GroundEffectType_FromFunction(&Snow);
    EXPECT_EQ(alone->m_GetGroundType(), GROUND_EFFECT_SNOW);
    alone->Release();

    GroundEffectGenerator_Car* owned = NewGroundEffectGeneratorCar(bench.form);
    ASSERT_NE(owned, nullptr);
    // The speed lies along Z alone and its length of 2 is above the threshold of 1, so the answer
    // shows that the shortcut passed the form on.
    bench.enemy->SetFixSpeed(1, KaVector{0.0f, 0.0f, 2.0f, 1.0f});
    EXPECT_TRUE(owned->IsMovingFast()) << "the car moves faster than a unit per frame";
    owned->Release();

    PlixEmitter* emitter = NewEmitterFromData(0, bench.rig.Effects().Data(2), 50.0f);
    // The shortcut returns a plain PlixEmitter pointer; the cast shows which class it really
    // builds, which a caller can't tell from the type.
    EXPECT_NE(dynamic_cast<UnrotatableEffect*>(emitter), nullptr);
    emitter->Release();

    EntityObj* entity = bench.form->GetEntity(0);
    EntityNodeBinder* binder =
        NewEntityNodeBinderAt(entity, 2, KaVector{1.0f, 2.0f, 3.0f, 1.0f}, SceneNodeRotation{});
    ASSERT_NE(binder, nullptr);
    EXPECT_EQ(binder->GetEntity(), entity);
    EXPECT_EQ(binder->GetNodeIndex(), 2);
    EXPECT_FLOAT_EQ(binder->GetPosition().y, 2.0f);
    // Releases just the binder; the entity was borrowed from the form.
    binder->Release();
}

}  // namespace vehicle_alloc_test
