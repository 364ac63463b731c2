// The pause-mode passes over the anchors of a tree.
#include "effect/core/qmx_qdt_data_control.h"
#include "effect/scene/qmx_quimbel.h"
#include "effect/scene/qmx_quimbel_anchor.h"
#include "effect/scene/qmx_quimbel_internal.h"

// Walks the siblings in a loop and the children by recursion, and this order decides which anchor
// gets the mouse first. A dead, disabled or update-skipped node ends the descent into its subtree.
void QmxQuimbel::AnchorMatrixPass(QmxQuimbel* node, QmxQuimbel*, const QmxMatrix* parentMatrix,
                                  float gizmoScale) {
    for (QmxQuimbel* n = node; n != nullptr; n = n->m_NextSibling) {
        n->EnterVariant();
        if (n->m_Anchor == nullptr) {
            n->m_Anchor = new QmxQuimbelAnchor(n);
            // The record's flag is read only when the anchor is created; after that SetActive
            // decides.
            if (n->m_Anchor != nullptr && n->m_Record != nullptr &&
                (n->m_Record->flags & QMX_NODE_FLAG_ANCHOR_ACTIVE) != 0)
                n->m_Anchor->SetActive(1);
        }
        QmxQuimbelAnchor* anchor = n->m_Anchor;
        if (anchor != nullptr && (n->m_Status & (QMX_ST_DEAD | QMX_ST_DISABLED | QMX_ST_SKIP_UPDATE_TREE)) == 0) {
            const QmxMatrix* childMatrix = parentMatrix;
            if (anchor->IsActive() != 0) {
                anchor->Edit(n->GetTreeName(), n->m_Record != nullptr ? n->m_Record->anchorArgument : 0,
                             n->m_SiblingNumber, gizmoScale);
                // An active anchor replaces the world matrix outright, without the parent matrix,
                // and its matrix is then passed down to the children.
                n->SetWorldMatrix(anchor->GetAnchorMatrix());
                childMatrix = anchor->GetAnchorMatrix();
            } else if (parentMatrix != nullptr && n->m_WorldMatrix != nullptr) {
                *n->m_WorldMatrix = *parentMatrix;
                qmx::scene::PreMultiply(n->m_WorldMatrix, anchor->GetRestMatrix());
            }
            // Below an inactive node the incoming matrix goes on unchanged, because each rest
            // matrix is already a full world matrix; passing the node's own result would apply its
            // transform to the children twice.
            AnchorMatrixPass(n->m_FirstChild, n, childMatrix, gizmoScale);
        }
        n->LeaveVariant();
    }
}

void QmxQuimbel::AnchorDrawPass(QmxQuimbel* node, QmxQuimbel*) {
    for (QmxQuimbel* n = node; n != nullptr; n = n->m_NextSibling) {
        if ((n->m_Status & (QMX_ST_DEAD | QMX_ST_DISABLED | QMX_ST_SKIP_DRAW_TREE)) != 0) continue;
        // Each DrawGizmo clears the shared grab flag, so this pass has to run between two matrix
        // passes.
        if (n->m_Anchor != nullptr) n->m_Anchor->DrawGizmo();
        AnchorDrawPass(n->m_FirstChild, n);
    }
}
