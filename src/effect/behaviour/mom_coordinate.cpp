/*
 * Places a node's world matrix from something other than its own motion: another node, a part, the
 * camera or a screen conversion. MomCoordinate picks one binding at construction and Apply
 * dispatches on its kind; node, part and freeze bindings finish once done, while camera bindings
 * run again on each Apply. MomDimensionConvert has no finished state and converts on each call.
 * Both write the world matrix directly, report through output and flag, and share the helper that
 * moves rotation out of the world matrix.
 */
#include "effect/behaviour/mom_coordinate.h"

#include <cmath>

#include "effect/behaviour/mom_matrix_math.h"
#include "effect/behaviour/qmx_momentum_record.h"
#include "effect/core/qmx_camera.h"
#include "effect/core/qmx_env.h"
#include "effect/scene/qmx_quimbel.h"

namespace {

using namespace qmx::mom;

// O's axes := W's; W keeps only its translation.
void CoordinateStripRotation(QmxMatrix* world, QmxMatrix* output, int32_t* flag) {
    CopyAxes(output, *world);
    *flag = 1;
    // The axes and the translation must both be read before SetIdentity wipes them.
    const QmxVector t = Translation(*world);
    SetIdentity(world);
    SetTranslation(world, t);
}

}  // namespace

MomCoordinate::MomCoordinate(QmxQuimbel* node, const void* record, QmxEssence** essences, int32_t essenceCount)
    : QmxMomentum(node, record, essences, essenceCount) {
    SetTag(VoMakeTag("MCDS"));
    RecordAccess access(this, node);
    const MomCoordinateParams* params = nullptr;
    const MomBinding* bindings = nullptr;
    if (!access.BlockWithEntries(&params, &bindings, "binding table")) return;
    const int32_t number = node != nullptr ? node->GetSiblingNumber() : 0;
    const int32_t count = node != nullptr ? node->GetSiblingCount() : 1;
    // Siblings spread over the table by number, and those beyond its end share entry 0. With 4
    // siblings and 3 entries, numbers 0 to 2 take their own entry and number 3 takes entry 0.
    m_Index = count > 1 && number >= 0 && number < params->entryCount ? number : 0;
    // This catches an empty table, where even index 0 has no entry.
    if (m_Index >= params->entryCount) {
        access.Refuse("binding index", "is not below the binding count");
        return;
    }
    m_Binding = bindings[m_Index];
    if (m_Binding.kind == QMX_MOM_BIND_PART && m_Binding.partIndex < 0) {
        m_PartName = access.Name(m_Binding.partName, "part name");
    }
}

void MomCoordinate::Bind(QmxQuimbel* node, QmxMatrix* world, QmxMatrix* output, int32_t* flag) {
    QmxQuimbel* root = node->GetRoot();
    QmxQuimbel* found = root != nullptr ? root->FindByIdInTree(m_Binding.dataId) : nullptr;
    // Not there yet (or a node without data): the search repeats next frame.
    if (found == nullptr || node->GetRecord() == nullptr) return;
    // The parent is set even if the found node has no world matrix; in that case this node's own
    // matrix stays as it is.
    node->SetMatrixParent(found);
    const QmxMatrix* foundWorld = found->GetWorldMatrix();
    int32_t mode = 0;
    if (m_Binding.kind == QMX_MOM_BIND_PART) {
        bool part = false;
        if (m_Binding.partIndex >= 0) {
            // Here output receives the part's matrix, which is then combined with the found node's
            // world matrix below.
            found->GetPartWorldMatrix(output, nullptr, m_Binding.partIndex);
            part = true;
        } else if (m_PartName != nullptr && m_PartName[0] != '\0') {
            // Parts by name are asked for by the name's place in the effect data.
            found->GetPartMatrix(output, nullptr, static_cast<int32_t>(m_Binding.partName.offset));
            part = true;
        }
        if (part) {
            if (foundWorld != nullptr) {
                *world = *foundWorld;
                PreMultiply(world, *output);
            }
            *flag = 1;
            // Mode 2 marks a link to a part. A part binding with a negative index and no usable
            // name stays in mode 0 and takes the whole node's matrix.
            mode = 2;
        } else if (foundWorld != nullptr) {
            *world = *foundWorld;
        }
    } else if (foundWorld != nullptr) {
        *world = *foundWorld;
    }
    if (m_Binding.translationOnly == 1) CoordinateStripRotation(world, output, flag);
    // The link gets part details only for part bindings. A node binding with translationOnly 1 is
    // stripped above, yet links with mode 0, 0 and -1; part 5 with translationOnly 1 links with 2,
    // 1 and 5.
    const int32_t translationOnly = m_Binding.kind == QMX_MOM_BIND_PART ? m_Binding.translationOnly : 0;
    node->SetLinkMode(mode, translationOnly, m_Binding.kind == QMX_MOM_BIND_PART ? m_Binding.partIndex : -1);
    AddFlags(QMX_MOM_FLAG_FINISHED);
}

void MomCoordinate::FollowCamera(QmxQuimbel* node, QmxMatrix* output, int32_t* flag) {
    const QmxCameraRecord* camera = g_QmxEnv->GetCamera();
    if (camera == nullptr) return;
    QmxVector point{};
    if (m_Binding.kind == QMX_MOM_BIND_CAMERA_POSITION) {
        camera->GetPosition(&point);
    } else {
        camera->GetTarget(&point);
    }
    node->FreezeMatrix();
    // The world matrix is rebuilt from identity and the camera point, so the node's own rotation
    // and scale drop out.
    QmxMatrix placed;
    SetIdentity(&placed);
    SetTranslation(&placed, point);
    node->SetWorldMatrix(&placed);
    TranslateLocal(output, point);
    *flag = 1;
}

void MomCoordinate::Apply(QmxQuimbel* node, QmxMatrix* output, int32_t* flag) {
    // FollowCamera uses g_QmxEnv without a check of its own and relies on this one.
    if (IsFinished() || g_QmxEnv == nullptr) return;
    QmxMatrix* world = node->GetWorldMatrix();
    if (world == nullptr) return;
    switch (m_Binding.kind) {
        case QMX_MOM_BIND_NODE:
        case QMX_MOM_BIND_PART: Bind(node, world, output, flag); break;
        case QMX_MOM_BIND_CAMERA_POSITION:
        case QMX_MOM_BIND_CAMERA_TARGET: FollowCamera(node, output, flag); break;
        case QMX_MOM_BIND_FREEZE:
            node->FreezeMatrix();
            AddFlags(QMX_MOM_FLAG_FINISHED);
            break;
        default: break;
    }
}

MomDimensionConvert::MomDimensionConvert(QmxQuimbel* node, const void* record, QmxEssence** essences,
                                         int32_t essenceCount)
    : QmxMomentum(node, record, essences, essenceCount) {
    SetTag(VoMakeTag("MDCR"));
    RecordAccess access(this, node);
    m_Params = access.Block<MomDimensionConvertParams>("parameter block");
    if (m_Params == nullptr) AddFlags(QMX_FLAG_FAILED);
}

void MomDimensionConvert::Apply(QmxQuimbel* node, QmxMatrix* output, int32_t* flag) {
    QmxMatrix* world = node->GetWorldMatrix();
    if (world == nullptr || g_QmxEnv == nullptr) return;
    const QmxVector p = Translation(*world);
    QmxVector placed{};
    if (m_Params->direction == 0) {
        float sx = 0.0f, sy = 0.0f;
        g_QmxEnv->WorldToScreen(&p, 0.0f, &sx, &sy);
        // Screen positions get a fixed depth of -1.
        placed = {sx, sy, -1.0f, 0.0f};
    } else {
        const QmxCameraRecord* camera = g_QmxEnv->GetCamera();
        if (camera == nullptr) return;
        QmxVector q{};
        // The node's z is ignored here; depth comes from the distance parameter instead.
        const QmxVector screen{p.x, p.y, 0.0f, 0.0f};
        g_QmxEnv->ScreenToWorld(&q, &screen);
        QmxVector eye{};
        camera->GetPosition(&eye);
        const QmxVector toward = qmx::NormalizedUnlessZeroOrUnit(qmx::Sub(q, eye));
        // The node lands on the ray from the eye through the unprojected point. With the eye at
        // the origin, that point at (0, 0, 5) and a distance of 10, it is placed at (0, 0, 10).
        placed = qmx::AddScaled(eye, toward, m_Params->distance);
    }
    if ((m_Params->flags & 1u) != 0) CoordinateStripRotation(world, output, flag);
    SetTranslation(world, placed);
    // Output receives the displacement, not the position: moving from x 3 to x 10 gives 7. This is
    // why p is saved before the world matrix is overwritten.
    SetTranslation(output, qmx::Sub(placed, p));
    *flag = 1;
}
