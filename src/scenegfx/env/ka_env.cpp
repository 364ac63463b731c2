// Environment life, matrix and state stacks, copy-on-write and the capture of entries.
#include "scenegfx/env/ka_env.h"

#include <cstring>
#include <initializer_list>
#include <new>

#include "effect/core/qmx_env.h"
#include "framework/base/vo_debug.h"
#include "scenegfx/camera/ka_camera.h"
#include "scenegfx/env/ka_matrix_stack.h"
#include "scenegfx/env/ka_shadow_stage.h"
#include "scenegfx/ka_report_error.h"
#include "scenegfx/math/ka_matrix.h"
#include "scenegfx/system/ka_system.h"

namespace {

// Head of a doubly linked list threaded through the environments themselves, newest first.
KaEnv* g_envListHead = nullptr;
KaEnv* g_currentEnv = nullptr;
KaEnv* g_drawingEnv = nullptr;

constexpr uint32_t kEnvMatrixSlotBytes = 128;
constexpr uintptr_t kEnvMatrixSlotAlign = 64;

}  // namespace

KaEnv* KaGetCurrentEnv() { return g_currentEnv; }
void KaSetCurrentEnv(KaEnv* env) { g_currentEnv = env; }
KaEnv* KaGetDrawingEnv() { return g_drawingEnv; }
void KaSetDrawingEnv(KaEnv* env) { g_drawingEnv = env; }

// Without a drawing environment or camera the limit falls back to -1. Otherwise a near distance of
// 0.1 gives -0.1, as depths in front of the camera are negative.
float KaDrawingEnvDepthLimit() {
    if (g_drawingEnv == nullptr || g_drawingEnv->GetCamera() == nullptr) return -1.0f;
    return -g_drawingEnv->GetCamera()->GetNear();
}
KaEnv* KaGetEnvListHead() { return g_envListHead; }

void KaEnvResetAllFrames() {
    for (KaEnv* env = g_envListHead; env != nullptr; env = env->GetNext()) env->ResetFrame();
}

// Only forgets the pointers: the environments are not destroyed and keep their links to each
// other.
void KaEnvClearList() {
    g_envListHead = nullptr;
    g_currentEnv = nullptr;
}

// The environment joins the list before its buffers are allocated, so one whose allocation failed
// is listed too. Failure shows only in the VO_FLAG_FAILED flag.
KaEnv::KaEnv(int32_t entryCapacity) {
    m_Next = g_envListHead;
    if (g_envListHead != nullptr) g_envListHead->m_Prev = this;
    g_envListHead = this;
    m_RuntimeEnv = new QmxEnv(-1, QMX_DEFAULT_LIGHT_COUNT);
    for (KaShadowStageRecord*& stage : m_ShadowStages) stage = new KaShadowStageRecord();
    SetTag(KA_TAG_ENV);
    AllocateBuffers(entryCapacity);
}

KaEnv::~KaEnv() {
    // The head moves only if it really is this environment; after KaEnvClearList a first element
    // has no predecessor and yet is not the head.
    if (m_Prev != nullptr) m_Prev->m_Next = m_Next;
    else if (g_envListHead == this) g_envListHead = m_Next;
    if (m_Next != nullptr) m_Next->m_Prev = m_Prev;
    if (g_currentEnv == this) g_currentEnv = nullptr;
    if (g_drawingEnv == this) g_drawingEnv = nullptr;
    // The draw pass made it the runtime's current environment: never leave that pointing at it.
    if (g_QmxEnv == m_RuntimeEnv) g_QmxEnv = nullptr;
    delete m_RuntimeEnv;
    for (KaShadowStageRecord* stage : m_ShadowStages) delete stage;
    ReleaseBuffers();
    // Only the chunks are freed. The blocks they point to are either members of this object or
    // frame memory, and neither belongs to the chunks.
    for (KaEnvStackChunk* head : {m_AttrStack, m_LightSetStack}) {
        while (head != nullptr) {
            KaEnvStackChunk* next = head->next;
            KaFree(head);
            head = next;
        }
    }
    SetTag(VO_TAG_DEAD);
}

// Allocates everything or nothing, and can be called again because it releases the old buffers
// first. One block holds the matrix slots followed by the entry parameter copies. A capacity of
// 100 needs 101 * 128 + 100 * 64 = 19328 bytes; the extra slot leaves room for alignment. Negative
// capacities count as 0.
void KaEnv::AllocateBuffers(int32_t entryCapacity) {
    ReleaseBuffers();
    const int32_t capacity = entryCapacity > 0 ? entryCapacity : 0;
    m_MatrixStack = new (std::nothrow) KaMatrixStack(KA_ENV_MATRIX_DEPTH, KaGetGeneralHeap());
    const uint64_t slotBytes = (static_cast<uint64_t>(capacity) + 1) * kEnvMatrixSlotBytes +
                               static_cast<uint64_t>(capacity) * sizeof(float[4][4]);
    // The size is computed in 64 bits and checked here, before it is narrowed to the allocator's
    // 32-bit argument.
    bool ok = m_MatrixStack != nullptr && m_MatrixStack->GetCapacity() == KA_ENV_MATRIX_DEPTH &&
              slotBytes <= INT32_MAX;
    if (ok && capacity > 0) {
        // Entries are effect-runtime nodes: the array comes from the runtime's allocator.
        m_Entries = new (uint32_t{alignof(KaQmxEnvEntry)}, __FILE__, __LINE__) KaQmxEnvEntry[capacity];
        ok = m_Entries != nullptr;
    }
    if (ok) {
        m_MatrixSlotBlock = KaAlloc(static_cast<int32_t>(slotBytes));
        ok = m_MatrixSlotBlock != nullptr;
    }
    const int32_t count = KaGetDisplayInfo()->userParamCount;
    // Clamped to 0..KA_MAX_USER_PARAMS; each parameter takes 16 bytes, four floats.
    m_UserParamCount = count < 0 ? 0 : (count > KA_MAX_USER_PARAMS ? KA_MAX_USER_PARAMS : count);
    if (ok && m_UserParamCount > 0) {
        m_OwnUserParams = static_cast<float(*)[4]>(KaAlloc(m_UserParamCount * 16));
        ok = m_OwnUserParams != nullptr;
    }
    // After a failure the capacity stays 0, so AddEntry refuses every request, while Reset still
    // points the attribute and light blocks at the object's own members.
    if (!ok) {
        KaReportError(3, 87);
        AddFlags(VO_FLAG_FAILED);
        ReleaseBuffers();
        Reset();
        return;
    }
    m_EntryCapacity = capacity;
    const uintptr_t start = reinterpret_cast<uintptr_t>(m_MatrixSlotBlock);
    // Rounds up to the next multiple of 64: a start 16 bytes past one moves by 48. The outer
    // remainder keeps an aligned start from moving by a full 64.
    m_MatrixSlots = static_cast<uint8_t*>(m_MatrixSlotBlock) +
                    ((kEnvMatrixSlotAlign - start % kEnvMatrixSlotAlign) % kEnvMatrixSlotAlign);
    m_EntryParamsSlots = reinterpret_cast<float(*)[4][4]>(m_MatrixSlots + static_cast<size_t>(capacity) * kEnvMatrixSlotBytes);
    Reset();
}

// Each pointer is cleared and the capacity zeroed, so the environment can be released again or
// given new buffers. m_UserParams may point into the freed block and has to go with it.
void KaEnv::ReleaseBuffers() {
    delete m_MatrixStack;
    m_MatrixStack = nullptr;
    delete[] m_Entries;
    m_Entries = nullptr;
    KaFree(m_MatrixSlotBlock);
    m_MatrixSlotBlock = nullptr;
    m_MatrixSlots = nullptr;
    m_EntryParamsSlots = nullptr;
    KaFree(m_OwnUserParams);
    m_OwnUserParams = nullptr;
    m_UserParams = nullptr;
    m_EntryCapacity = 0;
    m_EntriesUsed = 0;
}

// Points all state back at the object's own blocks. Light set and user parameters are also
// cleared, whereas the own attribute block keeps its values. The matrix stack is not touched.
void KaEnv::Reset() {
    m_Attr = &m_OwnAttr;
    m_AttrShared = 0;
    m_LastReadOnlyAttr = nullptr;
    m_OwnLightSet = KaEnvLightSet();
    m_LightSet = &m_OwnLightSet;
    m_LightSetShared = 0;
    if (m_OwnUserParams != nullptr) std::memset(m_OwnUserParams, 0, static_cast<size_t>(m_UserParamCount) * 16);
    m_UserParams = m_OwnUserParams;
    m_UserParamsShared = 0;
    ResetApplyCaches();
    m_Camera = nullptr;
    m_Screen = nullptr;
    m_ProjectionOverride = nullptr;
    KaMatrixIdentity(&m_ViewMatrix);
    std::memset(m_EntryParams, 0, sizeof m_EntryParams);
    m_EntryParamsCapture = nullptr;
    m_EntryParamsCaptured = 0;
}

void KaEnv::ResetApplyCaches() {
    m_LastAttr = nullptr;
    m_LastUserParams = nullptr;
    m_LastLightSet = nullptr;
    m_LastLightMask = KA_ENV_LIGHT_MASK_ALL;
}

// Returns null both without a stack and on overflow, but only overflow is reported.
KaMatrix* KaEnv::PushMatrix() {
    if (m_MatrixStack == nullptr) return nullptr;
    KaMatrix* top = m_MatrixStack->Push();
    if (top == nullptr) KaReportError(3, 82);
    return top;
}

KaMatrix* KaEnv::PopMatrix() {
    if (m_MatrixStack == nullptr) return nullptr;
    KaMatrix* top = m_MatrixStack->Pop();
    if (top == nullptr) KaReportError(3, 83);
    return top;
}

KaMatrix* KaEnv::LoadMatrix(const KaMatrix* matrix) {
    return m_MatrixStack != nullptr ? m_MatrixStack->Load(matrix) : nullptr;
}

KaMatrix* KaEnv::GetMatrix() { return m_MatrixStack != nullptr ? m_MatrixStack->GetTop() : nullptr; }

// The shared flag means that an entry or a saved stack slot still holds the current block. The
// first write after that moves to a copy in frame memory, leaving the captured values alone;
// further writes go straight into the copy until it is shared again. If frame memory runs out, the
// result is the current block, not null.
void* KaEnv::CopyOnWrite(void* current, int32_t* shared, uint32_t size, void** out) {
    *out = current;
    if (*shared == 0) return current;
    *shared = 0;
    void* copy = KaEntryAlloc(static_cast<int32_t>(size));
    if (copy == nullptr) {
        VoPrintObject(this, "prim buffer full.");
        return current;
    }
    std::memcpy(copy, current, size);
    *out = copy;
    return copy;
}

KaAttr* KaEnv::CopyAttrOnWrite() {
    void* block = nullptr;
    CopyOnWrite(m_Attr, &m_AttrShared, sizeof(KaAttr), &block);
    m_Attr = static_cast<KaAttr*>(block);
    return m_Attr;
}

KaEnvLightSet* KaEnv::CopyLightSetOnWrite() {
    void* block = nullptr;
    CopyOnWrite(m_LightSet, &m_LightSetShared, sizeof(KaEnvLightSet), &block);
    m_LightSet = static_cast<KaEnvLightSet*>(block);
    return m_LightSet;
}

float (*KaEnv::CopyUserParamsOnWrite())[4] {
    if (m_UserParams == nullptr) return nullptr;
    void* block = nullptr;
    CopyOnWrite(m_UserParams, &m_UserParamsShared, static_cast<uint32_t>(m_UserParamCount) * 16, &block);
    m_UserParams = static_cast<float(*)[4]>(block);
    return m_UserParams;
}

// Handing out the pointer marks the block as shared, so the next CopyLightSetOnWrite leaves this
// one as the holder saw it. Renumbering happens first, on the block that is handed out.
KaEnvLightSet* KaEnv::GetLightSet() {
    m_LightSetShared = 1;
    m_LightSet->Renumber();
    return m_LightSet;
}

// May return null when there are no user parameters; setting the flag is harmless then, because
// CopyUserParamsOnWrite checks the pointer first.
float (*KaEnv::GetUserParams())[4] {
    m_UserParamsShared = 1;
    return m_UserParams;
}

// Saves a pointer, not the contents, at the end of a list of fixed-size chunks. A new chunk is
// added only when the last is full, so the push after KA_ENV_STACK_CHUNK_SLOTS pushes starts a
// second chunk with count 1. Returns 0 with the stack unchanged if that chunk cannot be allocated.
int32_t KaEnv::PushSaved(KaEnvStackChunk** head, void* block, const char* overMessage) {
    KaEnvStackChunk* last = *head;
    KaEnvStackChunk* previous = nullptr;
    while (last != nullptr && last->next != nullptr) last = last->next;
    if (last == nullptr || last->count == KA_ENV_STACK_CHUNK_SLOTS) {
        previous = last;
        last = static_cast<KaEnvStackChunk*>(KaAlloc(sizeof(KaEnvStackChunk)));
        if (last == nullptr) {
            VoPrintObject(this, "%s", overMessage);
            return 0;
        }
        last->next = nullptr;
        last->count = 0;
        if (previous != nullptr) previous->next = last;
        else *head = last;
    }
    last->saved[last->count++] = block;
    return 1;
}

// Takes the newest pointer from the last chunk and frees the chunk once it is empty. An emptied
// stack therefore has a null head, which ResetFrame relies on to tell whether pushes were left
// without a pop.
void* KaEnv::PopSaved(KaEnvStackChunk** head, const char* underMessage) {
    KaEnvStackChunk* last = *head;
    KaEnvStackChunk* previous = nullptr;
    while (last != nullptr && last->next != nullptr) {
        previous = last;
        last = last->next;
    }
    if (last == nullptr || last->count == 0) {
        VoPrintObject(this, "%s", underMessage);
        return nullptr;
    }
    void* block = last->saved[--last->count];
    if (last->count == 0) {
        if (previous != nullptr) previous->next = nullptr;
        else *head = nullptr;
        KaFree(last);
    }
    return block;
}

// Saves the current block, then marks it shared and copies at once, so later writes go to the copy
// and the saved block keeps the values of this moment. A failed push changes nothing.
int32_t KaEnv::PushAttr() {
    if (PushSaved(&m_AttrStack, m_Attr, "attr stack over.") == 0) return 0;
    m_AttrShared = 1;
    CopyAttrOnWrite();
    return 1;
}

// Copies the saved values into the current block instead of switching the pointer back.
// CopyAttrOnWrite comes first because an entry may hold the current block and must keep what it
// captured.
int32_t KaEnv::PopAttr() {
    const void* saved = PopSaved(&m_AttrStack, "attr stack under.");
    if (saved == nullptr) return 0;
    KaAttr* current = CopyAttrOnWrite();
    // The two are the same block when the push found no frame memory for its copy; memcpy must not
    // be given overlapping ranges.
    if (current != saved) std::memcpy(current, saved, sizeof(KaAttr));
    return 1;
}

int32_t KaEnv::PushLightSet() {
    if (PushSaved(&m_LightSetStack, m_LightSet, "light stack over.") == 0) return 0;
    m_LightSetShared = 1;
    CopyLightSetOnWrite();
    return 1;
}

// Works like PopAttr: the saved values are written over a block that no entry holds, and an empty
// stack gives 0.
int32_t KaEnv::PopLightSet() {
    const void* saved = PopSaved(&m_LightSetStack, "light stack under.");
    if (saved == nullptr) return 0;
    KaEnvLightSet* current = CopyLightSetOnWrite();
    if (current != saved) std::memcpy(current, saved, sizeof(KaEnvLightSet));
    return 1;
}

KaAttr* KaEnv::ShareAttr(bool readsAttrOnly) {
    // An entry that only reads its block takes the last such entry's when the two hold the same
    // bytes: the current block then stays unshared, and the next attribute write (an object
    // putting the channel back after its draw) changes it in place instead of copying it into new
    // frame memory, which the draw would read back too. Other entries may write the block they
    // took, so none of theirs is handed on.
    if (!readsAttrOnly) {
        m_LastReadOnlyAttr = nullptr;
    } else if (m_AttrShared == 0 && m_LastReadOnlyAttr != nullptr &&
               std::memcmp(m_LastReadOnlyAttr, m_Attr, sizeof(KaAttr)) == 0) {
        return const_cast<KaAttr*>(m_LastReadOnlyAttr);
    } else {
        m_LastReadOnlyAttr = m_Attr;
    }
    m_AttrShared = 1;
    return m_Attr;
}

// Captures the current state for later drawing. The matrix is copied into the entry's slot,
// whereas attributes, lights and user parameters are held by pointer and protected by the shared
// flags. Callback and data start null for the caller to fill. Returns null when the array is full
// or was never allocated.
KaQmxEnvEntry* KaEnv::AddEntry(int32_t group, int32_t subgroup, int32_t kind, bool readsAttrOnly) {
    if (m_EntriesUsed >= m_EntryCapacity || m_Entries == nullptr || m_MatrixSlots == nullptr) {
        KaReportError(3, 88);
        return nullptr;
    }
    const int32_t i = m_EntriesUsed;
    KaQmxEnvEntry* entry = &m_Entries[i];
    entry->m_Flags = m_Attr->flags0;
    entry->m_Kind = kind;
    entry->m_Layer = m_Attr->layer;
    // Only the low four bits are kept, so group 17 becomes 1.
    entry->m_Group = group & 15;
    entry->m_Subgroup = subgroup & 15;
    entry->m_MatrixSlot = reinterpret_cast<KaMatrix*>(m_MatrixSlots + static_cast<size_t>(i) * kEnvMatrixSlotBytes);
    entry->m_Callback = nullptr;
    entry->m_Data = nullptr;
    std::memcpy(entry->m_MatrixSlot, m_MatrixStack->GetTop(), sizeof(KaMatrix));
    entry->m_Attr = ShareAttr(readsAttrOnly);
    entry->m_LightSet = GetLightSet();
    entry->m_UserParams = GetUserParams();
    // The entry parameters are copied once, and following entries reuse the copy until the capture
    // pointer is cleared. An entry makes at most one copy, so as many slots as entries are enough.
    if (m_EntryParamsCapture == nullptr) {
        float (*copy)[4] = m_EntryParamsSlots[m_EntryParamsCaptured++];
        std::memcpy(copy, m_EntryParams, sizeof m_EntryParams);
        m_EntryParamsCapture = copy;
    }
    entry->m_EntryParams = m_EntryParamsCapture;
    ++m_EntriesUsed;
    return entry;
}

KaQmxEnvEntry* KaEnv::GetEntry(int32_t index) const {
    return index >= 0 && index < m_EntriesUsed ? &m_Entries[index] : nullptr;
}

// Carries the state over to the next frame. The current blocks may be copies in frame memory, so
// their contents go back into the object's own blocks before the pointers do; this must happen
// while that memory still holds them. Entries are not cleared, only their count, and AddEntry
// overwrites them.
void KaEnv::ResetFrame() {
    if (m_Attr != &m_OwnAttr) std::memcpy(&m_OwnAttr, m_Attr, sizeof(KaAttr));
    m_Attr = &m_OwnAttr;
    m_AttrShared = 0;
    m_LastReadOnlyAttr = nullptr;
    if (m_LightSet != &m_OwnLightSet) std::memcpy(&m_OwnLightSet, m_LightSet, sizeof(KaEnvLightSet));
    m_LightSet = &m_OwnLightSet;
    m_LightSetShared = 0;
    if (m_OwnUserParams != nullptr) {
        if (m_UserParams != m_OwnUserParams)
            std::memcpy(m_OwnUserParams, m_UserParams, static_cast<size_t>(m_UserParamCount) * 16);
        m_UserParams = m_OwnUserParams;
        m_UserParamsShared = 0;
    }
    if (m_AttrStack != nullptr) VoPrintObject(this, "Attr stack was left.");
    if (m_LightSetStack != nullptr) VoPrintObject(this, "Light stack was left.");
    m_EntriesUsed = 0;
    m_EntryParamsCapture = nullptr;
    m_EntryParamsCaptured = 0;
    m_ClearShownThisFrame = 0;
}

const float* KaEnv::GetClearColour() const { return m_ClearColorOverride != 0 ? m_ClearColor : KaGetClearColor(); }

// A null colour keeps the stored one, so the override can be switched on or off without changing
// it.
void KaEnv::SetClearColorOverride(int32_t enable, const float rgba[4]) {
    m_ClearColorOverride = enable;
    if (rgba != nullptr) std::memcpy(m_ClearColor, rgba, sizeof m_ClearColor);
}
