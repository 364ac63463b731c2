// The script controls of the soldier forms that throw and fall as ragdolls (types 1 and 3): the
// throw pivot point and the ragdoll switch. Those forms implement E01ScriptControls; the entries
// act on the first live enemy of a script id and leave an enemy whose form lacks it alone.
#pragma once

#include <cstdint>

class E01ScriptControls {
public:
    virtual void SetThrowPivot(float x, float y, float z) = 0;
    // Stores the mass and the joint value; builds the ragdoll when enable turns on and removes it
    // when it turns off (an unchanged switch only stores the values).
    virtual void EnableRagdoll(bool enable, float mass, float jointValue) = 0;

protected:
    ~E01ScriptControls() = default;
};

// The largest coordinate of a throw pivot, as for collision data: past it single precision has
// no room left for the joint's corrections.
inline constexpr double kE01ThrowPivotLimit = 1.0e8;
// A coordinate that is not finite or beyond the limit refuses the whole call with a message.
void E01Form_SetThrowPivotPoint(int32_t id, float x, float y, float z);
void E01Form_EnableRagdoll(int32_t id, bool enable, float mass, float jointValue);
