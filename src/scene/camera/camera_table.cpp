/*
 * Keeps one camera and one screen per slot, set up from the display size, and uses them to project
 * world points and to fill environments. CameraTable_Create builds the whole table before
 * publishing it in the shared pointer, and the getters read through that pointer, so before
 * creation and after CameraTable_Destroy they answer null. Point projection goes through a
 * replaceable function pointer, which creation sets to the table's own projector.
 */
#include <new>

#include "app/display_mode.h"
#include "game/layout_screen.h"
#include "scene/camera/cam_screen_table_services.h"
#include "scenegfx/camera/ka_camera.h"
#include "scenegfx/container/ka_container.h"
#include "scenegfx/env/ka_env.h"
#include "scenegfx/screen/ka_screen.h"

namespace {

struct CameraTable {
    KaCamera* cameras[kCameraTableSlotCount];
    KaScreen* screens[kCameraTableSlotCount];
};

CameraTable* g_CameraTable = nullptr;
CameraTableProjector g_CameraTableProjector = nullptr;

constexpr int32_t kCameraTableFovy = 8191;
// These slots index the screens array directly, so they must stay below kCameraTableSlotCount.
constexpr int32_t kCameraTableLayoutSlots[] = {61, 62, 63};

// Compared unsigned, so negative slots fall outside as well.
bool CameraTableSlotValid(int32_t slot) {
    return static_cast<uint32_t>(slot) < kCameraTableSlotCount;
}

// A camera or screen the layer could not make (no object manager, no memory) leaves its slot
// null instead of an object without its record.
template <typename T>
T* CameraTableKeepUsable(T* object) {
    if (object == nullptr || object->IsReady()) return object;
    // With an object manager present the object is given up through Release; without one it is
    // deleted directly.
    if (KaGetObjectManager() != nullptr) {
        object->Release();
    } else {
        delete object;
    }
    return nullptr;
}

void CameraTableSetupCamera(KaCamera* camera, uint32_t w, uint32_t h) {
    if (camera == nullptr) return;
    camera->SetPositionXYZ(0.0f, 1.0f, 10.0f);
    camera->SetTargetXYZ(0.0f, 0.0f, 0.0f);
    camera->SetUpVectorXYZ(0.0f, 1.0f, 0.0f);
    camera->SetRoll(0);
    camera->SetFovy(kCameraTableFovy);
    // Both sides are converted before dividing: 1280 by 720 gives about 1.78, where an integer
    // division would give 1.
    camera->SetAspect(static_cast<float>(w) / static_cast<float>(h));
    camera->SetNear(1.0f);
    camera->SetFar(10000.0f);
}

// The offset is the integer half of each side.
void CameraTableSetupScreen(KaScreen* screen, uint32_t w, uint32_t h) {
    if (screen == nullptr) return;
    screen->SetRect(0.0f, 0.0f, static_cast<float>(w), static_cast<float>(h));
    screen->SetOffset(static_cast<float>(w / 2), static_cast<float>(h / 2));
}

// The default projector. It returns false without writing the outputs when the slot has no camera
// or screen; a point that WorldToScreen answers 0 for also returns false, but with the outputs
// written.
bool CameraTableProject(int32_t slot, const D3DXVECTOR4& world, D3DXVECTOR4* screen, int32_t* width,
                        int32_t* height) {
    KaCamera* camera = CameraTable_GetCamera(slot);
    KaScreen* target = CameraTable_GetScreen(slot);
    if (camera == nullptr || target == nullptr) return false;
    // The incoming w is ignored and the point is projected with w = 1.
    const KaVector point = {world.x, world.y, world.z, 1.0f};
    KaVector out = {0.0f, 0.0f, 0.0f, 1.0f};
    const int32_t inside = camera->WorldToScreen(&point, &out, target);
    *screen = D3DXVECTOR4(out.x, out.y, out.z, out.w);
    *width = static_cast<int32_t>(target->GetWidth());
    *height = static_cast<int32_t>(target->GetHeight());
    return inside != 0;
}

}  // namespace

// A second call while a table exists changes nothing. Single slots may end up null, so users of
// the getters must check.
void CameraTable_Create() {
    if (g_CameraTable != nullptr) return;
    CameraTable* table = new (std::nothrow) CameraTable{};
    if (table == nullptr) return;
    for (int32_t slot = 0; slot < kCameraTableSlotCount; ++slot) {
        table->cameras[slot] = CameraTableKeepUsable(new (std::nothrow) KaCamera());
        table->screens[slot] = CameraTableKeepUsable(new (std::nothrow) KaScreen());
    }
    uint32_t w = 0, h = 0;
    App_GetDisplayModeSize(&w, &h);
    for (int32_t slot = 0; slot < kCameraTableSlotCount; ++slot) {
        CameraTableSetupCamera(table->cameras[slot], w, h);
        CameraTableSetupScreen(table->screens[slot], w, h);
    }
    uint32_t lw = 0, lh = 0;
    App_GetLayoutScreenSize(&lw, &lh);
    // The layout slots were first set up at display size like the rest; here their rectangle and
    // offset are replaced by the layout size, and the second rectangle takes the display size.
    for (int32_t slot : kCameraTableLayoutSlots) {
        KaScreen* screen = table->screens[slot];
        if (screen == nullptr) continue;
        CameraTableSetupScreen(screen, lw, lh);
        screen->SetRect2(0.0f, 0.0f, static_cast<float>(w), static_cast<float>(h));
    }
    g_CameraTable = table;
    // This replaces a projector set before creation, so a custom one has to be set afterwards.
    g_CameraTableProjector = CameraTableProject;
}

void CameraTable_Destroy() {
    if (g_CameraTable == nullptr) return;
    for (int32_t slot = 0; slot < kCameraTableSlotCount; ++slot) {
        if (g_CameraTable->cameras[slot] != nullptr) g_CameraTable->cameras[slot]->Release();
        if (g_CameraTable->screens[slot] != nullptr) g_CameraTable->screens[slot]->Release();
    }
    delete g_CameraTable;
    g_CameraTable = nullptr;
    // A custom projector stays in place; only the table's own is removed.
    if (g_CameraTableProjector == CameraTableProject) g_CameraTableProjector = nullptr;
}

bool CameraTable_Exists() {
    return g_CameraTable != nullptr;
}

KaCamera* CameraTable_GetCamera(int32_t slot) {
    if (g_CameraTable == nullptr || !CameraTableSlotValid(slot)) return nullptr;
    return g_CameraTable->cameras[slot];
}

KaScreen* CameraTable_GetScreen(int32_t slot) {
    if (g_CameraTable == nullptr || !CameraTableSlotValid(slot)) return nullptr;
    return g_CameraTable->screens[slot];
}

// Returns 1 for a valid slot even if the camera or screen handed to the environment is null.
int32_t CameraTable_FillEnv(KaEnv* env, int32_t slot) {
    if (env == nullptr || !CameraTableSlotValid(slot)) return 0;
    env->SetCamera(CameraTable_GetCamera(slot));
    env->SetScreen(CameraTable_GetScreen(slot));
    return 1;
}

// Gives the screen position as a fraction of the screen's size: x = 640 on a 1280-wide screen
// becomes 0.5. On a 0 return, out keeps its old value.
int32_t CameraTable_WorldToScreenRatio(KaVector* out, const KaVector* world, int32_t slot) {
    KaCamera* camera = CameraTable_GetCamera(slot);
    KaScreen* screen = CameraTable_GetScreen(slot);
    if (camera == nullptr || screen == nullptr) return 0;
    // The caller's out is read here, so it must hold initialised values; its w is left as it was.
    KaVector projected = *out;
    if (camera->WorldToScreen(world, &projected, screen) == 0) return 0;
    out->x = projected.x / screen->GetWidth();
    out->y = projected.y / screen->GetHeight();
    out->z = 0.0f;
    return 1;
}

void CameraTable_SetProjector(CameraTableProjector projector) {
    g_CameraTableProjector = projector;
}

// The slot and the output pointers are checked here, before the call, so a custom projector
// receives neither a bad slot nor a null output.
bool CameraTable_ProjectPoint(int32_t slot, const D3DXVECTOR4& world, D3DXVECTOR4* screen, int32_t* width,
                              int32_t* height) {
    if (g_CameraTableProjector == nullptr || !CameraTableSlotValid(slot)) return false;
    if (screen == nullptr || width == nullptr || height == nullptr) return false;
    return g_CameraTableProjector(slot, world, screen, width, height);
}
