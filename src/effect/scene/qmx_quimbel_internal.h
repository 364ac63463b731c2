// Helpers shared by the node base's source files.
#pragma once

#include "effect/core/qmx_vector.h"
#include "effect/scene/qmx_quimbel.h"

namespace qmx::scene {

inline void SetIdentity(QmxMatrix* m) {
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) m->m[r][c] = r == c ? 1.0f : 0.0f;
    }
}

// Keeps the translation row, resets the 3x3 and column 3 to identity.
inline void KeepTranslationOnly(QmxMatrix* m) {
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 4; ++c) m->m[r][c] = r == c ? 1.0f : 0.0f;
    }
    m->m[3][3] = 1.0f;
}

// m := a x m (a applies first).
void PreMultiply(QmxMatrix* m, const QmxMatrix* a);

// Visits the node and its whole subtree, depth first, without recursion limits on width.
template <class Visit>
void ForEachInTree(QmxQuimbel* node, Visit visit) {
    if (node == nullptr) return;
    visit(node);
    for (QmxQuimbel* c = node->GetFirstChild(); c != nullptr; c = c->GetNextSibling())
        ForEachInTree(c, visit);
}

}  // namespace qmx::scene

namespace qmx::scene {

// Visits a sibling chain and every subtree of it, dead nodes included.
template <class Visit>
void ForEachInChain(QmxQuimbel* node, Visit visit) {
    for (QmxQuimbel* n = node; n != nullptr; n = n->GetNextSibling()) {
        visit(n);
        ForEachInChain(n->GetFirstChild(), visit);
    }
}

}  // namespace qmx::scene
