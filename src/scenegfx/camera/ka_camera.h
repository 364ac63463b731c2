// The game's camera: a container owning one camera record in the position-target-up form, with
// copies of position, target and up vector refreshed on read and a view matrix rebuilt on the
// first read after a change.
#pragma once

#include <cstddef>
#include <cstdint>

#include "scenegfx/container/ka_container.h"
#include "scenegfx/math/ka_math_types.h"
#include "xw/camera/xw_camera.h"

class KaScreen;
class KaCameraMotion;

inline constexpr int32_t KA_CAMERA_DEFAULT_FOVY = 8524;

struct KaCameraRecord {
    uint32_t kind;  // always the target-and-up-vector type
    XwCameraTargetUp* data;
    KaVector position;
    KaVector target;
    KaVector up;
    alignas(16) KaMatrix view;
    XwCameraTargetUp cameraData;
    int32_t roll;
    int32_t dirty;
};

class KaCamera : public KaContainer {
public:
    // From the origin towards +z, up +y.
    KaCamera();
    // The first camera of a model container (the container is copied). The sized form checks the
    // image first; a rejected image fails the construction with (3, 75).
    explicit KaCamera(const void* data);
    KaCamera(const void* data, size_t size);
    KaCamera(const KaVector* position, const KaVector* target, int32_t roll);
    ~KaCamera() override;

    void OnRelocateQuery(void*, void*) override {}
    void OnRelocated(void*, void*) override {}

    const KaMatrix* GetViewMatrixPtr();
    void GetViewMatrix(KaMatrix* out);
    const KaVector* GetPositionPtr();
    const KaVector* GetTargetPtr();
    const KaVector* GetUpVectorPtr();
    void GetPosition(KaVector* out);
    void GetTarget(KaVector* out);
    void GetUpVector(KaVector* out);
    int32_t GetFovy() const { return m_Record->cameraData.m_Common.m_Fovy; }
    float GetAspect() const { return m_Record->cameraData.m_Common.m_Aspect; }
    float GetNear() const { return m_Record->cameraData.m_Common.m_Near; }
    float GetFar() const { return m_Record->cameraData.m_Common.m_Far; }
    int32_t GetRoll(int32_t* out) const;
    uint32_t GetCameraKind() const { return m_Record->kind; }
    const void* GetCameraData() const { return m_Record->data; }
    KaCameraRecord* GetRecord() const { return m_Record; }

    void SetPosition(const KaVector* v) { SetPositionXYZ(v->x, v->y, v->z); }
    void SetPositionXYZ(float x, float y, float z);
    void SetTarget(const KaVector* v) { SetTargetXYZ(v->x, v->y, v->z); }
    void SetTargetXYZ(float x, float y, float z);
    void SetUpVector(const KaVector* v) { SetUpVectorXYZ(v->x, v->y, v->z); }
    void SetUpVectorXYZ(float x, float y, float z);
    void SetFovy(int32_t units) { m_Record->cameraData.m_Common.m_Fovy = units; }
    void SetAspect(float aspect) { m_Record->cameraData.m_Common.m_Aspect = aspect; }
    void SetNear(float value) { m_Record->cameraData.m_Common.m_Near = value; }
    void SetFar(float value) { m_Record->cameraData.m_Common.m_Far = value; }
    void SetHorizontalFov(int32_t units);
    void SetRoll(int32_t roll);
    void SetPositionTarget(const KaVector* position, const KaVector* target);
    void SetPositionTargetRoll(const KaVector* position, const KaVector* target, int32_t roll);
    void SetPositionRotation(const KaVector* position, const KaRotation* rotation, float distance);
    void SetPositionRotationRoll(const KaVector* position, const KaRotation* rotation, float distance, int32_t roll);
    void AimByRotation(const KaRotation* rotation, float distance);
    void AimFromMatrix(const KaMatrix* matrix, float distance);
    // Any library camera (types 255, 383, 639, 3135) into the record.
    void SetFromCameraData(uint32_t kind, const void* data);
    // Store only: the object the camera follows, or null.
    void SetLink(void* object) { m_Link = object; }
    void* GetLink() const { return m_Link; }

    void RotateView(int32_t pitch, int32_t yaw, int32_t roll);
    void Pitch(int32_t a) { RotateView(a, 0, 0); }
    void Yaw(int32_t a) { RotateView(0, a, 0); }
    void Orbit(int32_t pitch, int32_t yaw, int32_t roll);
    void OrbitPitch(int32_t a) { Orbit(a, 0, 0); }
    void OrbitYaw(int32_t a) { Orbit(0, a, 0); }
    void Roll(int32_t a);
    void MoveWorld(float dx, float dy, float dz, int32_t movePosition, int32_t moveTarget);
    void Move(float dx, float dy, float dz) { MoveWorld(dx, dy, dz, 1, 1); }
    void MoveVec(const KaVector* v) { MoveWorld(v->x, v->y, v->z, 1, 1); }
    void MovePosition(float dx, float dy, float dz) { MoveWorld(dx, dy, dz, 1, 0); }
    void MovePosition(const KaVector* v) { MoveWorld(v->x, v->y, v->z, 1, 0); }
    void MoveTarget(float dx, float dy, float dz) { MoveWorld(dx, dy, dz, 0, 1); }
    void MoveTarget(const KaVector* v) { MoveWorld(v->x, v->y, v->z, 0, 1); }
    void MoveX(float d) { MoveWorld(d, 0.0f, 0.0f, 1, 1); }
    void MoveY(float d) { MoveWorld(0.0f, d, 0.0f, 1, 1); }
    void MoveZ(float d) { MoveWorld(0.0f, 0.0f, d, 1, 1); }
    void TruckLocal(float side, float up, float forward, int32_t movePosition, int32_t moveTarget);
    void Truck(float side, float up, float forward) { TruckLocal(side, up, forward, 1, 1); }
    void TruckVec(const KaVector* v) { TruckLocal(v->x, v->y, v->z, 1, 1); }
    void TruckPosition(float side, float up, float forward) { TruckLocal(side, up, forward, 1, 0); }
    void TruckPosition(const KaVector* v) { TruckLocal(v->x, v->y, v->z, 1, 0); }
    void TruckTarget(float side, float up, float forward) { TruckLocal(side, up, forward, 0, 1); }
    void TruckTarget(const KaVector* v) { TruckLocal(v->x, v->y, v->z, 0, 1); }
    void TruckSide(float d) { TruckLocal(d, 0.0f, 0.0f, 1, 1); }
    void TruckUp(float d) { TruckLocal(0.0f, d, 0.0f, 1, 1); }
    void TruckForward(float d) { TruckLocal(0.0f, 0.0f, d, 1, 1); }

    // 1 when the point projects inside the screen and lies between the planes; x and y are
    // written whenever the planes test passed. A null screen is the current environment's.
    int32_t WorldToScreenXY(const KaVector* point, float* x, float* y, const KaScreen* screen);
    int32_t WorldToScreen(const KaVector* point, KaVector* out, const KaScreen* screen);
    int32_t IsPointVisible(const KaVector* point, const KaScreen* screen);
    int32_t IsSphereVisible(const KaVector* centre, float radius, const KaScreen* screen);

    // 1 always; nothing without a motion.
    int32_t ApplyMotion(KaCameraMotion* motion, int32_t keepAspect);
    int32_t MultiplyMotion(KaCameraMotion* motion, float factor);

private:
    void InitRecord();
    void LoadFromContainer(bool checked, size_t blockSize);
    void Refresh(KaVector* copy, const XwVector3& value);
    void Turn(bool orbit, int32_t pitch, int32_t yaw, int32_t roll);

    KaCameraRecord* m_Record = nullptr;
    void* m_Link = nullptr;
};
