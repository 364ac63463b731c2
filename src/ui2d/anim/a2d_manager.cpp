/*
 * Keeps the live 2D entities in a table sorted by handle and passes each task phase on to them.
 * Main carries out queued destroy requests and steps the entities, Draw draws them, and Post
 * flushes the queue again and updates them as far as the pause levels allow. The table owns the
 * entities, while a direct array of plain pointers speeds up low handles, so every insertion or
 * removal has to change both. The Entity functions look a handle up on each call and tolerate a
 * missing one.
 */
#include "ui2d/anim/a2d_manager.h"

#include <algorithm>
#include <memory>
#include <new>
#include <vector>

#include "app/pause_mgr.h"

namespace a2d {

namespace {

// Set by TaskA2dManager_Create and cleared when that same manager is destroyed.
TaskA2dManager* g_TaskA2dManager = nullptr;

struct A2dEntityEntry {
    uint32_t handle;
    std::unique_ptr<Interface> entity;
};

// The live entities in handle order, which the phases walk: a contiguous table is read a line at
// a time, where a tree's walk takes a dependent miss for each node.
std::vector<A2dEntityEntry> g_A2dEntities;
// The entities of the handles the slots use (a slot's handle is its number), by handle: the slots
// look entities up several hundred times a frame.
constexpr uint32_t kA2dDirectHandles = 1024;
// Non-owning pointers that must match g_A2dEntities; null means the handle has no entity.
Interface* g_A2dDirect[kA2dDirectHandles] = {};
// Holds handles, not pointers, so a handle queued twice or already destroyed is simply not found
// at the flush.
std::vector<uint32_t> g_A2dDestroyList;

void A2dSetDirect(uint32_t handle, Interface* entity) {
    if (handle < kA2dDirectHandles) g_A2dDirect[handle] = entity;
}

// Gives the first entry whose handle is not below the wanted one, which is also where a new entry
// belongs. Callers must still compare the handle.
std::vector<A2dEntityEntry>::iterator A2dLowerBound(uint32_t handle) {
    return std::lower_bound(g_A2dEntities.begin(), g_A2dEntities.end(), handle,
                            [](const A2dEntityEntry& entry, uint32_t h) { return entry.handle < h; });
}

// Removed from the table before it is destroyed, so that its destructor finds the table without it.
void A2dEraseEntity(uint32_t handle) {
    auto it = A2dLowerBound(handle);
    if (it == g_A2dEntities.end() || it->handle != handle) return;
    std::unique_ptr<Interface> gone = std::move(it->entity);
    g_A2dEntities.erase(it);
    A2dSetDirect(handle, nullptr);
}

// Visits every entity in handle order. An entity a visit makes or destroys is met or missed as
// on an ordered map's walk: the walk goes on from the first handle above the one it visited.
template <class Visit>
void A2dForEachEntity(Visit visit) {
    for (size_t i = 0; i < g_A2dEntities.size();) {
        // The handle is copied because the visit may insert or erase entries, which invalidates
        // references into the vector. The entities themselves stay put, as the table holds them by
        // pointer.
        const uint32_t handle = g_A2dEntities[i].handle;
        if (i + 1 < g_A2dEntities.size()) __builtin_prefetch(g_A2dEntities[i + 1].entity.get());
        visit(handle, *g_A2dEntities[i].entity);
        // If the entry has moved, the position is searched again. With handles 5, 8 and 9, a visit
        // to 8 that destroys 5 leaves 9 at index 1; the search for the first handle above 8 finds
        // it there, where a plain increment would skip it.
        if (i < g_A2dEntities.size() && g_A2dEntities[i].handle == handle) {
            ++i;
        } else {
            i = static_cast<size_t>(std::upper_bound(g_A2dEntities.begin(), g_A2dEntities.end(), handle,
                                                     [](uint32_t h, const A2dEntityEntry& entry) {
                                                         return h < entry.handle;
                                                     }) -
                                    g_A2dEntities.begin());
        }
    }
}

// Null both for an unknown handle and for a registered Interface that is not an aet::Entity.
aet::Entity* A2dEntity(uint32_t handle) {
    return dynamic_cast<aet::Entity*>(FindEntity(handle));
}

}  // namespace

TaskA2dManager::~TaskA2dManager() {
    // The entities are moved out and both lookups emptied before any destructor runs, so a
    // destructor that looks up a handle finds nothing instead of a half-destroyed entity.
    std::vector<A2dEntityEntry> gone = std::move(g_A2dEntities);
    g_A2dEntities.clear();
    std::fill(std::begin(g_A2dDirect), std::end(g_A2dDirect), nullptr);
    gone.clear();
    if (g_TaskA2dManager == this) g_TaskA2dManager = nullptr;
}

void TaskA2dManager::Main() {
    // Flushing before the walk keeps entities with a pending request from being stepped again.
    FlushDestroyRequests();
    A2dForEachEntity([](uint32_t, Interface& entity) { entity.Step(); });
}

void TaskA2dManager::Draw() {
    A2dForEachEntity([](uint32_t, Interface& entity) { entity.Draw(); });
}

void TaskA2dManager::Post() {
    // With level 3 stopped nothing advances, and queued requests stay queued for a later flush.
    if (!g_CPauseMgr.IsRunning(3)) return;
    FlushDestroyRequests();
    // With level 2 stopped, handle 71 is still updated and handle 72 is not.
    const bool running = g_CPauseMgr.IsRunning(2);
    A2dForEachEntity([running](uint32_t handle, Interface& entity) {
        if (running || handle <= kA2dLastPauseProofHandle) entity.Update();
    });
}

TaskA2dManager* GetManager() {
    return g_TaskA2dManager;
}

// The entity is built before the handle is checked, so its constructor runs even when the handle
// is taken and the new entity is discarded.
uint32_t CreateEntity(const AetEntityParam& param) {
    return RegisterEntity(param.handle, new aet::Entity(param));
}

uint32_t RegisterEntity(uint32_t handle, Interface* entity) {
    // Takes ownership at once, so an entity refused for a used handle is deleted on return. The
    // returned handle is the same in both cases.
    std::unique_ptr<Interface> owned(entity);
    auto it = A2dLowerBound(handle);
    if (it == g_A2dEntities.end() || it->handle != handle) {  // a used handle keeps its entity
        // Must come before the insertion, which moves the pointer out of owned and leaves it null.
        A2dSetDirect(handle, owned.get());
        g_A2dEntities.insert(it, A2dEntityEntry{handle, std::move(owned)});
    }
    return handle;
}

Interface* FindEntity(uint32_t handle) {
    // Low handles are answered from the array alone, without falling back to the table.
    if (handle < kA2dDirectHandles) return g_A2dDirect[handle];
    auto it = A2dLowerBound(handle);
    return it != g_A2dEntities.end() && it->handle == handle ? it->entity.get() : nullptr;
}

// Destroys immediately, unlike RequestDestroyAll, which leaves the entities alive until the next
// flush.
void DestroyEntity(uint32_t handle) {
    A2dEraseEntity(handle);
}

void RequestDestroyAll() {
    for (const A2dEntityEntry& entry : g_A2dEntities) g_A2dDestroyList.push_back(entry.handle);
}

void FlushDestroyRequests() {
    for (uint32_t handle : g_A2dDestroyList) A2dEraseEntity(handle);
    g_A2dDestroyList.clear();
}

// Empties the lookups before destroying, as the manager's destructor does, and also drops the
// queued requests.
void DestroyAllEntities() {
    std::vector<A2dEntityEntry> gone = std::move(g_A2dEntities);
    g_A2dEntities.clear();
    std::fill(std::begin(g_A2dDirect), std::end(g_A2dDirect), nullptr);
    gone.clear();
    g_A2dDestroyList.clear();
}

size_t GetEntityCount() {
    return g_A2dEntities.size();
}

// The entity lives only for this call and never enters the table, so no handle can reach it.
void DrawSceneOnce(const AetEntityParam& param) {
    aet::Entity entity(param);
    entity.Draw();
}

// The temporary layout is likewise unregistered; owner must stay valid through the Draw call.
void CollectLayoutOnce(const AetEntityParam& param, AetLayoutMap* owner) {
    aet::Layout layout(param, owner);
    layout.Draw();
}

// Defines one getter per line that forwards to the entity method of the same name, or returns the
// given fallback when A2dEntity finds nothing.
#define A2D_ENTITY_GET(name, type, absent)        \
    type Entity##name(uint32_t handle) {          \
        aet::Entity* entity = A2dEntity(handle);  \
        return entity != nullptr ? entity->name() : absent; \
    }
// The float getters return null for a missing entity, so callers must check before reading.
// IsEnded returns false then, so waiting for the end of an absent entity never completes.
A2D_ENTITY_GET(GetPosition, float*, nullptr)
A2D_ENTITY_GET(GetScale, float*, nullptr)
A2D_ENTITY_GET(GetRotation, float*, nullptr)
A2D_ENTITY_GET(GetColor, float*, nullptr)
A2D_ENTITY_GET(GetSpeed, float*, nullptr)
A2D_ENTITY_GET(GetFrame, float*, nullptr)
A2D_ENTITY_GET(GetStartFrame, float*, nullptr)
A2D_ENTITY_GET(GetEndFrame, float*, nullptr)
A2D_ENTITY_GET(GetPriority, int32_t, 32)
A2D_ENTITY_GET(IsEnded, bool, false)
A2D_ENTITY_GET(IsHidden, bool, false)
A2D_ENTITY_GET(IsLoop, bool, false)
A2D_ENTITY_GET(IsPaused, bool, false)
A2D_ENTITY_GET(GetPauseFlag, bool, false)
A2D_ENTITY_GET(IsReverse, bool, false)
#undef A2D_ENTITY_GET

#define A2D_ENTITY_SET(name, type)                  \
    void Entity##name(uint32_t handle, type value) { \
        if (aet::Entity* entity = A2dEntity(handle)) entity->name(value); \
    }
A2D_ENTITY_SET(SetPosition, const float*)
A2D_ENTITY_SET(SetScale, const float*)
A2D_ENTITY_SET(SetRotation, const float*)
A2D_ENTITY_SET(SetColor, const float*)
A2D_ENTITY_SET(SetSpeed, const float*)
A2D_ENTITY_SET(SetFrame, const float*)
A2D_ENTITY_SET(SetStartFrame, const float*)
A2D_ENTITY_SET(SetEndFrame, const float*)
A2D_ENTITY_SET(SetPriority, int32_t)
A2D_ENTITY_SET(SetPause, bool)
A2D_ENTITY_SET(SetHidden, bool)
A2D_ENTITY_SET(SetLoop, bool)
A2D_ENTITY_SET(PlayTo, const float*)
A2D_ENTITY_SET(PlayToMarker, int32_t)
#undef A2D_ENTITY_SET

using A2dSpriteMap = std::map<int32_t, int32_t>;
void EntitySetSpriteMap(uint32_t handle, const A2dSpriteMap& map) {
    if (aet::Entity* entity = A2dEntity(handle)) entity->SetSpriteMap(map);
}

AetMarker* EntityFindMarker(uint32_t handle, int32_t markerId) {
    aet::Entity* entity = A2dEntity(handle);
    return entity != nullptr ? entity->FindMarker(markerId) : nullptr;
}

// True needs both an entity and a non-null out; the entity's method is called even when out is
// null.
bool EntityGetLayerPlacement(uint32_t handle, AetPlacement* out) {
    aet::Entity* entity = A2dEntity(handle);
    if (entity == nullptr) return false;
    entity->GetLayerPlacement(out);
    return out != nullptr;
}

void EntitySetRangeByMarkers(uint32_t handle, int32_t startMarker, int32_t endMarker) {
    if (aet::Entity* entity = A2dEntity(handle)) entity->SetRangeByMarkers(startMarker, endMarker);
}

void EntityRewind(uint32_t handle) {
    if (aet::Entity* entity = A2dEntity(handle)) entity->Rewind();
}

}  // namespace a2d

// The latest manager becomes the one GetManager returns. The entity tables are not its members, so
// destroying any manager empties them for all.
MlTask* TaskA2dManager_Create(MlTask* parent) {
    auto* manager = new a2d::TaskA2dManager(parent);
    a2d::g_TaskA2dManager = manager;
    return manager;
}
