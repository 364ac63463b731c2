// What the debug-shape files share: one throw-away primitive per shape, the environment's draw
// state, and the rotations of the matrix stack.
#pragma once

#include <cstdint>

#include "effect/core/draw/qmx_primitive.h"
#include "effect/core/qmx_vector.h"

namespace qmxdebugdraw {

inline constexpr int32_t kQuarterTurn = 16384;

uint32_t EnvColour();
void SetEnvColour(uint32_t colour);
QmxMatrix* EnvTop();
QmxMatrix* Push();
void Pop();
// M = Rx(angle) x M and M = Ry(angle) x M, in place on the matrix.
void TurnX(QmxMatrix* m, int32_t angle);
void TurnY(QmxMatrix* m, int32_t angle);
// Whether count vertices of the position-colour format fit one frame arena.
bool FitsArena(uint64_t count);

// Begins a primitive of count vertices, lets add() fill it and draws it. 3D shapes pass no matrix:
// the draw applies the environment's stack top itself, and a matrix here would apply it twice.
// 0 without a primitive or for a count beyond one arena; 1 otherwise, also when the arena refused
// the vertices.
template <class Add>
int32_t Shape(uint32_t colour, uint64_t count, uint32_t kind, uint32_t drawFlags, const QmxMatrix* matrix, Add add) {
    if (!FitsArena(count)) return 0;
    auto* p = new QmxDynamicPrimitive();
    if (p == nullptr) return 0;
    p->SetColor(colour);
    if (p->Begin(0, static_cast<int32_t>(count), 0, drawFlags, kind, reinterpret_cast<const D3DXMATRIX*>(matrix), 2) !=
        0) {
        add(p);
        p->Draw();
    }
    delete p;
    return 1;
}

}  // namespace qmxdebugdraw
