// Fixtures that put a form of their own into a factory slot keep the slot's constructor and put
// it back afterwards, so the real forms registered by the factory stay for the tests after them.
#pragma once

#include <cstdint>

#include "enemy/enemy_form_factory.h"

namespace testsupport {

// The first replacement of a type keeps the constructor it found.
void SwapFormConstructor(int32_t type, EnemyFormFactory::Constructor constructor);
// Puts the kept constructor back; a type that was not replaced stays as it is.
void RestoreFormConstructor(int32_t type);

}  // namespace testsupport
