#include "enemy/enemy_form_model.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <typeinfo>

#include "enemy/enemy.h"
#include "enemy/enemy_form.h"
#include "enemy/enemy_type.h"
#include "framework/base/vo_debug.h"
#include "game/data_mgr.h"

// Called from a form's constructor this is the class being built, which is the form itself: the
// constructors that make models are the most derived ones.
std::string EnemyFormName(const EnemyForm* form) {
    if (form == nullptr) return "(no form)";
    const char* mangled = typeid(*form).name();
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> plain(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                 std::free);
    return status == 0 && plain != nullptr ? plain.get() : mangled;
}

KaObject3D* CreateEnemyModel(const Enemy* enemy, const char* form, int32_t bank, int32_t model) {
    if (KaObject3D* object = DataMgr_CreateObject3D(bank, model)) return object;
    const int32_t id = enemy != nullptr ? enemy->GetId() : -1;
    const char* type = EnemyTypeName(enemy != nullptr ? enemy->GetTypeId() : -1);
    const std::string formName = form != nullptr ? form : std::string("EnemyForm_") + type;
    // Both texts say "is not loaded": a log check for missing models needs one phrase to look for.
    if (!DataMgr_IsBankLoaded(bank)) {
        VoPrintWarning("Enemy %d (type %s, form %s): bank %d is not loaded, so it has no model %d", id, type,
                       formName.c_str(), bank, model);
    } else {
        VoPrintWarning("Enemy %d (type %s, form %s): model %d is not loaded (bank %d holds no such model)", id,
                       type, formName.c_str(), model, bank);
    }
    return nullptr;
}

KaObject3D* CreateEnemyFormModel(const EnemyForm* form, int32_t bank, int32_t model) {
    if (form == nullptr) return CreateEnemyModel(nullptr, "(no form)", bank, model);
    return CreateEnemyModel(form->GetEnemy(), EnemyFormName(form).c_str(), bank, model);
}
