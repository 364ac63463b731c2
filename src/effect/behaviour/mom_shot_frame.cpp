/*
 * Animates fields of loaded items from key tracks and applies an optional work record to a matrix
 * and a material colour. Construction binds each track to a checked field and saves its value; the
 * first Apply selects handlers and resolves events and transition links, and each Apply then steps
 * the tracks before the work record is read. m_Tracks must keep its size after construction,
 * because the tracks' next pointers and m_Set.links point into it. The loaded data has to outlive
 * the instance, since the destructor writes the saved values back.
 */
#include "effect/behaviour/mom_shot_frame.h"

#include "effect/behaviour/mom_matrix_math.h"
#include "effect/behaviour/qmx_momentum_record.h"
#include "effect/core/essence/esc_cell.h"
#include "effect/core/essence/esc_material.h"
#include "effect/core/essence/esc_matrix.h"
#include "effect/core/essence/qmx_ref_id.h"
#include "effect/core/qmx_item_value.h"
#include "effect/core/qmx_node_record.h"
#include "effect/scene/qmx_quimbel.h"

namespace {

constexpr uint32_t kShotFrameTransitionType = 1015;
constexpr uint32_t kShotFrameTransitionKind = 11;
constexpr int32_t kShotFrameLinkedRow = 9;
constexpr int32_t kShotFrameLinkedAction = 2;

bool ShotFrameSameRef(const QmxItemRef& a, const QmxItemRef& b) {
    return a.id == b.id && a.index == b.index;
}

bool ShotFrameIsParameterKind(uint32_t id) {
    const uint32_t kind = QmxRefKindOf(id);
    return kind >= 8 && kind <= 10;
}

}  // namespace

MomShotFrame::MomShotFrame(QmxQuimbel* node, const void* record, QmxEssence** essences, int32_t essenceCount)
    : QmxMomentum(node, record, essences, essenceCount), m_Node(node) {
    SetTag(VoMakeTag("MSFR"));
    qmx::mom::RecordAccess access(this, node);
    m_ShotFrame = access.Block<QmxShotFrameRecord>("shot frame record");
    const int32_t hint = GetEssenceHint();
    if (node != nullptr) m_Frames = static_cast<EscShotFrame*>(node->FindEssence(EscShotFrame::kTypeId, hint));
    // The work and material essences are optional, but without the record, the node or a frame
    // essence with lists the instance is marked failed and Apply does nothing. m_Tracks is still
    // empty then, so the destructor has nothing to restore.
    if (m_ShotFrame == nullptr || node == nullptr || m_Frames == nullptr || !m_Frames->HasLists()) {
        AddFlags(QMX_FLAG_FAILED);
        return;
    }
    const QmxKeyTrackRecord* records = access.Array(m_ShotFrame->tracks, m_ShotFrame->trackCount, "track array");
    if (access.Refused()) return;
    // Has to be set before the BindTrack calls below, which check every address against this
    // control.
    m_Set.control = node->GetDataControl();

    m_Work = static_cast<EscQdtWork*>(node->FindEssence(EscQdtWork::kTypeId, hint));
    if (m_Work != nullptr) {
        m_Work->m_Material = static_cast<EscMaterial*>(node->FindEssence(EscMaterial::kTypeId, hint));
        auto* matrix = static_cast<EscMatrix*>(node->FindEssence(EscMatrix::kTypeId, hint));
        // The matrix address is taken once here and stored in the work essence; ApplyWork falls
        // back to the node's world matrix when it is null.
        m_Work->m_Matrix = matrix != nullptr ? matrix->GetMatrix() : nullptr;
    }

    // Sized in one go before any element address is taken; growing the vector inside the loop
    // would leave earlier next pointers dangling.
    m_Tracks.resize(static_cast<size_t>(m_ShotFrame->trackCount));
    for (size_t i = 0; i < m_Tracks.size(); ++i) {
        m_Tracks[i].record = &records[i];
        m_Tracks[i].next = i + 1 < m_Tracks.size() ? &m_Tracks[i + 1] : nullptr;
        BindTrack(&m_Tracks[i]);
    }
}

MomShotFrame::~MomShotFrame() {
    for (const QmxKeyTrack& track : m_Tracks) {
        // Two tracks on the same field both saved it during construction, before any handler ran,
        // so the order of restoring does not matter.
        if (track.target != nullptr) *track.target = track.saved;
    }
}

const QmxKeyTrack* MomShotFrame::GetTrack(int32_t i) const {
    return i >= 0 && i < GetTrackCount() ? &m_Tracks[static_cast<size_t>(i)] : nullptr;
}

// A track stays unbound (no target, never stepped) unless its parameter record, its keys, its
// target item, the target field and any state attached to the item all lie inside the data.
void MomShotFrame::BindTrack(QmxKeyTrack* track) {
    // The fields are reset first so that each early return below leaves target null, which Prepare
    // and the destructor both test.
    QmxKeyTrackInit(track);
    track->saved = 0;
    track->firstTime = 0;
    track->lastTime = 0;
    track->targetItem = nullptr;
    const QmxKeyTrackRecord* record = track->record;
    const QmxMomReference* header = GetReference();

    if (!ShotFrameIsParameterKind(record->parameters.id)) return;
    auto* parameters =
        static_cast<const QmxKeyParamRecord*>(QmxResolveItemReference(&record->parameters, m_Node, header));
    if (!QmxHoldsItemData(m_Set.control, parameters, sizeof(QmxKeyParamRecord))) return;
    const int32_t layout = QmxKeyLayoutOf(parameters);
    if (layout < 0 || parameters->keyCount <= 0 || !parameters->keys) return;
    // The product is formed in 64 bits because a large key count could wrap in 32 and pass as a
    // small block: 200 million keys of 24 bytes need 4,800,000,000 bytes.
    if (!QmxHoldsItemData(m_Set.control, parameters->keys.get(),
                          uint64_t(parameters->keyCount) * QmxKeyStride(layout)))
        return;
    track->parameters = parameters;

    void* item = QmxResolveItemReference(&record->target, m_Node, header);
    if (item == nullptr) return;
    // An element that calls itself a cell unit must be one in size before its state word is read.
    if (QmxAsCellUnitElement(item) != nullptr && !QmxHoldsItemData(m_Set.control, item, sizeof(EscCellUnitElementHead)))
        return;
    void* state = QmxItemGetAttachedState(item);
    if (state != nullptr && !QmxHoldsItemData(m_Set.control, state, sizeof(QmxAttachedState))) return;
    track->targetItem = item;

    auto* field = static_cast<uint32_t*>(QmxItemFieldAddress(item, static_cast<int32_t>(parameters->fieldIndex)));
    if (!QmxHoldsItemData(m_Set.control, field, sizeof(uint32_t))) return;
    track->target = field;
    // The raw 32-bit word is kept whatever the value kind, so a float field gets exactly the same
    // bits back.
    track->saved = *field;
    track->floatStep = qmx::key::IsFloatKind(record->valueKind);
    QmxKeyTrackSetRange(track);
}

void MomShotFrame::Prepare() {
    const QmxMomReference* header = GetReference();
    for (QmxKeyTrack& track : m_Tracks) {
        // A track that failed halfway through binding may have parameters but no target, so all
        // three pointers are needed before a handler is selected.
        if (track.parameters == nullptr || track.targetItem == nullptr || track.target == nullptr) continue;
        track.handler = QmxKeyTrackSelectHandler(&track);
        track.interpolator = QmxKeyGetInterpolator(track.record->valueKind, track.parameters->mode);
        if ((track.parameters->flags & QMX_KEY_PARAM_EVENTS) == 0) continue;
        const QmxKeyParamRecord* p = track.parameters;
        // One slot per key, so that the index of a key is also the index of its event item; a
        // reference that does not resolve leaves null in its slot.
        track.events.assign(static_cast<size_t>(p->keyCount), nullptr);
        for (int32_t k = 0; k < p->keyCount; ++k) {
            const QmxKeyRecord* key = QmxKeyTrackGetKey(p->keys.get(), k, p);
            track.events[static_cast<size_t>(k)] = QmxResolveItemReference(&key->event, m_Node, header);
        }
    }
    m_Prepared = true;
    LinkTransitions();
}

QmxKeyTrack* MomShotFrame::FindTrack(const QmxItemRef& target, const QmxItemRef& parameters) {
    // Both id and index of both references must match. With duplicates the earliest track in
    // record order wins, and null means that no link is made.
    for (QmxKeyTrack& track : m_Tracks) {
        if (ShotFrameSameRef(track.record->target, target) && ShotFrameSameRef(track.record->parameters, parameters))
            return &track;
    }
    return nullptr;
}

// Rows of condition kind 9 and actions of type 2 name a track by its two references; each is
// linked to the first track of this instance that carries both.
void MomShotFrame::LinkTransitions() {
    // Each link pairs the address of a row or action in the loaded data with its track, so those
    // records must stay where they are. A row of kind 9 with two actions of type 2 can yield three
    // links.
    m_Set.links.clear();
    QmxEssence* transitions = m_Node->FindEssence(kShotFrameTransitionType, GetEssenceHint());
    if (transitions == nullptr) return;
    const uint32_t count = transitions->GetItemCount();
    for (uint32_t i = 0; i < count; ++i) {
        auto* item = static_cast<const QmxTransitionItem*>(
            transitions->GetElement(kShotFrameTransitionKind << QMX_REF_KIND_SHIFT, i));
        if (item == nullptr || item->rowCount <= 0 || !item->rows) continue;
        const QmxConditionRow* rows = item->rows.get();
        if (!QmxHoldsItemData(m_Set.control, rows, uint64_t(item->rowCount) * sizeof(QmxConditionRow))) continue;
        for (int32_t r = 0; r < item->rowCount; ++r) {
            const QmxConditionRow& row = rows[r];
            if (row.kind == kShotFrameLinkedRow) {
                if (QmxKeyTrack* track = FindTrack(row.item, row.parameters)) m_Set.links.push_back({&row, track});
            }
            if (row.actionCount <= 0 || !row.actions) continue;
            const QmxTransitionAction* actions = row.actions.get();
            if (!QmxHoldsItemData(m_Set.control, actions, uint64_t(row.actionCount) * sizeof(QmxTransitionAction)))
                continue;
            for (int32_t a = 0; a < row.actionCount; ++a) {
                if (actions[a].type != kShotFrameLinkedAction) continue;
                if (QmxKeyTrack* track = FindTrack(actions[a].item, actions[a].parameters))
                    m_Set.links.push_back({&actions[a], track});
            }
        }
    }
}

void MomShotFrame::Apply(QmxQuimbel* node, QmxMatrix* matrix, int32_t* flag) {
    if (IsFailed()) return;
    if (!m_Prepared) Prepare();
    // The context carries m_Set by address, so handlers work on the instance's own set and can see
    // the links and frame step held there.
    QmxKeyFrameContext context{node, GetReference(), nullptr, m_ShotFrame, &m_Set, 0};
    for (QmxKeyTrack& track : m_Tracks) {
        if (track.handler != QmxKeyHandler::None) QmxKeyTrackRunHandler(&track, &context);
    }
    // Runs after all handlers so that tracks animating the work record take effect in the same
    // frame, and before the end-of-frame step of the tracks flagged as holding.
    ApplyWork(node, matrix, flag);
    for (QmxKeyTrack& track : m_Tracks) {
        if ((track.flags & QMX_TRACK_HOLD) != 0) QmxKeyTrackEndFrame(&track);
    }
    // Integer and float step go back to 1 together, so a different step lasts for one Apply only.
    m_Set.frameStepF32 = 1.0f;
    m_Set.frameStep = 1;
}

void MomShotFrame::ApplyWork(QmxQuimbel* node, QmxMatrix* matrix, int32_t* flag) {
    // Without a matrix the whole work record is skipped, the colour included.
    if (m_Work == nullptr || node == nullptr || matrix == nullptr) return;
    auto* work = static_cast<const QmxWorkRecord*>(m_Work->GetElement(13u << QMX_REF_KIND_SHIFT, 0));
    if (work == nullptr) return;
    auto* target = m_Work->m_Matrix != nullptr ? reinterpret_cast<QmxMatrix*>(m_Work->m_Matrix) : node->GetWorldMatrix();
    QmxMatrix& m = *matrix;
    // Moves along the matrix's own axes, so it must come before rotation and scale change rows 0
    // to 2. If row 0 is (2, 0, 0), an x translation of 3 adds 6 to the x position.
    for (int c = 0; c < 3; ++c)
        m.m[3][c] += work->translation[0] * m.m[0][c] + work->translation[1] * m.m[1][c] + work->translation[2] * m.m[2][c];
    m.m[3][3] = 1.0f;
    qmx::mom::PreMultiplyEuler(&m, {work->rotation[0], work->rotation[1], work->rotation[2], 0.0f});
    qmx::mom::PreMultiplyScale(&m, {work->scale[0], work->scale[1], work->scale[2], 1.0f});
    // The caller's matrix has already been changed in place at this point, so it carries the work
    // transform, and the flag is set, even when there is no target.
    if (target != nullptr) qmx::mom::PreMultiply(target, m);
    if (flag != nullptr) *flag = 1;
    if (m_Work->m_Material != nullptr) {
        m_Work->m_Material->SetColor(work->color);
        node->SetTranslucentWord(0);
    }
}
