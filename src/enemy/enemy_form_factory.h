// EnemyFormFactory: builds the form of a type id for an owner enemy. Each form family registers
// the constructors of its types; an id outside 0..56 or one nobody registered answers null.
#pragma once

#include <cstdint>

class Enemy;
class EnemyForm;

class EnemyFormFactory {
public:
    using Constructor = EnemyForm* (*)(Enemy* owner);

    // Made on first use with every form type built so far registered (see GetInstance), and kept
    // for the rest of the run.
    static EnemyFormFactory* GetInstance();

    // Replaces the type's constructor; null clears it. Ids outside 0..56 are ignored.
    void Register(int32_t type, Constructor constructor);
    bool IsRegistered(int32_t type) const;
    // The type's constructor, null when none is registered; fixtures keep it to put it back.
    Constructor GetConstructor(int32_t type) const;
    // The new form's EnemyForm part, not yet initialised; null for an unknown type or when the
    // constructor fails.
    EnemyForm* Create(int32_t type, Enemy* owner) const;

private:
    EnemyFormFactory() = default;
    Constructor m_Constructors[57] = {};
};
