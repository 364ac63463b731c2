// Enemy operations that hand their arguments to the current form.
#include "enemy/enemy.h"
#include "enemy/enemy_form.h"
#include "scene/entity/entity_obj.h"
#include "scenegfx/math/ka_matrix.h"

// Calls made while there is no form are dropped, not stored: a form set later knows nothing of
// them.
void Enemy::StartFeignAttack() {
    if (m_Form != nullptr) m_Form->StartFeignAttack();
}
void Enemy::Attack(int32_t kind) {
    if (m_Form != nullptr) m_Form->Attack(kind);
}
void Enemy::StopFeignAttack() {
    if (m_Form != nullptr) m_Form->StopFeignAttack();
}
void Enemy::SetState(int32_t state) {
    if (m_Form != nullptr) m_Form->SetState(state);
}
// Without a form the state reads 0, which EnemyMgr::IsDeadState does not count as dead, so an
// unfinished enemy with no form still passes for active there.
int32_t Enemy::GetState() const {
    return m_Form != nullptr ? m_Form->GetState() : 0;
}
void Enemy::SetMotion(KaMotion* motion, int32_t value, int32_t loop) {
    if (m_Form == nullptr) return;
    // Any non-zero value loops, not just 1.
    if (loop != 0)
        m_Form->SetMotionLoop(motion, value);
    else
        m_Form->SetMotion(motion, value);
}
void Enemy::ResetMotion() {
    if (m_Form != nullptr) m_Form->ResetMotion();
}
void Enemy::ResetPath() {
    if (m_Form != nullptr) m_Form->ResetPath();
}
void Enemy::SetMotionFrame(float frame) {
    if (m_Form != nullptr) m_Form->SetMotionFrame(frame);
}
float Enemy::GetMotionFrame() const {
    return m_Form != nullptr ? m_Form->GetMotionFrame() : 0.0f;
}
// Both this and GetMotionFrame give 0 without a form, so a caller that divides the frame by the
// maximum must rule out zero first.
float Enemy::GetMaxMotionFrame() const {
    return m_Form != nullptr ? m_Form->GetMaxMotionFrame() : 0.0f;
}
void Enemy::SetMotionSpeed(float speed) {
    if (m_Form != nullptr) m_Form->SetMotionSpeed(speed);
}
// False without a form: code that waits for the motion to end keeps waiting until a form exists.
bool Enemy::IsMotionEnd() const {
    return m_Form != nullptr && m_Form->IsMotionEnd();
}
bool Enemy::IsHumanoid() const {
    return m_Form != nullptr && m_Form->IsHumanoid();
}
EntityObj* Enemy::GetEntity(int32_t bodyPart) const {
    return m_Form != nullptr ? m_Form->GetEntity(bodyPart) : nullptr;
}
// Reaches body part 0 only. The null test covers two cases, no form and a form that returns no
// entity for the part.
void Enemy::SetRGBAddColor(float r, float g, float b) {
    if (EntityObj* entity = GetEntity(0)) entity->SetHighlightColor(r, g, b, 0.5f);
}
void Enemy::EnableRGBAddForMaterialGlare(bool on) {
    if (EntityObj* entity = GetEntity(0)) entity->SetChannel15Highlight(on ? 1 : 0);
}
void Enemy::EnableMaterialGlare(bool on) {
    if (EntityObj* entity = GetEntity(0)) entity->SetChannel15Pass(on ? 1 : 0);
}
void Enemy::SetSortGroup(int32_t group) {
    if (EntityObj* entity = GetEntity(0)) entity->SetLayerOverride(1, group);
}
int32_t Enemy::GetBodyPartNode(int32_t bodyPart) const {
    return m_Form != nullptr ? m_Form->GetBodyPartNode(bodyPart) : 0;
}
// With no form the matrix is set to identity, so the caller does not go on with whatever `out`
// held before.
void Enemy::GetBodyPartWorldMatrix(int32_t bodyPart, KaMatrix* out) const {
    if (m_Form != nullptr)
        m_Form->GetBodyPartWorldMatrix(bodyPart, out);
    else
        KaMatrixIdentity(out);
}
// The output comes first here, the reverse of GetBodyPartWorldMatrix.
void Enemy::GetBodyPartOffsetMatrix(KaMatrix* out, int32_t bodyPart) const {
    if (m_Form != nullptr)
        m_Form->GetBodyPartOffsetMatrix(out, bodyPart);
    else
        KaMatrixIdentity(out);
}
void Enemy::SetEnableCollision(int32_t flag) {
    if (m_Form != nullptr) m_Form->SetEnableCollision(flag);
}
void Enemy::Unmount(int32_t id) {
    if (m_Form != nullptr) m_Form->Unmount(id);
}
void Enemy::UnmountNotKill(int32_t id) {
    if (m_Form != nullptr) m_Form->UnmountNotKill(id);
}
void Enemy::CallProc(int32_t proc) {
    if (m_Form != nullptr) m_Form->CallProc(proc);
}
bool Enemy::IsHighLightFinished() const {
    return m_Form != nullptr && m_Form->IsHighLightFinished();
}
// The opposite default to IsMotionEnd and IsHighLightFinished: with no form there is no hurt play
// to wait for, so it counts as ended.
bool Enemy::IsHurtPlayEnded() const {
    return m_Form == nullptr || m_Form->IsHurtPlayEnded();
}
void Enemy::Impact(float x, float y, float z, float parameter) {
    if (m_Form != nullptr) m_Form->Impact(x, y, z, parameter);
}
void Enemy::SetTrackYOffset(float offset) {
    if (m_Form != nullptr) m_Form->SetTrackYOffset(offset);
}
void Enemy::SetUseSpecialExplosionEffect(int32_t on) {
    if (m_Form != nullptr) m_Form->SetUseSpecialExplosionEffect(on);
}
// Switches the enemy's own node instead of asking the form, so it also takes effect while there is
// no form.
void Enemy::SetEnableDraw(int32_t on) {
    if (GetNode() != nullptr) GetNode()->SetEnabled(on != 0);
}
