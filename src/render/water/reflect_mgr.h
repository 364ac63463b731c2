// Up to three planar mirrors, each rendered by its own camera into its own render channel: every
// frame the game camera is copied into each active slot's camera, mirrored in the slot's plane;
// slots of type 0 also lay their image, flipped horizontally, over the main scene. Independent of
// the water reflection. Nothing in the game creates it.
#pragma once

#include <cstdint>

#include "framework/task/ml_task.h"

inline constexpr int32_t kReflectSlotCount = 3;
inline constexpr float kReflectCylinderRadius = 3.0f;

// Plane point (x, y, z, w) followed by the plane normal.
struct ReflectPlane {
    float point[4];
    float normal[4];
};

struct ReflectSlot {
    int32_t active = 0;
    int32_t enabled = 0;
    int32_t type = 0;
    int32_t channel = 0;
    int32_t cameraSlot = 0;
    float point[4] = {};
    float normal[4] = {};
    float facingNormal[4] = {};
    int32_t userValue = 0;
};

class CReflectMgr : public MlTask {
public:
    explicit CReflectMgr(MlTask* parent);
    ~CReflectMgr() override;

    void Main() override;
    void Draw() override;

    int32_t Add(const ReflectPlane* plane, int32_t slot, int32_t channel, int32_t cameraSlot, int32_t type,
                int32_t userValue);
    int32_t Remove(int32_t slot);
    int32_t SetEnable(int32_t slot, int32_t flag);
    int32_t SetPlane(const ReflectPlane* plane, int32_t slot);
    int32_t Get(int32_t slot, int32_t* channel, int32_t* userValue, ReflectPlane* plane) const;
    const ReflectSlot& GetSlot(int32_t slot) const { return m_Slots[slot]; }

private:
    int32_t SetupTarget(int32_t slot);
    void UpdateCamera(ReflectSlot& slot);
    void DrawOverlay(const ReflectSlot& slot);

    ReflectSlot m_Slots[kReflectSlotCount];
};

CReflectMgr* ReflectMgr_Get();
MlTask* ReflectMgr_Create(MlTask* parent);
// Slot 0..2; an active slot is removed first. The result of the target set-up: 1 when the target
// and the camera's aspect were set, 0 otherwise (and for a slot past 2).
int32_t ReflectMgr_Add(const ReflectPlane* plane, int32_t slot, int32_t channel, int32_t cameraSlot, int32_t type,
                       int32_t userValue);
int32_t ReflectMgr_Remove(int32_t slot);
int32_t ReflectMgr_SetEnable(int32_t slot, int32_t flag);
int32_t ReflectMgr_SetPlane(const ReflectPlane* plane, int32_t slot);
// Fills the outputs that are not null and returns 1 for an active, enabled slot; else 0.
int32_t ReflectMgr_Get(int32_t slot, int32_t* channel, int32_t* userValue, ReflectPlane* plane);
