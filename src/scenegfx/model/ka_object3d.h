// KaObject3D: what the game draws. It binds a model to a motion and frame, an optional second
// motion blended in for one draw, an optional overlay motion, a texture list, per-node overrides
// and flags and forty user values (u and v offsets of twenty texture slots). It poses only when
// something changed and queues itself into the current render environment as draw records.
#pragma once

#include <cstdint>

#include "scenegfx/container/ka_container.h"
#include "scenegfx/model/ka_model_draw_entry.h"

struct KaPoseArray;

inline constexpr uint32_t KA_TAG_OBJECT3D = VoMakeTag("KOBJ");
inline constexpr int32_t KA_OBJECT_OVERRIDE_NONE = -1;

// A node's override: its type (-1 none, 0..11) and the matrix it applies.
struct KaNodeOverride {
    int32_t type;
    KaMatrix matrix;
};

class KaObject3D : public KaContainer {
public:
    KaObject3D(const KaObject3D& other);
    KaObject3D(KaModel* model = nullptr, KaMotion* motion = nullptr, KaTexture* texture = nullptr);
    KaObject3D(KaModel* model, KaTexture* texture);
    ~KaObject3D() override;
    KaObject3D& operator=(const KaObject3D&) = delete;

    void OnRelocateQuery(void*, void*) override {}
    void OnRelocated(void*, void*) override {}

    void SetModel(KaModel* model);
    void SetMotion(KaMotion* motion);
    void SetFrame(float frame);
    void SetTexture(KaTexture* texture);
    void SetMorph(KaMorph* morph);
    void SetMorphMotion(KaMorphMotion* morphMotion);
    void SetMorphFrame(float frame) { m_Block.morphFrame = frame; }
    void SetBlend(KaMotion* second, float frame, float weight);
    void BlendFromPrevious(float weight);
    void BlendFromPreviousAt(float frame, float weight);
    void SetOverlay(KaMotion* overlay, float frame);
    void SetOverlayFrame(float frame);
    void ClearOverlay();
    void SetModeIndex(int32_t index) { m_ModeIndex = index; }
    void SetModeMatrix(const KaMatrix* matrix);

    // index 0-19 one pair, negative all pairs.
    void SetUserValues(int32_t index, float a, float b);
    // Counted from 1: index i is pair i - 1; index 0 is pair 0 (and pairs 0 and 1 for Add).
    void AddUserValues(int32_t index, float a, float b);
    void GetUserValues(int32_t index, float* a, float* b) const;
    // Keeps the pointer and size (also in the model's wrapper), then queues a draw.
    void SetUserData(const void* data, int32_t size);

    int32_t GetNodeCount() const;
    // 1 with the node's world matrix; 0 with the identity without model or for a node outside.
    int32_t GetNodeMatrix(KaMatrix* out, int32_t node) const;
    // 1; 0 after (3, 108) for a node outside the model.
    int32_t SetNodeFlag4(int32_t node, int32_t on);
    void SetNodeOverride(int32_t node, int32_t type);
    // The node's override matrix to fill (null for a node outside or without memory).
    KaMatrix* GetNodeOverrideMatrix(int32_t node, int32_t reset, int32_t type);
    void ResetNodeOverride(int32_t node);
    void ResetNodeOverrides();
    void BindNode(int32_t node, void* record);
    void UnbindNodes();
    void SetNodeMatrices(const KaMatrix* matrices, int32_t count);
    // As SetNodeMatrices with the matrices built from poses (under the object's node bindings),
    // built where they are kept rather than copied there. False when there is no pose result to
    // build into (no model, or no memory).
    bool BuildNodeMatrices(const KaPoseArray* poses);
    // Changes whenever the node matrices GetNodeMatrix reads may have changed, and no two objects
    // ever share a value, so a reader can keep what it derived from them while this stays the
    // same. 0 while there is no pose result: the matrices are then computed on every read.
    uint64_t GetNodeMatrixGeneration() const { return m_PoseResult != nullptr ? m_NodeMatrixGeneration : 0; }

    // Each returns 0; nothing is queued unless the model is ready.
    int32_t Draw();
    int32_t DrawWithMatrix(const KaMatrix* matrix);
    // Scale, rotation (radians about x, y, z) and translation, each optional.
    int32_t DrawWithTransform(const KaVector* scale, const KaVector* rotation, const KaVector* translation);
    int32_t DrawPrePosed(const KaMatrix* nodeMatrices);
    int32_t DrawInstances(const KaMatrix* matrices, int32_t count);
    int32_t DrawInstancesWithMotions(const KaMatrix* matrices, int32_t count, KaMotion* const* motions,
                                     const float* frames);

    // Read access for the draw code and tests.
    const KaObjectDrawBlock& GetDrawBlock() const { return m_Block; }
    const KaObjectUserValues& GetUserValueTable() const { return m_UserValues; }
    KaModel* GetModel() const { return m_Block.model; }
    KaMotion* GetMotion() const { return m_Block.motion; }
    KaTexture* GetTexture() const { return m_Block.texture; }
    KaTexture* GetTextureTable() const { return m_Block.texture; }
    KaMotion* GetSecondMotion() const { return m_Block.second; }
    KaPoseResult* GetPoseResult() const { return m_PoseResult; }
    bool IsPoseDirty() const { return m_PoseDirty != 0; }
    bool HasBoundNodes() const { return m_NodesBound != 0; }
    const KaNodeOverride* GetNodeOverrides() const { return m_Overrides; }
    const uint16_t* GetNodeFlags() const { return m_NodeFlags; }
    int32_t GetSecondConsumed() const { return m_SecondConsumed; }
    const KaMatrix* GetBaseMatrix() const { return &m_BaseMatrix; }

private:
    struct QueueArgs {
        const KaMatrix* prePosed;
        const KaMatrix* instanceMatrices;
        int32_t instanceCount;
        KaMotion* const* instanceMotions;
        const float* instanceFrames;
    };
    void Init();
    void FreeModelState();
    bool HasPoseState() const { return m_PoseResult != nullptr || m_Overrides != nullptr || m_FirstChild != nullptr; }
    bool EnsurePoseResult();
    bool EnsureOverrides();
    void UpdatePose();
    // After every write of the pose result's node matrices (and a new pose result).
    void NoteNodeMatricesWritten();
    void ComputePose();
    void NoteUserValuesWritten();
    int32_t Queue(const QueueArgs& q);
    KaModelDrawEntry* BuildRecord(KaModelDrawEntry* parent, const QueueArgs& q);
    KaMotion* ActiveMotion() const;

    // What a draw reads of the object first, beside the pose result (which every read of a node
    // matrix takes with the block's model pointer); the rest after them.
    KaPoseResult* m_PoseResult = nullptr;
    uint64_t m_NodeMatrixGeneration = 0;
    KaObjectDrawBlock m_Block{};
    int16_t m_PoseDirty = 1;
    // Whether BindNode marked a node since the last UnbindNodes (the only writers of the bits
    // BuildNodeMatrices looks for; UpdatePose sets and clears its own within one call).
    int16_t m_NodesBound = 0;
    int32_t m_ModeIndex = 0;
    KaObject3D* m_FirstChild = nullptr;
    KaNodeOverride* m_Overrides = nullptr;
    uint16_t* m_NodeFlags = nullptr;
    KaPoseResult* m_OwnPoseWork = nullptr;
    const void* m_UserData = nullptr;
    int32_t m_UserDataSize = 0;
    int32_t m_SecondConsumed = 0;
    // Whether any user value is other than zero (bit for bit).
    int32_t m_HasUserValues = 0;
    // Whether the pose result's node-flag copies are known to be all zero.
    int32_t m_NodeFlagCopiesClear = 0;
    KaMatrix m_ModeMatrix{};
    int32_t m_Spare = 0;
    KaObject3D* m_NextSibling = nullptr;
    int32_t m_OverlayEnabled = 0;
    KaMotion* m_Overlay = nullptr;
    float m_OverlayFrame = 0.0f;
    KaMotion* m_PrevMotion = nullptr;
    float m_PrevFrame = 0.0f;
    KaPoseArray* m_BlendA = nullptr;
    KaPoseArray* m_BlendB = nullptr;
    KaMotion* m_LastBlended = nullptr;
    int32_t m_UnsupportedBlend = 0;
    KaMatrix m_BaseMatrix{};
    int32_t m_SharedData = 0;
    XwObjectInstance* m_OwnInstance = nullptr;
    KaNodeBinding* m_OwnBindings = nullptr;
    KaObjectUserValues m_UserValues{};
};

// Applies override type `type` of matrix r to m (the override callback's rules).
void KaApplyNodeOverride(int32_t type, KaMatrix* m, const KaMatrix* r);
