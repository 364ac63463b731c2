// One link of a chain thrown off by an enemy form: a small free body with a model that starts
// with an impulse and, when asked, a flash of fire and light. Play cannot break it.
#pragma once

#include <cstdint>

#include "objects/breakables/breakable_obj.h"

class BreakableChainPiece : public BreakableObjSimpleBase {
public:
    BreakableChainPiece(int32_t id, const D3DXMATRIX& placement, const D3DXVECTOR3& impulse, bool withEffect);
    void Break(int32_t /*stage*/) override {}

private:
    // Shots leave no mark and change nothing.
    void OnHit(E_RAYCAST_TYPE /*kind*/, const Contact& /*contact*/, void* /*data*/) {}
};
