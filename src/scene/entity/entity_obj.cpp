/*
 * Ties an entity to its 3D object, its scene node and its name, and turns blended motion into node
 * matrices. Each frame Main advances the motion slots, blends them into m_PoseA and has the object
 * build its matrices from that pose, with the entity's node overrides bound for the build. Node
 * movement arrives through a signal and updates the entity matrix separately. The pose and the
 * overrides share one node count, so a change of model or count frees them together, and they are
 * built again when needed.
 */
#include "scene/entity/entity_obj.h"

#include <cstring>
#include <map>

#include "app/frame_timer.h"
#include "render/background/dp_tex.h"
#include "render/render_channel_services.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scene/node/prefetch_lines.h"
#include "scene/node/scene_node.h"
#include "scenegfx/math/ka_matrix.h"
#include "scenegfx/model/ka_model.h"
#include "scenegfx/model/ka_object3d.h"
#include "scenegfx/model/ka_pose.h"
#include "scenegfx/system/ka_system.h"
#include "scenegfx/texture/ka_texture.h"
#include "xw/math/xw_matrix.h"

namespace {

// A static inside the function exists from its first use on, so an entity created during static
// initialisation can already register. The map does not own the entities.
std::map<std::string, EntityObj*>& EntityRegistry() {
    static std::map<std::string, EntityObj*> registry;
    return registry;
}

// The builder calls this for every node the entity marked, with the node's fresh matrix.
void EntityNodeOverrideCallback(int32_t /*node*/, XwMatrix* matrix, void* record) {
    // The record is the one UpdateNodeMatrices passed to BindNode. The cast relies on XwMatrix and
    // KaMatrix having the same layout.
    const auto* o = static_cast<const KaNodeOverride*>(record);
    if (o != nullptr) KaApplyNodeOverride(o->type, reinterpret_cast<KaMatrix*>(matrix), &o->matrix);
}

}  // namespace

// Creates a surface that Release must give back; the constructor below merely borrows an existing
// one, which Release leaves alone.
SurfaceRef::SurfaceRef(KaTexture* textures, int32_t index)
    : surface(textures != nullptr ? new KaTextureSurface(textures, index) : nullptr), owned(1) {}

SurfaceRef::SurfaceRef(KaTextureSurface* existing) : surface(existing), owned(0) {}

// The pointer is cleared in both cases, so a second call does nothing.
void SurfaceRef::Release() {
    if (owned != 0 && surface != nullptr) surface->Release();
    surface = nullptr;
}

EntityObj::EntityObj(KaObject3D* object, int32_t ownsObject, const char* name)
    : SceneObj(name), m_Object(object), m_OwnsObject(ownsObject) {
    KaMatrixIdentity(&m_OffsetMatrix);
    KaMatrixIdentity(&m_EntityMatrix);
    m_DrawFlags = SceneMgr_GetDrawFlag(0);
    m_PaletteEnable = SceneMgr_GetDrawFlag(1);
    m_PaletteIndex = SceneMgr_GetDrawFlag(2);
    m_CastShadowList0 = (m_DrawFlags & 0x4) != 0 ? 1 : 0;
    m_CastShadowList1 = (m_DrawFlags & 0x100) != 0 ? 1 : 0;
    for (MotionSlot& slot : m_Base) slot.timeSource = SpeederGS::Instance();
    for (MotionSlot& slot : m_Layer) slot.timeSource = SpeederGS::Instance();
    for (MotionSlot& slot : m_Overlay) slot.timeSource = SpeederGS::Instance();
    // A later entity of the same name takes over the entry, and FindByName then returns that one.
    // Unnamed entities cannot be found.
    if (!GetObjectName().empty()) EntityRegistry()[GetObjectName()] = this;
}

EntityObj::~EntityObj() {
    // Either of two same-named entities dying erases the entry, whichever it points to.
    if (!GetObjectName().empty()) EntityRegistry().erase(GetObjectName());
    FreeWorkBuffers();
    m_MaterialMotion = nullptr;
    // Has to come before the object is released, since it puts the base model back into that
    // object.
    ReleaseMaterialModel();
    if (m_OwnsObject != 0 && m_Object != nullptr) m_Object->Release();
    m_Object = nullptr;
    if (m_PrivateTextures != nullptr) m_PrivateTextures->Release();
    m_PrivateTextures = nullptr;
    // Without this the node would go on calling a destroyed entity when it moves.
    if (SceneNode* node = SceneObj::GetNode()) node->GetTransformChangedSignal().Disconnect(NodeMovedDelegate());
    DPTex_Unregister(this);
}

EntityObj* EntityObj::FindByName(const std::string& name) {
    auto& registry = EntityRegistry();
    auto it = registry.find(name);
    return it != registry.end() ? it->second : nullptr;
}

// Connecting and disconnecting both build the delegate here, so both name the same object and
// method.
K::UTILITY::Delegate0<void> EntityObj::NodeMovedDelegate() {
    return K::UTILITY::Delegate0<void>(this, &EntityObj::OnNodeMoved);
}

// Slots advance every frame, but blending and building are skipped while the rest matrices from an
// earlier frame still stand.
void EntityObj::Main() {
    AdvanceMotions();
    if (KeepsRestMatrices()) return;
    // Read after the advance: the blend finds a slot only where a bit is left.
    const bool rest = m_SlotsInUse == 0;
    BlendMotions();
    UpdateNodeMatrices();
    m_RestBuiltGeneration = 0;
    // The generation is recorded only after a build from the plain rest pose. With overrides or
    // bound nodes the matrices hold more than that pose, and keeping them would freeze those
    // nodes.
    if (rest && m_PoseA != nullptr && m_Overrides == nullptr && m_Object != nullptr && !m_Object->HasBoundNodes())
        m_RestBuiltGeneration = m_Object->GetNodeMatrixGeneration();
}

bool EntityObj::KeepsRestMatrices() const {
    // The same generation: nothing wrote the matrices since, and the object and its model are the
    // ones they were built for. A dirty pose would have the draw pose the object's own motion.
    return m_RestBuiltGeneration != 0 && m_SlotsInUse == 0 && m_Overrides == nullptr && m_Object != nullptr &&
           m_Object->GetNodeMatrixGeneration() == m_RestBuiltGeneration && !m_Object->IsPoseDirty() &&
           !m_Object->HasBoundNodes();
}

void EntityObj::PrefetchHookState(uint16_t hooks) const {
    // The start of each buffer: the hardware's stream prefetch takes the rest once it is read.
    constexpr size_t kBufferLines = 3;
    if ((hooks & kSceneObjHookMain) != 0) {
        PrefetchLines(&m_Base[0], 1);
        PrefetchLines(m_PoseA, kBufferLines);
        PrefetchLines(m_Object, 2);
    }
    if ((hooks & kSceneObjHookDraw) != 0) {
        // The saved channel state the passes keep, then the entity matrix on the line after.
        PrefetchLines(m_SavedFlags, 3);
        PrefetchLines(m_Object, 6);
    }
}

void EntityObj::SetNode(SceneNode* node) {
    SceneNode* old = SceneObj::GetNode();
    // Setting the same node again must not connect the signal a second time.
    if (node == old) return;
    if (old != nullptr) old->GetTransformChangedSignal().Disconnect(NodeMovedDelegate());
    SceneObj::SetNode(node);
    if (node == nullptr) return;
    // The signal reports later moves only, so the present position is fetched here. When the node
    // is removed instead, the entity matrix keeps its last value.
    OnNodeMoved();
    node->GetTransformChangedSignal().Connect(NodeMovedDelegate());
}

void EntityObj::OnNodeMoved() {
    SceneNode* node = SceneObj::GetNode();
    if (node == nullptr) return;
    // The offset first, then the node's local matrix; the parent's world is loaded when drawing.
    xwMatrixMultiply(reinterpret_cast<XwMatrix*>(&m_EntityMatrix),
                     reinterpret_cast<const XwMatrix*>(&node->GetLocalMatrix()),
                     reinterpret_cast<const XwMatrix*>(&m_OffsetMatrix));
}

void EntityObj::GetParentMatrix(KaMatrix* out) const {
    if (out == nullptr) return;
    if (SceneNode* node = SceneObj::GetNode()) {
        node->GetParentWorldMatrix(out);
        return;
    }
    KaMatrixIdentity(out);
}

// Scales an identity matrix, so a call replaces the earlier offset: 2 and then 3 gives 3, not 6.
// Without a node the entity matrix is not updated until SetNode attaches one.
void EntityObj::SetScale(float x, float y, float z, float /*w*/) {
    KaMatrix identity;
    KaMatrixIdentity(&identity);
    xwMatrixScale(reinterpret_cast<XwMatrix*>(&m_OffsetMatrix), reinterpret_cast<const XwMatrix*>(&identity), x, y,
                  z);
    OnNodeMoved();
}

// Passing the current object again changes the ownership flag without releasing the object, and
// keeps its material instance.
void EntityObj::SetModel(KaObject3D* object, int32_t ownsObject) {
    // The material instance belongs to the object it was given to.
    if (object != m_Object) {
        m_MaterialMotion = nullptr;
        ReleaseMaterialModel();
    }
    if (m_OwnsObject != 0 && m_Object != nullptr && m_Object != object) m_Object->Release();
    if (m_PrivateTextures != nullptr) m_PrivateTextures->Release();
    m_PrivateTextures = nullptr;
    m_Object = object;
    m_OwnsObject = ownsObject;
    NoteNodeMatricesChanged();
    // Buffers built for another node count would be overrun or misread.
    if (GetNodeCount() != m_BufferNodeCount) FreeWorkBuffers();
}

KaModel* EntityObj::CurrentModel() const {
    return m_Object != nullptr ? m_Object->GetModel() : nullptr;
}

int32_t EntityObj::GetNodeCount() const {
    return m_Object != nullptr ? m_Object->GetNodeCount() : 0;
}

// A nonzero fromPose asks the object for the node's built matrix; zero asks for the override set
// by SetNodeMatrix. Identity is the answer when there is no object or no override for that node.
void EntityObj::GetNodeMatrix(KaMatrix* out, int32_t node, int32_t fromPose) const {
    if (out == nullptr) return;
    if (fromPose != 0) {
        if (m_Object != nullptr) {
            m_Object->GetNodeMatrix(out, node);
            return;
        }
    } else if (m_Overrides != nullptr && node >= 0 && node < m_BufferNodeCount && node < GetNodeCount() &&
               m_Overrides[node].type != KA_OBJECT_OVERRIDE_NONE) {
        *out = m_Overrides[node].matrix;
        return;
    }
    KaMatrixIdentity(out);
}

// Stores an override that UpdateNodeMatrices applies at each build until its mode goes back to
// KA_OBJECT_OVERRIDE_NONE or the buffers are freed. A null matrix changes the mode and keeps the
// stored matrix. Nodes outside the object's range are ignored.
void EntityObj::SetNodeMatrix(int32_t node, const KaMatrix* matrix, int32_t mode) {
    const int32_t n = GetNodeCount();
    if (node < 0 || node >= n) return;
    if (m_Overrides != nullptr && m_BufferNodeCount != n) FreeWorkBuffers();
    if (m_Overrides == nullptr) {
        m_Overrides = static_cast<KaNodeOverride*>(KaAlloc(int32_t(int64_t(n) * int64_t(sizeof(KaNodeOverride)))));
        if (m_Overrides == nullptr) return;
        m_BufferNodeCount = n;
        // Every entry needs a type before the first build, because the whole array is scanned for
        // marks.
        for (int32_t i = 0; i < n; ++i) {
            m_Overrides[i].type = KA_OBJECT_OVERRIDE_NONE;
            KaMatrixIdentity(&m_Overrides[i].matrix);
        }
    }
    m_Overrides[node].type = mode;
    if (matrix != nullptr) m_Overrides[node].matrix = *matrix;
}

void EntityObj::UpdateNodeMatrices() {
    KaModel* model = CurrentModel();
    const int32_t n = GetNodeCount();
    if (model == nullptr || n <= 0) return;
    if (m_BufferNodeCount != 0 && m_BufferNodeCount != n) FreeWorkBuffers();
    // The matrices are built straight into the object's pose result, which is where the copy
    // handed over would land: one block written a frame instead of two.
    if (m_NodeMatricesReady == 0) {
        const bool built = m_Object->BuildNodeMatrices(nullptr);
        NoteNodeMatricesChanged();
        if (!built) return;
        // Set only after a successful build, so a failed first one is tried again on the next
        // call. FreeWorkBuffers clears it, which brings this first build back.
        m_NodeMatricesReady = 1;
        m_BufferNodeCount = n;
    }
    if (m_PoseA == nullptr) BlendMotions();
    if (m_PoseA == nullptr) return;
    if (m_Overrides != nullptr) {
        // The marks live only for this build: the object's own posing must not see them.
        const KaNodeOverrideCallback previous = KaGetNodeOverrideCallback();
        // The callback is a global setting, so the previous one is put back as soon as this object
        // is built.
        KaSetNodeOverrideCallback(EntityNodeOverrideCallback);
        for (int32_t i = 0; i < n; ++i)
            if (m_Overrides[i].type != KA_OBJECT_OVERRIDE_NONE) m_Object->BindNode(i, &m_Overrides[i]);
        m_Object->BuildNodeMatrices(m_PoseA);
        m_Object->UnbindNodes();
        KaSetNodeOverrideCallback(previous);
    } else {
        m_Object->BuildNodeMatrices(m_PoseA);
    }
    NoteNodeMatricesChanged();
}

void EntityObj::NoteNodeMatricesChanged() {
    if (SceneNode* node = SceneObj::GetNode()) node->NoteChildrenLateWork();
}

void EntityObj::SetColor(float r, float g, float b) {
    m_Color[0] = r;
    m_Color[1] = g;
    m_Color[2] = b;
}

// Counts requests, so two ons and one off leave the highlight in place. At zero the colour returns
// to 0, 0, 0, 1, and the count is held there so that a surplus off does not swallow the next on.
// Turning on does not set a colour; SetHighlightColor does.
void EntityObj::AdjustHighlight(int32_t on) {
    m_HighlightCount += on != 0 ? 1 : -1;
    if (m_HighlightCount > 0) return;
    m_HighlightCount = 0;
    SetHighlightColor(0.0f, 0.0f, 0.0f, 1.0f);
}

void EntityObj::SetHighlightColor(float x, float y, float z, float w) {
    m_HighlightColor[0] = x;
    m_HighlightColor[1] = y;
    m_HighlightColor[2] = z;
    m_HighlightColor[3] = w;
}

void EntityObj::SetViewTest(int32_t on, float nearDistance, float farDistance) {
    m_ViewTestEnabled = on;
    m_NearDistance = nearDistance;
    m_FarDistance = farDistance;
}

// The first call gives the object a texture list of its own, so replacing a surface does not
// change the list shared with others. A null surface still makes that list but replaces nothing.
void EntityObj::SetTextureSurface(int32_t surfaceIndex, const SurfaceRef& surface) {
    if (m_Object == nullptr) return;
    if (m_PrivateTextures == nullptr) {
        KaTexture* shared = m_Object->GetTexture();
        if (shared == nullptr || shared->GetCount() <= 0) return;
        const int32_t count = shared->GetCount();
        auto* temporaries = new KaTextureSurface*[size_t(count)];
        for (int32_t i = 0; i < count; ++i) temporaries[i] = new KaTextureSurface(shared, i);
        m_PrivateTextures = new KaTexture(temporaries, count);
        // The temporaries and their array go once the list is built, so the list must hold its own
        // references and its own copy of the pointers.
        for (int32_t i = 0; i < count; ++i) temporaries[i]->Release();
        delete[] temporaries;
        m_Object->SetTexture(m_PrivateTextures);
    }
    if (surface.surface != nullptr) m_PrivateTextures->SetSurface(surface.surface, surfaceIndex);
}

KaEnv* EntityObj::GetRenderEnv() const {
    return RenderChannel_GetEnv(m_RenderChannel);
}

// Drops the overrides together with the pose, so callers have to set them again. Clearing the
// generation and the ready flag makes the next Main build the matrices from scratch.
void EntityObj::FreeWorkBuffers() {
    KaFree(m_Overrides);
    KaFree(m_PoseA);
    m_Overrides = nullptr;
    m_NodeMatricesReady = 0;
    m_PoseA = nullptr;
    m_BufferNodeCount = 0;
    m_RestBuiltGeneration = 0;
}
