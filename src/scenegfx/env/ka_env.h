// A render environment: one independently drawn scene. Everything that draws appends an entry to
// the current environment, capturing pointers to the attribute block, light set and user
// parameters current at that moment; the three blocks are copy-on-write so a captured block never
// changes within the frame. Drawing hands the entries to the effect runtime's sort manager.
#pragma once

#include <cstdint>

#include "framework/base/vo_base.h"
#include "scenegfx/env/ka_qmx_env_entry.h"
#include "scenegfx/light/ka_attr.h"
#include "scenegfx/light/ka_env_light_set.h"

class KaCamera;
class KaScreen;
class KaMatrixStack;
class KaFBOFrameBuffer;
class QmxEnv;
class QmxQuimbelSortManager;
struct KaShadowStageRecord;

inline constexpr uint32_t KA_TAG_ENV = VoMakeTag("KENV");
inline constexpr int32_t KA_ENV_MATRIX_DEPTH = 64;
inline constexpr int32_t KA_ENV_SHADOW_STAGES = 4;
inline constexpr int32_t KA_ENV_LAYERS = 32;
// Saved block pointers per chunk of the attribute and light-set stacks.
inline constexpr int32_t KA_ENV_STACK_CHUNK_SLOTS = 30;

struct KaEnvStackChunk {
    KaEnvStackChunk* next;
    int32_t count;
    void* saved[KA_ENV_STACK_CHUNK_SLOTS];
};

class KaEnv : public VoBase {
public:
    explicit KaEnv(int32_t entryCapacity);
    ~KaEnv() override;

    KaEnv* GetPrev() const { return m_Prev; }
    KaEnv* GetNext() const { return m_Next; }

    KaCamera* GetCamera() const { return m_Camera; }
    void SetCamera(KaCamera* camera) { m_Camera = camera; }
    KaScreen* GetScreen() const { return m_Screen; }
    void SetScreen(KaScreen* screen) { m_Screen = screen; }
    const KaMatrix* GetProjectionOverride() const { return m_ProjectionOverride; }
    void SetProjectionOverride(const KaMatrix* matrix) { m_ProjectionOverride = matrix; }
    // For writing: the next entry captures a copy of its own.
    float (*GetEntryParams())[4] {
        m_EntryParamsCapture = nullptr;
        return m_EntryParams;
    }
    const float (*ReadEntryParams() const)[4] { return m_EntryParams; }
    const KaMatrix* GetViewMatrix() const { return &m_ViewMatrix; }
    QmxEnv* GetRuntimeEnv() const { return m_RuntimeEnv; }

    // Matrix stack: the new top, or null.
    KaMatrix* PushMatrix();
    KaMatrix* PopMatrix();
    KaMatrix* LoadMatrix(const KaMatrix* matrix);
    KaMatrix* GetMatrix();

    // Attribute and light-set stacks: 1, or 0 after a message.
    int32_t PushAttr();
    int32_t PopAttr();
    int32_t PushLightSet();
    int32_t PopLightSet();

    // Call immediately before writing into the current block; they return it, private.
    KaAttr* CopyAttrOnWrite();
    KaEnvLightSet* CopyLightSetOnWrite();
    float (*CopyUserParamsOnWrite())[4];
    // The current blocks for reading (not marked shared).
    KaAttr* GetAttr() const { return m_Attr; }
    const KaAttr* GetOwnAttr() const { return &m_OwnAttr; }
    KaEnvLightSet* GetCurrentLightSet() const { return m_LightSet; }
    // Marks the light set shared, renumbers its shader slots and hands it out.
    KaEnvLightSet* GetLightSet();
    float (*GetUserParams())[4];
    int32_t GetUserParamCount() const { return m_UserParamCount; }

    // Captures an entry; null after (3, 88) when the table is full.
    KaQmxEnvEntry* AddEntry(int32_t group, int32_t subgroup, int32_t kind) {
        return AddEntry(group, subgroup, kind, false);
    }
    KaQmxEnvEntry* AddEffectEntry() { return AddEntry(7, 2, KA_ENTRY_FORESTER); }
    // An object's entry only reads its attribute block, so it may share an earlier one's.
    KaQmxEnvEntry* AddObjectEntry() { return AddEntry(7, 2, m_DefaultObjectKind, true); }
    KaQmxEnvEntry* AddCallbackEntry() { return AddEntry(7, 2, KA_ENTRY_CALLBACK); }
    // Post-effect entries with copies of their parameter records; 0 until post effects exist.
    int32_t AddAura(const void* parameters);
    int32_t AddDepthOfField(const void* parameters);
    int32_t GetEntryCount() const { return m_EntriesUsed; }
    int32_t GetEntryCapacity() const { return m_EntryCapacity; }
    KaQmxEnvEntry* GetEntry(int32_t index) const;

    // 1 on success.
    int32_t Draw(int32_t clearDepth);
    int32_t DrawTo(KaFBOFrameBuffer* frameBuffer, int32_t clearDepth, int32_t clearTarget, int32_t force);
    // Drops frame-memory copies (the end-of-frame state carries over) and empties the table.
    void ResetFrame();

    int32_t PushCameraToEffect();
    int32_t PullCameraFromEffect();

    // Draw-time application with caching of the last applied block.
    void ApplyAttr(const KaAttr* attr);
    void ApplyLightSet(const KaEnvLightSet* lightSet, uint32_t mask);
    void ApplyUserParams(const float (*params)[4]);
    // Forgets the applied blocks (the next application always applies).
    void ResetApplyCaches();
    // The last applied attribute block is cleared after a flush of the layer's render state.
    void ClearLastAppliedAttr() { m_LastAttr = nullptr; }
    const KaAttr* GetLastAppliedAttr() const { return m_LastAttr; }
    // Blocks sent to the graphics library since construction (diagnostics).
    int32_t GetAttrApplyCount() const { return m_AttrApplyCount; }
    int32_t GetLightSetLoadCount() const { return m_LightSetLoadCount; }
    int32_t ApplyShadowStage(int32_t slot, int32_t record);
    KaShadowStageRecord* GetShadowStage(int32_t index) const;

    void SetClearDepth(int32_t flag) { m_ClearDepth = flag; }
    int32_t GetClearDepth() const { return m_ClearDepth; }
    void SetClearTarget(int32_t flag) { m_ClearTarget = flag; }
    int32_t GetClearTarget() const { return m_ClearTarget; }
    void SetClearColorOverride(int32_t enable, const float rgba[4]);
    // Whether the environment's clears leave the stencil as it is (for marks a channel before it
    // left on a shared depth-stencil surface).
    void SetKeepStencil(bool keep) { m_KeepStencil = keep; }
    bool GetKeepStencil() const { return m_KeepStencil; }
    // The colour the next clear of the environment's target takes (its override, else the layer's).
    const float* GetClearColour() const;
    // After this frame's DrawTo of an environment without entries: the colour its whole target
    // holds (its clear), or null when the target may hold anything else. The depth was cleared to
    // the far plane too when ClearShownWithDepth().
    const float* GetShownClearColour() const {
        return m_ClearShownThisFrame != 0 ? m_ShownClearColour : nullptr;
    }
    bool ClearShownWithDepth() const { return m_ClearShownThisFrame != 0 && m_ShownClearDepth != 0; }
    int32_t GetDefaultObjectKind() const { return m_DefaultObjectKind; }
    void SetDefaultObjectKind(int32_t kind) { m_DefaultObjectKind = kind; }
    void Ignore1(int32_t) {}
    void Ignore2(int32_t, int32_t) {}

private:
    void AllocateBuffers(int32_t entryCapacity);
    void ReleaseBuffers();
    void Reset();
    int32_t DrawPass(int32_t clearDepth, int32_t clearMode);
    bool RepeatsLastEmptyDrawTo(const KaFBOFrameBuffer* frameBuffer, int32_t clearDepth, int32_t clearTarget) const;
    void SubmitEntries();
    void* CopyOnWrite(void* current, int32_t* shared, uint32_t size, void** out);
    int32_t PushSaved(KaEnvStackChunk** head, void* block, const char* overMessage);
    void* PopSaved(KaEnvStackChunk** head, const char* underMessage);
    KaQmxEnvEntry* AddEntry(int32_t group, int32_t subgroup, int32_t kind, bool readsAttrOnly);
    KaAttr* ShareAttr(bool readsAttrOnly);

    // What queuing an entry and the copy-on-write calls read and write, together on the first
    // lines: an environment that takes a few entries a frame touches these and little else.
    KaAttr* m_Attr = &m_OwnAttr;
    int32_t m_AttrShared = 0;
    int32_t m_EntriesUsed = 0;
    // The block the last entry that only reads its attributes took this frame (never written
    // again), while no other entry was added after it.
    const KaAttr* m_LastReadOnlyAttr = nullptr;
    KaEnvLightSet* m_LightSet = &m_OwnLightSet;
    float (*m_UserParams)[4] = nullptr;
    KaMatrixStack* m_MatrixStack = nullptr;
    KaQmxEnvEntry* m_Entries = nullptr;
    uint8_t* m_MatrixSlots = nullptr;
    float (*m_EntryParamsSlots)[4][4] = nullptr;
    // This frame's copy of the entry parameters the last entry captured, while they were not
    // handed out for writing since; null otherwise. Copies live beside the matrix slots, one
    // at most per entry.
    const float (*m_EntryParamsCapture)[4] = nullptr;
    int32_t m_EntryParamsCaptured = 0;
    int32_t m_EntryCapacity = 0;
    int32_t m_LightSetShared = 0;
    int32_t m_UserParamsShared = 0;
    int32_t m_UserParamCount = 0;
    int32_t m_DefaultObjectKind = KA_ENTRY_OBJECT;
    KaEnv* m_Prev = nullptr;
    KaEnv* m_Next = nullptr;
    KaCamera* m_Camera = nullptr;
    KaScreen* m_Screen = nullptr;
    const KaMatrix* m_ProjectionOverride = nullptr;
    QmxEnv* m_RuntimeEnv = nullptr;
    float m_EntryParams[4][4] = {};
    KaMatrix m_ViewMatrix = {};
    KaAttr m_OwnAttr;
    const KaAttr* m_LastAttr = nullptr;
    KaEnvLightSet m_OwnLightSet;
    const KaEnvLightSet* m_LastLightSet = nullptr;
    uint32_t m_LastLightMask = KA_ENV_LIGHT_MASK_ALL;
    float (*m_OwnUserParams)[4] = nullptr;
    const float (*m_LastUserParams)[4] = nullptr;
    KaEnvStackChunk* m_AttrStack = nullptr;
    KaEnvStackChunk* m_LightSetStack = nullptr;
    void* m_MatrixSlotBlock = nullptr;
    KaShadowStageRecord* m_ShadowStages[KA_ENV_SHADOW_STAGES] = {};
    int32_t m_DrawnWhileEmpty = 0;
    // The last empty DrawTo's frame buffer and colour-clear flag (its clear colour and depth flag
    // are m_ShownClearColour and m_ShownClearDepth); valid until a pass draws elsewhere or fails.
    struct EmptyDrawTo {
        int32_t valid = 0;
        const KaFBOFrameBuffer* frameBuffer = nullptr;
        int32_t clearTarget = 0;
    } m_EmptyDrawTo;
    // What the target holds since the last DrawTo without entries (m_ClearShown), and whether
    // this frame's DrawTo left it at that.
    int32_t m_ClearShown = 0;
    int32_t m_ClearShownThisFrame = 0;
    int32_t m_ShownClearDepth = 0;
    float m_ShownClearColour[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    int32_t m_ClearColorOverride = 0;
    float m_ClearColor[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    int32_t m_ClearDepth = 1;
    int32_t m_ClearTarget = 1;
    bool m_KeepStencil = false;
    int32_t m_AttrApplyCount = 0;
    int32_t m_LightSetLoadCount = 0;
};

// The environment that receives queued drawing (cleared when it is destroyed).
KaEnv* KaGetCurrentEnv();
void KaSetCurrentEnv(KaEnv* env);
// The environment whose draw is running.
KaEnv* KaGetDrawingEnv();
void KaSetDrawingEnv(KaEnv* env);
// The nearest depth screen-space drawing may take: -near of the drawing environment's camera,
// -1 without an environment or camera.
float KaDrawingEnvDepthLimit();
// Newest environment first.
KaEnv* KaGetEnvListHead();
void KaEnvResetAllFrames();
// Test seam: the sort manager environments draw through instead of the effect server's (null
// goes back to the server's).
void KaEnvSetSortManager(QmxQuimbelSortManager* sorter);
void KaEnvClearList();
