/*
 * Loads morph target sets and morph motions out of light-list containers, and builds the per-morph
 * working copy that blending writes to. A loader ends either ready or failed, and a failed one
 * exposes no targets or motion. Building needs the model object set first, then a target set; that
 * step allocates the work, the zeroed weights and an optional instance, which the holder owns,
 * while the model object and the target set are only borrowed. Weights can be stored only once the
 * build has succeeded.
 */
#include "scenegfx/model/ka_morph.h"

#include <cstring>

#include "framework/base/vo_debug.h"
#include "framework/memory/vo_memory.h"
#include "scenegfx/container/ka_xw_container.h"
#include "scenegfx/ka_report_error.h"
#include "scenegfx/light/ka_light_list.h"
#include "xw/instance/xw_object_instance.h"
#include "xw/morph/xw_morph_data.h"
#include "xw/morph/xw_morph_work.h"
#include "xw/motion/xw_motion_check.h"
#include "xw/motion/xw_motion_data.h"

namespace {

constexpr int32_t kMorphTargetFailed = 68;
constexpr int32_t kMorphMotionFailed = 69;
constexpr int32_t kMorphFailed = 70;
constexpr int32_t kMorphNotImplemented = 119;

bool MorphIsLightListTag(const void* file) {
    if (file == nullptr) return false;
    uint32_t tag;
    std::memcpy(&tag, file, sizeof tag);
    return tag == KA_XW_TAG_XLIF;
}

// The bytes a light-list container occupies: its chunk walk up to "XEND" plus 16.
uint32_t MorphBlockSize(const void* file) {
    if (!MorphIsLightListTag(file)) return 0;
    const int32_t size = KaXwContainerSize(file);
    return size > 0 ? uint32_t(size) : 0;
}

uint32_t MorphBlockSizeChecked(const void* file, size_t size) {
    // The order matters: four bytes must exist before the tag is read, and KaXwValidate must
    // accept the image before MorphBlockSize walks its chunks.
    if (file == nullptr || size < 4 || size > UINT32_MAX || !MorphIsLightListTag(file)) return 0;
    if (!KaXwValidate(file, size)) return 0;
    return MorphBlockSize(file);
}

bool MorphHeaderInside(const void* p, size_t bytes, const void* block, size_t size) {
    // The offset is compared with the size before it is subtracted, so the unsigned difference
    // cannot wrap. With size 100 and a header at offset 96, 4 bytes fit but 8 do not, since only 4
    // remain. A misaligned pointer is refused as well.
    const auto at = reinterpret_cast<uintptr_t>(p);
    const auto begin = reinterpret_cast<uintptr_t>(block);
    return p != nullptr && at % 4 == 0 && at >= begin && at - begin <= size && bytes <= size - (at - begin);
}

}  // namespace

// --- Target sets ---

KaMorphTarget::KaMorphTarget(const void* file) : KaContainer(file, MorphBlockSize(file)) {
    m_Tag = KA_TAG_MORPH_TARGET;
    if (GetDataBlock() == nullptr) {
        Fail();
        return;
    }
    m_Targets = static_cast<const XwMorphTargetSet*>(KaReadLightList(GetDataBlock()));
    if (m_Targets == nullptr) {
        Fail();
        return;
    }
    SetReadiness(KA_MORPH_READY);
    AddFlags(VO_FLAG_READY);
}

KaMorphTarget::KaMorphTarget(const void* file, size_t size)
    : KaContainer(file, MorphBlockSizeChecked(file, size)) {
    m_Tag = KA_TAG_MORPH_TARGET;
    void* block = GetDataBlock();
    if (block == nullptr) {
        Fail();
        return;
    }
    const uint32_t blockSize = MorphBlockSize(block);
    // The header must lie inside the block before xwValidateMorphTargets is given the set.
    // m_Targets is assigned after the last check, so GetTargets() stays null for a refused
    // container.
    const auto* set = static_cast<const XwMorphTargetSet*>(KaReadLightListChecked(block, blockSize));
    if (set == nullptr || !MorphHeaderInside(set, sizeof *set, block, blockSize) ||
        !xwValidateMorphTargets(set, block, blockSize)) {
        Fail();
        return;
    }
    m_Targets = set;
    SetReadiness(KA_MORPH_READY);
    AddFlags(VO_FLAG_READY);
}

void KaMorphTarget::Fail() {
    VoPrintf("KaMorphTarget: the data is not a morph target set in a light-list container\n");
    KaReportError(3, kMorphTargetFailed);
    AddFlags(VO_FLAG_FAILED);
}

void KaMorphTarget::OnRelocated(void*, void*) {
    if (GetDataBlock() != nullptr) KaReportError(3, kMorphNotImplemented);
}

// --- Shared morph state ---

KaMorphHolder::KaMorphHolder(const void* file) : KaContainer(file, MorphBlockSize(file)) {}

KaMorphHolder::KaMorphHolder(const void* file, uint32_t blockSize) : KaContainer(file, blockSize) {}

KaMorphHolder::~KaMorphHolder() {
    FreeWork();
}

void KaMorphHolder::OnRelocated(void*, void*) {
    // A plain morph is constructed without data, so its built work is tested too; a holder with
    // neither passes without a report.
    if (GetDataBlock() != nullptr || m_Record.work != nullptr) KaReportError(3, kMorphNotImplemented);
}

// Frees what SetTarget built and nulls each pointer, so it can run again from the destructor or
// the next SetTarget. The instance goes first because it was initialised from the work. The motion
// data and m_Object stay, so a morph motion can be given another target set.
void KaMorphHolder::FreeWork() {
    if (m_Instance != nullptr) {
        xwReleaseObjectInstance(m_Instance);
        VoMemFree(m_Instance);
        m_Instance = nullptr;
    }
    VoMemFree(m_Record.weights);
    m_Record.weights = nullptr;
    m_Record.targetCount = 0;
    if (m_Record.work != nullptr) {
        // The working copy owns dynamic vertex buffers; free them with the copy.
        xwReleaseMorphWork(static_cast<XwObject*>(m_Record.work));
        VoMemFree(m_Record.work);
        m_Record.work = nullptr;
    }
    m_Record.targets = nullptr;
    m_WorkSource = nullptr;
    m_DataValid = 0;
}

int32_t KaMorphHolder::SetTarget(KaMorphTarget* target) {
    // The old work goes before the new target is examined, so a failed call also loses the
    // previous morph and its weights.
    FreeWork();
    const XwMorphTargetSet* set = target != nullptr ? target->GetTargets() : nullptr;
    const int32_t size = set != nullptr ? xwGetMorphWorkSize(m_Object, set, XW_MORPH_REQUEST_ALL) : -1;
    if (set == nullptr || size <= 0 || set->m_TargetCount < 0) {
        KaReportError(3, kMorphFailed);
        return 0;
    }
    void* work = VoMemAllocAligned(size_t(size), 16);
    const int32_t count = set->m_TargetCount;
    // A set with no targets still gets one float, so that a null pointer here can only mean a
    // failed allocation.
    auto* weights = static_cast<float*>(VoMemAlloc(size_t(count > 0 ? count : 1) * sizeof(float)));
    // The work is created only when both allocations succeeded. On failure the locals are freed
    // here, because the record does not hold them yet and FreeWork would not find them.
    if (work == nullptr || weights == nullptr ||
        xwCreateMorphWork(work, m_Object, set, XW_MORPH_REQUEST_ALL) <= 0) {
        VoMemFree(weights);
        VoMemFree(work);
        KaReportError(3, kMorphFailed);
        return 0;
    }
    for (int32_t i = 0; i < count; ++i) weights[i] = 0.0f;
    // The record is filled before the instance is made: GetWork() reads it below, and FreeWork can
    // then undo everything if the instance allocation fails.
    m_Record.work = work;
    m_WorkSource = m_Object;
    m_Record.targets = set;
    m_Record.weights = weights;
    m_Record.targetCount = count;
    // A size of 0 or less is no error: the morph is then valid with a null instance.
    const int32_t instanceSize = xwGetObjectInstanceSize(GetWork(), 0);
    if (instanceSize > 0) {
        m_Instance = static_cast<XwObjectInstance*>(VoMemAllocAligned(size_t(instanceSize), 16));
        if (m_Instance == nullptr) {
            FreeWork();
            KaReportError(3, kMorphFailed);
            return 0;
        }
        xwInitObjectInstance(m_Instance, GetWork(), 0);
    }
    m_DataValid = 1;
    return 1;
}

// --- Morphs with weights set by the game ---

KaMorph::KaMorph() : KaMorphHolder(nullptr) {
    m_Tag = KA_TAG_MORPH;
    if (GetFlags() & VO_FLAG_FAILED) {
        KaReportError(3, kMorphFailed);
        return;
    }
    SetReadiness(KA_MORPH_READY);
    AddFlags(VO_FLAG_READY);
}

// The return value is 1 even when nothing was stored. Weights set before a successful SetTarget
// are lost, since the array does not exist yet, and each new SetTarget starts again from 0.
int32_t KaMorph::SetWeight(int32_t target, float weight) {
    KaMorphRecordSetWeight(&m_Record, target, weight);
    return 1;
}

int32_t KaMorph::SetAllWeights(float weight) {
    for (int32_t i = 0; m_Record.weights != nullptr && i < m_Record.targetCount; ++i)
        m_Record.weights[i] = weight;
    return 1;
}

float KaMorph::GetWeight(int32_t target) const {
    return KaMorphRecordGetWeight(&m_Record, target);
}

// --- Morphs driven by a morph motion ---

KaMorphMotion::KaMorphMotion(const void* file) : KaMorphHolder(file) {
    m_Tag = KA_TAG_MORPH_MOTION;
    if (GetDataBlock() == nullptr || !KaMorphMotionRecordInit(&m_Record, GetDataBlock())) {
        Fail();
        return;
    }
    SetReadiness(KA_MORPH_READY);
    AddFlags(VO_FLAG_READY);
}

KaMorphMotion::KaMorphMotion(const void* file, size_t size)
    : KaMorphHolder(file, MorphBlockSizeChecked(file, size)) {
    m_Tag = KA_TAG_MORPH_MOTION;
    void* block = GetDataBlock();
    if (block == nullptr) {
        Fail();
        return;
    }
    const uint32_t blockSize = MorphBlockSize(block);
    if (!KaMorphMotionRecordInitChecked(&m_Record, block, blockSize)) {
        Fail();
        return;
    }
    const auto* motion = static_cast<const XwMotion*>(m_Record.motionData);
    // The header must be inside the block before its m_Word is read, and the morph bit tells a
    // morph motion from other motions before the full validation.
    if (!MorphHeaderInside(motion, sizeof *motion, block, blockSize) || !(motion->m_Word & XW_MOTION_MORPH) ||
        !xwValidateMotion(motion, block, blockSize)) {
        // The record already holds the refused pointer; clearing it makes GetMotion() return null,
        // which KaModelEvalMorphMotion and GetEndFrame both test.
        m_Record.motionData = nullptr;
        Fail();
        return;
    }
    SetReadiness(KA_MORPH_READY);
    AddFlags(VO_FLAG_READY);
}

void KaMorphMotion::Fail() {
    VoPrintf("KaMorphMotion: the data is not a morph motion in a light-list container\n");
    KaReportError(3, kMorphMotionFailed);
    AddFlags(VO_FLAG_FAILED);
}

float KaMorphMotion::GetEndFrame() const {
    const XwMotion* motion = GetMotion();
    return motion != nullptr ? motion->m_End : 0.0f;
}
