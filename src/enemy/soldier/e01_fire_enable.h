// The fire-enable flag of the type-1 soldier form, read by its light gun. The form implements the
// interface; a type-1 form without it counts as enabled, and forms of other types always fire.
#pragma once

class EnemyForm;

class E01FireEnable {
public:
    virtual bool IsFireEnabled() const = 0;

protected:
    ~E01FireEnable() = default;
};

bool E01_IsFireEnabled(EnemyForm* form);
