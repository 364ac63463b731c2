/*
 * Plays clips from a list on one of a node's essences and places the node by an entry matrix.
 * Apply advances the frame by the speed variant, compares it with the entry's end, and then loops,
 * waits or calls StartEntry, which picks the next entry and resets the playback state. The frame
 * then goes to the target essence, the entry matrix onto the world and output matrices, and
 * StepBlend fades in the new clip. RebuildMatrix refreshes the entry matrix from a part's pose
 * when an entry changes or a forward loop wraps. Once the set is finished, only the matrix and the
 * blend are still served.
 */
#include "effect/behaviour/mom_motion_set.h"

#include <cmath>

#include "effect/behaviour/mom_matrix_math.h"
#include "effect/behaviour/qmx_momentum_record.h"
#include "effect/core/model/esc_motion.h"
#include "effect/core/qm_variant.h"
#include "effect/core/qmx_math.h"
#include "effect/core/qmx_random.h"
#include "effect/scene/qmx_quimbel.h"

namespace {

using namespace qmx::mom;

constexpr uint32_t kMotionTargetMotion = 0;
constexpr uint32_t kMotionTargetCamera = 1;
constexpr uint32_t kMotionTargetMorph = 2;
constexpr uint32_t kMotionTargetMaterial = 3;
constexpr int32_t kMotionOrderRandomEach = 1;
constexpr int32_t kMotionOrderRandomOnce = 2;
constexpr int32_t kMotionVariantCount = 5;

// Truncates after the coarser factor, so 90 degrees become 16380 units, where the shared
// conversion gives 16384.
int32_t MotionEntryAngle(float degrees) {
    return int32_t(degrees * MomMotionSet::kEntryDegreeFactor);
}

int32_t MotionMeasured(float radians) {
    return int32_t(radians * QMX_RADIANS_TO_ANGLE);
}

}  // namespace

MomMotionSet::MomMotionSet(QmxQuimbel* node, const void* record, QmxEssence** essences, int32_t essenceCount)
    : QmxMomentum(node, record, essences, essenceCount), m_Node(node) {
    SetTag(VoMakeTag("MMTS"));
    // Until the first RebuildMatrix the entry matrix is multiplied in as it stands, so it has to
    // start as one that changes nothing.
    SetIdentity(&m_EntryMatrix);
    RecordAccess access(this, node);
    m_Params = access.Block<MomMotionSetParams>("parameter block");
    if (m_Params == nullptr) {
        AddFlags(QMX_FLAG_FAILED);
        return;
    }
    if (m_Params->entryCount == 0) {
        access.Refuse("entry count", "is 0");
        return;
    }
    m_Entries = access.Array(m_Params->entries, m_Params->entryCount, "entry array");
    // The result is dropped: this pass only checks the command arrays that StartEntry later reads
    // through the entries. The refusal test comes first in each round, so a refused entry array is
    // not indexed.
    for (int32_t i = 0; i < m_Params->entryCount && !access.Refused(); ++i)
        access.Array(m_Entries[i].commands, m_Entries[i].commandCount, "entry commands");
    if (access.Refused()) return;
    m_Motion = static_cast<EscMotion*>(FindEssence(EscMotion::kTypeId));
    m_Camera = static_cast<EscCamera*>(FindEssence(EscCamera::kTypeId));
    m_Morph = static_cast<EscMotion*>(FindEssence(EscMorphMotion::kTypeId));
    m_MaterialMotion = static_cast<EscMotion*>(FindEssence(EscMaterialMotion::kTypeId));
    m_Variants = new QmVariant[kMotionVariantCount];
    if (m_Variants == nullptr) {
        AddFlags(QMX_FLAG_FAILED);
        return;
    }
    m_VariantCount = kMotionVariantCount;
    for (int32_t i = 0; i < kMotionVariantCount; ++i) m_Variants[i].SetInt(-1);
    m_Repeats = m_Params->repeats;
    m_PartIndex = m_Params->partIndex;
    // A blend length of 0 or below gives one frame at weight 0 (see StepBlend).
    m_BlendRate = m_Params->blendLength > 0 ? 1.0f / float(m_Params->blendLength) : 0.0f;
}

MomMotionSet::~MomMotionSet() {
    delete[] m_Variants;
    // m_Entry is null if nothing was started, and m_PartIndex keeps its -1 if the constructor
    // stopped early. Otherwise the node's world matrix receives the last entry's placement,
    // rebuilt from the part's present pose.
    if (IsFailed() || m_Entry == nullptr || m_PartIndex < 0) return;
    QmxMatrix* world = m_Node->GetWorldMatrix();
    if (world == nullptr) return;
    QmxMatrix fresh;
    SetIdentity(&fresh);
    RebuildMatrix(*m_Entry, &fresh);
    PreMultiply(world, fresh);
}

bool MomMotionSet::Overridden(int32_t variant) const {
    // Since -1 means "not set", a variant cannot ask for a random item or a random start frame by
    // passing -1; those come from the entry.
    return m_Variants[variant].GetFloat() != -1.0f;
}

int32_t MomMotionSet::ChooseRandom() const {
    const int32_t count = m_Params->entryCount;
    switch (m_Params->randomSource) {
        // The constructor refuses an entry count of 0, so the remainder is defined; a value of 7
        // with 3 entries picks entry 1.
        case 0: return QmxTableByte(QmxMomGetSeedA(m_Node)) % count;
        case 1: return QmxTableByte(QmxMomGetSeedB(m_Node)) % count;
        case 2: return QmxRandInt(uint32_t(count - 1));
        default: return m_Index;
    }
}

float MomMotionSet::FrameCount() const {
    switch (m_Params->target) {
        // A missing essence gives length 0. An entry that relies on the clip's edge then ends at
        // frame 0 instead of running on.
        case kMotionTargetMotion: return m_Motion != nullptr ? m_Motion->GetEndFrame() : 0.0f;
        case kMotionTargetCamera: return m_Camera != nullptr ? m_Camera->GetEndFrame() : 0.0f;
        case kMotionTargetMorph: return m_Morph != nullptr ? m_Morph->GetEndFrame() : 0.0f;
        case kMotionTargetMaterial: return m_MaterialMotion != nullptr ? m_MaterialMotion->GetEndFrame() : 0.0f;
        default: return 0.0f;
    }
}

void MomMotionSet::SetTargetFrame(float frame) {
    switch (m_Params->target) {
        case kMotionTargetMotion: if (m_Motion != nullptr) m_Motion->SetFrame(frame); break;
        case kMotionTargetCamera: if (m_Camera != nullptr) m_Camera->SetFrame(frame); break;
        case kMotionTargetMorph: if (m_Morph != nullptr) m_Morph->SetFrame(frame); break;
        case kMotionTargetMaterial: if (m_MaterialMotion != nullptr) m_MaterialMotion->SetFrame(frame); break;
        default: break;
    }
}

void MomMotionSet::StartEntry() {
    const MomMotionEntry* old = m_Entry;
    // The old entry's commands run before the next one is chosen, so they also run when the set
    // finishes below. m_Started guards the first call, where old is null.
    if (m_Started && old->runCommands != 0) {
        auto* commands = const_cast<QmxNodeCommand*>(old->commands.get());
        for (int32_t i = 0; i < old->commandCount; ++i) QmxQuimbel::ExecuteCommand(m_Node, &commands[i], -1);
    }
    const int32_t order = m_Params->order;
    // Order 1 draws at every start and order 2 only at the first. The other orders begin at index
    // 0 and step on, and wrapping uses up a repeat: 2 repeats play the list three times, a
    // negative count plays it without end.
    if (order == kMotionOrderRandomEach || (order == kMotionOrderRandomOnce && !m_Started)) {
        m_Index = ChooseRandom();
    } else if (order != kMotionOrderRandomOnce && m_Started) {
        if (m_Index == m_Params->entryCount - 1) {
            if (m_Repeats == 0) {
                AddFlags(QMX_MOM_FLAG_FINISHED);
                if (m_Motion != nullptr) m_Motion->AddFlags(QMX_MOM_FLAG_FINISHED);
                if (m_Camera != nullptr) m_Camera->AddFlags(QMX_MOM_FLAG_FINISHED);
                if (m_Morph != nullptr) m_Morph->AddFlags(QMX_MOM_FLAG_FINISHED);
                return;
            }
            if (m_Repeats > 0) --m_Repeats;
            m_Index = 0;
        } else {
            ++m_Index;
        }
    }
    // Must come before the new clip is selected: the matrix is taken from the part while the old
    // clip is still in place.
    if (m_Params->partIndex >= 0 && m_Started) RebuildMatrix(*old, &m_EntryMatrix);
    // The blend starts from the entry being left, so its key is saved before m_Entry moves on. The
    // first entry blends from the member's initial key.
    if (old != nullptr) m_BlendKey = old->blendKey;
    m_Entry = &m_Entries[m_Index];
    const MomMotionEntry& e = *m_Entry;

    int32_t item = Overridden(0) ? m_Variants[0].GetInt() : e.item;
    const int32_t second = Overridden(1) ? m_Variants[1].GetInt() : e.second;
    switch (m_Params->target) {
        case kMotionTargetMotion:
            if (m_Motion == nullptr) break;
            // An empty essence falls back to item 0, because the count minus 1 would not be a
            // valid upper bound.
            if (item == -1) item = m_Motion->GetItemCount() != 0 ? QmxRandInt(m_Motion->GetItemCount() - 1) : 0;
            m_Motion->Select(item, second);
            break;
        case kMotionTargetCamera:
            if (m_Camera == nullptr) break;
            if (item == -1) item = m_Camera->GetItemCount() != 0 ? QmxRandInt(m_Camera->GetItemCount() - 1) : 0;
            m_Camera->SelectItem(uint32_t(item), 0);
            break;
        case kMotionTargetMorph:
            if (m_Morph == nullptr) break;
            if (item == -1) item = m_Morph->GetItemCount() != 0 ? QmxRandInt(m_Morph->GetItemCount() - 1) : 0;
            m_Morph->Select(item, -1);
            break;
        default: break;
    }
    // Apply reads the speed from this variant, so a change made from outside lasts until the next
    // entry starts.
    m_Variants[2].SetFloat(e.speed);

    // Asked for after the selection, so that it is the end frame of the new item.
    const float length = FrameCount();
    const float start = Overridden(3) ? m_Variants[3].GetFloat() : e.start;
    const float end = Overridden(4) ? m_Variants[4].GetFloat() : e.end;
    if (e.speed >= 0.0f) {
        m_Frame = start == -1.0f ? QmxRandFloat(length) : start;
        if (m_Frame < 0.0f) m_Frame = 0.0f;
        // The first pass may be shorter than the later ones. With length 60, start 20, an open end
        // and loopFromEdge set, it runs from 20 to 60 and the following passes from 0 to 60.
        m_LoopStart = e.loopFromEdge != 0 ? 0.0f : m_Frame;
        m_End = end < 0.0f ? length : end;
    } else {
        m_Frame = start < 0.0f ? length : start;
        m_LoopStart = e.loopFromEdge != 0 ? length : m_Frame;
        m_End = end < 0.0f ? 0.0f : end;
    }
    m_Loops = e.loops;
    m_LoopWait = e.loopWait;
    m_EndWait = e.endWait;
    m_Elapsed = 0.0f;
    m_BlendActive = m_Params->blend != 0;
    m_BlendWeight = 0.0f;
    if (e.skipWholeLoops != 0) {
        // No elapsed time is skipped: the count of whole loops to skip is 0 for every loop start.
        const int32_t skipped = 0;
        if (skipped > m_Loops) {
            m_Loops = 0;
            m_Frame = float(skipped);
        } else {
            m_Loops -= skipped;
        }
    }
}

void MomMotionSet::RebuildMatrix(const MomMotionEntry& entry, QmxMatrix* m) const {
    // The matrix goes in as well as out: StartEntry and Apply pass the running m_EntryMatrix, the
    // destructor an identity.
    m_Node->GetPartWorldMatrix(m, m, m_Params->partIndex);
    if (entry.positionMode == 0 && entry.rotationMode == 0) return;
    // Row 2 is the part's z axis, read before the turns below change it. An axis of (1, 0, 0)
    // measures as yaw 90 and pitch 0 degrees, (0, 1, 0) as yaw 0 and pitch -90.
    const float zx = m->m[2][0], zy = m->m[2][1], zz = m->m[2][2];
    const int32_t yaw = MotionMeasured(std::atan2(zx, zz));
    const int32_t pitch = MotionMeasured(-std::atan2(zy, std::sqrt(zx * zx + zz * zz)));
    int32_t roll = 0, turn = 0, tilt = 0;
    switch (entry.rotationMode) {
        case 1: turn = yaw, tilt = MotionEntryAngle(entry.pitch); break;
        case 2: turn = MotionEntryAngle(entry.yaw), tilt = pitch; break;
        case 3: roll = MotionEntryAngle(entry.roll), turn = yaw, tilt = pitch; break;
        case 4: turn = MotionEntryAngle(entry.yaw), tilt = MotionEntryAngle(entry.pitch); break;
        case 5: roll = MotionEntryAngle(entry.roll), turn = yaw, tilt = MotionEntryAngle(entry.pitch); break;
        case 6: roll = MotionEntryAngle(entry.roll), turn = MotionEntryAngle(entry.yaw), tilt = pitch; break;
        default: break;
    }
    RotateZ(m, roll);
    RotateY(m, turn);
    RotateX(m, tilt);
    static constexpr uint8_t kAxes[7] = {7, 1, 2, 4, 3, 5, 6};  // bit 0 x, bit 1 y, bit 2 z
    if (entry.positionMode > 6) return;
    // Chosen coordinates are replaced and the others stay the part's own: mode 4 has mask 3, so
    // position (1, 2, 3) on a part at (10, 20, 30) gives (1, 2, 30). Mode 0 gets here only with a
    // rotation mode set and replaces all three.
    const uint8_t axes = kAxes[entry.positionMode];
    for (int32_t i = 0; i < 3; ++i) {
        if ((axes & (1u << i)) != 0) m->m[3][i] = entry.position[i];
    }
}

void MomMotionSet::ApplyEntryMatrix(QmxMatrix* output) const {
    QmxMatrix* world = m_Node->GetWorldMatrix();
    if (world != nullptr) PreMultiply(world, m_EntryMatrix);
    PreMultiply(output, m_EntryMatrix);
}

void MomMotionSet::StepBlend(float step) {
    if (!m_BlendActive || m_Motion == nullptr) return;
    m_Motion->SetBlendOn(1);
    m_Motion->SetBlendSource(m_BlendKey);
    // The weight is handed over before it grows. With length 4 and step 1 the calls pass 0, 0.25,
    // 0.5, 0.75 and 1, and the fifth one switches blending off.
    m_Motion->SetBlendWeight(m_BlendWeight);
    m_BlendWeight += m_BlendRate * step;
    if (m_BlendWeight > 1.0f || m_BlendRate == 0.0f) {
        m_Motion->SetBlendOn(0);
        m_BlendActive = false;
    }
}

void MomMotionSet::Apply(QmxQuimbel* node, QmxMatrix* output, int32_t* flag) {
    const float step = node->GetTimeScale();
    if (!m_Started) {
        // m_Started is set after the call because StartEntry takes it to mean that an old entry
        // exists. The first frame is shown without being advanced.
        StartEntry();
        m_Started = true;
    } else if (IsFinished()) {
        ApplyEntryMatrix(output);
        StepBlend(step);
        *flag = 1;
        return;
    } else {
        m_Frame += m_Variants[2].GetFloat() * step;
    }
    const bool forward = m_Variants[2].GetFloat() >= 0.0f;
    const bool past = forward ? m_Frame > m_End : m_End > m_Frame;
    if (m_Loops != 0) {
        if (past) {
            // Holds the end frame while the wait runs down; the wrap follows on a later frame,
            // once the advance has passed m_End again.
            if (m_LoopWait > 0.0f) {
                m_Frame = m_End;
                m_LoopWait -= step;
            } else {
                if (forward && m_Params->partIndex >= 0) RebuildMatrix(*m_Entry, &m_EntryMatrix);
                // Going back by the span keeps the overshoot: in a loop from 0 to 10, frame 12
                // becomes 2 rather than 0.
                const float span = std::fabs(m_End - m_LoopStart);
                m_Frame += forward ? -span : span;
                if (m_Loops > 0) --m_Loops;
                m_LoopWait = m_Entry->loopWait;
            }
        }
    } else if (past || (forward && m_LoopStart == m_End)) {
        // An entry whose loop start equals its end also gets here, since at speed 0 its frame
        // would not pass the end. Order 2 stays on this frame for good; the others start the next
        // entry, whose first frame is already shown below.
        m_Frame = m_End;
        if (m_EndWait > 0.0f) m_EndWait -= step;
        else if (m_Params->order != kMotionOrderRandomOnce) StartEntry();
    }
    SetTargetFrame(m_Frame);
    ApplyEntryMatrix(output);
    m_Elapsed += step;
    StepBlend(step);
    *flag = 1;
}
