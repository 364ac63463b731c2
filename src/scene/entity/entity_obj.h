// EntityObj: the scene object that shows a model (a KaObject3D) on its node. The node gives the
// transform, the entity adds a local offset, plays and blends motions through twelve slots, lets
// callers override single node matrices and keeps the per-entity drawing options. Named entities
// are found through a global name table.
#pragma once

#include <cstdint>
#include <string>

#include "scene/entity/motion_slot.h"
#include "scene/node/scene_obj.h"
#include "scenegfx/math/ka_math_types.h"
#include "xw/transform/xw_transform.h"

class KaEnv;
class KaModel;
class KaMotion;
class KaObject3D;
class KaTexture;
class KaTextureSurface;
struct KaNodeOverride;
struct KaPoseArray;
struct KaPoseResult;
struct XwNodePose;

// A texture surface to put into an entity's texture list, owned or borrowed.
struct SurfaceRef {
    // A new surface sharing texture `index` of the list; owned.
    SurfaceRef(KaTexture* textures, int32_t index);
    // An existing surface; not owned.
    explicit SurfaceRef(KaTextureSurface* surface);
    // Releases an owned surface and clears the pointer.
    void Release();

    KaTextureSurface* surface = nullptr;
    int32_t owned = 0;
};

// Aligned to a line, so that the line boundaries its layout counts on are real ones.
class alignas(64) EntityObj : public SceneObj {
public:
    static constexpr int32_t kSlotCount = 4;

    // With ownsObject set the entity releases the object when it dies or the object is replaced.
    EntityObj(KaObject3D* object, int32_t ownsObject, const char* name);
    ~EntityObj() override;

    void Main() override;
    void SetNode(SceneNode* node) override;
    // The node's parent world matrix; entities are drawn through a node.
    virtual void GetParentMatrix(KaMatrix* out) const;

    // Life cycle and link.
    void SetModel(KaObject3D* object, int32_t ownsObject);
    KaObject3D* GetObject3D() const { return m_Object; }
    bool OwnsObject() const { return m_OwnsObject != 0; }
    void OnNodeMoved();
    void SetScale(float x, float y, float z, float w = 1.0f);
    const KaMatrix& GetEntityMatrix() const { return m_EntityMatrix; }
    const KaMatrix& GetOffsetMatrix() const { return m_OffsetMatrix; }

    // Model nodes.
    int32_t GetNodeCount() const;
    // From the pose (fromPose set): the object's current matrix of the node, identity for an index
    // outside the model or without object. Otherwise the node's override matrix: identity without
    // overrides, for a removed override or an index outside.
    void GetNodeMatrix(KaMatrix* out, int32_t node, int32_t fromPose) const;
    // Mode -1 removes the override; an index outside the model is ignored.
    void SetNodeMatrix(int32_t node, const KaMatrix* matrix, int32_t mode);
    const KaNodeOverride* GetNodeOverrides() const { return m_Overrides; }
    void UpdateNodeMatrices();

    // Appearance.
    void SetColor(float r, float g, float b);
    const float* GetColor() const { return m_Color; }
    void SetAlpha(float alpha) { m_Alpha = alpha; }
    float GetAlpha() const { return m_Alpha; }
    void AdjustHighlight(int32_t on);
    int32_t GetHighlightCount() const { return m_HighlightCount; }
    const float* GetHighlightColor() const { return m_HighlightColor; }
    void SetHighlightColor(float x, float y, float z, float w);
    void SetTextureSurface(int32_t surfaceIndex, const SurfaceRef& surface);
    KaTexture* GetPrivateTextures() const { return m_PrivateTextures; }
    KaEnv* GetRenderEnv() const;

    // Drawing options (their passes belong to the drawing code).
    void SetRenderChannel(int32_t channel) { m_RenderChannel = channel; }
    int32_t GetRenderChannel() const { return m_RenderChannel; }
    void SetVisible(int32_t visible) { m_Visible = visible; }
    int32_t IsVisible() const { return m_Visible; }
    void SetCastShadowWhenInvisible(int32_t on) { m_CastShadowWhenInvisible = on; }
    int32_t GetCastShadowWhenInvisible() const { return m_CastShadowWhenInvisible; }
    int32_t GetCastShadowList0() const { return m_CastShadowList0; }
    int32_t GetCastShadowList1() const { return m_CastShadowList1; }
    void SetLightScene(int32_t scene) { m_LightScene = scene; }
    int32_t GetLightScene() const { return m_LightScene; }
    void SetLightParamsFlag(int32_t on) { m_LightParamsFlag = on; }
    int32_t GetLightParamsFlag() const { return m_LightParamsFlag; }
    void SetViewTest(int32_t on, float nearDistance, float farDistance);
    int32_t GetViewTestEnabled() const { return m_ViewTestEnabled; }
    float GetViewTestNear() const { return m_NearDistance; }
    float GetViewTestFar() const { return m_FarDistance; }
    int32_t GetDrawFlags() const { return m_DrawFlags; }
    int32_t GetPaletteEnable() const { return m_PaletteEnable; }
    int32_t GetPaletteIndex() const { return m_PaletteIndex; }
    void SetCastShadowList0(int32_t on) { m_CastShadowList0 = on; }
    void SetCastShadowList1(int32_t on) { m_CastShadowList1 = on; }
    void SetDrawFlags(int32_t flags) { m_DrawFlags = flags; }
    void SetPalette(int32_t enable, int32_t index) {
        m_PaletteEnable = enable;
        m_PaletteIndex = index;
    }
    int32_t GetViewTestResult() const { return m_ViewTestResult; }
    void SetChannel15Highlight(int32_t on) { m_Channel15Highlight = on; }
    int32_t GetChannel15Highlight() const { return m_Channel15Highlight; }
    void SetChannel55Pass(int32_t on, float x, float y, float z, float w);
    int32_t GetChannel55Pass() const { return m_Channel55Pass; }
    const float* GetChannel55Vector() const { return m_Channel55Vector; }
    void SetDrawInChannel0(int32_t on) { m_DrawInChannel0 = on; }
    void SetDrawInChannel1(int32_t on) { m_DrawInChannel1 = on; }
    int32_t GetDrawInChannel0() const { return m_DrawInChannel0; }
    int32_t GetDrawInChannel1() const { return m_DrawInChannel1; }
    void SetLayerOverride(int32_t on, int32_t value) {
        m_LayerOverride = on;
        m_LayerOverrideValue = value;
    }
    int32_t GetLayerOverride() const { return m_LayerOverride; }
    int32_t GetLayerOverrideValue() const { return m_LayerOverrideValue; }
    void SetFloatOverride(int32_t on, float value) {
        m_FloatOverride = on;
        m_FloatOverrideValue = value;
    }
    int32_t GetFloatOverride() const { return m_FloatOverride; }
    float GetFloatOverrideValue() const { return m_FloatOverrideValue; }
    void SetFlagBitOverride(int32_t on) { m_FlagBitOverride = on; }
    int32_t GetFlagBitOverride() const { return m_FlagBitOverride; }
    using DrawCallback = void (*)(int32_t channel);
    void SetDrawCallbacks(DrawCallback before, DrawCallback after) {
        m_BeforeDraw = before;
        m_AfterDraw = after;
    }
    // Copied into the attribute block's third and fourth hooks while preparing, when non-zero.
    void SetAttrHooks(XwSubMeshHook hook3, XwSubMeshHook hook4) {
        m_AttrHook3 = hook3;
        m_AttrHook4 = hook4;
    }
    void SetChannel14Pass(int32_t on) { m_Channel14Pass = on; }
    void SetChannel15Pass(int32_t on) { m_Channel15Pass = on; }
    int32_t GetChannel14Pass() const { return m_Channel14Pass; }
    int32_t GetChannel15Pass() const { return m_Channel15Pass; }

    // Base slots.
    void PlayMotion(KaMotion* motion);
    void PlayMotionLoop(KaMotion* motion);
    void StartCrossFade(int32_t freeze);
    void SetBlendFrames(float frames);
    float GetCrossFadeElapsed() const { return m_CrossFadeElapsed; }
    float GetCrossFadeLength() const { return m_CrossFadeLength; }
    void SetSlotMotion(int32_t slot, KaMotion* motion);
    void SetSlotFrame(int32_t slot, float frame);
    void SetSlotSpeed(int32_t slot, float speed);
    void SetSlotSpeeder(int32_t slot, Speeder* speeder);
    void SetSlotLoop(int32_t slot, int32_t loop);
    void SetSlotWeight(int32_t slot, float weight);
    void SetSlotFilter(int32_t slot, MotionSlotFilter filter);
    const MotionSlot& GetBaseSlot(int32_t slot) const { return m_Base[ClampSlot(slot)]; }
    void SetMotionFrame(float frame) { SetSlotFrame(0, frame); }
    void SetMotionSpeed(float speed) { SetSlotSpeed(0, speed); }
    void SetMotionSpeeder(Speeder* speeder) { SetSlotSpeeder(0, speeder); }
    KaMotion* GetMotion() const { return m_Base[0].motion; }
    float GetMotionFrame() const { return m_Base[0].frame; }
    float GetMotionSpeed() const { return m_Base[0].speed; }
    bool IsMotionFinished() const { return m_Base[0].motion != nullptr && m_Base[0].IsFinished(); }
    bool IsSlotFinished(int32_t slot) const;
    bool IsLayerFinished(int32_t slot) const;
    float GetMotionLastFrame() const;
    void StopAllMotions();

    // Layer and overlay slots.
    void SetLayerSlot(int32_t index, const MotionSlot& record);
    void StopLayerMotion(int32_t index);
    const MotionSlot& GetLayerSlot(int32_t slot) const { return m_Layer[ClampSlot(slot)]; }
    void PlayOverlayMotion(const MotionSlot& record);
    void StopOverlayMotions();
    const MotionSlot& GetOverlaySlot(int32_t slot) const { return m_Overlay[ClampSlot(slot)]; }

    // Motion queries.
    void GetMotionNodeMatrix(KaMatrix* out, KaMotion* motion, float frame, int32_t node) const;
    void GetMotionNodeVelocity(KaVector* out, int32_t node) const;
    void CalcMotionNodeVelocity(KaVector* out, KaMotion* motion, float frame, int32_t node) const;

    // Direct writes to the attribute block of the entity's channel environment (copied first);
    // nothing without an environment. The flag getter gives 0, 0 then.
    void SetEnvColor(float r, float g, float b, float a);
    // Component 0..3 (r, g, b, alpha); others are ignored.
    void SetEnvColorComponent(int32_t component, float value);
    void SetEnvFloatValue(float value);
    void SetEnvHook3(XwSubMeshHook hook);
    void SetEnvHook4(XwSubMeshHook hook);
    void GetEnvFlags(uint32_t* flags0, uint32_t* flags1) const;

    // Material motion: a per-entity model instance whose animated materials follow the motion.
    void SetMaterialMotion(KaMotion* motion);
    void SetMaterialMotionFrame(float frame);
    void SetMaterialMotionLoop(int32_t loop) { m_MaterialLoop = loop; }
    void SetMaterialMotionSpeed(float speed) { m_MaterialSpeed = speed; }
    KaMotion* GetMaterialMotion() const { return m_MaterialMotion; }
    KaModel* GetMaterialModel() const { return m_MaterialModel; }
    float GetMaterialMotionFrame() const { return m_MaterialFrame; }
    int32_t GetMaterialMotionLoop() const { return m_MaterialLoop; }
    float GetMaterialMotionSpeed() const { return m_MaterialSpeed; }

    // Drawing passes in the node's Draw phase.
    void PreDraw() override;
    void Draw() override;
    void PostDraw() override;
    // The model's bounding sphere against the game camera and channel 11's screen.
    bool IsInView() const;
    // The model's bounding sphere in model space; false without a model.
    bool GetBoundingSphere(KaVector* centre, float* radius) const;

    // Per frame, in this order from Main.
    void AdvanceMotions();
    void BlendMotions();
    const KaPoseArray* GetBlendedPose() const { return m_PoseA; }

    // The registered entity of that name (exact bytes), or null.
    static EntityObj* FindByName(const std::string& name);
    std::string GetName() const { return GetObjectName(); }

private:
    // Main's work buffers and first motion slot, and Draw's object, saved channel state and entity
    // matrix.
    void PrefetchHookState(uint16_t hooks) const override;
    static int32_t ClampSlot(int32_t slot) { return slot < 0 ? 0 : (slot >= kSlotCount ? kSlotCount - 1 : slot); }
    static bool ValidSlot(int32_t slot) { return slot >= 0 && slot < kSlotCount; }
    static constexpr int32_t kLayerSlotBit = kSlotCount;
    static constexpr int32_t kOverlaySlotBit = 2 * kSlotCount;
    void NoteSlotInUse(int32_t bit) { m_SlotsInUse = uint16_t(m_SlotsInUse | (1u << bit)); }
    // The slot's bit stays only while it holds a motion.
    bool SlotInUse(const MotionSlot& slot, int32_t bit) {
        if ((m_SlotsInUse & (1u << bit)) == 0) return false;
        if (slot.motion != nullptr) return true;
        m_SlotsInUse = uint16_t(m_SlotsInUse & ~(1u << bit));
        return false;
    }
    KaModel* CurrentModel() const;
    bool KeepsRestMatrices() const;
    // The nodes bound to this entity's model nodes hang under its node: their world matrices may
    // need forming again.
    void NoteNodeMatricesChanged();
    void FreeWorkBuffers();
    bool EnsureWorkBuffers();
    // Blends node `node` of the pose towards the slot's poses (one per node) by t.
    void BlendNode(const MotionSlot& slot, const XwNodePose* slotPoses, int32_t node, float t);
    // Evaluates the slot over the pose into slotPoses, then blends towards them.
    void BlendLayered(const MotionSlot& slot, XwNodePose* slotPoses, bool layer);
    K::UTILITY::Delegate0<void> NodeMovedDelegate();
    void AdvanceMaterialMotion();
    void ReleaseMaterialModel();
    // Drawing: slot 0 the entity's channel, 1 channel 14, 2 channel 15.
    void PrepareChannel(int32_t channel, int32_t saveSlot);
    void RestoreChannel(int32_t channel, int32_t saveSlot);
    void DrawPass(int32_t channel, int32_t pass);
    void DrawExtraChannels();
    void CastShadows();

    // Read by every frame's Main and Draw hooks: kept together at the front (Main's first, then
    // Draw's), so that a frame's walks touch a few cache lines of each entity rather than one for
    // nearly every field. The rarely read state follows the motion slots.
    KaObject3D* m_Object;
    KaPoseArray* m_PoseA = nullptr;
    int32_t m_NodeMatricesReady = 0;  // the object has a pose result built for this node count
    KaNodeOverride* m_Overrides = nullptr;
    KaMotion* m_MaterialMotion = nullptr;
    // The object's node-matrix generation just after Main built them from the rest pose alone
    // (no slot, override or bound node), 0 otherwise: while the generation stays and nothing
    // else changed, a blend and build would give the same matrices again.
    uint64_t m_RestBuiltGeneration = 0;
    int32_t m_BufferNodeCount = 0;  // node count the work buffers were built for
    float m_CrossFadeElapsed = 0.0f;
    float m_CrossFadeLength = 0.0f;
    // One bit per slot that may hold a motion (base 0-3, layer 4-7, overlay 8-11); a clear bit's
    // slot has none. The frame's advance and blend read only these slots: each slot is a cache
    // line of its own, and most entities play one motion.
    uint16_t m_SlotsInUse = 0;
    int32_t m_OwnsObject;
    int32_t m_Visible = 1;
    float m_Alpha = 1.0f;
    int32_t m_RenderChannel = 11;
    int32_t m_ViewTestEnabled = 0;
    int32_t m_ViewTestResult = 0;
    int32_t m_HighlightCount = 0;
    int32_t m_Channel14Pass = 0;
    int32_t m_Channel15Pass = 0;
    int32_t m_Channel15Highlight = 0;
    int32_t m_LightParamsFlag = 0;
    int32_t m_DrawFlags = -1;
    int32_t m_PaletteEnable = -1;
    int32_t m_PaletteIndex = -1;
    int32_t m_LightScene = 4;
    int32_t m_LayerOverride = 0;
    int32_t m_FloatOverride = 0;
    int32_t m_FlagBitOverride = 0;
    int32_t m_Channel55Pass = 0;
    int32_t m_DrawInChannel0 = 0;
    int32_t m_DrawInChannel1 = 0;
    int32_t m_CastShadowWhenInvisible = 0;
    int32_t m_CastShadowList1 = 0;
    int32_t m_CastShadowList0 = 0;
    float m_Color[3] = {0.0f, 0.0f, 0.0f};
    DrawCallback m_BeforeDraw = nullptr;
    DrawCallback m_AfterDraw = nullptr;
    XwSubMeshHook m_AttrHook3 = nullptr;
    XwSubMeshHook m_AttrHook4 = nullptr;
    uint32_t m_SavedFlags[3] = {};
    float m_SavedColor[3][4] = {};
    // Puts the entity matrix on a line boundary (byte 384), the offset matrix that a move of the
    // node reads with it on the next line, and the motion slots on the lines after (byte 512 on):
    // each then fills one line.
    unsigned char m_MatrixLinePadding[12] = {};
    KaMatrix m_EntityMatrix{};
    KaMatrix m_OffsetMatrix{};
    MotionSlot m_Base[kSlotCount];
    MotionSlot m_Layer[kSlotCount];
    MotionSlot m_Overlay[kSlotCount];
    KaTexture* m_PrivateTextures = nullptr;
    float m_HighlightColor[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float m_NearDistance = 0.1f;
    float m_FarDistance = 10000.0f;
    KaModel* m_MaterialModel = nullptr;
    KaModel* m_MaterialBaseModel = nullptr;  // the object's model the instance was made from
    float m_MaterialFrame = 0.0f;
    int32_t m_MaterialLoop = 0;
    float m_MaterialSpeed = 1.0f;
    float m_Channel55Vector[4] = {};
    int32_t m_LayerOverrideValue = 127;
    float m_FloatOverrideValue = 0.0f;
    float m_SavedFloat = 0.0f;
};

// A world-space sphere against the game camera's view volume (camera slot 9, channel 11's screen)
// between the near and far distances; false without a camera or screen.
bool EntityView_IsSphereInView(const KaVector& centre, float radius, float nearDistance, float farDistance);
