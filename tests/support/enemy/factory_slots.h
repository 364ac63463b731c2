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

// Leaves a type without a form for the guard's lifetime, whatever the factory registers for it.
class EmptiedFormSlot {
public:
    explicit EmptiedFormSlot(int32_t type) : m_Type(type) { SwapFormConstructor(type, nullptr); }
    ~EmptiedFormSlot() { RestoreFormConstructor(m_Type); }
    EmptiedFormSlot(const EmptiedFormSlot&) = delete;
    EmptiedFormSlot& operator=(const EmptiedFormSlot&) = delete;

private:
    int32_t m_Type;
};

}  // namespace testsupport
