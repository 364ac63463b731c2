#include "scene/node/scene_node.h"

#include <cstring>

#include "enemy/troop/geometry_helpers.h"
#include "game/screen_layout.h"
#include "platform/d3d9/d3dx_math.h"
#include "scene/node/prefetch_lines.h"
#include "scene/node/scene_obj.h"
#include "scenegfx/math/ka_matrix.h"
#include "xw/math/xw_matrix.h"

SceneNode::SceneNode(SceneNode* parent, const KaMatrix& local)
    : m_Local(local), m_Parent(parent), m_PositionStale(1), m_RotationStale(1) {
    KaMatrixIdentity(&m_World);
    if (parent != nullptr) parent->AddChild(this);
    UpdateWorldMatrix();
}

SceneNode::SceneNode(SceneNode* parent, const KaVector& position, const SceneNodeRotation& rotation)
    : m_LocalRebuild(1), m_Parent(parent), m_Position(position), m_Rotation(rotation) {
    KaMatrixIdentity(&m_Local);
    KaMatrixIdentity(&m_World);
    if (parent != nullptr) parent->AddChild(this);
    UpdateWorldMatrix();
}

SceneNode::~SceneNode() {
    for (size_t i = 0; i < m_Links.size(); ++i) {
        SceneNode* child = m_Links[i].child;
        // A child that outlives this node must not keep pointing at it; one moved under another
        // parent keeps that parent.
        if (child->m_Parent == this) child->m_Parent = nullptr;
        child->Release();
    }
    m_Links.clear();
    m_ChildCount = 0;
    Detach();
    m_DestroySignal.Emit();
}

namespace {

// An object's header and the state its per-frame hooks read first.
constexpr size_t kPrefetchedObjectLines = 6;

constexpr uint16_t kMainHooks = kSceneObjHookPreMain | kSceneObjHookMain | kSceneObjHookPostMain;
constexpr uint16_t kLateMainHooks = kSceneObjHookLateMain;
constexpr uint16_t kDrawHooks = kSceneObjHookPreDraw | kSceneObjHookDraw | kSceneObjHookPostDraw;

}  // namespace

bool SceneNode::CallsAnyOf(uint16_t hooks) const {
    return m_Object != nullptr && (m_EmptyHooks & hooks) != hooks;
}

void SceneNode::PrefetchObject(uint16_t hooks) const {
    if (CallsAnyOf(hooks)) PrefetchLines(m_Object, kPrefetchedObjectLines);
}

void SceneNode::PrefetchHookState(uint16_t hooks) const {
    if (CallsAnyOf(hooks)) m_Object->PrefetchHookState(hooks);
}

bool SceneNode::WalksLink(size_t i, uint16_t hooks) const {
    if (i >= m_Links.size()) return false;
    return (hooks & ~kSummarisedHooks) != 0 || (m_Links[i].subtreeHooks & hooks) != 0;
}

// Four links on the node's line; three on its object's first lines and its link array (the
// node's line is there by then); two on what its object's hooks read and its first child's line;
// one on that child's object and link array; and for the link about to run, on what that child's
// object's hooks read. Links the walk passes by are not fetched.
void SceneNode::PrefetchAfter(size_t i, uint16_t hooks) const {
    if (WalksLink(i + 4, hooks)) __builtin_prefetch(m_Links[i + 4].child);
    if (WalksLink(i + 3, hooks)) {
        const SceneNode* node = m_Links[i + 3].child;
        node->PrefetchObject(hooks);
        __builtin_prefetch(node->m_Links.data());
    }
    if (WalksLink(i + 2, hooks)) {
        const SceneNode* node = m_Links[i + 2].child;
        node->PrefetchHookState(hooks);
        if (node->WalksLink(0, hooks)) __builtin_prefetch(node->m_Links[0].child);
    }
    if (WalksLink(i + 1, hooks)) {
        const SceneNode* node = m_Links[i + 1].child;
        if (node->WalksLink(0, hooks)) {
            const SceneNode* child = node->m_Links[0].child;
            child->PrefetchObject(hooks);
            __builtin_prefetch(child->m_Links.data());
        }
    }
    const SceneNode* node = m_Links[i].child;
    if (node->WalksLink(0, hooks)) node->m_Links[0].child->PrefetchHookState(hooks);
}

void SceneNode::Pre() { WalkSummarised(kSceneObjHookPre, &SceneObj::Pre, &SceneNode::Pre); }

// The phase's bit is cleared first and set again from what the walk finds: the object's hook
// unless it was noted empty, and the children's summaries as their walks leave them. A hook that
// appears below this node meanwhile (an object attached, a child added, also under a child
// already walked) widens the summaries up to here, which lack the bit until the walk is done.
void SceneNode::WalkSummarised(SceneObjHook hook, void (SceneObj::*call)(), void (SceneNode::*walk)()) {
    m_SubtreeHooks &= static_cast<uint16_t>(~hook);
    CallHook(hook, call);
    uint16_t below = 0;
    for (size_t i = 0; i < m_Links.size(); ++i) {
        if ((m_Links[i].subtreeHooks & hook) == 0) continue;
        PrefetchAfter(i, hook);
        SceneNode* child = LiveChild(i);
        if (child == nullptr) {
            // Neither a removed link nor a dead child is walked again.
            m_Links[i].subtreeHooks = 0;
            continue;
        }
        (child->*walk)();
        m_Links[i].subtreeHooks = child->m_SubtreeHooks;
        below |= child->m_SubtreeHooks;
    }
    m_SubtreeHooks |= static_cast<uint16_t>((OwnHooks() | below) & hook);
}

void SceneNode::Main() {
    m_SubtreeHooks |= kWalking;
    if (!IsDead()) {
        CallHook(kSceneObjHookPreMain, &SceneObj::PreMain);
        CallHook(kSceneObjHookMain, &SceneObj::Main);
        UpdateWorldMatrix();
    }
    for (size_t i = 0; i < m_Links.size();) {
        SceneNode* child = m_Links[i].child;
        child->m_LinkIndexHint = static_cast<uint32_t>(i);
        PrefetchAfter(i, kMainHooks);
        if (IsDead()) child->SetDead();
        if (!m_Links[i].removed) child->Main();
        // The child's own Main may just have marked it dead. The link goes at once, so that
        // whatever runs later in this walk sees the same links as before.
        if (m_Links[i].removed || child->IsDead()) {
            m_Links.erase(m_Links.begin() + static_cast<std::ptrdiff_t>(i));
            --m_ChildCount;
            // A list walk that drops its last link has reached the end: a child the release
            // appends (an effect moving under the root as its node goes) waits for the next pass.
            const bool droppedLast = i == m_Links.size();
            child->Release();
            if (droppedLast) break;
        } else {
            TakeLateBit(m_Links[i]);
            ++i;
        }
    }
    if (!IsDead()) CallHook(kSceneObjHookPostMain, &SceneObj::PostMain);
    FormLateSummary();
}

// Every node the walk passes by would do nothing: its world matrix is current, its object has no
// LateMain hook, and the same holds below it.
void SceneNode::LateMain() {
    m_SubtreeHooks |= kWalking;
    UpdateWorldMatrix();
    CallHook(kSceneObjHookLateMain, &SceneObj::LateMain);
    for (size_t i = 0; i < m_Links.size(); ++i) {
        if ((m_Links[i].subtreeHooks & kLateWork) == 0) continue;
        PrefetchAfter(i, kLateMainHooks);
        if (SceneNode* child = LiveChild(i)) {
            child->LateMain();
            TakeLateBit(m_Links[i]);
        }
    }
    FormLateSummary();
}

void SceneNode::FormLateSummary() {
    uint16_t late = OwnHooks() & kLateWork;
    // A dead node is walked no more (what a subclass asks may be gone).
    if (m_WorldDirty != 0 || m_LocalRebuild != 0 || (!IsDead() && UpdatesWhenClean())) late = kLateWork;
    for (const Link& link : m_Links) late |= link.subtreeHooks & kLateWork;
    m_SubtreeHooks = static_cast<uint16_t>((m_SubtreeHooks & ~(kLateWork | kWalking)) | late);
}

void SceneNode::NoteChildrenLateWork() {
    if (m_Links.empty()) return;
    for (Link& link : m_Links) {
        link.subtreeHooks |= kLateWork;
        link.child->m_SubtreeHooks |= kLateWork;
    }
    NoteLateWork();
}

void SceneNode::Draw() {
    if (!IsEnabled()) return;
    UpdateWorldMatrix();
    CallHook(kSceneObjHookPreDraw, &SceneObj::PreDraw);
    CallHook(kSceneObjHookDraw, &SceneObj::Draw);
    for (size_t i = 0; i < m_Links.size(); ++i) {
        PrefetchAfter(i, kDrawHooks);
        if (SceneNode* child = LiveChild(i)) child->Draw();
    }
    CallHook(kSceneObjHookPostDraw, &SceneObj::PostDraw);
}

void SceneNode::Post() { WalkSummarised(kSceneObjHookPost, &SceneObj::Post, &SceneNode::Post); }

void SceneNode::GetParentWorldMatrix(KaMatrix* out) const {
    if (m_Parent != nullptr) {
        *out = m_Parent->m_World;
    } else {
        KaMatrixIdentity(out);
    }
}

void SceneNode::UpdateWorldMatrix() {
    RebuildLocalMatrix();
    if (!m_WorldDirty) return;
    KaMatrix parentWorld;
    GetParentWorldMatrix(&parentWorld);
    // Local first, then the parent's world.
    xwMatrixMultiply(reinterpret_cast<XwMatrix*>(&m_World), reinterpret_cast<const XwMatrix*>(&parentWorld),
                     reinterpret_cast<const XwMatrix*>(&m_Local));
    m_WorldDirty = 0;
    MarkLinkedChildrenDirty();
    m_TransformChanged.Emit();
}

void SceneNode::MarkLinkedChildrenDirty() {
    for (Link& link : m_Links) {
        if (!link.removed) link.child->SetWorldDirty();
    }
}

void SceneNode::AddChild(SceneNode* child) {
    if (child == nullptr) return;
    child->Grab();
    child->m_LinkIndexHint = static_cast<uint32_t>(m_Links.size());
    child->m_WorldDirty = 1;
    child->m_SubtreeHooks |= kLateWork;
    m_Links.push_back(Link{child, 0, static_cast<uint16_t>(child->m_SubtreeHooks & ~kWalking)});
    ++m_ChildCount;
    child->SetParent(this);
    WidenSubtreeHooks(child->m_SubtreeHooks);
}

SceneNode::Link* SceneNode::LinkInParent() {
    if (m_Parent == nullptr) return nullptr;
    std::vector<Link>& links = m_Parent->m_Links;
    const auto isMine = [this](const Link& link) { return link.child == this && !link.removed; };
    if (m_LinkIndexHint < links.size() && isMine(links[m_LinkIndexHint])) return &links[m_LinkIndexHint];
    // New links go at the end, so the search starts there.
    for (size_t i = links.size(); i-- > 0;) {
        if (isMine(links[i])) {
            m_LinkIndexHint = static_cast<uint32_t>(i);
            return &links[i];
        }
    }
    return nullptr;
}

void SceneNode::WidenSubtreeHooks(uint16_t hooks) {
    hooks &= kSummarisedHooks;
    SceneNode* node = this;
    for (;;) {
        // A walk inside the node forms its LateMain bit again as it leaves, from the links.
        if ((node->m_SubtreeHooks & kWalking) != 0) hooks &= static_cast<uint16_t>(~kLateWork);
        if ((node->m_SubtreeHooks & hooks) == hooks) return;
        node->m_SubtreeHooks |= hooks;
        Link* link = node->LinkInParent();
        if (link == nullptr) return;
        link->subtreeHooks |= hooks;
        node = node->m_Parent;
    }
}

void SceneNode::NoteHookInUse(const SceneObj* object, SceneObjHook hook) {
    if (object != m_Object || (m_EmptyHooks & hook) == 0) return;
    m_EmptyHooks &= static_cast<uint16_t>(~hook);
    WidenSubtreeHooks(hook);
}

void SceneNode::RemoveChild(SceneNode* child) {
    for (Link& link : m_Links) {
        if (link.child == child) {
            child->SetParent(nullptr);
            link.removed = 1;
            return;
        }
    }
}

void SceneNode::Attach(SceneObj* object) {
    Detach();
    if (object == nullptr) return;
    object->Grab();
    m_Object = object;
    object->SetNode(this);
    WidenSubtreeHooks(OwnHooks());
}

void SceneNode::Detach() {
    SceneObj* object = m_Object;
    if (object == nullptr) return;
    if (object->GetNode() == this) object->SetNode(nullptr);
    m_Object = nullptr;
    // The next object's hooks are its own.
    m_EmptyHooks = 0;
    object->Release();
}

SceneNode* SceneNode::FindByObjectName(const char* name) {
    if (name == nullptr) return nullptr;
    if (m_Object != nullptr && m_Object->GetObjectName() == name) return this;
    for (size_t i = 0; i < m_Links.size(); ++i) {
        if (SceneNode* found = m_Links[i].child->FindByObjectName(name)) return found;
    }
    return nullptr;
}

int32_t SceneNode::CountSubtree() const {
    int32_t count = m_ChildCount + 1;
    for (const Link& link : m_Links) count += link.child->CountSubtree();
    return count;
}

void SceneNode::SetLocalMatrix(const KaMatrix& matrix) {
    m_Local = matrix;
    m_PositionStale = 1;
    m_RotationStale = 1;
    m_LocalRebuild = 0;
    SetWorldDirty();
}

void SceneNode::SetPosition(const KaVector& position) {
    // Read before the stale flags are cleared, so a rotation held only in the matrix survives.
    GetRotation();
    m_Position = position;
    MarkLocalPartsCurrent();
}

void SceneNode::SetRotation(const SceneNodeRotation& rotation) {
    GetPosition();
    m_Rotation = rotation;
    MarkLocalPartsCurrent();
}

void SceneNode::MarkLocalPartsCurrent() {
    m_PositionStale = 0;
    m_RotationStale = 0;
    m_LocalRebuild = 1;
    SetWorldDirty();
}

const KaVector& SceneNode::GetPosition() {
    if (m_PositionStale) {
        m_Position = KaVector{m_Local.m[12], m_Local.m[13], m_Local.m[14], 1.0f};
        m_PositionStale = 0;
    }
    return m_Position;
}

const SceneNodeRotation& SceneNode::GetRotation() {
    if (m_RotationStale) {
        D3DXMATRIX local;
        std::memcpy(&local, &m_Local, sizeof(local));
        D3DXVECTOR3 euler;
        MatrixGetYawPitchRoll(&euler, &local);
        Angle16 units;
        RadiansToAngle16(&units, euler.x, euler.y, euler.z);
        m_Rotation = SceneNodeRotation{units.x, units.y, units.z};
        m_RotationStale = 0;
    }
    return m_Rotation;
}

const KaMatrix& SceneNode::GetLocalMatrix() {
    RebuildLocalMatrix();
    return m_Local;
}

void SceneNode::RebuildLocalMatrix() {
    if (!m_LocalRebuild) return;
    KaMatrixIdentity(&m_Local);
    m_Local.m[12] = m_Position.x;
    m_Local.m[13] = m_Position.y;
    m_Local.m[14] = m_Position.z;
    // Turned about Z, then X, then Y, then moved.
    KaMatrixRotateZXYAng(&m_Local, &m_Local, m_Rotation.x, m_Rotation.y, m_Rotation.z);
    m_LocalRebuild = 0;
    m_WorldDirty = 1;
}
