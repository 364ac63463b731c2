// The entity's twelve motion slots: base slots with their cross-fade, layer and overlay slots on
// top, advanced each frame and blended into one pose.
#include <algorithm>
#include <cstring>
#include <memory>

#include "app/frame_timer.h"
#include "game/game_mgr_services.h"
#include "scene/entity/entity_obj.h"
#include "scenegfx/math/ka_matrix.h"
#include "scenegfx/model/ka_model.h"
#include "scenegfx/model/ka_object3d.h"
#include "scenegfx/model/ka_pose.h"
#include "scenegfx/system/ka_system.h"
#include "xw/instance/xw_node_pose.h"
#include "xw/math/xw_quat.h"
#include "xw/motion/xw_motion_data.h"

namespace {

// Node motions pose a model; a camera or light motion leaves every node as it was.
bool HasNodeChannels(const XwMotion* motion) {
    return motion != nullptr && (motion->m_Word & XW_MOTION_NODE) != 0;
}

}  // namespace

// The slot begins on the motion's own start frame, which need not be 0; an empty slot begins at 0.
MotionSlot::MotionSlot(KaMotion* slotMotion, int32_t slotMode)
    : motion(slotMotion),
      frame(slotMotion != nullptr ? slotMotion->GetStartFrame() : 0.0f),
      timeSource(SpeederGS::Instance()),
      mode(slotMode) {}

float MotionSlot::StartFrame() const {
    return motion != nullptr ? motion->GetStartFrame() : 0.0f;
}

float MotionSlot::EndFrame() const {
    return motion != nullptr ? motion->GetEndFrame() : 0.0f;
}

// A looping or empty slot never finishes, and speed 0 counts as forward. A backward slot still
// standing on its start frame is finished at once, so its frame has to be set towards the end
// before it can play.
bool MotionSlot::IsFinished() const {
    if (motion == nullptr || loop != 0) return false;
    return speed >= 0.0f ? frame >= EndFrame() : frame <= StartFrame();
}

// A slot without a time source falls back to the SpeederGS instance, so clearing the source does
// not stop the motion.
float MotionSlot::Step() const {
    const Speeder* source = timeSource != nullptr ? timeSource : SpeederGS::Instance();
    return source->Scale(speed);
}

float GetMotionLength(const KaMotion* motion) {
    return motion != nullptr ? motion->GetEndFrame() - motion->GetStartFrame() : 0.0f;
}

// The old motion moves to slots 2 and 3 and the new one takes slot 0 with fresh settings, so
// speed, weight or filters are set after this call. SetBlendFrames also comes after it: with
// length 10 and elapsed 0, StartCrossFade would see 5 > 0 and return without copying the old
// motion.
void EntityObj::PlayMotion(KaMotion* motion) {
    const MotionSlot& current = m_Base[0];
    float carry = 0.0f;
    // The overshoot of a finished motion carries into the next, so a chain keeps its timing:
    // ending at 30 with the frame at 30.5, the new motion begins 0.5 past its start. It is read
    // first because current refers to slot 0, which is about to be overwritten.
    if (current.motion != nullptr && current.loop == 0 && current.speed >= 0.0f && current.frame >= current.EndFrame())
        carry = current.frame - current.EndFrame();
    StartCrossFade(0);
    // StartCrossFade may return early without clearing slot 1, and the old partner would then
    // blend with the new motion.
    m_Base[1].motion = nullptr;
    m_Base[0] = MotionSlot();
    m_Base[0].motion = motion;
    NoteSlotInUse(0);
    m_Base[0].frame = (motion != nullptr ? motion->GetStartFrame() : 0.0f) + carry;
    m_Base[0].timeSource = SpeederGS::Instance();
}

void EntityObj::PlayMotionLoop(KaMotion* motion) {
    PlayMotion(motion);
    m_Base[0].loop = 1;
}

void EntityObj::StartCrossFade(int32_t freeze) {
    // A cross-fade less than half done is not restarted.
    if (m_CrossFadeLength != 0.0f && m_CrossFadeLength * 0.5f > m_CrossFadeElapsed) return;
    m_Base[2] = m_Base[0];
    m_Base[3] = m_Base[1];
    // The copies need in-use bits too: bits 0 and 1 are repeated at 2 and 3, so 0b0001 becomes
    // 0b0101.
    m_SlotsInUse = uint16_t(m_SlotsInUse | ((m_SlotsInUse & 0x3u) << 2));
    // Frozen outgoing slots hold the frame they were on while they fade.
    if (freeze != 0) m_Base[2].speed = m_Base[3].speed = 0.0f;
    for (int32_t i = 0; i < 2; ++i) {
        m_Base[i].motion = nullptr;
        m_Base[i].allChannelsFilter = nullptr;
    }
}

// Restarts the fade from 0. A length of 0 means no fade: slots 0 and 1 get the full share at once
// and slots 2 and 3 none.
void EntityObj::SetBlendFrames(float frames) {
    m_CrossFadeElapsed = 0.0f;
    m_CrossFadeLength = frames;
}

// The frame is left where it was, so a new motion normally needs SetSlotFrame as well. The
// all-channels filter is dropped, so SetSlotFilter has to follow this call.
void EntityObj::SetSlotMotion(int32_t slot, KaMotion* motion) {
    if (!ValidSlot(slot)) return;
    m_Base[slot].motion = motion;
    NoteSlotInUse(slot);
    m_Base[slot].allChannelsFilter = nullptr;
}

void EntityObj::SetSlotFrame(int32_t slot, float frame) {
    if (ValidSlot(slot)) m_Base[slot].frame = frame;
}

void EntityObj::SetSlotSpeed(int32_t slot, float speed) {
    if (ValidSlot(slot)) m_Base[slot].speed = speed;
}

void EntityObj::SetSlotSpeeder(int32_t slot, Speeder* speeder) {
    if (ValidSlot(slot)) m_Base[slot].timeSource = speeder;
}

void EntityObj::SetSlotLoop(int32_t slot, int32_t loop) {
    if (ValidSlot(slot)) m_Base[slot].loop = loop;
}

// Weights are relative: BlendMotions divides by the sum, so a lone slot of weight 0.2 still poses
// the model fully. A weight of 0 or less leaves the slot out.
void EntityObj::SetSlotWeight(int32_t slot, float weight) {
    if (ValidSlot(slot)) m_Base[slot].weight = weight;
}

void EntityObj::SetSlotFilter(int32_t slot, MotionSlotFilter filter) {
    if (ValidSlot(slot)) m_Base[slot].allChannelsFilter = filter;
}

bool EntityObj::IsSlotFinished(int32_t slot) const {
    return ValidSlot(slot) && m_Base[slot].IsFinished();
}

bool EntityObj::IsLayerFinished(int32_t slot) const {
    return ValidSlot(slot) && m_Layer[slot].IsFinished();
}

float EntityObj::GetMotionLastFrame() const {
    return m_Base[0].EndFrame();
}

// Ending the fade as well matters: a motion set straight into slot 0 afterwards would otherwise
// get just a part of the share. Speeds, weights and filters stay in the slots.
void EntityObj::StopAllMotions() {
    for (int32_t i = 0; i < kSlotCount; ++i) {
        m_Base[i].motion = nullptr;
        m_Overlay[i].motion = nullptr;
        m_Layer[i].motion = nullptr;
    }
    m_CrossFadeElapsed = 0.0f;
    m_CrossFadeLength = 0.0f;
}

// The record is taken whole, its frame included, so playback continues from the frame the caller
// put in it.
void EntityObj::SetLayerSlot(int32_t index, const MotionSlot& record) {
    if (!ValidSlot(index)) return;
    m_Layer[index] = record;
    NoteSlotInUse(kLayerSlotBit + index);
}

void EntityObj::StopLayerMotion(int32_t index) {
    if (ValidSlot(index)) m_Layer[index].motion = nullptr;
}

void EntityObj::PlayOverlayMotion(const MotionSlot& record) {
    for (MotionSlot& slot : m_Overlay) {
        if (slot.motion == nullptr) {
            slot = record;
            NoteSlotInUse(kOverlaySlotBit + int32_t(&slot - m_Overlay));
            return;
        }
    }
    // All busy: replace the one nearest the end of its motion plus fade-out; ties keep the lower
    // slot, and slot 0 is used when none has progressed.
    int32_t chosen = 0;
    float best = 0.0f;
    for (int32_t i = 0; i < kSlotCount; ++i) {
        const MotionSlot& slot = m_Overlay[i];
        // The fade-out counts as part of the span: a motion of 0 to 20 with fadeOut 10 at frame 15
        // has progress 15 / 30 = 0.5. The division is skipped for a zero span, which counts as no
        // progress.
        const float span = slot.EndFrame() + slot.fadeOut - slot.StartFrame();
        const float progress = span != 0.0f ? (slot.frame - slot.StartFrame()) / span : 0.0f;
        if (progress > best) {
            best = progress;
            chosen = i;
        }
    }
    m_Overlay[chosen] = record;
    NoteSlotInUse(kOverlaySlotBit + chosen);
}

void EntityObj::StopOverlayMotions() {
    for (MotionSlot& slot : m_Overlay) slot.motion = nullptr;
}

void EntityObj::GetMotionNodeMatrix(KaMatrix* out, KaMotion* motion, float frame, int32_t node) const {
    if (out == nullptr) return;
    // Set first so that the caller gets a usable matrix even without a motion or a model.
    KaMatrixIdentity(out);
    if (motion != nullptr && CurrentModel() != nullptr) motion->CalcNodeMatrix(out, CurrentModel(), frame, node);
}

// Uses the first base slot that has a motion, and gives zero when there is none. The result
// follows the slot's speed, and the game speed too unless the slot runs on the SpeederNOGS
// instance; a slot without a source counts as game-speed time, as in Step.
void EntityObj::GetMotionNodeVelocity(KaVector* out, int32_t node) const {
    if (out == nullptr) return;
    const MotionSlot* slot = nullptr;
    for (const MotionSlot& s : m_Base) {
        if (s.motion != nullptr) {
            slot = &s;
            break;
        }
    }
    if (slot == nullptr) {
        *out = KaVector{0.0f, 0.0f, 0.0f, 1.0f};
        return;
    }
    CalcMotionNodeVelocity(out, slot->motion, slot->frame, node);
    float scale = slot->speed;
    if (slot->timeSource != SpeederNOGS::GetInstance()) scale *= GmMgr_GetGameSpeed();
    out->x *= scale;
    out->y *= scale;
    out->z *= scale;
}

void EntityObj::CalcMotionNodeVelocity(KaVector* out, KaMotion* motion, float /*frame*/, int32_t node) const {
    if (out == nullptr) return;
    // Sampled around base slot 0's frame, one frame apart.
    const float f = m_Base[0].frame;
    const float start = motion != nullptr ? motion->GetStartFrame() : 0.0f;
    // Steps back one frame only where that stays inside the motion. With start 0, frame 10 samples
    // 9 and 10, while frame 0.5 samples 0.5 and 1.5.
    const float f0 = f <= start + 1.0f ? f : f - 1.0f;
    KaMatrix m0;
    KaMatrix m1;
    GetMotionNodeMatrix(&m0, motion, f0, node);
    GetMotionNodeMatrix(&m1, motion, f0 + 1.0f, node);
    *out = KaVector{(m1.m[12] - m0.m[12]) * 60.0f, (m1.m[13] - m0.m[13]) * 60.0f, (m1.m[14] - m0.m[14]) * 60.0f, 1.0f};
}

// Moves the clocks only; BlendMotions poses from them afterwards. The slot kinds end differently:
// a finished base slot stays put and holds its pose, an overlay empties itself after its fade-out,
// and a layer runs on until it is stopped.
void EntityObj::AdvanceMotions() {
    for (int32_t i = 0; i < kSlotCount; ++i) {
        MotionSlot& slot = m_Base[i];
        if (!SlotInUse(slot, i) || slot.IsFinished()) continue;
        // The wrap below subtracts the span instead of jumping to the start, which keeps the
        // remainder: in a loop of 0 to 30, frame 29.5 plus a step of 1 gives 30.5 and then 0.5.
        slot.frame += slot.Step();
        // A looping slot playing backwards is not wrapped at its start.
        if (slot.loop != 0 && slot.frame >= slot.EndFrame()) slot.frame -= slot.EndFrame() - slot.StartFrame();
    }
    if (m_CrossFadeLength != 0.0f) {
        m_CrossFadeElapsed += FrameTimer_GetDeltaGS();
        // Zeroing both values hands the full share to slots 0 and 1. The outgoing slots keep their
        // motions but get weight 0 in the blend.
        if (m_CrossFadeElapsed >= m_CrossFadeLength) m_CrossFadeElapsed = m_CrossFadeLength = 0.0f;
    }
    for (int32_t i = 0; i < kSlotCount; ++i) {
        MotionSlot& slot = m_Overlay[i];
        if (!SlotInUse(slot, kOverlaySlotBit + i)) continue;
        slot.frame += slot.Step();
        // Emptying the slot frees it for PlayOverlayMotion. The fade-out lies after the last
        // frame, so the slot must live until both are over.
        if (slot.loop == 0 && slot.frame >= slot.EndFrame() + slot.fadeOut) slot.motion = nullptr;
    }
    for (int32_t i = 0; i < kSlotCount; ++i) {
        MotionSlot& slot = m_Layer[i];
        if (!SlotInUse(slot, kLayerSlotBit + i)) continue;
        slot.frame += slot.Step();
        if (slot.loop != 0 && slot.frame >= slot.EndFrame()) slot.frame -= slot.EndFrame() - slot.StartFrame();
    }
    AdvanceMaterialMotion();
}

// Makes m_PoseA fit the current model, and fails without a model, an object in it or nodes. A
// changed node count frees the old buffers first, and the node overrides go with them because they
// share m_BufferNodeCount.
bool EntityObj::EnsureWorkBuffers() {
    KaModel* model = CurrentModel();
    const int32_t n = GetNodeCount();
    if (model == nullptr || model->GetObject() == nullptr || n <= 0) return false;
    if (m_BufferNodeCount != 0 && m_BufferNodeCount != n) FreeWorkBuffers();
    m_BufferNodeCount = n;
    const int32_t poseSize = KaPoseArrayGetSize(model);
    if (poseSize <= 0) return false;
    if (m_PoseA != nullptr) return true;
    m_PoseA = static_cast<KaPoseArray*>(KaAlloc(poseSize));
    if (m_PoseA == nullptr) return false;
    std::memset(static_cast<void*>(m_PoseA), 0, size_t(poseSize));
    KaPoseArrayInit(m_PoseA, model);
    return true;
}

// Moves node n of m_PoseA from its present pose towards the slot's: t 0 keeps it, t 1 replaces it.
// An all-channels filter decides alone and the position and rotation filters are then not asked; a
// missing filter lets every node through.
void EntityObj::BlendNode(const MotionSlot& slot, const XwNodePose* slotPoses, int32_t n, float t) {
    XwNodePose& a = m_PoseA->poses.get()[n];
    const XwNodePose& b = slotPoses[n];
    if (slot.allChannelsFilter != nullptr) {
        if (slot.allChannelsFilter(n) != 0) xwMorphLerpVertices(&a, &a, &b, t);
        return;
    }
    const bool position = slot.positionFilter == nullptr || slot.positionFilter(n) != 0;
    const bool rotation = slot.rotationFilter == nullptr || slot.rotationFilter(n) != 0;
    if (position)
        for (int32_t k = 0; k < 3; ++k) a.m_Translation[k] += (b.m_Translation[k] - a.m_Translation[k]) * t;
    if (rotation) {
        // The slerp writes into the rotation it starts from, so the start is copied out first.
        const XwQuaternion from = a.m_Rotation;
        xwQuatSlerp(&a.m_Rotation, &from, &b.m_Rotation, t);
    }
    // The scale goes with the rotation, or alone when only the position was taken.
    if (rotation || position)
        for (int32_t k = 0; k < 3; ++k) a.m_Scale[k] += (b.m_Scale[k] - a.m_Scale[k]) * t;
}

// Blends one overlay or layer over m_PoseA with a strength t taken from its fades. BlendMotions
// must have readied the buffers first, as neither the model nor the pose is checked here.
void EntityObj::BlendLayered(const MotionSlot& slot, XwNodePose* slotPoses, bool layer) {
    m_RestBuiltGeneration = 0;
    const float start = slot.StartFrame();
    const float end = slot.EndFrame();
    if (slot.frame < start) return;
    float t = 1.0f;
    // Past its last frame, a layer without a fade-out stays on at full strength, while an overlay
    // without one stops contributing.
    const bool fadeInRule = slot.frame <= end || (layer && slot.fadeOut == 0.0f);
    if (fadeInRule) {
        // With fadeIn 10, a slot 4 frames past its start gets t = 0.4.
        if (slot.fadeIn > 0.0f && slot.fadeIn > slot.frame - start) t = (slot.frame - start) / slot.fadeIn;
    } else {
        if (slot.fadeOut <= 0.0f) return;
        // A motion shorter than its fade-in never reached full strength, so the fade-out starts
        // from what it did reach: length 5 with fadeIn 10 gives s = 0.5. Two frames into a fadeOut
        // of 8, t is 0.75 * 0.5 = 0.375, with no jump at the end frame.
        const float s = slot.fadeIn > 0.0f ? std::min((end - start) / slot.fadeIn, 1.0f) : 1.0f;
        t = (1.0f - (slot.frame - end) / slot.fadeOut) * s;
    }
    const XwObject* object = CurrentModel()->GetObject();
    const XwMotion* motion = slot.motion->GetMotion();
    if (object == nullptr || !HasNodeChannels(motion)) return;
    xwEvalMotionLayered(slotPoses, m_PoseA->poses.get(), object, motion, slot.frame, slot.mode);
    for (int32_t n = 0; n < m_BufferNodeCount; ++n) BlendNode(slot, slotPoses, n, t);
}

// Starts from the rest pose, averages the base slots by weight, then lays the overlays and last
// the layers over the result. The order matters, because each step blends into the pose the
// earlier ones left.
void EntityObj::BlendMotions() {
    if (!EnsureWorkBuffers()) return;
    KaModel* model = CurrentModel();
    KaPoseArrayFromRest(m_PoseA, model);
    // The slots' weight so far per node, for this blend only: on the stack, where it stays hot
    // from one entity to the next, but for the largest models.
    // A slot's own poses live there too, written whole before the blend reads them: the same
    // lines for every entity instead of a buffer of each entity's own.
    constexpr int32_t kInlineNodes = 256;
    float inlineWeights[kInlineNodes];
    XwNodePose inlinePoses[kInlineNodes];
    std::unique_ptr<float[]> heapWeights;
    std::unique_ptr<XwNodePose[]> heapPoses;
    float* weights = inlineWeights;
    XwNodePose* slotPoses = inlinePoses;
    if (m_BufferNodeCount > kInlineNodes) {
        heapWeights = std::make_unique<float[]>(size_t(m_BufferNodeCount));
        heapPoses = std::make_unique<XwNodePose[]>(size_t(m_BufferNodeCount));
        weights = heapWeights.get();
        slotPoses = heapPoses.get();
    }
    const XwObject* object = model->GetObject();
    for (int32_t n = 0; n < m_BufferNodeCount; ++n) weights[n] = 0.0f;
    // Slots 0 and 1 take the elapsed share of the fade, slots 2 and 3 the rest. A quarter of the
    // way through, that is 0.25 and 0.75.
    const float share = m_CrossFadeLength == 0.0f ? 1.0f : m_CrossFadeElapsed / m_CrossFadeLength;
    const float pairFactor[2] = {share, m_CrossFadeLength == 0.0f ? 0.0f : 1.0f - share};
    for (int32_t i = 0; i < kSlotCount; ++i) {
        const MotionSlot& slot = m_Base[i];
        if (!SlotInUse(slot, i)) continue;
        const float w = pairFactor[i / 2] * slot.weight;
        // A positive w also keeps the divisor of the average below above zero.
        if (!(w > 0.0f) || slot.frame < slot.StartFrame()) continue;
        const XwMotion* motion = slot.motion->GetMotion();
        // Without a motion the slot holds the rest pose; a motion of another kind poses nothing.
        if (motion == nullptr) {
            xwGetRestPoses(slotPoses, object);
        } else if (HasNodeChannels(motion)) {
            xwEvalPoses(slotPoses, object, motion, slot.frame);
        } else {
            continue;
        }
        m_RestBuiltGeneration = 0;
        // Each node becomes the weight-normalised average of every slot that reached it.
        for (int32_t n = 0; n < m_BufferNodeCount; ++n) {
            // For slot weights of 1 and shares 0.25 and 0.75, slot 0 gets t = 0.25 / 0.25 = 1 and
            // replaces the rest pose; slot 2 then gets 0.75 / 1 = 0.75, which leaves the intended
            // 25 to 75 mix.
            BlendNode(slot, slotPoses, n, w / (weights[n] + w));
            weights[n] += w;
        }
    }
    for (int32_t i = 0; i < kSlotCount; ++i)
        if (SlotInUse(m_Overlay[i], kOverlaySlotBit + i)) BlendLayered(m_Overlay[i], slotPoses, false);
    for (int32_t i = 0; i < kSlotCount; ++i)
        if (SlotInUse(m_Layer[i], kLayerSlotBit + i)) BlendLayered(m_Layer[i], slotPoses, true);
}
