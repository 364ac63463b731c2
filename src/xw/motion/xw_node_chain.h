// Solvers of the two inverse-kinematics chains, shared by the recursive walks, the iterative
// walks and the single-node evaluation. Matrices are in the column-vector reading: w . l applies
// l first.
#pragma once

#include "xw/math/xw_math_types.h"

namespace xwchain {

// Two-node aim chain. w: the parent's world on entry, the root's world on return. l: the root's
// local matrix. k: the target's local matrix with its translation already in model space; on
// return the target's world. length: the root's bone length.
void SolveAim(XwMatrix* w, XwMatrix l, XwMatrix* k, float length);

// Three-node chain. w: the parent's world on entry, the root's world on return; o receives the
// middle member's world; e: the end's local matrix with its translation in model space, its world
// on return. bend: the middle member's bend bit.
void SolveThree(XwMatrix* w, XwMatrix* o, XwMatrix la, XwMatrix lb, XwMatrix* e, float lengthA, float lengthB,
                bool bend);

// m's translation (x, y, z, 1) transformed by the base matrix.
void MoveTranslationToModel(XwMatrix* m, const XwMatrix* base);

}  // namespace xwchain
