#include "render/background/background_script.h"

#include "game/data_mgr.h"
#include "render/background/background_mgr.h"
#include "render/background/sky.h"
#include "render/water/water_hooks.h"
#include "scenegfx/model/ka_model.h"
#include "scenegfx/model/ka_object3d.h"

namespace {

constexpr float kAngleUnitsPerDegree = 182.04443f;
constexpr float kRadiansPerDegree = 0.017453292f;

SceneNodeRotation DegreesToRotation(float rx, float ry, float rz) {
    return {static_cast<int32_t>(rx * kAngleUnitsPerDegree), static_cast<int32_t>(ry * kAngleUnitsPerDegree),
            static_cast<int32_t>(rz * kAngleUnitsPerDegree)};
}

// Hands a new background to the manager and drops the creator's reference.
void AddToManager(CBackground* background) {
    if (background == nullptr) return;
    g_CBackgroundMgr->AddBackground(background);
    background->Release();
}

template <typename F>
void ForEachWithId(int32_t id, F&& f) {
    if (g_CBackgroundMgr != nullptr) g_CBackgroundMgr->ForEach(id, f);
}

CBackground* FirstWithId(int32_t id) {
    return g_CBackgroundMgr != nullptr ? g_CBackgroundMgr->Find(id) : nullptr;
}

KaMotion* BankMotion(int32_t bank, int32_t index) {
    KaContainer* entry = DataMgr_GetCameraMotion(bank, index);
    return entry != nullptr && entry->GetTag() == KA_TAG_MOTION ? static_cast<KaMotion*>(entry) : nullptr;
}

}  // namespace

void BackgroundAdd(int32_t id, int32_t bank, int32_t index, float x, float y, float z, float rx, float ry, float rz) {
    if (g_CBackgroundMgr == nullptr) return;
    KaObject3D* model = DataMgr_GetModel(bank, index);
    if (model == nullptr) return;
    CBackground* background = NewBackground(id, model, 0, KaVector{x, y, z, 1.0f}, DegreesToRotation(rx, ry, rz));
    if (background == nullptr) return;
    background->SetCheckInScreen(1);
    AddToManager(background);
}

void BackgroundAddObj(int32_t id, int32_t bank, int32_t index, float x, float y, float z, float rx, float ry,
                      float rz) {
    if (g_CBackgroundMgr == nullptr || DataMgr_GetModel(bank, index) == nullptr) return;
    KaObject3D* own = DataMgr_CreateObject3D(bank, index);
    if (own == nullptr) return;
    CBackground* background = NewBackground(id, own, 1, KaVector{x, y, z, 1.0f}, DegreesToRotation(rx, ry, rz));
    if (background == nullptr) {
        own->Release();
        return;
    }
    AddToManager(background);
}

void BackgroundAddShadowCaster(int32_t id, int32_t bank, int32_t index, float x, float y, float z, float rx,
                               float ry, float rz) {
    if (g_CBackgroundMgr == nullptr) return;
    CBackground* background = NewBackground(id, DataMgr_GetModel(bank, index), 0, KaVector{x, y, z, 1.0f},
                                            DegreesToRotation(rx, ry, rz));
    if (background == nullptr) return;
    background->SetVisible(0);
    background->SetCastShadowWhenInvisible(1);
    AddToManager(background);
}

void BackgroundAddSky(int32_t id, int32_t bank, int32_t index, float x, float y, float z, float rx, float ry,
                      float rz) {
    if (g_CBackgroundMgr == nullptr) return;
    AddToManager(NewSky(id, DataMgr_GetModel(bank, index), 0, KaVector{x, y, z, 1.0f}, DegreesToRotation(rx, ry, rz)));
}

void BackgroundAddCollision(int32_t id, const char* meshName, float x, float y, float z, float rx, float ry,
                            float rz) {
    if (g_CBackgroundMgr == nullptr) return;
    D3DXMATRIX matrix;
    D3DXMatrixRotationYawPitchRoll(&matrix, ry * kRadiansPerDegree, rx * kRadiansPerDegree, rz * kRadiansPerDegree);
    matrix._41 = x;
    matrix._42 = y;
    matrix._43 = z;
    g_CBackgroundMgr->AddCollision(id, meshName, matrix);
}

void BackgroundRemove(int32_t id) {
    if (g_CBackgroundMgr != nullptr) g_CBackgroundMgr->Remove(id);
}

void BackgroundRemoveCollision(int32_t id) {
    if (g_CBackgroundMgr != nullptr) g_CBackgroundMgr->RemoveCollision(id);
}

void BackgroundCallProc(int32_t id, int32_t procedure) {
    if (g_CBackgroundMgr != nullptr) g_CBackgroundMgr->CallProc(id, procedure);
}

int32_t BackgroundMountPFB(int32_t id, int32_t bank, int32_t index, int32_t /*spare*/, float x, float y, float z,
                           float rx, float ry, float rz, float scale, bool realTime, float rate, int32_t sortGroup) {
    CBackground* background = FirstWithId(id);
    if (background == nullptr) return -1;
    BackgroundMountParams params;
    params.bank = bank;
    params.index = index;
    params.position = KaVector{x, y, z, 1.0f};
    params.rotation = DegreesToRotation(rx, ry, rz);
    params.scale = scale;
    params.realTime = realTime ? 1 : 0;
    params.rate = rate;
    params.sortGroup = sortGroup;
    return background->MountEffect(params);
}

void BackgroundUnmount(int32_t id, int32_t handle) {
    ForEachWithId(id, [&](CBackground* b) { b->UnmountEffect(handle); });
}

void BackgroundSetEnableDraw(int32_t id, int32_t flag) {
    ForEachWithId(id, [&](CBackground* b) { b->SetVisible(flag); });
}

void BackgroundSetCheckInScreen(int32_t id, int32_t flag) {
    ForEachWithId(id, [&](CBackground* b) { b->SetCheckInScreen(flag); });
}

void BackgroundSetGlobalZFar(float farDistance) {
    if (g_CBackgroundMgr == nullptr) return;
    const float value = farDistance > 0.0f ? farDistance : kBackgroundScreenFar;
    for (CBackground* b : g_CBackgroundMgr->GetBackgrounds()) {
        b->SetViewTest(b->GetViewTestEnabled(), b->GetViewTestNear(), value);
    }
}

void BackgroundSetSortGroup(int32_t id, int32_t group) {
    ForEachWithId(id, [&](CBackground* b) { b->SetLayerOverride(1, group); });
}

void BackgroundSetTextureLodBias(int32_t id, float bias) {
    ForEachWithId(id, [&](CBackground* b) { b->SetFloatOverride(b->GetFloatOverride(), bias); });
}

void BackgroundSetTextureLodBiasEnable(int32_t id, int32_t flag) {
    ForEachWithId(id, [&](CBackground* b) { b->SetFloatOverride(flag, b->GetFloatOverrideValue()); });
}

void BackgroundSetEnableMaterialGlare(int32_t id, int32_t flag) {
    ForEachWithId(id, [&](CBackground* b) { b->SetChannel15Pass(flag); });
}

void BackgroundObjReflectSet(int32_t id, int32_t flag) {
    ForEachWithId(id, [&](CBackground* b) { b->SetDrawInChannel0(flag); });
}

void BackgroundObjRefractSet(int32_t id, int32_t flag) {
    ForEachWithId(id, [&](CBackground* b) { b->SetDrawInChannel1(flag); });
}

void BackgroundObjCausticsReceiveSet(int32_t id, int32_t /*flag*/) {
    ForEachWithId(id, [&](CBackground* b) { b->SetDrawCallbacks(Ocean_CausticsBeginReceive, Ocean_CausticsEndReceive); });
}

void BackgroundSetMaterialOffset(int32_t id, float r, float g, float b) {
    ForEachWithId(id, [&](CBackground* background) { background->SetColor(r, g, b); });
}

void BackgroundSetSkyColorOffset(int32_t id, float r, float g, float b, float frames) {
    ForEachWithId(id, [&](CBackground* background) {
        if (auto* sky = dynamic_cast<CSky*>(background)) sky->SetColorOffset(r, g, b, frames);
    });
}

void BackgroundSetMotion(int32_t id, int32_t bank, int32_t index, bool loop, float blendFrames) {
    if (g_CBackgroundMgr == nullptr) return;
    KaMotion* motion = BankMotion(bank, index);
    ForEachWithId(id, [&](CBackground* b) {
        if (loop) {
            b->PlayMotionLoop(motion);
        } else {
            b->PlayMotion(motion);
        }
        if (blendFrames > 0.0f) b->SetBlendFrames(blendFrames);
    });
}

void BackgroundSetMotionFrame(int32_t id, float frame) {
    ForEachWithId(id, [&](CBackground* b) { b->SetMotionFrame(frame); });
}

void BackgroundSetMotionSpeed(int32_t id, float speed) {
    ForEachWithId(id, [&](CBackground* b) { b->SetMotionSpeed(speed); });
}

void BackgroundSetMatMotionLoop(int32_t id, int32_t bank, int32_t index, bool loop) {
    if (g_CBackgroundMgr == nullptr) return;
    KaMotion* motion = BankMotion(bank, index);
    ForEachWithId(id, [&](CBackground* b) {
        b->SetMaterialMotion(motion);
        b->SetMaterialMotionLoop(loop ? 1 : 0);
    });
}

void BackgroundSetMatMotionSpeed(int32_t id, float speed) {
    ForEachWithId(id, [&](CBackground* b) { b->SetMaterialMotionSpeed(speed); });
}

float BackgroundGetMaxMotionFrame(int32_t id) {
    CBackground* background = FirstWithId(id);
    return background != nullptr ? background->GetMotionLastFrame() : 0.0f;
}

float BackgroundGetMotionFrame(int32_t id) {
    CBackground* background = FirstWithId(id);
    return background != nullptr ? background->GetMotionFrame() : 0.0f;
}

bool BackgroundIsMotionEnd(int32_t id) {
    CBackground* background = FirstWithId(id);
    return background != nullptr && background->IsMotionFinished();
}
