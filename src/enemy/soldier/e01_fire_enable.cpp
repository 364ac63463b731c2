/*
 * Answers whether a form may fire; only a type-1 form whose flag reads false is refused.
 */
#include "enemy/soldier/e01_fire_enable.h"

#include "enemy/enemy_form.h"

namespace {
constexpr int32_t kE01TypeId = 1;
}  // namespace

bool E01_IsFireEnabled(EnemyForm* form) {
    if (form == nullptr || form->GetTypeId() != kE01TypeId) return true;
    const auto* flag = dynamic_cast<const E01FireEnable*>(form);
    return flag == nullptr || flag->IsFireEnabled();
}
