/*
 * Forwards each script call to the flyer form registered at that moment. No form pointer is kept
 * between calls, so a flyer that is replaced or gone is noticed on the next call. The typed
 * entries resolve their target through Typed, the others through TypeTen, and both end in
 * FindFlyerForm. State and index checks stay in the form; this layer handles the missing flyer and
 * adapts arguments.
 */
#include "enemy/troop/void_shriek_script.h"

#include "enemy/troop/void_shriek_form.h"
#include "game/data_mgr.h"

namespace {

// Only -1 is an alias, for type 10. Any other unknown type goes through unchanged, finds no form,
// and the calling entry then does nothing or returns its neutral value.
EnemyForm_VOIDSHRIEK_TYPE* Typed(int32_t type) {
    return FindFlyerForm(type == -1 ? kVoidShriekTypeId : type);
}

EnemyForm_VOIDSHRIEK_TYPE* TypeTen() {
    return FindFlyerForm(kVoidShriekTypeId);
}

}  // namespace

void VoidShriekTypeForm_BindChainSaw(int32_t index, int32_t type) {
    if (auto* form = Typed(type)) form->BindChainSaw(index);
}

void VoidShriekTypeForm_UnbindChainSaw(int32_t index, int32_t type) {
    if (auto* form = Typed(type)) form->UnbindChainSaw(index);
}

// The 1.0 for a missing flyer matches what the form returns for an unbound saw, so a script cannot
// tell the two cases apart.
float VoidShriekTypeForm_GetBindChainSawSpeed(int32_t index, int32_t type) {
    const auto* form = Typed(type);
    return form != nullptr ? form->GetChainSawSpeed(index) : 1.0f;
}

void VoidShriekTypeForm_SetBindChainSawSpeed(int32_t index, int32_t type, float speed) {
    if (auto* form = Typed(type)) form->SetChainSawSpeed(index, speed);
}

void VoidShriekTypeForm_BindChainSawWaterEffect(int32_t type) {
    if (auto* form = Typed(type)) form->BindChainSawWaterEffects();
}

// The type comes first here, unlike in the saw bind and unbind entries, where the index does. An
// index of -1 removes all six effects.
void VoidShriekTypeForm_UnbindChainSawWaterEffect(int32_t type, int32_t index) {
    if (auto* form = Typed(type)) form->UnbindChainSawWaterEffect(index);
}

void VoidShriekTypeForm_BindEyeEffect(int32_t type, bool unused) {
    if (auto* form = Typed(type)) form->BindEyeEffects(unused);
}

void VoidShriekTypeForm_UnBindEyeEffect(int32_t type) {
    if (auto* form = Typed(type)) form->UnbindEyeEffects();
}

void VoidShriekTypeForm_EnableEyeEffect(int32_t type, bool visible) {
    if (auto* form = Typed(type)) form->SetEyeEffectsVisible(visible ? 1 : 0);
}

void VoidShriekTypeForm_Break(int32_t type) {
    if (auto* form = Typed(type)) form->Break();
}

// The middle argument is accepted for the script's signature and dropped; only the part reaches
// the form.
void VoidShriekTypeForm_Injured(int32_t type, int32_t /*code*/, int32_t part) {
    if (auto* form = Typed(type)) form->Injured(part);
}

void VoidShriekForm_BindChainSaw(int32_t index) {
    if (auto* form = TypeTen()) form->BindChainSaw(index);
}

void VoidShriekForm_UnbindChainSaw(int32_t index) {
    if (auto* form = TypeTen()) form->UnbindChainSaw(index);
}

void VoidShriekForm_BindGun(int32_t side) {
    if (auto* form = TypeTen()) form->BindGun(side != 0);
}

void VoidShriekForm_CatchZephyrkin() {
    if (auto* form = TypeTen()) form->CatchZephyrkin();
}

void VoidShriekForm_ZephyrkinStruggle(int32_t bank, int32_t index) {
    // The motion is looked up only once a flyer is found; the form itself rejects a null motion or
    // a missing caught robot.
    if (auto* form = TypeTen()) form->PlayZephyrkinStruggle(DataMgr_GetNodeMotion(bank, index));
}

void VoidShriekForm_ReleaseZephyrkin() {
    if (auto* form = TypeTen()) form->ReleaseZephyrkin();
}

void VoidShriekForm_Injured(int32_t /*code*/, int32_t part) {
    if (auto* form = TypeTen()) form->Injured(part);
}

bool VoidShriekForm_IsInjuring() {
    const auto* form = TypeTen();
    return form != nullptr && form->IsInjuring();
}

void VoidShriekForm_ResetInjure() {
    if (auto* form = TypeTen()) form->ResetInjure();
}

void VoidShriekForm_CreateHpGauge() {
    if (auto* form = TypeTen()) form->CreateHpGauge();
}

void VoidShriekForm_DestroyHpGauge() {
    if (auto* form = TypeTen()) form->DestroyHpGauge();
}

void VoidShriekForm_Hide() {
    if (auto* form = TypeTen()) form->Hide();
}

void VoidShriekForm_Show() {
    if (auto* form = TypeTen()) form->Show();
}
