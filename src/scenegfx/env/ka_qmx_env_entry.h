// One draw-list entry of a render environment: the state captured when it was queued, the
// creator's callback and record, and the view-space matrix computed when the environment draws.
#pragma once

#include <cstdint>

#include "effect/scene/qmx_quimbel.h"
#include "scenegfx/math/ka_math_types.h"

class KaEnv;
class KaQmxEnvEntry;
class KaAttr;
class KaEnvLightSet;

// Called by the entry in each pass with the environment being drawn; the callback filters passes.
using KaEnvEntryCallback = int32_t (*)(KaQmxEnvEntry* entry, KaEnv* env, int32_t pass);

// Entry kinds.
inline constexpr int32_t KA_ENTRY_OBJECT = 1;
inline constexpr int32_t KA_ENTRY_CALLBACK = 4;
inline constexpr int32_t KA_ENTRY_FORESTER = 5;

// Entry flag bits choosing the view-space matrix.
inline constexpr uint32_t KA_ENTRY_KEEP_TRANSLATION = 0x100u;
inline constexpr uint32_t KA_ENTRY_KEEP_ROTATION = 0x200u;
inline constexpr uint32_t KA_ENTRY_SCREEN_SPACE = 0x800u;
inline constexpr uint32_t KA_ENTRY_BILLBOARD_X = 0x1000u;
inline constexpr uint32_t KA_ENTRY_BILLBOARD_Y = 0x2000u;
inline constexpr uint32_t KA_ENTRY_BILLBOARD_Z = 0x4000u;
inline constexpr uint32_t KA_ENTRY_MATRIX_MODES = 0x7F00u;

// Every entry is a node of the effect runtime so that its sort manager orders and draws it. On
// lines of its own: the node fields sorting and drawing read fill the first.
class alignas(64) KaQmxEnvEntry : public QmxQuimbel {
public:
    KaQmxEnvEntry() = default;
    ~KaQmxEnvEntry() override = default;

    uint32_t GetType() override { return 0; }
    // The callback's result is dropped by the sort manager; DrawEntry returns it.
    void Draw(QmxQuimbel* parent, QmxQuimbelSortManager* sorter, int32_t pass) override;
    int32_t DrawEntry(int32_t pass);
    // The distance (not its square) from the camera to the world matrix's translation; 0
    // without a camera.
    float GetCameraDistanceSq(const QmxCameraRecord* camera) override;
    float GetCameraDepthSq(const QmxCameraRecord* camera) override;

    // The view-space matrix from the view matrix V by the entry's matrix-mode flags.
    void ComputeViewMatrix(const KaMatrix* view);
    // What the sort manager reads of the node before the entry is handed to it: drawn in both
    // passes (its callback filters), never translucent, live and drawable, its world matrix the
    // captured one.
    void ResetNodeDrawState();

    uint32_t GetFlags() const { return m_Flags; }
    void SetFlags(uint32_t flags) { m_Flags = flags; }
    int32_t GetKind() const { return m_Kind; }
    int32_t GetLayer() const { return m_Layer; }
    int32_t GetGroup() const { return m_Group; }
    int32_t GetSubgroup() const { return m_Subgroup; }
    // The world matrix captured from the matrix stack, and the view-space matrix after it.
    KaMatrix* GetWorldMatrix() const { return m_MatrixSlot; }
    KaMatrix* GetViewMatrix() const { return m_MatrixSlot != nullptr ? m_MatrixSlot + 1 : nullptr; }
    KaEnvEntryCallback GetCallback() const { return m_Callback; }
    void* GetData() const { return m_Data; }
    void SetCallback(KaEnvEntryCallback callback, void* data) {
        m_Callback = callback;
        m_Data = data;
    }
    void SetData(void* data) { m_Data = data; }
    KaAttr* GetAttr() const { return m_Attr; }
    KaEnvLightSet* GetLightSet() const { return m_LightSet; }
    float (*GetUserParams() const)[4] { return m_UserParams; }
    const float (*GetEntryParams() const)[4] { return m_EntryParams; }

private:
    friend class KaEnv;

    uint32_t m_Flags = 0;
    int32_t m_Kind = 0;
    int32_t m_Layer = 0;
    int32_t m_Group = 0;
    int32_t m_Subgroup = 0;
    KaMatrix* m_MatrixSlot = nullptr;
    KaEnvEntryCallback m_Callback = nullptr;
    void* m_Data = nullptr;
    KaAttr* m_Attr = nullptr;
    KaEnvLightSet* m_LightSet = nullptr;
    float (*m_UserParams)[4] = nullptr;
    // The environment's entry parameters when the entry was captured: a copy that entries
    // captured while the parameters did not change share.
    const float (*m_EntryParams)[4] = kNoEntryParams;

    static constexpr float kNoEntryParams[4][4] = {};
};
