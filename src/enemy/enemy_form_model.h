// The models of an enemy's form, made with a line when the data is missing.
#pragma once

#include <cstdint>
#include <string>

class Enemy;
class EnemyForm;
class KaObject3D;

// A new copy of the bank's model for a form of the enemy; null, after one warning naming the
// enemy, its type, the form, the bank and the model, when the bank is not loaded or holds no such
// model (the form then shows nothing, or its caller's fallback). A null `form` names the type's own
// form, "EnemyForm_<type>", for a form's base-class initialiser, where the form is not made yet.
KaObject3D* CreateEnemyModel(const Enemy* enemy, const char* form, int32_t bank, int32_t model);
// The same with the form's class for its name; for a form's constructor body or later.
KaObject3D* CreateEnemyFormModel(const EnemyForm* form, int32_t bank, int32_t model);
// The form's class name ("EnemyForm_E02"); "(no form)" for null.
std::string EnemyFormName(const EnemyForm* form);
