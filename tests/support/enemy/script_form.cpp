/*
 * Builds recording forms through the factory and keeps what the calls passed in. A registered type
 * makes the factory run MakeScriptForm, which remembers the newest form so that a test can fetch
 * it; the setters then log a line, store their arguments, or do both.
 */
#include "support/enemy/script_form.h"

#include "enemy/enemy_form_factory.h"
#include "scenegfx/math/ka_matrix.h"
#include "support/enemy/factory_slots.h"

namespace testsupport {

namespace {
ScriptForm* g_LastScriptForm = nullptr;

// A null owner gives type id 0 instead of being dereferenced.
EnemyForm* MakeScriptForm(Enemy* owner) {
    g_LastScriptForm = new ScriptForm(owner, owner != nullptr ? owner->GetTypeId() : 0);
    return g_LastScriptForm;
}
}  // namespace

void ScriptForm::SetMotion(KaMotion* played, int32_t value) {
    Log("SetMotion");
    motion = played;
    motionValue = value;
    ++motionCalls;
}

void ScriptForm::SetMotionLoop(KaMotion* played, int32_t value) {
    Log("SetMotionLoop");
    motion = played;
    motionValue = value;
    ++motionCalls;
}

void ScriptForm::GetBodyPartWorldMatrix(int32_t bodyPart, KaMatrix* out) {
    KaMatrixIdentity(out);
    // Elements 12 to 14 hold the translation, so part 4 lands at (4, 8, 12) and a test can tell
    // parts apart by position.
    out->m[12] = float(bodyPart);
    out->m[13] = 2.0f * float(bodyPart);
    out->m[14] = 3.0f * float(bodyPart);
}

void ScriptForm::CreateAttackMark(int32_t bodyPart, const AttackMarkInfo& info, float extra) {
    Log("CreateAttackMark " + std::to_string(bodyPart));
    markPart = bodyPart;
    markInfo = info;
    markExtra = extra;
}

void ScriptForm::SetAttackMarkLast(int32_t bodyPart, int32_t flag) {
    Log("SetAttackMarkLast " + std::to_string(bodyPart) + " " + std::to_string(flag));
}

void ScriptForm::CreateHighlightBorder(float a, float b, float c, float d) {
    Log("CreateHighlightBorder");
    border[0] = a, border[1] = b, border[2] = c, border[3] = d;
}

void RegisterScriptForm(int32_t type) {
    SwapFormConstructor(type, MakeScriptForm);
}

ScriptForm* LastScriptForm() {
    return g_LastScriptForm;
}

}  // namespace testsupport
